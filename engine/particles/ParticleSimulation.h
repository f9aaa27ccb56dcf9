// The particles of one system and how they move: emission (rate and bursts, cycle by cycle),
// shapes, gravity, noise, ageing, and the camera-facing quads they are drawn as. Seeded: the
// same settings, seed and steps give the same particles, bit for bit. No scene or GPU needed,
// so it is tested and measured on its own; ParticleSystem is the component around it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/DrawList.h"
#include "engine/particles/ParticleModules.h"

namespace engine {

struct ParticleSettings {
  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  NoiseModule noise;
  SizeOverLifetimeModule sizeOverLifetime;
  ColorOverLifetimeModule colorOverLifetime;
  ParticleRendererModule renderer;
};

struct Particle {
  Vec3 position;  // simulation space (local to the emitter, or world)
  Vec3 velocity;  // units per second
  float age = 0;  // seconds
  float lifetime = 1;
  float startSize = 1;
  Color startColor;
};

// How a camera looks at the particles: everything in world units.
struct BillboardView {
  Vec3 right{1, 0, 0};  // unit vectors of the camera's screen axes
  Vec3 up{0, 1, 0};
  Vec3 cameraPosition{};
  Vec3 cameraForward{0, 0, 1};
  bool orthographic = true;
  // Orthographic: the view's height in world units. Perspective: 2 tan(fov / 2), the height
  // per unit of distance.
  float viewHeight = 10;
};

class ParticleSimulation {
 public:
  // Restarts from the beginning of the first cycle with the seed; keeps the particles alive.
  void play(std::uint32_t seed);
  // Stops emitting; particles alive finish their lives.
  void stop() { emitting_ = false; }
  void clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }

  // Advances by `dt` seconds of scaled frame time (the main module's simulation speed is applied
  // here). `emitterToWorld` places new particles of a world-space system and is how gravity
  // reaches local-space ones.
  void step(const ParticleSettings& s, double dt, const Mat4& emitterToWorld = {});
  // Emits `count` particles now (bounded by the maximum), as a burst would.
  void emit(const ParticleSettings& s, int count, const Mat4& emitterToWorld = {});

  // Appends one quad per particle in world units, tinted by `tint`. `emitterToWorld` places a
  // local-space system's particles.
  void buildBillboards(const ParticleSettings& s, DrawList& list, const BillboardView& view,
                       const Mat4& emitterToWorld, Color tint) const;

  const std::vector<Particle>& particles() const { return particles_; }
  std::size_t particleCount() const { return particles_.size(); }
  // Seconds into the current cycle, and every particle emitted since play().
  double time() const { return cycleTime_; }
  std::uint64_t emittedCount() const { return emitted_; }

  // A particle's size per axis and colour at its current age.
  static Vec3 sizeOf(const ParticleSettings& s, const Particle& p);
  static Color colorOf(const ParticleSettings& s, const Particle& p);

 private:
  void spawn(const ParticleSettings& s, int count, const Mat4& emitterToWorld);
  float random01();
  float range(const RangeValue& v);

  std::vector<Particle> particles_;
  std::uint64_t rng_ = 0;
  double cycleTime_ = 0;    // seconds into the current cycle
  double totalTime_ = 0;    // seconds since play, for the noise field's scroll
  double rateEmitted_ = 0;  // particles owed by the rate in the current cycle
  std::uint64_t emitted_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace engine
