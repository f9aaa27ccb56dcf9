/*
 * Owns a world's mixer and the output that consumes it, and advances that output from a hook in
 * the audio stage. If no device is requested or opened, a frame-driven output is used, and
 * advance() then passes each frame's samples to the listeners. That output is rebuilt when the
 * world's fixed step changes, unless a frame rate was configured.
 */
#include "engine/media/AudioSystem.h"

#include <cmath>

#include "engine/audio/NullAudioOutput.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
AudioSystem* gCurrent = nullptr;
}

AudioSystem::AudioSystem(World& world, AudioSystemOptions options)
    : world_(world),
      options_(options),
      mixer_(std::make_shared<AudioMixer>(options.sampleRate, options.speakerMode)) {
  // The output works on *mixer_, so the mixer is made first; as an earlier member it is also
  // destroyed after the output.
  if (options_.device) output_ = platform().openAudioDevice(*mixer_);
  if (!output_) makeNullOutput(world_.clock().fixedStep());
  hook_ = world_.addStageHook(Stage::Audio, [this] { advance(); });
  gCurrent = this;
  // Songs decoded from now on come at the mix's format, so players never resample.
  AudioClipAsset::setDecodeFormat(mixer_->sampleRate(), mixer_->channels());
}

AudioSystem::~AudioSystem() {
  world_.removeStageHook(hook_);
  // A newer system may have taken over gCurrent, and destroying an older one must not clear it.
  if (gCurrent == this) gCurrent = nullptr;
}

AudioSystem* AudioSystem::current() { return gCurrent; }

void AudioSystem::makeNullOutput(double fixedStep) {
  // Bank the old output's count before it is replaced, so framesProduced() does not fall back to
  // zero.
  if (null_) producedBefore_ += null_->samplesRendered();
  int num = options_.fpsNumerator;
  int den = options_.fpsDenominator;
  if (num <= 0) {
    // Steps are usually 1/30 or 1/60 s: microsecond ticks keep those exact in integers.
    den = 1000000;
    // A step of 1/60 s gives 60000000 / 1000000, which is 60 frames per second.
    num = static_cast<int>(std::lround(1e6 / fixedStep));
  }
  auto out = std::make_unique<NullAudioOutput>(*mixer_, num, den);
  null_ = out.get();
  nullStep_ = fixedStep;
  output_ = std::move(out);
}

void AudioSystem::setPaused(bool paused) {
  if (output_) output_->setPaused(paused);
}

void AudioSystem::advance() {
  guarded("Audio frame ", [&] {
    if (!null_) {
      output_->advanceFrame();
      return;
    }
    // A configured rate wins over the world's step; otherwise the switch happens before this frame
    // is rendered.
    if (options_.fpsNumerator <= 0 && world_.clock().fixedStep() != nullStep_)
      makeNullOutput(world_.clock().fixedStep());
    null_->advanceFrame();
    auto frame = null_->lastFrame();
    // Indexed because a listener may add or remove entries, which would invalidate iterators.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      auto fn = listeners_[i].fn;  // a listener may remove itself
      guarded("Audio frame listener ", [&] { fn(frame); });
    }
  });
}

int AudioSystem::addFrameListener(FrameListener listener) {
  listeners_.push_back({nextListener_, std::move(listener)});
  // Ids start at 1 and are not reused, so holders such as AudioInput can keep 0 for "no listener".
  return nextListener_++;
}

void AudioSystem::removeFrameListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

std::int64_t AudioSystem::framesProduced() const {
  return null_ ? producedBefore_ + null_->samplesRendered() : 0;
}

}  // namespace engine
