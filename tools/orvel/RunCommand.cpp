// orvel run: a scene headless on the fixed-step clock, host messages from a script (and stdin),
// host calls printed as JSON lines on stdout.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <thread>

#include "Args.h"
#include "CommandSupport.h"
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
  FrameInputs inputs(args, fps);

  Core core(coreOptions(args, fps));
  printHostCalls(core);
  if (!loadScene(core, "run", scene)) return 1;
  if (args.flag("stdin")) {
    // Detached: a blocking read cannot be interrupted portably, and the process ends when the
    // run does. Posting is thread-safe; delivery happens on the main thread.
    std::thread([&core] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (engine::trim(line).empty()) continue;
        try {
          core.host().post(engine::hostMessageFromJson(line));
        } catch (const std::exception& e) {
          engine::log::error(engine::cat("stdin: ", e.what()));
        }
      }
    }).detach();
  }
  for (std::uint64_t f = 1; f <= frames; ++f) {
    inputs.feed(f, core);
    core.step();
  }
  if (inputs.undelivered())
    engine::log::warning(engine::cat(inputs.undelivered(), " scripted messages were after the last frame"));
  return 0;
}

}  // namespace orvel::cli
