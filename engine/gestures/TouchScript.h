// Touch scripts: recorded or hand-written touches replayed frame by frame, so the desktop
// command and tests can drive gestures exactly and repeatably. JSON lines, one touch event per
// line (docs/engine-gestures.md):
//   {"frame": 3, "id": 1, "phase": "moved", "x": 360, "y": 700}
// Scripts come from files: bounded and checked, a bad one fails as a whole with the line it
// broke on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/TouchInput.h"

namespace engine {

struct TouchScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptedTouch {
  std::uint64_t frame = 0;  // counted from the frame playback starts in
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;  // screen pixels, origin bottom-left
};

class TouchScript {
 public:
  TouchScript() = default;
  // Throws TouchScriptError naming `what` and the line: not an object, an unknown or missing
  // key, a phase other than began, moved, ended or canceled, a frame before the previous line's,
  // a coordinate out of bounds, or too large a script.
  static TouchScript parse(std::string_view text, std::string_view what = "touch script");
  static TouchScript load(const std::filesystem::path& file);

  const std::vector<ScriptedTouch>& events() const { return events_; }
  // The last frame with an event (0 for an empty script).
  std::uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

  // Feeds every event of the frames up to `frame` not fed yet: call it with the frame's number
  // before each world step, and the events of frame n arrive in the input stage of step n.
  // Returns how many were fed.
  std::size_t feedUpTo(TouchInput& input, std::uint64_t frame);
  bool finished() const { return next_ >= events_.size(); }

 private:
  std::vector<ScriptedTouch> events_;
  std::size_t next_ = 0;
};

}  // namespace engine
