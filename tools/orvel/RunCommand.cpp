// orvel run: a scene headless on the fixed-step clock, host messages from a script (and stdin),
// host calls printed as JSON lines on stdout.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "Args.h"
#include "Script.h"
#include "engine/gestures/TouchScript.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/Json.h"
#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"

namespace orvel::cli {

int runCommand(const Args& args) {
  std::string scene = args.get("scene", "");
  if (scene.empty()) throw UsageError("run needs --scene NAME");
  double fps = args.number("fps", 30, 1, 240);
  auto frames = static_cast<std::uint64_t>(args.number("frames", 300, 1, 1e7));
  std::vector<ScriptedMessage> script;
  if (auto s = args.get("script")) script = readScript(*s, fps);
  std::optional<engine::TouchScript> touches;
  if (auto t = args.get("touches")) touches = engine::TouchScript::load(*t);

  CoreOptions o;
  o.dataDir = args.get("data-dir", "orvel-data");
  o.fixedStep = 1.0 / fps;
  if (auto d = args.get("scenes-dir")) o.scenesDir = *d;
  if (auto d = args.get("assets-dir")) o.assetsDir = *d;
  Core core(o);
  std::mutex outMutex;
  core.host().setSink(std::make_shared<engine::CallbackHostSink>([&](const engine::HostCall& c) {
    std::lock_guard lock(outMutex);
    std::cout << engine::hostCallToJsonLine(c) << std::endl;
  }));
  if (!core.scenes().loadScene(scene)) {
    std::cerr << "orvel run: scene '" << scene << "' could not be loaded (see the log above)\n";
    return 1;
  }
  std::atomic<bool> stdinDone{false};
  std::thread reader;
  if (args.flag("stdin")) {
    // Detached reader: a blocking read cannot be interrupted portably, and the process ends
    // when the run does.
    reader = std::thread([&core, &stdinDone] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (engine::trim(line).empty()) continue;
        try {
          core.host().post(engine::hostMessageFromJson(line));
        } catch (const std::exception& e) {
          engine::log::error(engine::cat("stdin: ", e.what()));
        }
      }
      stdinDone = true;
    });
    reader.detach();
  }
  std::size_t next = 0;
  for (std::uint64_t f = 1; f <= frames; ++f) {
    postDue(script, next, f, core.host());
    if (touches) touches->feedUpTo(core.touches(), f);
    core.step();
  }
  if (next < script.size())
    engine::log::warning(engine::cat(script.size() - next, " scripted messages were after the last frame"));
  return 0;
}

}  // namespace orvel::cli
