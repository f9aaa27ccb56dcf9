/*
 * Builds a particle system from document text, lets a world run it and checks that it starts by
 * itself, emits what its settings ask for and repeats its run after a copy or a restart. The types
 * are registered before the text is built, because the document names the component by a type
 * string. The loader returns detached roots; a world adopts one and its steps drive the
 * simulation.
 */
#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleTypes.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

TEST(ParticleSystemTest, DocumentSettingsPlayOnAwakeAndStepEachFrame) {
  registerParticleTypes();
  const char* text = R"({"objects": [{"name": "Sparks", "components": [{"type": "ParticleSystem",
      "fields": {"randomSeed": 9,
        "main": {"duration": 1, "looping": false, "startLifetime": [2, 3], "startSpeed": 1,
                 "startSize": 0.5, "maxParticles": 100, "simulationSpeed": 1},
        "emission": {"rateOverTime": 30, "bursts": [{"time": 0, "count": 5}]},
        "shape": {"shape": "Circle", "radius": 2, "arc": 180},
        "noise": {"enabled": true, "separateAxes": true, "strengthX": 0, "strengthY": 1, "strengthZ": 0},
        "sizeOverLifetime": {"enabled": true, "size": [[0, 1], [1, 0]], "x": 2},
        "colorOverLifetime": {"enabled": true, "color": {"keys": [{"time": 0, "color": "#FFFFFF"},
                                                                 {"time": 1, "color": "#FF000000"}]}},
        "renderer": {"minParticleSize": 0.01}}}]}]})";
  auto roots = DocumentLoader::buildFromText(text, "sparks", nullptr);
  ASSERT_EQ(roots.size(), 1u);

  World world;
  world.clock().setFixedStep(1.0 / 30.0);
  // Adopting moves the root into the world, so roots[0] must not be used afterwards.
  auto* ps = world.adopt(std::move(roots[0]))->getComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->shape.shape, ShapeType::Circle);
  EXPECT_EQ(ps->main.startLifetime, RangeValue(2, 3));
  EXPECT_FLOAT_EQ(ps->renderer.minParticleSize, 0.01f);
  EXPECT_TRUE(ps->isPlaying());               // play on awake
  for (int i = 0; i < 31; ++i) world.step();  // the first frame has no elapsed time
  // 30 per second over the one cycle of 1 s, plus the burst of 5 at the start.
  EXPECT_EQ(ps->simulation().emittedCount(), 35u);
  EXPECT_FALSE(ps->isEmitting());  // one cycle, not looping

  // A copy starts afresh with the same seed, so it repeats the original's run.
  Object* copy = world.instantiate(ps->object());
  auto* ps2 = copy->getComponent<ParticleSystem>();
  EXPECT_EQ(ps2->particleCount(), 0u);
  auto first = std::vector<Particle>(ps->simulation().particles());
  // Restarts the original so that it and the untouched copy both begin at zero and go through the
  // same 30 steps.
  ps->stop(true);
  ps->play();
  for (int i = 0; i < 30; ++i) world.step();
  // Stops on unequal counts, since the loop below indexes both lists by the original's count.
  ASSERT_EQ(ps->particleCount(), ps2->particleCount());
  for (std::size_t i = 0; i < ps->particleCount(); ++i)
    EXPECT_EQ(ps->simulation().particles()[i].position, ps2->simulation().particles()[i].position);

  // Scaled time stands still, so further steps must leave the particles exactly where they are.
  world.clock().setTimeScale(0);
  const auto before = ps->simulation().particles()[0].position;
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(ps->simulation().particles()[0].position, before);
}

}  // namespace
