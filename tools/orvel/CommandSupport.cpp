/*
 * Turns parsed command-line arguments into what a scene run needs: core options, a log level, a
 * sink for host calls, a loaded scene and scripted input. An unknown log level or a scene that
 * does not load ends in an exception. FrameInputs reads its scripts once, when built, then feeds
 * the core what is due at each frame number.
 */
#include "CommandSupport.h"

#include <iostream>

#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"

namespace orvel::cli {

// fps must not be zero, as the step is its reciprocal: 30 gives 1/30 s. The scenes and assets
// folders keep CoreOptions' own values when not named.
CoreOptions coreOptions(const Args& args, double fps) {
  CoreOptions o;
  o.dataDir = args.get("data-dir", "orvel-data");
  o.fixedStep = 1.0 / fps;
  if (auto d = args.get("scenes-dir")) o.scenesDir = *d;
  if (auto d = args.get("assets-dir")) o.assetsDir = *d;
  o.screenWidth = static_cast<int>(args.number("width", o.screenWidth, 1, 8192));
  o.screenHeight = static_cast<int>(args.number("height", o.screenHeight, 1, 8192));
  return o;
}

void printHostCalls(Core& core) {
  // Host calls are made on the main thread only, so lines never interleave.
  core.host().setSink(std::make_shared<engine::CallbackHostSink>(
      [](const engine::HostCall& c) { std::cout << engine::hostCallToJsonLine(c) << std::endl; }));
}

void applyLogLevel(const Args& args) {
  static const std::pair<const char*, engine::LogLevel> kLevels[] = {
      {"error", engine::LogLevel::Error},
      {"warning", engine::LogLevel::Warning},
      {"info", engine::LogLevel::Info},
      {"debug", engine::LogLevel::Debug}};
  // --quiet wins over --loglevel, so with both given a misspelt level goes unreported.
  const std::string level = args.flag("quiet") ? "quiet" : args.get("loglevel", "warning");
  engine::log::setQuiet(level == "quiet");
  if (level == "quiet") return;
  for (auto [name, value] : kLevels)
    if (level == name) {
      engine::log::setMinimumLevel(value);
      return;
    }
  throw UsageError("--loglevel must be quiet, error, warning, info or debug, not '" + level + "'");
}

void reportFailure(const std::string& command, const std::string& why) {
  if (engine::log::enabled(engine::LogLevel::Error))
    std::cerr << "orvel " << command << ": " << why << "\n";
}

void loadScene(Core& core, const std::string& scene) {
  if (!core.scenes().loadScene(scene))
    throw std::runtime_error("scene '" + scene + "' could not be loaded (see the log above)");
}

FrameInputs::FrameInputs(const Args& args, double fps) {
  if (auto s = args.get("script")) script_ = readScript(*s, fps);
  if (auto t = args.get("touches")) touches_ = engine::TouchScript::load(*t);
}

void FrameInputs::feed(std::uint64_t frame, Core& core) {
  // next_ goes along with each call because undelivered() counts the messages from there to the
  // end.
  postDue(script_, next_, frame, core.host());
  if (touches_) touches_->feedUpTo(core.touches(), frame);
}

}  // namespace orvel::cli
