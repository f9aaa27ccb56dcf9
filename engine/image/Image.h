// Decoded pixels as the engine passes them around: RGBA, 8 bits per channel, rows tightly
// packed (stride = width * 4), top row first. Colour is not premultiplied by alpha.
#pragma once

#include <cstddef>
#include <new>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

namespace image_detail {
// Pixel storage. Photo-sized buffers are mapped with large pages where the OS offers them:
// first-touch page faults otherwise cost as much as the decode itself.
void* allocatePixels(std::size_t bytes);
void freePixels(void* p, std::size_t bytes);

template <typename T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <typename U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocatePixels(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { freePixels(p, n * sizeof(T)); }
  // Default-initialises (leaves bytes as they are) unless a value is given: Image decides
  // when zeroing is worth paying for.
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename V>
  void construct(U* p, V&& value) {
    ::new (static_cast<void*>(p)) U(static_cast<V&&>(value));
  }
  template <typename U>
  bool operator==(const PixelAllocator<U>&) const { return true; }
};
}  // namespace image_detail

class Image {
 public:
  static constexpr std::size_t kChannels = 4;

  Image() = default;
  // Allocates width x height pixels set to transparent black. Callers that hold untrusted
  // dimensions check them against engine::limits first; this constructor does not.
  Image(std::uint32_t width, std::uint32_t height);
  // Same size, pixel values unspecified: for producers that write every pixel (decoders,
  // turns), which saves clearing a 48 MB photo only to overwrite it.
  static Image uninitialised(std::uint32_t width, std::uint32_t height);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  std::size_t stride() const { return std::size_t{width_} * kChannels; }

  std::span<std::uint8_t> pixels() { return pixels_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::uint8_t* row(std::uint32_t y) { return pixels_.data() + y * stride(); }
  const std::uint8_t* row(std::uint32_t y) const { return pixels_.data() + y * stride(); }
  // The four channels of one pixel; x < width, y < height (unchecked).
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return row(y) + std::size_t{x} * kChannels; }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return row(y) + std::size_t{x} * kChannels;
  }

  bool operator==(const Image& other) const;

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::uint8_t, image_detail::PixelAllocator<std::uint8_t>> pixels_;
};

}  // namespace engine
