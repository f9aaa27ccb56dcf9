#include "engine/media/VideoSurface.h"

#include <stdexcept>

#include "engine/media/VideoSource.h"
#include "engine/scene/Object.h"

namespace engine {

void VideoSurface::reflect(TypeBuilder<VideoSurface>& b) {
  b.field("source", &VideoSurface::source)
      .field("mode", &VideoSurface::mode)
      .method("setMode", &VideoSurface::setModeByName);
}

void VideoSurface::setModeByName(const std::string& name) {
  auto m = enumFromName<VideoScaleMode>(name);
  if (!m) {
    std::string valid;
    for (auto& [value, n] : EnumNames<VideoScaleMode>::values) valid += (valid.empty() ? "" : ", ") + std::string(n);
    throw std::invalid_argument("'" + name + "' is not a video scale mode (" + valid + ")");
  }
  mode = *m;
}

VideoSource* VideoSurface::videoSource() const {
  if (source) return source.get();
  return object().getComponent<VideoSource>();
}

std::shared_ptr<GpuTexture> VideoSurface::texture() const {
  VideoSource* s = videoSource();
  return s ? s->texture() : nullptr;
}

VideoLayout VideoSurface::layout() const {
  VideoSource* s = videoSource();
  const VideoFrame* f = s ? s->frame() : nullptr;
  Vec2 size = transform().rectSize();
  if (!f) return layoutVideo(0, 0, size.x, size.y, mode);
  return layoutVideo(static_cast<float>(f->width), static_cast<float>(f->height), size.x, size.y, mode);
}

}  // namespace engine
