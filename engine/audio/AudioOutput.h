// Where the mix goes. The engine calls advanceFrame() once per frame on the main thread after
// the frame's player control; a headless output renders exactly one frame's worth of samples
// there, a device output lets the device pull the mix on its own thread instead.
#pragma once

#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual int sampleRate() const = 0;  // Hz, as the mix is rendered
  virtual SpeakerMode speakerMode() const = 0;
  virtual void advanceFrame() = 0;
  // The app went to the background (true) or came back: a device stops pulling meanwhile.
  virtual void setPaused(bool /*paused*/) {}
};

}  // namespace engine
