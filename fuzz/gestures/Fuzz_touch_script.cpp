// Touch scripts as the desktop command reads them: every input parses or is refused whole.
#include <cstdint>
#include <string_view>

#include "engine/gestures/TouchScript.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLogs();
  try {
    auto script =
        engine::TouchScript::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::uint64_t previous = 0;
    for (const auto& e : script.events()) {
      if (e.frame < previous) fuzz::broken("touch events out of frame order");
      previous = e.frame;
    }
  } catch (const engine::TouchScriptError&) {
  }
  return 0;
}
