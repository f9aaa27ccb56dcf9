/*
 * Turns 256 samples into 128 magnitudes: each sample is weighted by the window, the block goes
 * through one real FFT, and each bin's length is scaled by the window's sum. The player overload
 * only fetches samples and hands them to the span overload. Both work in the buffers of the one
 * Transform, so calls on the same object must not overlap.
 */
#include "engine/audio/AudioSpectrum.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/audio/AudioPlayer.h"

namespace engine {

struct AudioSpectrum::Transform {
  AVTXContext* context = nullptr;
  av_tx_fn run = nullptr;
  // av_tx wants its buffers aligned for SIMD.
  alignas(64) std::array<float, kWindow> input{};
  // A real transform of 256 points writes 129 values, 0 to 128, so the buffer needs one more than
  // the 128 bins compute() returns.
  alignas(64) std::array<AVComplexFloat, kBins + 1> output{};
  std::array<float, kWindow> window{};
  std::array<float, kWindow> samples{};
  float norm = 1.0f;  // 1 / sum of the window
};

double AudioSpectrum::window(std::size_t n) {
  return 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / (kWindow - 1));
}

AudioSpectrum::AudioSpectrum() : transform_(new Transform) {
  const float scale = 1.0f;
  const int rc =
      av_tx_init(&transform_->context, &transform_->run, AV_TX_FLOAT_RDFT, 0, kWindow, &scale, 0);
  if (rc < 0) {
    // The destructor does not run when a constructor throws.
    delete transform_;
    throw std::runtime_error("audio spectrum: cannot set up the 256-point transform");
  }
  double sum = 0.0;
  for (std::size_t n = 0; n < kWindow; ++n) {
    transform_->window[n] = static_cast<float>(window(n));
    sum += window(n);
  }
  // The cosines sum to 1 over the 256 points, so the sum is 0.54 * 256 - 0.46 = 137.78.
  transform_->norm = static_cast<float>(1.0 / sum);
}

AudioSpectrum::~AudioSpectrum() {
  av_tx_uninit(&transform_->context);
  delete transform_;
}

void AudioSpectrum::compute(const AudioPlayer& player, std::span<float, kBins> out) {
  if (!player.recentSamples(transform_->samples)) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  compute(std::span<const float, kWindow>(transform_->samples), out);
}

void AudioSpectrum::compute(std::span<const float, kWindow> samples, std::span<float, kBins> out) {
  Transform& t = *transform_;
  for (std::size_t n = 0; n < kWindow; ++n) t.input[n] = samples[n] * t.window[n];
  t.run(t.context, t.output.data(), t.input.data(), sizeof(float));
  for (std::size_t k = 0; k < kBins; ++k) {
    const float re = t.output[k].re;
    const float im = t.output[k].im;
    out[k] = std::sqrt(re * re + im * im) * t.norm;
  }
}

}  // namespace engine
