// The particle system component: the modules as reflected fields, a seeded simulation stepped
// each frame after the late updates' values are set (lateUpdate, by scaled frame time), and
// camera-facing quads drawn by every camera that sees the object's layer. The renderer
// material's "_TintColor" tints every particle.
#pragma once

#include <cstdint>

#include "engine/particles/ParticleModules.h"
#include "engine/particles/ParticleSimulation.h"
#include "engine/render/Renderer.h"

namespace engine {

class ParticleSystem : public Renderer, public ParticleSettings {
 public:
  static constexpr std::string_view kTintColor = "_TintColor";

  // Every play starts the same random sequence from this seed, so a run repeats exactly.
  std::uint32_t randomSeed = 0;

  ParticleSystem() = default;
  // A copy takes the settings, not the particles: it starts afresh (playing on awake if set).
  ParticleSystem(const ParticleSystem& other);

  // From the start of the first cycle; particles still alive stay.
  void play();
  // Stops emitting; with clear, the particles alive go too.
  void stop(bool clear = false);
  void clear() { sim_.clear(); }
  void emit(int count);
  // Advances by `seconds` of scaled time now, as a frame would (simulation speed applied).
  void simulate(double seconds);

  bool isPlaying() const { return sim_.isPlaying(); }
  bool isEmitting() const { return sim_.isEmitting(); }
  std::size_t particleCount() const { return sim_.particleCount(); }
  const ParticleSimulation& simulation() const { return sim_; }
  ParticleSettings& settings() { return *this; }
  const ParticleSettings& settings() const { return *this; }

  // The renderer material's tint (white without a material or without the colour).
  Color tintColor() const;

  void awake() override;
  void lateUpdate() override;
  void draw(RenderContext& ctx) override;

  static void reflect(TypeBuilder<ParticleSystem>& t);

 private:
  ParticleSimulation sim_;
};

}  // namespace engine
