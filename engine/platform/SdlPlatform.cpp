/*
 * Implements the platform on SDL: it drains SDL's event queue, translates the events it knows into
 * WindowInput values and passes them to the handler. Mouse events and modifier key changes share
 * one path, so both report position, button and modifiers together. The handler's answer matters
 * only for Escape, where an unused key closes the window. Sound goes to an SDL output made for the
 * caller's mixer.
 */
#include <SDL.h>

#include "engine/audio/SdlAudioOutput.h"
#include "engine/core/Guard.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {

class SdlPlatform final : public Platform {
 public:
  bool pollEvents(const WindowInputHandler& handler, int screenHeight) override;
  void startTextInput() override { SDL_StartTextInput(); }
  std::unique_ptr<AudioOutput> openAudioDevice(AudioMixer& mixer) override {
    return std::make_unique<SdlAudioOutput>(mixer);
  }
};

bool SdlPlatform::pollEvents(const WindowInputHandler& handler, int screenHeight) {
  bool open = true;
  auto send = [&handler](const WindowInput& in) {
    // Stays false when there is no handler or the handler does not return normally, so an Escape
    // then counts as unused.
    bool used = false;
    if (handler) guarded("Window input failed: ", [&] { used = handler(in); });
    return used;
  };
  // The button as the event saw it: the state now would lose a click whose press and release
  // both wait in this frame's queue.
  auto mouse = [&](int x, int y, bool buttonDown) {
    WindowInput in;
    in.kind = WindowInput::Kind::Mouse;
    // SDL counts rows from the top: with a height of 600, row 0 becomes 599 and row 599 becomes 0.
    in.position = {static_cast<float>(x), static_cast<float>(screenHeight - 1 - y)};
    in.buttonDown = buttonDown;
    SDL_Keymod mods = SDL_GetModState();
    in.pinchKey = (mods & KMOD_SHIFT) != 0;
    in.rotateKey = (mods & KMOD_CTRL) != 0;
    send(in);
  };
  // A held modifier changes a drag into a pinch or rotation at once, pressed or let go.
  auto modifierChanged = [&](SDL_Keycode sym) {
    if (sym != SDLK_LSHIFT && sym != SDLK_RSHIFT && sym != SDLK_LCTRL && sym != SDLK_RCTRL) return;
    int x = 0, y = 0;
    // A key event carries no mouse data, so position and button are asked for here.
    const bool down = (SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0;
    mouse(x, y, down);
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The loop goes on after a close request, so events still queued reach the handler before
        // false is returned.
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEMOTION:
        mouse(e.motion.x, e.motion.y, (e.motion.state & SDL_BUTTON_LMASK) != 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Other mouse buttons are ignored.
        if (e.button.button == SDL_BUTTON_LEFT)
          mouse(e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_TEXTINPUT: {
        WindowInput in;
        in.kind = WindowInput::Kind::Text;
        in.text = e.text.text;
        send(in);
        break;
      }
      case SDL_KEYDOWN: {
        WindowInput in;
        in.kind = WindowInput::Kind::Key;
        switch (e.key.keysym.sym) {
          case SDLK_BACKSPACE:
            in.key = WindowInput::Key::Backspace;
            break;
          case SDLK_DELETE:
            in.key = WindowInput::Key::Delete;
            break;
          case SDLK_LEFT:
            in.key = WindowInput::Key::Left;
            break;
          case SDLK_RIGHT:
            in.key = WindowInput::Key::Right;
            break;
          case SDLK_HOME:
            in.key = WindowInput::Key::Home;
            break;
          case SDLK_END:
            in.key = WindowInput::Key::End;
            break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            in.key = WindowInput::Key::Enter;
            break;
          case SDLK_ESCAPE:
            in.key = WindowInput::Key::Escape;
            break;
          default:
            break;
        }
        // Escape closes the window unless an input field took it (to cancel its edit).
        bool used = in.key != WindowInput::Key::Other && send(in);
        // A key left as Other is never sent, because the && above stops first; ordinary characters
        // reach the handler through SDL_TEXTINPUT instead.
        if (in.key == WindowInput::Key::Escape && !used) open = false;
        // Runs after the key itself was handled; for keys other than Shift and Ctrl it does
        // nothing.
        modifierChanged(e.key.keysym.sym);
        break;
      }
      case SDL_KEYUP:
        modifierChanged(e.key.keysym.sym);
        break;
      default:
        break;
    }
  }
  return open;
}

}  // namespace

Platform& sdlPlatform() {
  // Built on the first call and shared by later ones.
  static SdlPlatform p;
  return p;
}

}  // namespace engine
