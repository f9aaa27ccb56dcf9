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

ParticleSettings settings(int i) {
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

void BM_FiveSystemsFrame(benchmark::State& state) {
  std::vector<ParticleSettings> all;
  std::vector<ParticleSimulation> sims(kSystems);
  for (int i = 0; i < kSystems; ++i) {
    all.push_back(settings(i));
    sims[i].play(static_cast<std::uint32_t>(i));
    sims[i].emit(all[i], kParticles);
  }
  DrawList list(IndexType::U32);
  BillboardView view;
  const Mat4 at = Mat4::trs({0, 0, 5}, {}, Vec3::one());
  for (auto _ : state) {
    list.clear();
    for (int i = 0; i < kSystems; ++i) {
      sims[i].step(all[i], kFrame, at);
      sims[i].buildBillboards(all[i], list, view, at, {1, 1, 1, 1});
    }
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["particles"] = static_cast<double>(kSystems * kParticles);
}
BENCHMARK(BM_FiveSystemsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
