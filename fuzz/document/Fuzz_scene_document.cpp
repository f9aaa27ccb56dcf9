// Scene and template-object documents with every component type of the product registered, as
// a bundle or the scene folder hands them over. Asset references resolve against a source that
// holds nothing, so each one takes the refusal path.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Object.h"
#include "fuzz/support/FuzzSupport.h"
#include "orvel/app/Core.h"

namespace {

class NoAssets : public engine::AssetSource {
 public:
  std::string describe() const override { return "fuzz"; }
  std::vector<std::uint8_t> readBytes(const std::string& path) override {
    throw std::runtime_error("fuzz: no entry " + path);
  }
  bool contains(const std::string&) const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLogs();
  orvel::Core::registerTypes();
  static NoAssets assets;
  try {
    auto roots = engine::DocumentLoader::buildFromText(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", &assets);
    std::size_t objects = 0;
    for (auto& r : roots) r->forEach([&](engine::Object&) { ++objects; });
    (void)objects;
  } catch (const std::exception&) {
  }
  return 0;
}
