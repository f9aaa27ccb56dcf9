// orvel run: a scene headless on the fixed-step clock, host messages from a script (and stdin),
// host calls printed as JSON lines on stdout.
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>

#include "Args.h"
#include "CommandSupport.h"
#include "StdinLines.h"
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
  loadScene(core, scene);
  std::optional<StdinLines> input;
  if (args.flag("stdin")) input.emplace();
  for (std::uint64_t f = 1; f <= frames; ++f) {
    if (input) input->postTo(core.host());
    inputs.feed(f, core);
    core.step();
  }
  input.reset();  // the reader is gone before the core it fed
  if (inputs.undelivered())
    engine::log::warning(
        engine::cat(inputs.undelivered(), " scripted messages were after the last frame"));
  return 0;
}

}  // namespace orvel::cli
