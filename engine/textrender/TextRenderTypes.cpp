/*
 * Registers the text components with their base types and adds the loader that builds a text
 * material, with its textures, from JSON.
 */
#include "engine/textrender/TextRenderTypes.h"

#include <stdexcept>
#include <string>

#include "engine/doc/AssetSource.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"
#include "engine/scene/Register.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/TextMesh.h"
#include "engine/textrender/UiTextMesh.h"

namespace engine {

void registerTextRenderTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a call made while registering returns at once.
  done = true;
  // Comes before the components below, which name Renderer and Graphic as their bases.
  registerRenderTypes();
  registerComponent<TextMesh, Renderer>("TextMesh");
  // The registered name differs from the class name.
  registerComponent<UiTextMesh, Graphic>("TextMeshUi");

  auto& loaders = AssetLoaders::global();
  loaders.add(std::string(TextMaterial::kAssetType), [](std::vector<std::uint8_t> bytes,
                                                        const std::string& path,
                                                        AssetSource& from) {
    // A view into bytes, which lives until the loader returns.
    const std::string_view json(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::shared_ptr<Asset>(TextMaterial::fromJson(
        json, from.describe() + ":" + path, [&from](const std::string& texturePath) {
          // Textures come from the same source as the material; an asset of another type gives
          // null.
          return std::dynamic_pointer_cast<Texture>(from.load(texturePath, Texture::kAssetType));
        }));
  });
}

}  // namespace engine
