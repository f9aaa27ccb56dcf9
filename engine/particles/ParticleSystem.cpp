/*
 * Drives a particle simulation from the scene: the component's own ParticleSettings base, its
 * seed, its world matrix and the world's clock go in, and billboards come out. lateUpdate advances
 * the simulation, and draw only reads it, so several cameras can draw the same state. Settings are
 * passed afresh on each call, so an edited module field counts from the next step or draw.
 */
#include "engine/particles/ParticleSystem.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"

namespace engine {

// sim_ is left out of the initialiser list, so the copy gets a default-constructed simulation that
// is neither playing nor emitting.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Renderer(other), ParticleSettings(other), randomSeed(other.randomSeed) {}

void ParticleSystem::play() { sim_.play(randomSeed); }

void ParticleSystem::stop(bool clearParticles) {
  sim_.stop();
  if (clearParticles) sim_.clear();
}

void ParticleSystem::emit(int count) {
  if (!sim_.isPlaying()) {
    // Particles emitted by hand live and move even while the system does not emit by itself.
    sim_.play(randomSeed);
    // stop() clears only the emitting flag.
    sim_.stop();
  }
  sim_.emit(settings(), count, transform().worldMatrix());
}

void ParticleSystem::simulate(double seconds) {
  sim_.step(settings(), seconds, transform().worldMatrix());
}

Color ParticleSystem::tintColor() const {
  const MaterialAsset* m = activeMaterial();
  return m ? m->color(kTintColor, Color{1, 1, 1, 1}) : Color{1, 1, 1, 1};
}

void ParticleSystem::awake() {
  if (main.playOnAwake) play();
}

void ParticleSystem::lateUpdate() {
  if (World* w = world()) simulate(w->clock().deltaTime());
}

void ParticleSystem::draw(RenderContext& ctx) {
  // Returns before the draw list's material or texture is touched.
  if (sim_.particleCount() == 0) return;
  BillboardView view;
  const Mat4& v = ctx.view();
  // The view's first two rows are the camera's screen axes in world space.
  view.right = {v.at(0, 0), v.at(0, 1), v.at(0, 2)};
  view.up = {v.at(1, 0), v.at(1, 1), v.at(1, 2)};
  view.cameraPosition = ctx.cameraPosition();
  view.cameraForward = ctx.cameraForward();
  if (const Camera* cam = ctx.camera()) {
    view.orthographic = cam->orthographic();
    // An orthographicSize of 5 gives a height of 10 units; a 90 degree field of view gives 2 *
    // tan(45°) = 2, so 20 units at distance 10.
    view.viewHeight = cam->orthographic() ? 2 * cam->orthographicSize
                                          : 2 * std::tan(cam->fieldOfView * 0.5f * kDegToRad);
  } else {
    view.orthographic = true;
    // Without a camera one world unit spans one target pixel.
    view.viewHeight = static_cast<float>(ctx.targetHeight());
  }
  DrawList& list = ctx.list();
  list.setMaterial(ctx.material(activeMaterial()));
  list.setTexture(nullptr);
  sim_.buildBillboards(settings(), list, view, transform().worldMatrix(), tintColor());
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  using P = ParticleSystem;
  // The module fields are inherited, so &P::main is a pointer to a member of ParticleSettings; the
  // cast turns it into a member pointer of P. randomSeed is declared in P itself and needs none.
  t.field("main", static_cast<MainModule P::*>(&P::main))
      .field("emission", static_cast<EmissionModule P::*>(&P::emission))
      .field("shape", static_cast<ShapeModule P::*>(&P::shape))
      .field("noise", static_cast<NoiseModule P::*>(&P::noise))
      .field("sizeOverLifetime", static_cast<SizeOverLifetimeModule P::*>(&P::sizeOverLifetime))
      .field("colorOverLifetime", static_cast<ColorOverLifetimeModule P::*>(&P::colorOverLifetime))
      .field("renderer", static_cast<ParticleRendererModule P::*>(&P::renderer))
      .field("randomSeed", &P::randomSeed);
  t.method("play", &P::play).method("clear", &P::clear).method("emit", &P::emit);
}

}  // namespace engine
