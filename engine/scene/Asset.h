// Shared, immutable-once-loaded resources (textures, clips, fonts, template objects...). Held by
// shared_ptr: an asset lives while anything references it. Each asset class names its kind in
// `static constexpr std::string_view kAssetType`.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Asset {
 public:
  virtual ~Asset() = default;
  virtual std::string_view assetType() const = 0;

  // Where it came from: "bundle-name:path/in/bundle" or an app asset path; for messages.
  const std::string& path() const { return path_; }
  void setPath(std::string p) { path_ = std::move(p); }

 private:
  std::string path_;
};

// Raw bytes or text from a bundle or the app's assets.
class TextAsset : public Asset {
 public:
  static constexpr std::string_view kAssetType = "Text";
  std::string_view assetType() const override { return kAssetType; }
  std::string text;
};

}  // namespace engine
