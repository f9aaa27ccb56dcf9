// A photo-like JPEG made in memory for the benchmarks: smooth gradients with film grain, since
// grain (entropy) is what makes phone photos expensive to decode.
#pragma once

#include <cstdint>
#include <vector>

namespace orvel::bench {

// grainRange: the spread of the per-pixel noise (0 for a clean picture; 32 to 48 is a noisy phone
// photo).
std::vector<std::uint8_t> makePhoto(std::uint32_t width, std::uint32_t height, int grainRange = 48);

}  // namespace orvel::bench
