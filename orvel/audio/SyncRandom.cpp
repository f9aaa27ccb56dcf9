#include "orvel/audio/SyncRandom.h"

namespace orvel {

void SyncRandom::reseed(std::uint32_t seed) {
  state_ = 0x9E3779B97F4A7C15ull * (std::uint64_t(seed) + 1);
}

// splitmix64: small, fast and the same on every platform.
std::uint32_t SyncRandom::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

float SyncRandom::unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

int SyncRandom::index(int n) {
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<std::uint64_t>(next()) * static_cast<std::uint64_t>(n)) >>
                          32);
}

engine::Vec3 SyncRandom::insideUnitSphere() {
  // Rejection from the enclosing cube: about two tries on average.
  for (;;) {
    const engine::Vec3 p{unit() * 2 - 1, unit() * 2 - 1, unit() * 2 - 1};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) return p;
  }
}

}  // namespace orvel
