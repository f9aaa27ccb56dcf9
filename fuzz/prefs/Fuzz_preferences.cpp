// The preferences file as a start finds it. Whatever it holds, what the store keeps must be
// written back so that the next start reads the same: saving twice gives the same bytes.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/prefs/Preferences.h"
#include "fuzz/support/FuzzSupport.h"

namespace {
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLogs();
  static const auto file = fuzz::scratchFile("preferences.json");
  fuzz::writeFile(file, data, size);
  try {
    engine::Preferences first(file);
    (void)first.getFloat("waitingTime", 1.0f);
    (void)first.getInt("GoToMain", 0);
    first.setInt("fuzz", 1);
    const std::string saved = contents(file);
    engine::Preferences second(file);
    second.setInt("fuzz", 1);
    if (contents(file) != saved) fuzz::broken("a saved preferences file reads back differently");
  } catch (const std::runtime_error&) {
    // A write that failed (the scratch folder full) is not the parser's fault.
  }
  return 0;
}
