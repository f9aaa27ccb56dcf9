#include "orvel/media/VideoSizing.h"

#include <algorithm>

namespace orvel {

std::string_view videoScaleModeName(VideoScaleMode mode) {
  switch (mode) {
    case VideoScaleMode::Fill:
      return "ScaleAndCrop";
    case VideoScaleMode::Stretch:
      return "StretchToFill";
    case VideoScaleMode::Fit:
      break;
  }
  return "ScaleToFit";
}

VideoScaleMode videoScaleModeFromName(std::string_view name) {
  if (name == "ScaleAndCrop") return VideoScaleMode::Fill;
  if (name == "StretchToFill") return VideoScaleMode::Stretch;
  return VideoScaleMode::Fit;
}

VideoScaleMode nextVideoScaleMode(VideoScaleMode mode) {
  switch (mode) {
    case VideoScaleMode::Fit:
      return VideoScaleMode::Fill;
    case VideoScaleMode::Fill:
      return VideoScaleMode::Stretch;
    case VideoScaleMode::Stretch:
      break;
  }
  return VideoScaleMode::Fit;
}

namespace {

enum class Shape { Portrait, Landscape, Square };

Shape shapeOf(float W, float H) {
  if (W < H) return Shape::Portrait;
  if (W > H) return Shape::Landscape;
  return Shape::Square;
}

VideoPictureSizes both(engine::Vec2 size, float backdrop = 1) { return {size, size, backdrop}; }

// 16:9 has no template variants and so no sizes of its own in the product's tables; a video
// there is placed like everywhere else: fitted whole, filled to cover, stretched to the frame.
VideoPictureSizes landscapeFrame(float W, float H, VideoScaleMode mode) {
  // The video canvas keeps 720 units across, so 16:9 is 720 x 405 of its units.
  const float fw = 720, fh = 405;
  if (mode == VideoScaleMode::Stretch) return both({fw, fh});
  const float contain = std::min(fw / W, fh / H), cover = std::max(fw / W, fh / H);
  if (mode == VideoScaleMode::Fill) return both({W * cover, H * cover});
  return both({W * contain, H * contain}, cover / contain);
}

VideoPictureSizes fit(float W, float H, Aspect aspect) {
  const float RW = W * 720 / H, RH = H * 720 / W;
  const bool square = aspect == Aspect::Square, insta = aspect == Aspect::InstaPortrait;
  switch (shapeOf(W, H)) {
    case Shape::Portrait:
      if (square) return both({RW, 720}, 720 / W);
      if (insta) return {engine::Vec2{W * 900 / H, 900}, engine::Vec2{720, RH}, 2 * 720 / W};
      return both({720, RH}, 2 * 720 / W);
    case Shape::Landscape:
      return both({720, RH}, square ? 720 / H : 2 * 720 / H);
    case Shape::Square:
      break;
  }
  return both({RW, RW}, square ? 720 / W : 2.5f * 720 / W);
}

VideoPictureSizes fill(float W, float H, Aspect aspect) {
  const float G = W * 1280 / H;
  const bool square = aspect == Aspect::Square, insta = aspect == Aspect::InstaPortrait;
  switch (shapeOf(W, H)) {
    case Shape::Portrait:
      if (square || insta) return both({720, H * 720 / W});
      return both({G, G * H / W});
    case Shape::Landscape:
      if (square) return both({W * 720 / H, 720});
      return both({G, 1280});
    case Shape::Square:
      break;
  }
  if (insta) return {};
  return both(square ? engine::Vec2{720, 720} : engine::Vec2{1280, 1280});
}

}  // namespace

VideoPictureSizes videoPictureSizes(float W, float H, Aspect aspect, VideoScaleMode mode) {
  if (aspect == Aspect::Landscape) return landscapeFrame(W, H, mode);
  switch (mode) {
    case VideoScaleMode::Fill:
      return fill(W, H, aspect);
    case VideoScaleMode::Stretch:
      return both(aspect == Aspect::Square ? engine::Vec2{720, 720} : engine::Vec2{720, 1280});
    case VideoScaleMode::Fit:
      break;
  }
  return fit(W, H, aspect);
}

VideoZoomRange videoZoomRange(engine::Vec2 picture, engine::Vec2 canvas, VideoZoomRange previous) {
  const float Ow = picture.x, Oh = picture.y, Cw = canvas.x, Ch = canvas.y;
  // Sizes compare as whole canvas units, except the one exact comparison of heights below.
  const bool widthsEqual = static_cast<long>(Ow) == static_cast<long>(Cw);
  const bool heightsEqual = static_cast<long>(Oh) == static_cast<long>(Ch);
  VideoZoomRange r = previous;
  if (heightsEqual && !widthsEqual) {
    if (Ow < 621 || Ow > 819)
      r = Ow < Cw ? VideoZoomRange{Ow, Cw, true} : VideoZoomRange{Ow, 1.5f * Cw, false};
    else
      r = {Ow, 1.5f * Cw, true};
  }
  if (widthsEqual && Oh != Ch) {
    if (Oh < 1101 || Oh > 1399)
      r = Oh < Ch ? VideoZoomRange{Oh, Ch, false} : VideoZoomRange{Ow, 1.5f * Ow, true};
    else
      r = {Oh, 1.5f * Oh, false};
  }
  if (widthsEqual && heightsEqual) {
    r = {Oh, Ch, false};
    // Also a picture a fraction taller than the canvas: a range whose top is below its bottom
    // would leave the slider nothing to move over.
    if (r.maxZoom <= r.minZoom) r.maxZoom = 1.5f * r.minZoom;
  }
  return r;
}

}  // namespace orvel
