// The machine's side of a run: the window's input events and the sound device. Desktop builds
// use SDL2 (sdlPlatform); the null platform has neither, for hosts that bring their own input and
// sound; a phone platform fills the same seam. One platform serves the process, chosen by the
// host before the first window or sound system is made.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class AudioMixer;
class AudioOutput;

// What the window reports: the mouse (screen pixels, origin bottom-left, with the two keys that
// turn a drag into a pinch (Shift) or a rotation (Ctrl)), typed text, and editing keys.
struct WindowInput {
  enum class Kind { Mouse, Text, Key };
  enum class Key { Backspace, Delete, Left, Right, Home, End, Enter, Escape, Other };
  Kind kind = Kind::Mouse;
  Vec2 position;
  bool buttonDown = false, pinchKey = false, rotateKey = false;
  std::string text;
  Key key = Key::Other;
};

// Returns true when it used the input.
using WindowInputHandler = std::function<bool(const WindowInput&)>;

class Platform {
 public:
  virtual ~Platform() = default;
  // Hands the window's pending events to `handler`; false once the user asked to close the
  // window (its close button, or Escape when the handler did not take it). `screenHeight` turns
  // the window's top-down rows into the screen's bottom-up ones.
  virtual bool pollEvents(const WindowInputHandler& handler, int screenHeight) = 0;
  // Typed text arrives as Kind::Text from now on.
  virtual void startTextInput() = 0;
  // A device that pulls the mix by itself, or null when the platform has none (the caller then
  // drives a silent output frame by frame). The mixer must outlive the output.
  virtual std::unique_ptr<AudioOutput> openAudioDevice(AudioMixer& mixer) = 0;
};

Platform& sdlPlatform();
Platform& nullPlatform();

// The process's platform: sdlPlatform() unless the host chose another.
Platform& platform();
void setPlatform(Platform& p);

}  // namespace engine
