// What the desktop commands that run a scene share: the core's options from the command line,
// host calls printed as JSON lines, the scene loaded or a clear error, and the scripted host
// messages and touches fed frame by frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Args.h"
#include "Script.h"
#include "engine/gestures/TouchScript.h"
#include "orvel/app/Core.h"

namespace orvel::cli {

// --data-dir, --scenes-dir, --assets-dir, --width, --height, and the fixed step from fps.
CoreOptions coreOptions(const Args& args, double fps);
// --loglevel and -q, for the core's log and the encoders' (default: warnings and errors).
void applyLogLevel(const Args& args);
// Why a command failed, on standard error unless quiet.
void reportFailure(const std::string& command, const std::string& why);
// Host calls go to standard output, one JSON line each.
void printHostCalls(Core& core);
// Throws, naming the scene, when it cannot be loaded.
void loadScene(Core& core, const std::string& scene);

// --script and --touches, delivered before each frame runs.
class FrameInputs {
 public:
  FrameInputs(const Args& args, double fps);
  void feed(std::uint64_t frame, Core& core);
  // Scripted messages after the last frame run, for a warning.
  std::size_t undelivered() const { return script_.size() - next_; }

 private:
  std::vector<ScriptedMessage> script_;
  std::size_t next_ = 0;
  std::optional<engine::TouchScript> touches_;
};

}  // namespace orvel::cli
