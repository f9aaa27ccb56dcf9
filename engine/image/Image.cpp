/*
 * Owns the pixel memory behind Image: it picks an allocation route by size, frees through one
 * deleter and keeps the sides and the buffer in step through copies and moves. The clearing and
 * copying constructors both start from uninitialised() and then fill the buffer. An image with a
 * zero side has a null buffer, so the fills and the comparison check for that first.
 */
#include "engine/image/Image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBufferBytes = std::size_t{8} << 20;

// Photo-sized buffers are mapped with large pages where the OS offers them: first-touch page
// faults of a 48 MB buffer otherwise cost as much as decoding a smooth photo into it.
std::uint8_t* allocatePixels(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = nullptr;
  if (bytes < kLargeBufferBytes) {
    p = std::malloc(bytes);
    if (p == nullptr) throw std::bad_alloc();
  } else {
    // Whole large pages only: 8 MB plus one byte becomes 10 MB.
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    if (posix_memalign(&p, kLargePage, rounded) != 0) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refused or unsupported is fine
#endif
  }
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

// free() takes memory from both malloc and posix_memalign, so one deleter serves both branches.
void Image::Release::operator()(std::uint8_t* p) const { std::free(p); }

Image::Image(std::uint32_t width, std::uint32_t height) : Image(uninitialised(width, height)) {
  if (pixels_) std::memset(pixels_.get(), 0, byteSize());
}

Image Image::uninitialised(std::uint32_t width, std::uint32_t height) {
  Image image;
  // Widening the width first keeps the product from being computed, and wrapping, in 32 bits.
  image.pixels_.reset(allocatePixels(std::size_t{width} * height * kChannels));
  image.width_ = width;
  image.height_ = height;
  return image;
}

Image::Image(const Image& other) : Image(uninitialised(other.width_, other.height_)) {
  if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), byteSize());
}

Image& Image::operator=(const Image& other) {
  // The copy is complete before the old buffer goes, so a failed allocation leaves this image
  // unchanged.
  if (this != &other) *this = Image(other);
  return *this;
}

Image::Image(Image&& other) noexcept
    : width_(other.width_), height_(other.height_), pixels_(std::move(other.pixels_)) {
  // Zero sides keep byteSize() in step with the null buffer left behind.
  other.width_ = 0;
  other.height_ = 0;
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = std::move(other.pixels_);
    other.width_ = 0;
    other.height_ = 0;
  }
  return *this;
}

bool Image::operator==(const Image& other) const {
  return width_ == other.width_ && height_ == other.height_ &&
         (byteSize() == 0 || std::memcmp(pixels_.get(), other.pixels_.get(), byteSize()) == 0);
}

}  // namespace engine
