/*
 * Finds the factor that lifts a song's strong bass beats to a set level. cutLowestBinValues steps
 * through the cut at a given frame rate and collects the lowest bin of each window;
 * automaticSpectrumGain takes a high quantile of those values and divides the target level by it.
 * Both work only from their arguments and keep nothing between calls.
 */
#include "orvel/audio/SpectrumGain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/audio/AudioSpectrum.h"

namespace orvel {

std::vector<float> cutLowestBinValues(const engine::AudioClip& clip, double start, double end,
                                      double fps) {
  using engine::AudioSpectrum;
  std::vector<float> values;
  const std::int64_t frames = clip.frames();
  const int rate = clip.frequency();
  const int channels = clip.channels();
  if (fps <= 0 || !(end > start) || frames == 0) return values;
  // A clip holding only part of its song is measured over what it holds of the range.
  const auto first = std::clamp<std::int64_t>(std::llround(std::max(0.0, start) * rate),
                                              clip.firstFrame(), frames);
  // Clamped from first upwards, so a cut that lies outside the held samples gives an empty range
  // and no values.
  const auto last = std::clamp<std::int64_t>(std::llround(end * rate), first, frames);
  AudioSpectrum spectrum;
  std::array<float, AudioSpectrum::kWindow> window{};
  std::array<float, AudioSpectrum::kBins> bins{};
  const std::span<const float> samples = clip.samples();
  // Each window end is computed from n rather than added up, so rounding does not build up. At
  // 44100 Hz and 30 fps the windows end 1470, 2940 and 4410 samples after first.
  for (std::int64_t n = 0;; ++n) {
    // Integer sample counts, as a headless run produces them frame by frame.
    const std::int64_t windowEnd = first + std::llround(static_cast<double>(n + 1) * rate / fps);
    if (windowEnd > last) break;
    for (std::size_t i = 0; i < AudioSpectrum::kWindow; ++i) {
      const std::int64_t at = windowEnd - static_cast<std::int64_t>(AudioSpectrum::kWindow) +
                              static_cast<std::int64_t>(i);
      // Samples are interleaved and start at the clip's first held frame: in stereo with
      // firstFrame 1000, frame 1003 is read at index 6, its channel 0.
      window[i] = at >= first
                      ? samples[static_cast<std::size_t>((at - clip.firstFrame()) * channels)]
                      : 0.0f;
    }
    spectrum.compute(window, bins);
    values.push_back(bins[0]);
  }
  return values;
}

std::optional<float> automaticSpectrumGain(const engine::AudioClip& clip, double start,
                                           double end) {
  std::vector<float> values = cutLowestBinValues(clip, start, end, kGainMeasureFps);
  if (values.empty()) return std::nullopt;
  // Ten seconds at 30 fps give 300 values, and 0.98 * 299 = 293.02 selects index 293 in sorted
  // order.
  const auto at =
      static_cast<std::size_t>(kStrongBeatQuantile * static_cast<double>(values.size() - 1));
  // Only this one position needs its sorted value, so a full sort is not needed; the rest of the
  // vector is left partly reordered.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  const float strong = values[at];
  // Keeps the division below away from zero, and the negated form rejects a NaN as well.
  if (!(strong >= kQuietestStrongBeat)) return std::nullopt;
  // A strong beat of 0.3 gives a gain of 50, and a quieter one of 0.1 gives 150.
  return kStrongBeatValue / strong;
}

}  // namespace orvel
