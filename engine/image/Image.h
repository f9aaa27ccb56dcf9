// Decoded pixels as the engine passes them around: RGBA, 8 bits per channel, rows tightly
// packed (stride = width * 4), top row first. Colour is not premultiplied by alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace engine {

class Image {
 public:
  static constexpr std::size_t kChannels = 4;

  Image() = default;
  // Allocates width x height pixels set to transparent black. Callers that hold untrusted
  // dimensions check them against engine::limits first; this constructor does not. Throws
  // std::bad_alloc when memory runs out.
  Image(std::uint32_t width, std::uint32_t height);
  // Same size, pixel values unspecified: for producers that write every pixel (decoders,
  // turns), which saves clearing a 48 MB photo only to overwrite it.
  static Image uninitialised(std::uint32_t width, std::uint32_t height);

  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  ~Image() = default;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  std::size_t stride() const { return std::size_t{width_} * kChannels; }
  std::size_t byteSize() const { return stride() * height_; }

  std::span<std::uint8_t> pixels() { return {pixels_.get(), byteSize()}; }
  std::span<const std::uint8_t> pixels() const { return {pixels_.get(), byteSize()}; }
  std::uint8_t* row(std::uint32_t y) { return pixels_.get() + y * stride(); }
  const std::uint8_t* row(std::uint32_t y) const { return pixels_.get() + y * stride(); }
  // The four channels of one pixel; x < width, y < height (unchecked).
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return row(y) + std::size_t{x} * kChannels; }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return row(y) + std::size_t{x} * kChannels;
  }

  bool operator==(const Image& other) const;

 private:
  struct Release {
    void operator()(std::uint8_t* p) const;
  };

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::unique_ptr<std::uint8_t[], Release> pixels_;
};

}  // namespace engine
