// The analyser's automatic gain against its fixed gain, on songs that differ only in how loud
// their bass was mixed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SampleMedia.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/audio/SpectrumGain.h"

using namespace orvel;

namespace {

constexpr double kBeatSeconds = 0.5;  // 120 bpm
constexpr double kSongSeconds = 8;
constexpr float kThreshold = 10;  // the synchronizers' default

std::shared_ptr<engine::AudioClipAsset> song(double bassDb) {
  content::SongSpec synth{"bass " + std::to_string(bassDb) + " dB", kSongSeconds, 120};
  synth.bassDb = bassDb;
  return std::make_shared<engine::AudioClipAsset>(
      engine::AudioClip::create(synth.name, 2, synth.sampleRate, content::synthesizeSong(synth)));
}

// Plays the song headless at 30 fps on a player whose adder has the scenes' fixed gain of 50, and
// returns the song times at which the shared value rose above the threshold.
std::vector<double> risingCrossings(const std::shared_ptr<engine::AudioClipAsset>& clip,
                                    bool autoGain) {
  engine::World world;
  world.clock().setFixedStep(1.0 / 30);
  engine::AudioSystem audio(world);
  engine::Object* player = world.createObject("Song");
  player->setActive(false);  // set up as a scene would, before the adder wakes
  auto* source = player->addComponent<engine::AudioSource>();
  auto* adder = player->addComponent<AddInSpectrolizer>();
  adder->speed = 50;
  adder->autoGain = autoGain;
  player->setActive(true);
  world.step();
  Spectrolizer::setSpectrumValue(0);
  source->setClip(clip);
  source->play();
  std::vector<double> crossings;
  float previous = 0;
  while (source->isPlaying()) {
    world.step();
    const float value = Spectrolizer::spectrumValue();
    if (previous <= kThreshold && value > kThreshold) crossings.push_back(source->time());
    previous = value;
  }
  return crossings;
}

// One rising crossing per kick, each at most 0.15 s after its kick starts (the window must fill
// and the song runs one frame ahead of the value, see BeatLogTest), none missed, none doubled.
void expectOncePerKick(const std::vector<double>& crossings, const std::string& what) {
  const auto kicks = static_cast<std::size_t>(kSongSeconds / kBeatSeconds);
  ASSERT_EQ(crossings.size(), kicks) << what;
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    EXPECT_GE(crossings[i] - static_cast<double>(i) * kBeatSeconds, 0) << what << " crossing " << i;
    EXPECT_LT(crossings[i] - static_cast<double>(i) * kBeatSeconds, 0.15)
        << what << " crossing " << i;
  }
}

TEST(AutomaticGain, EveryBassLevelCrossesOncePerKickWhereTheFixedGainLeavesQuietBassStill) {
  registerAudioTypes();
  struct Case {
    double bassDb;
    bool fixedGainBeats;  // with the fixed gain: once per kick (else never)
  } cases[] = {{-36, false}, {-30, false}, {-24, false}, {-18, false},
               {-12, false}, {-6, false},  {0, true}};
  for (const Case& c : cases) {
    const std::string what = "bass at " + std::to_string(c.bassDb) + " dB";
    auto clip = song(c.bassDb);
    expectOncePerKick(risingCrossings(clip, true), what + ", automatic gain");
    std::vector<double> fixed = risingCrossings(clip, false);
    if (c.fixedGainBeats)
      expectOncePerKick(fixed, what + ", fixed gain");
    else
      EXPECT_TRUE(fixed.empty()) << what << ", fixed gain: " << fixed.size() << " crossings";
  }
}

TEST(AutomaticGain, SampleSongsKeepAboutTheFixedGainAndSilenceHasNone) {
  auto sample = song(0);
  std::optional<float> gain = automaticSpectrumGain(*sample->clip(), 0, kSongSeconds);
  ASSERT_TRUE(gain.has_value());
  EXPECT_NEAR(*gain, 50, 5);
  // 6 dB less bass, twice the gain.
  EXPECT_NEAR(*automaticSpectrumGain(*song(-6)->clip(), 0, kSongSeconds) / *gain, 2, 0.1);
  auto silence = engine::AudioClip::create("silence", 2, 44100, std::vector<float>(44100 * 2 * 4));
  EXPECT_FALSE(automaticSpectrumGain(*silence, 0, 4).has_value());
  EXPECT_FALSE(automaticSpectrumGain(*sample->clip(), 3, 3).has_value()) << "an empty cut";
}

}  // namespace
