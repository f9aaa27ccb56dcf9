/*
 * Connects the render module to the scene's component registry and the global asset loaders. One
 * call registers the component types under their scene names, then adds a loader for each asset
 * type that turns file bytes into a shared Asset. Sprite and material loaders call back into the
 * AssetSource for the textures they need, while render textures are parsed here from a strict JSON
 * object. Input rejected in this code is reported by throwing.
 */
#include "engine/render/RenderTypes.h"

#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/Json.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Graphic.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Register.h"

namespace engine {

namespace {

// The view borrows the vector's storage, so it must not outlive it. The loaders below hold their
// bytes by value for the whole call, which covers the parsing.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// {"width": W, "height": H, "color": "RGBA8|RGB565", "depth": "None|Depth16|Depth24",
//  "filter": "Linear|Nearest"}
std::shared_ptr<RenderTexture> renderTextureFromJson(std::string_view text,
                                                     const std::string& where) {
  auto j = parseJson(text, where);
  if (!j.is_object()) throw std::runtime_error(where + ": a render texture is a JSON object");
  RenderTargetDesc d;
  // Keys may come in any order and may be left out; a missing one keeps the RenderTargetDesc
  // default.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    auto name = [&]() -> std::string {
      if (!v.is_string()) throw std::runtime_error(cat(where, ": ", key, " must be a name"));
      return v.get<std::string>();
    };
    if (key == "width" || key == "height") {
      // A number written as 512.0 is a floating-point value in JSON and is refused here, although
      // it has no fraction.
      if (!v.is_number_integer())
        throw std::runtime_error(cat(where, ": ", key, " must be a whole number"));
      // The range is checked in the wide type before narrowing to int. With a 32-bit int,
      // 4294967297 cast first would wrap to 1 and pass as a valid size.
      long long n = v.get<long long>();
      if (n < 1 || n > limits::kRenderTextureMaxSide)
        throw std::runtime_error(
            cat(where, ": ", key, " ", n, " is outside 1 .. ", limits::kRenderTextureMaxSide));
      (key == "width" ? d.width : d.height) = static_cast<int>(n);
    } else if (key == "color") {
      auto f = parseColorFormat(name());
      if (!f) throw std::runtime_error(cat(where, ": color must be one of ", colorFormatNames()));
      d.color = *f;
    } else if (key == "depth") {
      auto f = parseDepthFormat(name());
      if (!f) throw std::runtime_error(cat(where, ": depth must be one of ", depthFormatNames()));
      d.depth = *f;
    } else if (key == "filter") {
      std::string n = name();
      if (n == "Linear")
        d.filter = TextureFilter::Linear;
      else if (n == "Nearest")
        d.filter = TextureFilter::Nearest;
      else
        throw std::runtime_error(cat(where, ": filter must be one of Linear, Nearest"));
    } else {
      // Rejecting unknown keys makes a misspelling such as "widht" an error instead of silently
      // leaving the default width.
      throw std::runtime_error(
          cat(where, ": unknown key '", key, "' (expected width, height, color, depth, filter)"));
    }
  }
  // The constructor checks both sides again, which also covers a width or height left at its
  // default.
  return std::make_shared<RenderTexture>(d);
}

}  // namespace

void registerRenderTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a repeated or nested call returns without registering anything
  // twice.
  done = true;
  registerComponent<Renderer>("Renderer");
  registerComponent<Graphic>("Graphic");
  registerComponent<SpriteRenderer, Renderer>("SpriteRenderer");
  registerComponent<Camera>("Camera");
  registerComponent<Canvas>("Canvas");
  registerComponent<CanvasScaler>("CanvasScaler");
  // The UI classes are registered under names without their Ui prefix, and scene data must use
  // those: UiImage is "Image".
  registerComponent<UiImage, Graphic>("Image");
  registerComponent<UiRawImage, Graphic>("RawImage");
  registerComponent<UiText, Graphic>("Text");

  auto& loaders = AssetLoaders::global();
  loaders.add(std::string(FontAsset::kAssetType),
              [](std::vector<std::uint8_t> bytes, const std::string& path, AssetSource& from) {
                return std::shared_ptr<Asset>(
                    FontAsset::fromBytes(std::move(bytes), from.describe() + ":" + path));
              });
  loaders.add(std::string(Texture::kAssetType),
              [](std::vector<std::uint8_t> bytes, const std::string&, AssetSource&) {
                std::string error;
                // The decoder reports failure as a null result plus a message, which is turned
                // into an exception here.
                auto t = Texture::fromImageBytes(bytes, &error);
                if (!t) throw std::runtime_error(error);
                return std::shared_ptr<Asset>(t);
              });
  loaders.add(std::string(Sprite::kAssetType),
              [](std::vector<std::uint8_t>, const std::string& path, AssetSource& from) {
                // The sprite shares the texture loaded under the same path.
                auto t = std::dynamic_pointer_cast<Texture>(from.load(path, Texture::kAssetType));
                // The cast gives null both for a missing asset and for one of another type, so
                // this check covers both.
                if (!t) throw std::runtime_error("not a texture");
                return std::shared_ptr<Asset>(std::make_shared<Sprite>(t));
              });
  loaders.add(std::string(MaterialAsset::kAssetType),
              [](std::vector<std::uint8_t> bytes, const std::string& path, AssetSource& from) {
                // The callback holds the source by reference and is meant for use during this call
                // only. It hands back null when the path does not yield a Texture.
                auto m = MaterialAsset::fromJson(asText(bytes), from.describe() + ":" + path,
                                                 [&from](const std::string& texturePath) {
                                                   return std::dynamic_pointer_cast<Texture>(
                                                       from.load(texturePath, Texture::kAssetType));
                                                 });
                return std::shared_ptr<Asset>(m);
              });
  loaders.add(std::string(RenderTexture::kAssetType),
              [](std::vector<std::uint8_t> bytes, const std::string& path, AssetSource& from) {
                // The source description and path are joined into the prefix of each parse error,
                // so a bad file can be found from the message alone.
                return std::shared_ptr<Asset>(
                    renderTextureFromJson(asText(bytes), from.describe() + ":" + path));
              });
}

}  // namespace engine
