// Shows a VideoSource's picture inside this object's rectangle: fitted whole, filled and
// cropped, or stretched. It works out which part of the texture to sample and where to draw it
// (the arithmetic is engine/video's, shared with exports) and hands both to a raw image each
// frame: the texture and its uv rect, and, when the image is on a child, the child's rect.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/video/VideoDisplay.h"

namespace engine {

template <>
struct EnumNames<VideoScaleMode> {
  static constexpr std::pair<VideoScaleMode, std::string_view> values[] = {
      {VideoScaleMode::Fit, "fit"},
      {VideoScaleMode::FillAndCrop, "fill-and-crop"},
      {VideoScaleMode::Stretch, "stretch"},
  };
};

class Texture;
class UiRawImage;
class VideoSource;

class VideoSurface : public Component {
 public:
  static void reflect(TypeBuilder<VideoSurface>& b);

  Ref<VideoSource> source;  // unset: the VideoSource on this object
  // Unset: the raw image on this object. On a child, it is also placed and sized to the draw
  // rect (so fit leaves bars); on this object only the sampled part changes.
  Ref<UiRawImage> image;
  VideoScaleMode mode = VideoScaleMode::Fit;

  void setMode(VideoScaleMode m) { mode = m; }
  void setModeByName(const std::string& name);  // throws std::invalid_argument listing the names

  VideoSource* videoSource() const;
  // The source's texture; null until its first picture is uploaded.
  std::shared_ptr<Texture> texture() const;
  // For the current picture, this object's rect size and the mode: the part of the texture to
  // sample (0..1, v = 0 at the top) and the rectangle to draw it in, relative to the rect's
  // top-left corner in the rect's units. Empty draw rect before the first picture.
  VideoLayout layout() const;

  void lateUpdate() override;
};

}  // namespace engine
