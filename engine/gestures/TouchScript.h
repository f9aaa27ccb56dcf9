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
  std::uint64_t frame = 0;  // the world frame it arrives in (the first frame is 1)
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;  // screen pixels, origin bottom-left
};

class TouchScript {
 public:
  TouchScript() = default;
  // Throws TouchScriptError naming `what` and the line: not an object, an unknown or missing
  // key, a phase other than began, moved, ended or canceled, a frame before the previous line's or
  // past limits::kTouchScriptMaxFrame, a coordinate out of bounds, or too large a script.
  static TouchScript parse(std::string_view text, std::string_view what = "touch script");
  static TouchScript load(const std::filesystem::path& file);

  const std::vector<ScriptedTouch>& events() const { return events_; }
  // The last frame with an event (0 for an empty script).
  std::uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

  // Feeds every event of the frames up to `frame` not fed yet. Call it before each world step
  // with the number of the frame that step runs (World::frameCount() + 1): the events of frame
  // n arrive in frame n's input stage (frame 0 reads as the first frame fed). Returns how many
  // were fed.
  std::size_t feedUpTo(TouchInput& input, std::uint64_t frame);
  bool finished() const { return next_ >= events_.size(); }

 private:
  std::vector<ScriptedTouch> events_;
  std::size_t next_ = 0;
};

}  // namespace engine
