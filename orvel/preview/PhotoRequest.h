// A user's photo read from a device path into a sprite (pivot at the centre, 100 pixels per
// unit), decoded at a size that stays sharp on the largest texture it can be shown in.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Routine.h"

namespace engine {
class Sprite;
class TextureRequest;
}  // namespace engine

namespace orvel {

// Longer side, in pixels, a photo is decoded at no less than on the largest screens: that of
// the largest preview texture (1080 x 1920).
inline constexpr unsigned kPhotoDecodeSide = 1920;

// The longer side a photo is decoded at no less than on a screen of this size: that of the
// largest texture a composition is drawn in there (the preview's textures of the screen's
// class, the 1280 x 720 recording), at most kPhotoDecodeSide. Templates fit photos inside their
// slots, so more pixels are never shown; on a 720-wide screen a 12-megapixel photo decodes at
// 1500 x 1125 instead of 2000 x 1500 (7 MB instead of 12 on the GPU).
unsigned photoDecodeSide(int screenWidth, int screenHeight);

// Photo decodes started ahead of the routine that puts the photos in place, so that they run
// side by side on the workers while the rest of a load goes on (a 12-megapixel photo takes a
// quarter of a second). A read not taken is dropped by clear(): its decode finishes unseen.
class PhotoReads {
 public:
  // Main thread.
  void start(const std::vector<std::string>& paths);
  // The first read started for `path` that is not taken yet, or null.
  std::shared_ptr<engine::TextureRequest> take(const std::string& path);
  void clear() { reads_.clear(); }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<engine::TextureRequest>>> reads_;
};

// Sets *out when the photo decodes; otherwise leaves it null and reports the failure to the host
// (`LoadFailed` "photo"). The decode is the one `early` holds for the path when there is one.
// `out` must outlive the routine.
engine::Routine requestPhoto(std::string path, std::shared_ptr<engine::Sprite>* out,
                             PhotoReads* early = nullptr);

}  // namespace orvel
