#include "engine/image/Image.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {

namespace image_detail {

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBufferBytes = std::size_t{8} << 20;  // below this, plain new
}  // namespace

void* allocatePixels(std::size_t n) {
  if (n < kLargeBufferBytes) return ::operator new(n);
  void* p = nullptr;
  const std::size_t rounded = (n + kLargePage - 1) / kLargePage * kLargePage;
  if (posix_memalign(&p, kLargePage, rounded) != 0) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refused or unsupported is fine
#endif
  return p;
}

void freePixels(void* p, std::size_t n) {
  if (n < kLargeBufferBytes) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

}  // namespace image_detail

Image::Image(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(std::size_t{width} * height * kChannels, 0) {}

Image Image::uninitialised(std::uint32_t width, std::uint32_t height) {
  Image image;
  image.pixels_.resize(std::size_t{width} * height * kChannels);
  image.width_ = width;
  image.height_ = height;
  return image;
}

bool Image::operator==(const Image& other) const {
  return width_ == other.width_ && height_ == other.height_ &&
         std::equal(pixels_.begin(), pixels_.end(), other.pixels_.begin(), other.pixels_.end());
}

}  // namespace engine
