// The magnitude spectrum of what a player produced most recently: 128 bins of channel 0 from its
// last 256 samples under a Hamming window. Audio-reactive effects read bin 0 (the bass) once per
// frame, so a call is cheap and allocates nothing.
#pragma once

#include <cstddef>
#include <span>

namespace engine {

class AudioPlayer;

class AudioSpectrum {
 public:
  static constexpr std::size_t kWindow = 256;
  static constexpr std::size_t kBins = kWindow / 2;

  // Throws std::runtime_error when the transform cannot be set up.
  AudioSpectrum();
  ~AudioSpectrum();
  AudioSpectrum(const AudioSpectrum&) = delete;
  AudioSpectrum& operator=(const AudioSpectrum&) = delete;

  // Scaling: bin k = |sum_n w[n] x[n] e^(-2 pi i k n / 256)| / sum_n w[n], with the symmetric
  // Hamming window w[n] = 0.54 - 0.46 cos(2 pi n / 255). A sine of amplitude A centred on bin k
  // (0 < k < 128) reads A / 2 there; a constant c reads |c| in bin 0. Bin k is centred on
  // k * sampleRate / 256 Hz (172 Hz apart at 44100 Hz). A stopped or paused player gives zeros.
  void compute(const AudioPlayer& player, std::span<float, kBins> out);
  // The same for samples given oldest first.
  void compute(std::span<const float, kWindow> samples, std::span<float, kBins> out);

  // w[n] of the window above.
  static double window(std::size_t n);

 private:
  struct Transform;
  Transform* transform_;
};

}  // namespace engine
