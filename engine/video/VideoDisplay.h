// How a video picture is laid into a rectangle on screen: fitted whole (bars left free),
// filled and cropped to the rectangle, or stretched. Pure arithmetic, shared by the preview
// display and the export scene so both place the video identically.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace engine {

enum class VideoScaleMode { Fit, FillAndCrop, Stretch };

// Names as documents spell them: "fit", "fill-and-crop", "stretch".
std::string_view videoScaleModeName(VideoScaleMode mode);
std::optional<VideoScaleMode> videoScaleModeFromName(std::string_view name);
std::span<const std::string_view> videoScaleModeNames();

struct VideoRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(const VideoRect&, const VideoRect&) = default;
};

struct VideoLayout {
  // Part of the texture to sample, in 0..1 texture coordinates.
  VideoRect uv{0, 0, 1, 1};
  // Where to draw, relative to the target rectangle's corner, in the target's units.
  VideoRect draw;
};

// videoWidth/Height: the display size of the video (after turning). A non-positive or
// non-finite size on either side gives an empty draw rectangle.
VideoLayout layoutVideo(float videoWidth, float videoHeight, float targetWidth, float targetHeight,
                        VideoScaleMode mode);

}  // namespace engine
