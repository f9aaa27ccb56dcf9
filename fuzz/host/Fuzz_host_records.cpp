// The records the host sends as JSON (template, photo lists, texts). Every parser reads the
// input; a record that parses must come back unchanged through its own JSON.
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "orvel/core/HostRecords.h"

namespace {

template <typename Parse>
void roundTrip(const std::string& text, Parse parse, const char* what) {
  std::string error;
  auto record = parse(text, &error);
  if (!record) return;
  const std::string once = orvel::toJson(*record);
  auto again = parse(once, &error);
  if (!again) fuzz::broken(std::string(what) + ": its own JSON does not parse: " + error);
  if (orvel::toJson(*again) != once) fuzz::broken(std::string(what) + ": changed on the way back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLogs();
  const std::string text(reinterpret_cast<const char*>(data), size);
  roundTrip(text, orvel::parseUserData, "UserData");
  roundTrip(text, orvel::parseMultipleImagesData, "MultipleImagesData");
  roundTrip(text, orvel::parseFastTransitionImagesData, "FastTransitionImagesData");
  roundTrip(text, orvel::parseTextData, "TextData");
  roundTrip(text, orvel::parseEditableTextData, "EditableTextData");
  return 0;
}
