// The analyser's automatic gain: one measurement of a song's cut that moves quiet and loud bass
// alike across the beat thresholds. The analyser (Spectrolizer) and `orvel media spectrum
// --auto-gain` both use this, so the command prints what a run would see.
#pragma once

#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace orvel {

// Where the automatic gain puts a cut's strong beats: where the sample songs' kicks land with the
// fixed gain of 50, half again above the default threshold of 10.
inline constexpr float kStrongBeatValue = 15;
// A cut's strong beats are the frames at this quantile of its lowest-bin values: the peak frame
// of a kick is one frame in 15 at 120 bpm and one in 30 at 60 bpm, so the quantile sits on the
// kicks of any usual tempo and one stray peak cannot move it.
inline constexpr double kStrongBeatQuantile = 0.98;
// Below this lowest-bin level (about 50 dB under the sample songs' kicks, 30 dB above the noise of
// 16-bit sound) a cut counts as silent and keeps the fixed gain, so noise never plays beats.
inline constexpr float kQuietestStrongBeat = 0.001f;
// The analyser measures at this frame rate whatever the run's rate, so the same song always gets
// the same gain.
inline constexpr double kGainMeasureFps = 30;

// Bin 0 of the spectrum (see engine/audio/AudioSpectrum.h) on every frame of the clip's cut from
// `start` to `end` seconds, channel 0 at full volume, as an analyser sees it in a run at `fps`
// that starts the song at `start`: frame n reads the 256 samples before start + (n + 1) / fps,
// with silence before the cut. Frames whose window ends past the cut or the clip are left out.
std::vector<float> cutLowestBinValues(const engine::AudioClip& clip, double start, double end,
                                      double fps);

// The gain that puts the cut's strong beats at kStrongBeatValue, from cutLowestBinValues at
// kGainMeasureFps; none when the cut is shorter than a frame or silent (keep the fixed gain).
// Pure: the same samples and cut give the same gain on every run and platform.
std::optional<float> automaticSpectrumGain(const engine::AudioClip& clip, double start, double end);

}  // namespace orvel
