/*
 * Synthesizes an RGB picture row by row and compresses it with libjpeg into a growing memory
 * buffer, which is then copied into the returned vector. One row of pixels is held at a time, and
 * the compressor's scanline counter drives the loop.
 */
#include "SyntheticPhoto.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace orvel::bench {

std::vector<std::uint8_t> makePhoto(std::uint32_t width, std::uint32_t height, int grainRange) {
  if (grainRange < 1) grainRange = 1;
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // The fixed seed makes equal arguments give the same pixels.
  std::uint32_t noise = 1;
  while (c.next_scanline < height) {
    const std::uint32_t y = c.next_scanline;
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Taken from the higher bits, as the low bits of such a generator repeat quickly. A range of
      // 48 gives -24 to 23; 1 gives 0.
      const int grain =
          static_cast<int>((noise >> 16) % static_cast<std::uint32_t>(grainRange)) - grainRange / 2;
      const auto clamp = [](int v) {
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      };
      rgb[x * 3 + 0] = clamp(static_cast<int>(x * 255 / width) + grain);
      rgb[x * 3 + 1] = clamp(static_cast<int>(y * 255 / height) + grain);
      // Blue changes in 16-pixel blocks and spans 64 to 191 before grain.
      rgb[x * 3 + 2] = clamp(static_cast<int>(((x ^ y) >> 4) & 255) / 2 + 64 + grain);
    }
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Finishing the compression sets the final buffer and size; the library leaves freeing that
  // buffer to the caller.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace orvel::bench
