// Private to engine/effects: applies the enabled lights of a world to the lit materials of its
// graphics and renderers, once per frame after every update and animation and before the
// cameras draw (a hook at the audio stage, which sits between the two).
#pragma once

#include <cstdint>

namespace engine {

class LightBase;
class World;

class Lighting {
 public:
  // Enabling the first light of a world hooks the world.
  static void add(LightBase& light);
  static void remove(LightBase& light);
  // Applies the enabled lights of the world now; gives unlit materials their values back.
  static void apply(World& world);
};

}  // namespace engine
