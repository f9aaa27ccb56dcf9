// A small seeded random source for synchronizers: the same seed gives the same sequence on every
// platform, so jitter and colour picks repeat exactly from run to run.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace orvel {

class SyncRandom {
 public:
  explicit SyncRandom(std::uint32_t seed = 1) { reseed(seed); }
  void reseed(std::uint32_t seed);
  std::uint32_t next();
  // Uniform in [0, 1).
  float unit();
  // Uniform integer in [0, n); 0 when n <= 0.
  int index(int n);
  // Uniform inside the unit sphere.
  engine::Vec3 insideUnitSphere();

 private:
  std::uint64_t state_ = 0;
};

}  // namespace orvel
