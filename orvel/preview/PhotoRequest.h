// A user's photo read from a device path into a sprite (pivot at the centre, 100 pixels per
// unit), decoded at a size that stays sharp on the largest preview texture.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Routine.h"

namespace engine {
class Sprite;
}

namespace orvel {

// Longer side, in pixels, a photo is decoded at no less than: that of the largest preview
// texture (1080 x 1920).
inline constexpr unsigned kPhotoDecodeSide = 1920;

// Sets *out when the photo decodes; otherwise leaves it null and reports the failure to the host
// (`LoadFailed` "photo"). `out` must outlive the routine.
engine::Routine requestPhoto(std::string path, std::shared_ptr<engine::Sprite>* out);

}  // namespace orvel
