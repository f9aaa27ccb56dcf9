/*
 * Converts scale modes to document names and back, and works out from two sizes which part of the
 * video to sample and where to draw it.
 */
#include "engine/video/VideoDisplay.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

// Indexed by the enum's numeric value in both directions, so the order must match VideoScaleMode.
constexpr std::array<std::string_view, 3> kNames{"fit", "fill-and-crop", "stretch"};

bool usable(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::string_view videoScaleModeName(VideoScaleMode mode) {
  return kNames[static_cast<std::size_t>(mode)];
}

std::optional<VideoScaleMode> videoScaleModeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<VideoScaleMode>(i);
  return std::nullopt;
}

std::span<const std::string_view> videoScaleModeNames() { return kNames; }

VideoLayout layoutVideo(float videoWidth, float videoHeight, float targetWidth, float targetHeight,
                        VideoScaleMode mode) {
  VideoLayout layout;
  // Leaving early keeps zero and NaN out of the divisions below.
  if (!usable(videoWidth) || !usable(videoHeight) || !usable(targetWidth) || !usable(targetHeight))
    return layout;
  const VideoRect whole{0, 0, targetWidth, targetHeight};
  const float sx = targetWidth / videoWidth;
  const float sy = targetHeight / videoHeight;
  switch (mode) {
    case VideoScaleMode::Stretch:
      layout.draw = whole;
      break;
    case VideoScaleMode::Fit: {
      const float s = std::min(sx, sy);
      const float w = videoWidth * s, h = videoHeight * s;
      layout.draw = {(targetWidth - w) / 2, (targetHeight - h) / 2, w, h};
      break;
    }
    case VideoScaleMode::FillAndCrop: {
      const float s = std::max(sx, sy);
      // The larger scale covers both sides and the excess is cropped evenly: 1920x1080 into
      // 1080x1080 gives s = 1, u = 0.5625 and a left edge of 0.21875. The min stops rounding from
      // pushing u past 1.
      const float u = std::min(1.0f, targetWidth / (videoWidth * s));
      const float v = std::min(1.0f, targetHeight / (videoHeight * s));
      layout.uv = {(1 - u) / 2, (1 - v) / 2, u, v};
      layout.draw = whole;
      break;
    }
  }
  return layout;
}

}  // namespace engine
