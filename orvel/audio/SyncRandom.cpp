#include "orvel/audio/SyncRandom.h"

namespace orvel {

void SyncRandom::reseed(std::uint32_t seed) { state_ = seed; }
std::uint32_t SyncRandom::next() { return 0; }
float SyncRandom::unit() { return 0; }
int SyncRandom::index(int) { return 0; }
engine::Vec3 SyncRandom::insideUnitSphere() { return {}; }

}  // namespace orvel
