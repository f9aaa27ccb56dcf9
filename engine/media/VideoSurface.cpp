/*
 * Passes a video's texture to a raw image in the late update, with the part to sample and, for an
 * image on a direct child, the place to draw it. Source, image and layout are looked up afresh
 * every time, so a changed mode, size or source shows at the next late update.
 */
#include "engine/media/VideoSurface.h"

#include <stdexcept>

#include "engine/media/VideoSource.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

void VideoSurface::reflect(TypeBuilder<VideoSurface>& b) {
  b.field("source", &VideoSurface::source)
      .field("image", &VideoSurface::image)
      .field("mode", &VideoSurface::mode)
      .method("setMode", &VideoSurface::setModeByName);
}

void VideoSurface::setModeByName(const std::string& name) {
  auto m = enumFromName<VideoScaleMode>(name);
  if (!m) {
    std::string valid;
    for (auto& [value, n] : EnumNames<VideoScaleMode>::values)
      valid += (valid.empty() ? "" : ", ") + std::string(n);
    throw std::invalid_argument("'" + name + "' is not a video scale mode (" + valid + ")");
  }
  mode = *m;
}

VideoSource* VideoSurface::videoSource() const {
  if (source) return source.get();
  return object().getComponent<VideoSource>();
}

std::shared_ptr<Texture> VideoSurface::texture() const {
  VideoSource* s = videoSource();
  return s ? s->texture() : nullptr;
}

VideoLayout VideoSurface::layout() const {
  VideoSource* s = videoSource();
  const VideoFrame* f = s ? s->frame() : nullptr;
  Vec2 size = transform().rectSize();
  if (!f) return layoutVideo(0, 0, size.x, size.y, mode);
  return layoutVideo(static_cast<float>(f->width), static_cast<float>(f->height), size.x, size.y,
                     mode);
}

void VideoSurface::lateUpdate() {
  UiRawImage* target = image ? image.get() : object().getComponent<UiRawImage>();
  if (!target) return;
  auto tex = texture();
  // Assigned even when null, so an earlier source's picture does not stay on the image.
  target->texture = tex;
  if (!tex) return;
  // The crop's top-based y is flipped below: y 0.1 with height 0.6 becomes 1 - 0.1 - 0.6 = 0.3
  // from the bottom.
  VideoLayout l = layout();
  // The raw image counts uv rows from the bottom.
  target->uvRect = {l.uv.x, 1.0f - l.uv.y - l.uv.height, l.uv.width, l.uv.height};
  Object& holder = target->object();
  if (holder.parent() != &object()) return;
  Transform& t = holder.transform();
  t.setAnchorMin({0, 1});
  t.setAnchorMax({0, 1});
  t.setPivot({0, 1});
  // Draw y runs down from the top-left corner while anchored y runs up, hence the minus.
  t.setAnchoredPosition({l.draw.x, -l.draw.y});
  t.setSizeDelta({l.draw.width, l.draw.height});
}

}  // namespace engine
