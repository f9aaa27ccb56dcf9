/*
 * Keeps pixels on the CPU until the GPU copy needs them. The setters and image loaders store an
 * image and mark it dirty; gpu() then creates, resizes or uploads, and drops the CPU copy.
 * settle() moves in the result of a finished request, and the size getters, gpu() and
 * pendingPixels() call it first so that they see the new image. Decoding runs before the mutex is
 * taken, so a slow image does not hold up other users of the texture.
 */
#include "engine/render/Texture.h"

#include <cstring>
#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuTexture.h"
#include "engine/image/ImageDecoder.h"
#include "engine/render/TextureRequest.h"

namespace engine {

namespace {

void checkSize(int width, int height) {
  // The sides are checked first, so the casts below see positive values, and the product is formed
  // in 64 bits so that it cannot overflow int.
  if (width < 1 || height < 1 || width > static_cast<int>(limits::kImageMaxSide) ||
      height > static_cast<int>(limits::kImageMaxSide) ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
          limits::kImageMaxPixels)
    throw std::invalid_argument(cat("texture size ", width, " x ", height, " is outside 1 .. ",
                                    limits::kImageMaxSide, " per side"));
}

bool sameContext(const std::weak_ptr<ContextLife>& made, const std::shared_ptr<ContextLife>& now) {
  // Two pointers share an owner when neither orders before the other. Comparing owners and not
  // addresses matters because a new context may be allocated where an old one was; the weak
  // pointer keeps the old control block from being reused.
  return !made.expired() && !made.owner_before(now) && !now.owner_before(made);
}

}  // namespace

Texture::Texture(int width, int height) {
  checkSize(width, height);
  width_ = width;
  height_ = height;
  cpu_ = Image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

Texture::~Texture() = default;

int Texture::width() const {
  settle();
  std::lock_guard lock(mutex_);
  return width_;
}

int Texture::height() const {
  settle();
  std::lock_guard lock(mutex_);
  return height_;
}

void Texture::setFilter(TextureFilter f) {
  std::lock_guard lock(mutex_);
  filter_ = f;
  // The GPU is not touched here: the next gpu() call applies the setting, without uploading the
  // pixels again.
  samplingDirty_ = true;
}

void Texture::setWrap(TextureWrap w) {
  std::lock_guard lock(mutex_);
  wrap_ = w;
  samplingDirty_ = true;
}

void Texture::setPixels(int width, int height, std::span<const std::uint8_t> rgba) {
  checkSize(width, height);
  std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (rgba.size() != need)
    throw std::invalid_argument(cat("texture pixels: ", rgba.size(), " bytes for ", width, " x ",
                                    height, " (", need, " expected)"));
  // Left uninitialised because the copy below fills every byte, which the length check above
  // ensures. The copy is also finished before the other overload takes the lock.
  Image image =
      Image::uninitialised(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  std::memcpy(image.pixels().data(), rgba.data(), need);
  setPixels(std::move(image));
}

void Texture::setPixels(Image&& image) {
  checkSize(static_cast<int>(image.width()), static_cast<int>(image.height()));
  std::lock_guard lock(mutex_);
  width_ = static_cast<int>(image.width());
  height_ = static_cast<int>(image.height());
  cpu_ = std::move(image);
  dirty_ = true;
}

bool Texture::loadImage(std::span<const std::uint8_t> bytes) {
  auto result = ImageDecoder().decode(bytes);
  if (!result) {
    std::lock_guard lock(mutex_);
    error_ = result.error();
    return false;
  }
  setPixels(std::move(result).value());
  // Locked only now because setPixels() takes the same mutex, which is not recursive.
  std::lock_guard lock(mutex_);
  error_.clear();
  return true;
}

std::shared_ptr<Texture> Texture::fromImageBytes(std::span<const std::uint8_t> bytes,
                                                 std::string* error) {
  auto result = ImageDecoder().decode(bytes);
  if (!result) {
    if (error) *error = result.error();
    return nullptr;
  }
  Image image = std::move(result).value();
  // The 1 x 1 size is a placeholder that setPixels() replaces at once.
  auto t = std::make_shared<Texture>(1, 1);
  t->setPixels(std::move(image));
  return t;
}

void Texture::settle() const {
  if (!pending_ || !pending_->isDone()) return;
  // Emptying pending_ before the success test means a request is taken once, and a failed one
  // leaves size and pixels as they were. The local pointer keeps the request alive while its image
  // is moved out.
  auto op = std::move(pending_);
  pending_.reset();
  if (!op->ok() || op->decoded_.empty()) return;
  std::lock_guard lock(mutex_);
  width_ = static_cast<int>(op->decoded_.width());
  height_ = static_cast<int>(op->decoded_.height());
  cpu_ = std::move(op->decoded_);
  dirty_ = true;
}

const std::shared_ptr<GpuTexture>& Texture::gpu(GpuContext& context) {
  // Has to come before the lock, since settle() takes the mutex itself.
  settle();
  std::lock_guard lock(mutex_);
  if (gpu_ && !sameContext(gpuLife_, context.life())) {
    // Made by a context that is gone (or another one): its pixels were released, so the best
    // this texture can show is what it holds now.
    gpu_.reset();
  }
  if (!gpu_) {
    std::span<const std::uint8_t> px;
    // The span stays empty when an earlier upload has released the CPU copy, as happens after a
    // change of context.
    if (!cpu_.empty() && static_cast<int>(cpu_.width()) == width_) px = cpu_.pixels();
    gpu_ = context.createTexture(width_, height_, px, filter_, wrap_);
    gpuLife_ = context.life();
    dirty_ = false;
    samplingDirty_ = false;
    cpu_ = Image();
  } else if (dirty_) {
    // Resizing comes first so that the upload matches the storage. The GpuTexture object stays the
    // same, so those who hold it see the new pixels.
    if (gpu_->width() != width_ || gpu_->height() != height_) gpu_->resize(width_, height_);
    if (!cpu_.empty()) gpu_->upload(cpu_.pixels());
    dirty_ = false;
    cpu_ = Image();
  }
  // A texture created just above already got both settings, so this step serves one that existed
  // before the change.
  if (samplingDirty_) {
    gpu_->setFilter(filter_);
    gpu_->setWrap(wrap_);
    samplingDirty_ = false;
  }
  return gpu_;
}

bool Texture::onGpu(GpuContext& context) const {
  std::lock_guard lock(mutex_);
  return gpu_ && !dirty_ && sameContext(gpuLife_, context.life());
}

PixelImage Texture::pendingPixels() const {
  settle();
  std::lock_guard lock(mutex_);
  PixelImage out;
  if (cpu_.empty()) return out;
  out.width = static_cast<int>(cpu_.width());
  out.height = static_cast<int>(cpu_.height());
  out.rgba.assign(cpu_.pixels().begin(), cpu_.pixels().end());
  return out;
}

}  // namespace engine
