/*
 * Checks the spectrum of a player against a direct transform and against signals with known
 * answers. Each test renders through the mixer to fill the player's recent samples, then asks the
 * mixer for the spectrum of that player. The result depends on what was rendered before, on volume
 * and on whether the player is playing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSpectrum.h"

namespace engine {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

// The definition the spectrum promises, computed the slow way in double precision.
std::vector<double> directSpectrum(const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<double> w(n);
  double wsum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A Hamming window in its symmetric form: dividing by n - 1 gives both end samples the same
    // weight, 0.54 - 0.46 = 0.08.
    w[i] = 0.54 - 0.46 * std::cos(2 * kPi * double(i) / double(n - 1));
    wsum += w[i];
  }
  std::vector<double> bins(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += w[i] * x[i] * std::polar(1.0, -2 * kPi * double(k) * double(i) / double(n));
    }
    // Dividing by the sum of the weights makes a constant c read as c in bin 0, while a sine of
    // amplitude A centred on a bin reads as A / 2.
    bins[k] = std::abs(sum) / wsum;
  }
  return bins;
}

AudioClipPtr stereoClip(int frames, auto left, auto right) {
  std::vector<float> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(static_cast<float>(left(i)));
    s.push_back(static_cast<float>(right(i)));
  }
  return AudioClip::create("test", 2, kRate, std::move(s));
}

struct SpectrumOfAPlayer : ::testing::Test {
  AudioMixer mixer{kRate, SpeakerMode::Stereo};
  std::shared_ptr<AudioPlayer> player = mixer.createPlayer();
  std::array<float, AudioSpectrum::kBins> bins{};

  void renderFrames(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.render(out);
  }
};

TEST_F(SpectrumOfAPlayer, MatchesADirectTransformOfItsLastChannelZeroSamples) {
  // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  std::vector<double> left(2000);
  for (int i = 0; i < 2000; ++i) {
    const double t = double(i) / kRate;
    left[i] = 0.1 + 0.5 * std::sin(2 * kPi * 1000 * t) + 0.3 * std::sin(2 * kPi * 5300 * t + 1) +
              noise(random);
  }
  // The other channel is loud and different, so reading the wrong one shows.
  player->setClip(stereoClip(
      2000, [&](int i) { return float(left[i]); }, [](int i) { return 0.9 * std::sin(0.3 * i); }));
  player->setVolume(0.8f);
  player->play();
  const auto expectSpectrumOfFramesBefore = [&](int end) {
    std::vector<double> produced;
    // The cast to float repeats the rounding the samples undergo in the clip, and 0.8 is the
    // player's volume, which the spectrum includes.
    for (int i = end - 256; i < end; ++i) produced.push_back(0.8 * double(float(left[i])));
    const std::vector<double> want = directSpectrum(produced);
    mixer.spectrum(*player, bins);
    for (std::size_t k = 0; k < bins.size(); ++k) {
      // The relative part covers large bins; the small absolute part allows for float rounding in
      // bins close to zero.
      ASSERT_NEAR(bins[k], want[k], 1e-4 * want[k] + 2e-6) << "bin " << k << " before " << end;
    }
  };
  renderFrames(300);  // two renders, so the kept samples wrap around inside the player
  renderFrames(700);
  expectSpectrumOfFramesBefore(1000);

  // Muting keeps the spectrum: the product reads the bass of a muted, playing song.
  player->setMute(true);
  renderFrames(100);
  expectSpectrumOfFramesBefore(1100);
}

TEST_F(SpectrumOfAPlayer, ScalingOfASineAndOfAConstant) {
  // 8 * 44100 / 256 is 1378.125 Hz, exactly eight cycles in the 256 samples analysed, so the peak
  // sits on bin 8 with little leakage.
  const double f8 = 8.0 * kRate / 256;  // centre of bin 8
  player->setClip(stereoClip(
      512, [&](int i) { return std::sin(2 * kPi * f8 * i / kRate); }, [](int) { return 0.0; }));
  player->play();
  // One frame short of the clip's end, because a player that reaches the end stops and its
  // spectrum would be all zeros.
  renderFrames(512 - 1);
  mixer.spectrum(*player, bins);
  EXPECT_NEAR(bins[8], 0.5, 0.005);
  EXPECT_LT(bins[0], 0.01);
  EXPECT_LT(bins[20], 0.01);

  player->setClip(stereoClip(
      512, [](int) { return 0.25; }, [](int) { return 0.0; }));
  player->play();
  renderFrames(300);
  mixer.spectrum(*player, bins);
  EXPECT_NEAR(bins[0], 0.25, 1e-6);
  EXPECT_NEAR(bins[5], 0.0, 1e-4);  // the symmetric window leaks a little
}

TEST_F(SpectrumOfAPlayer, IsZeroUnlessPlaying) {
  player->setClip(stereoClip(
      4000, [](int) { return 0.5; }, [](int) { return 0.5; }));
  player->setLoop(true);
  const auto expectZeros = [&](const char* when) {
    // Filled with a nonzero value first, so the check proves that spectrum writes the zeros and
    // does not just leave the array alone.
    bins.fill(7.0f);
    mixer.spectrum(*player, bins);
    for (float b : bins) ASSERT_EQ(b, 0.0f) << when;
  };
  expectZeros("never played");
  player->play();
  expectZeros("playing, nothing produced yet");
  renderFrames(512);
  mixer.spectrum(*player, bins);
  EXPECT_NEAR(bins[0], 0.5, 1e-6);
  player->pause();
  expectZeros("paused");
  // Pausing keeps the recent samples, so the spectrum returns without another render. Stopping
  // discards them, as the replay below shows.
  player->unpause();
  mixer.spectrum(*player, bins);
  EXPECT_NEAR(bins[0], 0.5, 1e-6);
  player->stop();
  expectZeros("stopped");
  player->play();
  expectZeros("replayed, nothing produced yet");
}

}  // namespace
}  // namespace engine
