// One frame of five particle systems of 2,000 live particles each: simulation (noise and size
// over lifetime on, as templates use them) and the billboard draw list. Target: under 4 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/particles/ParticleSimulation.h"

using namespace engine;

namespace {

constexpr int kSystems = 5;
constexpr int kParticles = 2000;
constexpr double kFrame = 1.0 / 30.0;

ParticleSettings makeSettings(int i) {
  ParticleSettings s;
  s.main.maxParticles = kParticles;
  s.main.startLifetime = 1000;  // every particle stays alive: the count is what is measured
  s.main.startSpeed = {0.5f, 2};
  s.main.startSize = {0.05f, 0.2f};
  s.main.gravityModifier = 0.1f;
  s.shape.shape = i % 2 ? ShapeType::Sphere : ShapeType::Cone;
  s.emission.rateOverTime = 0;
  s.noise.enabled = true;
  s.noise.separateAxes = i % 2 == 1;
  s.sizeOverLifetime.enabled = true;
  s.sizeOverLifetime.size = AnimationCurve::linear(0, 1, 1, 0.2f);
  s.colorOverLifetime.enabled = true;
  s.colorOverLifetime.color.keys = {{0, {1, 1, 1, 1}}, {1, {1, 0.5f, 0, 0.2f}}};
  s.renderer.minParticleSize = 0.002f;
  return s;
}

struct Systems {
  std::vector<ParticleSettings> settings;
  std::vector<ParticleSimulation> sims{kSystems};
  Systems() {
    for (int i = 0; i < kSystems; ++i) {
      settings.push_back(makeSettings(i));
      sims[i].play(static_cast<std::uint32_t>(i));
      sims[i].emit(settings[i], kParticles);
    }
  }
};

const Mat4 kAt = Mat4::trs({0, 0, 5}, {}, Vec3::one());

// What a frame costs: every system stepped and drawn.
void BM_FiveSystemsFrame(benchmark::State& state) {
  Systems s;
  DrawList list(IndexType::U32);
  BillboardView view;
  for (auto _ : state) {
    list.clear();
    for (int i = 0; i < kSystems; ++i) {
      s.sims[i].step(s.settings[i], kFrame, kAt);
      s.sims[i].buildBillboards(s.settings[i], list, view, kAt, {1, 1, 1, 1});
    }
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["particles"] = static_cast<double>(kSystems * kParticles);
}
BENCHMARK(BM_FiveSystemsFrame)->Unit(benchmark::kMillisecond);

// The two halves apart, to see where a frame goes.
void BM_FiveSystemsSimulationOnly(benchmark::State& state) {
  Systems s;
  for (auto _ : state)
    for (int i = 0; i < kSystems; ++i) s.sims[i].step(s.settings[i], kFrame, kAt);
}
BENCHMARK(BM_FiveSystemsSimulationOnly)->Unit(benchmark::kMillisecond);

void BM_FiveSystemsDrawListOnly(benchmark::State& state) {
  Systems s;
  DrawList list(IndexType::U32);
  BillboardView view;
  for (auto _ : state) {
    list.clear();
    for (int i = 0; i < kSystems; ++i)
      s.sims[i].buildBillboards(s.settings[i], list, view, kAt, {1, 1, 1, 1});
    benchmark::DoNotOptimize(list.vertices().data());
  }
}
BENCHMARK(BM_FiveSystemsDrawListOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
