#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Register.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"

using namespace orvel;

namespace {

class CountingSyncer : public SoundSyncer {
 public:
  std::vector<int> beats;  // frames (counted from the first update) on which a beat fired
  int frame = 0;
  void OnBeat() override {
    SoundSyncer::OnBeat();
    beats.push_back(frame);
  }
  void OnUpdate() override {
    ++frame;
    SoundSyncer::OnUpdate();
  }
};

struct Case {
  const char* name;
  std::vector<float> values;  // the shared value seen in each frame, from the first update
  std::vector<int> beats;
};

TEST(BeatDetection, CrossingsOfTheThresholdInEitherDirection) {
  registerAudioTypes();
  engine::registerComponent<CountingSyncer, SoundSyncer>("CountingSyncer");
  const Case cases[] = {
      {"falling 12 to 10", {12, 12, 10}, {3}},
      {"rising 10 to 10.5", {10, 10, 10.5f}, {3}},
      {"10 to 10 stays", {10, 10, 10, 10}, {}},
      {"above all along", {15, 14, 16, 13}, {}},
      {"the first frame never beats", {20, 5}, {2}},
      {"consecutive frames can beat", {5, 5, 12, 8, 12}, {3, 4, 5}},
      {"the song stops: one falling beat", {5, 5, 14, 0, 0}, {3, 4}},
  };
  for (const Case& c : cases) {
    engine::World world;
    world.step();  // the clock's first frame has no elapsed time
    Spectrolizer::setSpectrumValue(0);
    auto* s = world.createObject("sync")->addComponent<CountingSyncer>();
    for (float v : c.values) {
      Spectrolizer::setSpectrumValue(v);
      world.step();
    }
    EXPECT_EQ(s->beats, c.beats) << c.name;
  }
}

TEST(BeatDetection, AtTimeScaleZeroTheTimerStopsButAPassedTimerStillBeats) {
  engine::World world;
  world.step();
  Spectrolizer::setSpectrumValue(0);
  auto* s = world.createObject("sync")->addComponent<CountingSyncer>();
  world.step();
  world.step();
  float timer = s->m_timer;
  world.clock().setTimeScale(0);
  world.step();
  EXPECT_FLOAT_EQ(s->m_timer, timer);
  Spectrolizer::setSpectrumValue(30);
  world.step();
  EXPECT_EQ(s->beats.size(), 1u);
  EXPECT_TRUE(s->m_isBeat);
  EXPECT_FLOAT_EQ(s->m_timer, 0);
  // Just after a beat the timer has not passed timeStep: no beat, however the value moves.
  Spectrolizer::setSpectrumValue(0);
  world.step();
  EXPECT_EQ(s->beats.size(), 1u);
}

}  // namespace
