/*
 * Steps a particle simulation by hand, without a world, and checks how many particles it emits,
 * how long they live, where they move and which quads they become. A test fills in settings, calls
 * play with a seed and then steps in frames of 1/30 s. The settings are handed in at each step and
 * not held by the simulation, so a test can change them in the middle of a run. Results are read
 * from the particle list, the emission counter or a draw list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/Limits.h"
#include "engine/particles/ParticleSimulation.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 30.0;

// Adding 0.5 rounds to the nearest frame, so a quotient a hair under a whole number does not lose
// a step: 0.4 s gives 12 steps.
void run(ParticleSimulation& sim, const ParticleSettings& s, double seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) sim.step(s, kFrame);
}

// No emission by rate, and a lifetime of 100 s that outlasts these runs, so particles vanish only
// in tests that set a shorter life.
ParticleSettings quiet() {
  ParticleSettings s;
  s.main.startLifetime = 100;
  s.emission.rateOverTime = 0;
  return s;
}

// Compares index by index, so the order counts too. Positions must match bit for bit, without
// tolerance, because a repeated seed has to give the very same run.
bool sameParticles(const ParticleSimulation& a, const ParticleSimulation& b) {
  if (a.particleCount() != b.particleCount()) return false;
  for (std::size_t i = 0; i < a.particleCount(); ++i) {
    const Particle &p = a.particles()[i], &q = b.particles()[i];
    if (std::memcmp(&p.position, &q.position, sizeof(Vec3)) != 0 || p.startSize != q.startSize ||
        p.lifetime != q.lifetime)
      return false;
  }
  return true;
}

TEST(ParticleSimulationTest, EmitsByRateAndBurstsPerCycleUpToTheMaximum) {
  // Burst values are time, count, cycles and interval. "rate and burst" gives 4 x 1 s plus 3 at
  // 0.2 s and 3 at 0.7 s, so 10. "burst each cycle" runs 2.5 s with cycles starting at 0, 1 and 2
  // s, so 3 x 7 = 21. "rate over one cycle" stops at 1 s of its 1.5 s, so 10 and not 15.
  struct Case {
    const char* name;
    float rate;
    std::vector<Burst> bursts;
    float duration;
    bool looping;
    int maxParticles;
    double seconds;
    std::uint64_t emitted;
  } cases[] = {
      {"rate over one cycle", 10, {}, 1, false, 1000, 1.5, 10},
      {"rate over cycles", 10, {}, 1, true, 1000, 3, 30},
      {"burst at the start", 0, {{0, 30, 1, 0.01f}}, 5, false, 1000, kFrame, 30},
      {"repeated burst", 0, {{0.5f, 5, 3, 0.25f}}, 2, false, 1000, 2, 15},
      {"burst each cycle", 0, {{0, 7, 1, 0.01f}}, 1, true, 1000, 2.5, 21},
      {"rate and burst", 4, {{0.2f, 3, 2, 0.5f}}, 1, false, 1000, 1, 10},
      {"capped", 1000, {}, 1, true, 50, 1, 50},
      {"no maximum", 1000, {}, 1, true, 0, 1, 0},
      // At the clamp: one frame emits at most its budget, and the live count stops at the bound.
      {"rate at the clamp, one frame",
       1e12f,
       {},
       5,
       true,
       1000000000,
       kFrame,
       limits::kParticleMaxEmissionsPerStep},
      {"burst at the clamp, one frame",
       0,
       {{0, 1000000000, 1000000, 0.001f}},
       5,
       true,
       1000000000,
       kFrame,
       limits::kParticleMaxEmissionsPerStep},
      {"rate at the clamp, one second",
       1e12f,
       {},
       5,
       true,
       1000000000,
       1,
       limits::kParticleMaxParticles},
  };
  for (const Case& c : cases) {
    ParticleSettings s = quiet();
    s.emission.rateOverTime = c.rate;
    s.emission.bursts = c.bursts;
    s.main.duration = c.duration;
    s.main.looping = c.looping;
    s.main.maxParticles = c.maxParticles;
    ParticleSimulation sim;
    sim.play(1);
    run(sim, s, c.seconds);
    EXPECT_EQ(sim.emittedCount(), c.emitted) << c.name;
    // The same number is expected because nobody dies during the run. In the capped case this also
    // shows that particles refused at the maximum are not counted as emitted.
    EXPECT_EQ(sim.particleCount(), c.emitted) << c.name;
  }
}

TEST(ParticleSimulationTest, ParticlesDieAtTheirLifetimeAndAFinishedSystemStops) {
  ParticleSettings s = quiet();
  s.main.looping = false;
  s.main.duration = 1;
  s.main.startLifetime = 0.5f;
  s.emission.bursts = {{0, 10, 1, 0.01f}};
  ParticleSimulation sim;
  sim.play(3);
  // 12 steps reach 0.4 s, before the lifetime of 0.5 s; the 6 below reach 0.6 s, past it; the last
  // 15 reach 1.1 s, past the duration of 1 s.
  run(sim, s, 0.4);
  EXPECT_EQ(sim.particleCount(), 10u);
  run(sim, s, 0.2);
  EXPECT_EQ(sim.particleCount(), 0u);
  EXPECT_TRUE(sim.isPlaying());  // still within its one cycle
  run(sim, s, 0.5);
  EXPECT_FALSE(sim.isPlaying());
}

TEST(ParticleSimulationTest, ASeedRepeatsExactlyAndAnotherSeedDiffers) {
  ParticleSettings s;
  s.main.startSpeed = {1, 4};
  s.main.startSize = {0.1f, 0.5f};
  s.main.startLifetime = {1, 3};
  s.main.gravityModifier = 0.3f;
  s.shape.shape = ShapeType::Sphere;
  s.noise.enabled = true;
  s.emission.rateOverTime = 50;
  s.emission.bursts = {{0.1f, 20, 4, 0.3f}};
  ParticleSimulation a, b, c;
  a.play(42);
  b.play(42);
  c.play(43);
  // a finishes its whole run before b begins, so random state shared between simulations would
  // make the two differ.
  run(a, s, 2);
  run(b, s, 2);
  run(c, s, 2);
  // Keeps the comparison from passing on empty or nearly empty lists.
  ASSERT_GT(a.particleCount(), 50u);
  EXPECT_TRUE(sameParticles(a, b));
  EXPECT_FALSE(sameParticles(a, c));
  // Playing again from the start with the seed gives the first run once more.
  a.clear();
  // b has not been stepped since its own run, so it still serves as the reference.
  a.play(42);
  run(a, s, 2);
  EXPECT_TRUE(sameParticles(a, b));
}

TEST(ParticleSimulationTest, NoiseMovesOnlyTheAxesWithStrength) {
  ParticleSettings base = quiet();
  // Without start speed any difference in position comes from noise alone, and the box spreads the
  // particles over different points of the noise.
  base.main.startSpeed = 0;
  base.shape.shape = ShapeType::Box;
  base.shape.boxSize = {4, 4, 4};
  base.emission.bursts = {{0, 40, 1, 0.01f}};
  base.noise.frequency = 1.3f;

  // The seed is the same for each run, so particle i starts at the same place in all three and can
  // be compared by index.
  auto simulate = [](const ParticleSettings& s) {
    ParticleSimulation sim;
    sim.play(7);
    run(sim, s, 1);
    return sim;
  };
  const ParticleSimulation still = simulate(base);

  ParticleSettings zOnly = base;
  zOnly.noise.enabled = true;
  zOnly.noise.separateAxes = true;
  zOnly.noise.strength = 5;  // ignored with separate axes
  zOnly.noise.setAxisStrength({0, 0, 2});
  const ParticleSimulation moved = simulate(zOnly);

  ParticleSettings all = base;
  all.noise.enabled = true;
  all.noise.strength = 2;
  all.noise.strengthZ = 0;  // ignored without separate axes
  const ParticleSimulation moved3 = simulate(all);

  ASSERT_EQ(moved.particleCount(), still.particleCount());
  int zMoves = 0, xMoves = 0, yMoves = 0, allZ = 0;
  for (std::size_t i = 0; i < still.particleCount(); ++i) {
    const Vec3 p = still.particles()[i].position, q = moved.particles()[i].position,
               r = moved3.particles()[i].position;
    // Exact equality: zero strength adds nothing at all, and switching noise on does not disturb
    // the random start positions.
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    // Adds 1 for each particle that moved noticeably. More than 30 of the 40 must, which leaves
    // room for spots where the noise is close to zero.
    zMoves += std::abs(q.z - p.z) > 1e-4f;
    EXPECT_LE(std::abs(q.z - p.z), 2.0f + 1e-4f);  // at most strength x time
    xMoves += std::abs(r.x - p.x) > 1e-4f;
    yMoves += std::abs(r.y - p.y) > 1e-4f;
    allZ += std::abs(r.z - p.z) > 1e-4f;
  }
  EXPECT_GT(zMoves, 30);
  EXPECT_GT(xMoves, 30);
  EXPECT_GT(yMoves, 30);
  EXPECT_GT(allZ, 30);
}

TEST(ParticleSimulationTest, SimulationSpeedScalesTimeAndZeroFreezes) {
  ParticleSettings s = quiet();
  s.emission.rateOverTime = 30;
  s.main.startSpeed = 1;
  s.shape.enabled = false;
  ParticleSimulation sim;
  sim.play(1);
  s.main.simulationSpeed = 2;
  // 30 steps at double speed make 2 s of simulated time, and 30 per second gives 60.
  run(sim, s, 1);
  EXPECT_EQ(sim.emittedCount(), 60u);
  // A copy, not a reference, so that it keeps the state from before the frozen run.
  const Particle first = sim.particles()[0];
  s.main.simulationSpeed = 0;
  run(sim, s, 1);
  EXPECT_EQ(sim.emittedCount(), 60u);
  EXPECT_EQ(sim.particles()[0].position, first.position);
  EXPECT_EQ(sim.particles()[0].age, first.age);
  // A step covers 2/30 s. The first particle is emitted in the first step and travels in the 29
  // after it: 29 x 2/30 = 1.933 = 2 - 2/30.
  EXPECT_NEAR(first.position.z, 2 - 2 * kFrame, 1e-4f);  // speed 1 along +z without a shape
}

TEST(ParticleSimulationTest, BillboardsFaceTheViewWithSizeColourAndTint) {
  ParticleSettings s = quiet();
  s.shape.enabled = false;
  s.main.startSpeed = 0;
  s.main.startSize = 2;
  s.main.startColor = {1, 0.5f, 1, 1};
  s.sizeOverLifetime.enabled = true;
  s.sizeOverLifetime.separateAxes = true;
  s.sizeOverLifetime.size = AnimationCurve::linear(0, 1, 1, 0);
  s.sizeOverLifetime.x = 1;
  s.sizeOverLifetime.y = 0.5f;
  s.colorOverLifetime.enabled = true;
  s.colorOverLifetime.color.keys = {{0, {1, 1, 1, 1}}, {1, {0, 1, 1, 1}}};
  s.main.startLifetime = 2;
  ParticleSimulation sim;
  sim.play(1);
  // The rate is 0 and there are no bursts, so this call supplies the only particle.
  sim.emit(s, 1);
  run(sim, s, 1);  // half its life: size curve 0.5, red halved

  DrawList list;
  BillboardView view;  // orthographic, 10 units high, x right, y up
  const Mat4 at = Mat4::trs({3, 0, 0}, {}, Vec3::one());
  sim.buildBillboards(s, list, view, at, {1, 1, 0.5f, 1});
  // One particle makes one quad of four vertices; 0 and 2 are opposite corners, so their
  // difference gives width and height.
  ASSERT_EQ(list.vertices().size(), 4u);
  const Vertex& topLeft = list.vertices()[0];
  const Vertex& bottomRight = list.vertices()[2];
  EXPECT_NEAR(bottomRight.position.x - topLeft.position.x, 1.0f, 1e-3f);  // 2 x 0.5 x 1
  EXPECT_NEAR(topLeft.position.y - bottomRight.position.y, 0.5f, 1e-3f);  // 2 x 0.5 x 0.5
  EXPECT_NEAR((topLeft.position.x + bottomRight.position.x) / 2, 3.0f, 1e-3f);
  EXPECT_NEAR(topLeft.color.r, 128, 1);  // red 1 -> 0 over life, at half of it
  EXPECT_EQ(topLeft.color.g, 128);       // start colour 0.5
  EXPECT_NEAR(topLeft.color.b, 128, 1);  // tint 0.5
  EXPECT_EQ(topLeft.color.a, 255);

  // A minimum size of 0.3 of a 10-unit view makes the larger side 3 units.
  s.renderer.minParticleSize = 0.3f;
  // Without this the old quad would stay in front, and vertices 0 and 2 would still show the
  // former size.
  list.clear();
  sim.buildBillboards(s, list, view, at, {1, 1, 1, 1});
  EXPECT_NEAR(list.vertices()[2].position.x - list.vertices()[0].position.x, 3.0f, 1e-3f);
  // The height grows by the same factor as the width, from 0.5 to 1.5, so the 2:1 shape is kept.
  EXPECT_NEAR(list.vertices()[0].position.y - list.vertices()[2].position.y, 1.5f, 1e-3f);
}

}  // namespace
