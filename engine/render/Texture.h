// A texture asset: RGBA8 pixels the scene draws with. The pixels live on the CPU until the first
// draw (or upload) on the main thread puts them on the GPU, so textures can be made and decoded
// on workers; a texture decoded or resized later keeps its identity for everyone who holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "engine/gfx/GfxTypes.h"
#include "engine/image/Image.h"
#include "engine/scene/Asset.h"

namespace engine {

class GpuContext;
class GpuTexture;
class TextureRequest;
struct ContextLife;

class Texture : public Asset {
 public:
  static constexpr std::string_view kAssetType = "Texture";
  std::string_view assetType() const override { return kAssetType; }

  // Transparent black of the given size (pixels, 1 .. limits::kImageMaxSide each); throws
  // std::invalid_argument outside that.
  Texture(int width, int height);
  ~Texture() override;

  // Pixels. After TextureRequest::decode into this texture, read them on the main thread: the
  // new size shows from the frame the request completes.
  int width() const;
  int height() const;

  TextureFilter filter() const { return filter_; }
  TextureWrap wrap() const { return wrap_; }
  void setFilter(TextureFilter f);
  void setWrap(TextureWrap w);

  // Replaces size and pixels (rgba: width * height * 4 bytes, rows top first). Any thread; the
  // GPU copy follows at the next use on the main thread. Throws std::invalid_argument for a
  // size out of bounds or a span of the wrong length.
  void setPixels(int width, int height, std::span<const std::uint8_t> rgba);
  void setPixels(Image&& image);

  // Decodes image file bytes (JPEG, PNG, WebP, HEIC, AVIF, upright by EXIF) into this texture,
  // taking the image's size. False with error() set, the texture unchanged, for bad, truncated or
  // oversized input. Synchronous: on the main thread prefer TextureRequest or decodeAsync.
  bool loadImage(std::span<const std::uint8_t> bytes);
  // The last loadImage failure; empty after a success.
  const std::string& error() const { return error_; }

  // Main thread, a context current: the GPU texture with the latest pixels, made or updated
  // now when they changed since the last call. The CPU pixels are released once uploaded, so a
  // texture first drawn by a context that is gone comes up transparent black in a new one
  // until its pixels are set again (see onGpu).
  const std::shared_ptr<GpuTexture>& gpu(GpuContext& context);
  // Whether the GPU copy exists in that context (uploaded, not waiting for new pixels).
  bool onGpu(GpuContext& context) const;

  // The pixels set and not yet uploaded (empty once on the GPU: the CPU copy is released then,
  // a photo is 48 MB). For tests.
  PixelImage pendingPixels() const;

  // A decoded image file as a new texture; null with *error set on failure. Any thread.
  static std::shared_ptr<Texture> fromImageBytes(std::span<const std::uint8_t> bytes,
                                                 std::string* error = nullptr);

 private:
  friend class TextureRequest;
  void settle() const;  // takes a finished TextureRequest's pixels; main thread

  mutable std::mutex mutex_;
  mutable int width_ = 0, height_ = 0;
  mutable Image cpu_;
  mutable bool dirty_ = true;
  TextureFilter filter_ = TextureFilter::Linear;
  TextureWrap wrap_ = TextureWrap::Clamp;
  bool samplingDirty_ = false;
  std::string error_;
  std::shared_ptr<GpuTexture> gpu_;
  std::weak_ptr<ContextLife> gpuLife_;  // the context gpu_ belongs to
  mutable std::shared_ptr<TextureRequest> pending_;
};

}  // namespace engine
