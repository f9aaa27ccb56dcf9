// Hot paths of the audio module: the per-frame spectrum read of the analysed player, and the
// mix of one engine frame (1/30 s at 48 kHz) with four players, as the headless output runs it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/NullAudioOutput.h"

namespace {

// Builds sine clips in memory, gives them to looping players of one mixer and times that mixer.
// One benchmark renders a single block up front and then only reads the spectrum; the other
// advances a headless output by one frame per iteration. Clip making and player setup stay outside
// both timed loops.
constexpr int kRate = 48000;

// Samples are interleaved, the right channel being the left negated. A whole-number frequency over
// whole seconds ends on a full cycle (110 Hz for 2 s is 220), so the loop has no jump.
engine::AudioClipPtr toneClip(double frequency, int seconds) {
  std::vector<float> s(static_cast<std::size_t>(kRate) * seconds * 2);
  for (std::size_t i = 0; i < s.size() / 2; ++i) {
    const float v = static_cast<float>(0.2 * std::sin(6.283185307179586 * frequency * i / kRate));
    s[2 * i] = v;
    s[2 * i + 1] = -v;
  }
  return engine::AudioClip::create("tone", 2, kRate, std::move(s));
}

void spectrumOfOnePlayer(benchmark::State& state) {
  engine::AudioMixer mixer(kRate, engine::SpeakerMode::Stereo);
  auto player = mixer.createPlayer();
  player->setClip(toneClip(110, 2));
  player->setLoop(true);
  player->play();
  std::vector<float> block(1600 * 2);
  mixer.render(block);
  std::array<float, engine::AudioSpectrum::kBins> bins{};
  for (auto _ : state) {
    mixer.spectrum(*player, bins);
    benchmark::DoNotOptimize(bins.data());
  }
}
BENCHMARK(spectrumOfOnePlayer);

void mixOneFrameOfFourPlayers(benchmark::State& state) {
  engine::AudioMixer mixer(kRate, engine::SpeakerMode::Stereo);
  std::vector<std::shared_ptr<engine::AudioPlayer>> players;
  for (int i = 0; i < 4; ++i) {
    auto p = mixer.createPlayer();
    p->setClip(toneClip(110.0 * (i + 1), 10));
    p->setLoop(true);
    p->setVolume(0.5f);
    p->play();
    players.push_back(p);
  }
  engine::NullAudioOutput output(mixer, 30);
  for (auto _ : state) {
    output.advanceFrame();
    benchmark::DoNotOptimize(output.lastFrame().data());
  }
  // Counts 48000 / 30 = 1600 sample frames per iteration, not multiplied by the four players.
  state.SetItemsProcessed(state.iterations() * (kRate / 30));
}
BENCHMARK(mixOneFrameOfFourPlayers);

}  // namespace

BENCHMARK_MAIN();
