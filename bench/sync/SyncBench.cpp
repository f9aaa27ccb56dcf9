// The per-frame cost of audio-reactive synchronizers: 200 of them, every kind, beside an analyser
// on a song that plays (a looping bass pulse, so thresholds are crossed and beats fire). A
// replaced global operator new counts allocations in the measured frames.
//
// Figures: time per engine frame with and without the synchronizers (the difference is theirs),
// `allocs/frame` in the measured frames, `beats/frame` and `allocs/beat`: a beat starts a
// routine, which allocates its coroutine frame and task once; `allocs/routine frame`: what the
// frames in which those routines play out allocate beyond an idle frame (nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/effects/LensFlare.h"
#include "engine/effects/Light.h"
#include "engine/effects/UiGradient.h"
#include "engine/effects/UiTone.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/audio/SynchronizeParticleSpwamedSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/audio/SynchronizeVibration.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// Counting is left out under the address sanitizer, which brings its own operator new.
#if defined(__SANITIZE_ADDRESS__)
#define SYNC_BENCH_COUNTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYNC_BENCH_COUNTS 0
#endif
#endif
#ifndef SYNC_BENCH_COUNTS
#define SYNC_BENCH_COUNTS 1
#endif

#if SYNC_BENCH_COUNTS
// The deletes free what the counting new took from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

constexpr int kRate = 44100;
constexpr int kSynchronizers = 200;

// Two seconds looped: a 55 Hz thump every half second, decaying, over a quiet high tone.
std::shared_ptr<engine::AudioClipAsset> pulseSong() {
  const int frames = kRate * 2;
  std::vector<float> s(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double sinceKick = std::fmod(t, 0.5);
    const double kick = std::exp(-sinceKick * 12) * std::sin(6.283185307179586 * 55 * t);
    const float v = static_cast<float>(0.6 * kick + 0.05 * std::sin(6.283185307179586 * 880 * t));
    s[2 * static_cast<std::size_t>(i)] = v;
    s[2 * static_cast<std::size_t>(i) + 1] = v;
  }
  return std::make_shared<engine::AudioClipAsset>(
      engine::AudioClip::create("pulse", 2, kRate, std::move(s)));
}

// Synchronizer i, of kind i % 14 (or gOnly), with the component it drives.
int gOnly = -1;  // a kind for every synchronizer, or -1 for the mix
void addSynchronizer(engine::World& world, int i) {
  engine::Object* o = world.createObject("sync");
  const int k = gOnly >= 0 ? gOnly : i % 14;
  orvel::SoundSyncer* s = nullptr;
  auto quietParticles = [&] {
    auto* p = o->addComponent<engine::ParticleSystem>();
    p->main.playOnAwake = false;
    p->emission.enabled = false;
    return p;
  };
  switch (k) {
    case 0:
      quietParticles();
      s = o->addComponent<orvel::SynchronizeParticle>();
      break;
    case 1:
      o->addComponent<engine::UiImage>();
      s = o->addComponent<orvel::SynchronizeColor>();
      static_cast<orvel::SynchronizeColor*>(s)->beatColors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
      break;
    case 2:
      o->addComponent<engine::LensFlare>();
      s = o->addComponent<orvel::SynchronizeFlare>();
      break;
    case 3:
      o->addComponent<engine::UiImage>();
      s = o->addComponent<orvel::SynchronizeImageFill>();
      break;
    case 4:
      o->addComponent<engine::Light2D>();
      s = o->addComponent<orvel::SynchronizeLight>();
      break;
    case 5:
      quietParticles();
      s = o->addComponent<orvel::SynchronizeParticleNoice>();
      break;
    case 6: {
      quietParticles();
      auto* size = o->addComponent<orvel::SynchronizeParticleSize>();
      size->_SelectAxis = orvel::Axis::XYZ;
      s = size;
      break;
    }
    case 7:
      quietParticles();
      s = o->addComponent<orvel::SynchronizeParticleSpwamedSize>();
      break;
    case 8:
      s = o->addComponent<orvel::SynchronizePosition>();
      break;
    case 9:
      s = o->addComponent<orvel::SynchronizeRotation>();
      break;
    case 10:
      s = o->addComponent<orvel::SynchronizeScale>();
      break;
    case 11:
      o->addComponent<engine::UiTone>();
      s = o->addComponent<orvel::SynchronizeUiEffectToneMode>();
      break;
    case 12: {
      o->addComponent<engine::UiGradient>();
      auto* g = o->addComponent<orvel::SynchronizeUIGradient>();
      g->IsSynchronizeOffset = g->IsSynchronizeRotation = true;
      s = g;
      break;
    }
    default:
      s = o->addComponent<orvel::SynchronizeVibration>();
      break;
  }
  s->Beats = 4 + static_cast<float>(i % 9);  // thresholds 4..12: beats at different moments
}

struct Scene {
  engine::World world;
  std::vector<orvel::SoundSyncer*> synchronizers;
  engine::AudioSystem audio{world, engine::AudioSystemOptions{.device = false}};
  engine::AudioSource* song = nullptr;

  explicit Scene(int count) {
    orvel::registerAudioTypes();
    world.clock().setFixedStep(1.0 / 60.0);
    engine::Object* player = world.createObject("song");
    song = player->addComponent<engine::AudioSource>();
    song->setClip(pulseSong());
    song->setLoop(true);
    player->addComponent<orvel::Spectrolizer>()->speed = 50;
    for (int i = 0; i < count; ++i) addSynchronizer(world, i);
    synchronizers = world.findObjectsOfType<orvel::SoundSyncer>();
    song->play();
    for (int i = 0; i < 240; ++i) world.step();  // four seconds: every kind has beaten
  }
};

// Beats in the frame just run: a synchronizer that beat has had exactly one frame time added since.
int beatsThisFrame(const Scene& scene) {
  const float dt = static_cast<float>(scene.world.clock().deltaTime());
  int n = 0;
  for (const orvel::SoundSyncer* s : scene.synchronizers) n += s->m_timer == dt;
  return n;
}

void frameWith(benchmark::State& state, int synchronizers, bool crossings) {
  Scene scene(synchronizers);
  if (!crossings) {
    // Keep the song but stop the analyser: the value holds, no threshold is crossed.
    scene.world.find("song")->getComponent<orvel::Spectrolizer>()->setEnabled(false);
    orvel::Spectrolizer::setSpectrumValue(100);
    for (int i = 0; i < 30; ++i) scene.world.step();
  }
  const long long before = gAllocations.load();
  long long frames = 0;
  for (auto _ : state) {
    scene.world.step();
    ++frames;
  }
  const double allocs = static_cast<double>(gAllocations.load() - before);
  if (!SYNC_BENCH_COUNTS) state.SetLabel("allocations not counted (sanitizer build)");
  state.counters["allocs/frame"] = allocs / static_cast<double>(frames ? frames : 1);
  if (!crossings) {
    // Untimed: every synchronizer beats at once (a falling crossing), then the routines play out
    // over the next frames; what those frames allocate beyond an idle frame is the routines'.
    const double idle = allocs / static_cast<double>(frames ? frames : 1);
    orvel::Spectrolizer::setSpectrumValue(0);
    scene.world.step();
    // Two frames of routines stepping; the third ends them (the scheduler's clean-up of finished
    // routines allocates then, counted in allocs/beat).
    const long long playing = gAllocations.load();
    for (int i = 0; i < 2; ++i) scene.world.step();
    state.counters["allocs/routine frame"] =
        static_cast<double>(gAllocations.load() - playing) / 2 - idle;
  }
  // Untimed: how often beats fire here, and what each costs in allocations.
  long long beats = 0;
  const long long start = gAllocations.load();
  constexpr int kCounted = 600;
  for (int i = 0; i < kCounted; ++i) {
    scene.world.step();
    beats += beatsThisFrame(scene);
  }
  state.counters["beats/frame"] = static_cast<double>(beats) / kCounted;
  state.counters["allocs/beat"] =
      beats ? static_cast<double>(gAllocations.load() - start) / static_cast<double>(beats) : 0.0;
}

void songOnly(benchmark::State& state) { frameWith(state, 0, true); }
void songAnd200Synchronizers(benchmark::State& state) { frameWith(state, kSynchronizers, true); }
void songAnd200SynchronizersNoCrossing(benchmark::State& state) {
  frameWith(state, kSynchronizers, false);
}

// Fourteen of one kind, no crossings: where the allocations of the mixed run come from.
void eachKindAlone(benchmark::State& state) {
  static const char* const kNames[] = {
      "Particle",   "Color",         "Flare",        "ImageFill",
      "Light (2D)", "ParticleNoice", "ParticleSize", "ParticleSpwamedSize",
      "Position",   "Rotation",      "Scale",        "UiEffectToneMode",
      "UIGradient", "Vibration"};
  gOnly = static_cast<int>(state.range(0));
  frameWith(state, 14, false);
  gOnly = -1;
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(songOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(songAnd200Synchronizers)->Unit(benchmark::kMicrosecond);
BENCHMARK(songAnd200SynchronizersNoCrossing)->Unit(benchmark::kMicrosecond);
BENCHMARK(eachKindAlone)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
