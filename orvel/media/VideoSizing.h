// The background video's layout arithmetic, kept apart from the components so that the preview
// and the export scene size the same pictures from the same numbers: the three scale modes'
// picture sizes for a video of W x H pixels (as displayed, after any turn) in each preview
// aspect, and the zoom range the host's slider may use in fit mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "orvel/core/Aspect.h"

namespace orvel {

enum class VideoScaleMode { Fit, Fill, Stretch };

// "ScaleToFit", "ScaleAndCrop", "StretchToFill": the names kept in the export state.
std::string_view videoScaleModeName(VideoScaleMode mode);
// The mode a stored name stands for; anything but the fill and stretch names is fit, as a new
// state's empty name is.
VideoScaleMode videoScaleModeFromName(std::string_view name);
// The mode the shown button switches to: fit -> fill -> stretch -> fit.
VideoScaleMode nextVideoScaleMode(VideoScaleMode mode);

struct VideoPictureSizes {
  // Rectangle of the mode's picture, canvas units; empty (nullopt) where the mode leaves the
  // picture as it was (fill of a square video in 4:5).
  std::optional<engine::Vec2> picture;
  // What the export state keeps as `_VideoRendererHeightWight`; equals `picture` except for a
  // portrait video fitted in 4:5, where the picture is narrower than the recorded size.
  std::optional<engine::Vec2> recorded;
  // Uniform scale of the backdrop (the blurred second picture behind a fitted one); 1 in fill
  // and stretch.
  float backdropScale = 1;
};

// W, H: the video's displayed pixel size (both > 0).
VideoPictureSizes videoPictureSizes(float W, float H, Aspect aspect, VideoScaleMode mode);

struct VideoZoomRange {
  float minZoom = 0, maxZoom = 0;
  bool byWidth = false;  // the slider's value is the picture's width (true) or height
};

// The zoom range for a fitted picture of `picture` size in a theme canvas of `canvas` size.
// When none of the rules applies the previous range stays.
VideoZoomRange videoZoomRange(engine::Vec2 picture, engine::Vec2 canvas, VideoZoomRange previous);

}  // namespace orvel
