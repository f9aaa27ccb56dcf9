// Frames of touches written as tables, and the events a recogniser gives for them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gestures/GestureRecognizer.h"

namespace engine::test {

using Frame = std::vector<Touch>;

inline Touch down(int id, float x, float y) { return {id, TouchPhase::Began, {x, y}, {}}; }
inline Touch move(int id, float x, float y) { return {id, TouchPhase::Moved, {x, y}, {}}; }
inline Touch up(int id, float x, float y) { return {id, TouchPhase::Ended, {x, y}, {}}; }
inline Touch cancel(int id, float x, float y) { return {id, TouchPhase::Canceled, {x, y}, {}}; }

// One event: recognised (with the recogniser's deltas then) or completed (with its state).
struct Event {
  bool completed = false;
  GestureState state = GestureState::Possible;
  float a = 0, b = 0;  // the deltas: pan x and y, pinch scale, rotation degrees
  int frame = 0;
};

inline std::string describe(const Event& e) {
  return std::string(e.completed ? "completed" : "recognized") + " state " +
         std::to_string(static_cast<int>(e.state)) + " (" + std::to_string(e.a) + ", " +
         std::to_string(e.b) + ") in frame " + std::to_string(e.frame);
}

// Runs the frames through `r`, reading each event's deltas with `read(r)`.
template <typename R, typename Read>
std::vector<Event> run(R& r, const std::vector<Frame>& frames, Read read, float dpi = 160) {
  std::vector<Event> out;
  int frame = 0;
  r.onRecognized([&](GestureRecognizer&) {
    auto [a, b] = read(r);
    out.push_back({false, r.state(), a, b, frame});
  });
  r.onCompleted([&](GestureRecognizer&) {
    auto [a, b] = read(r);
    out.push_back({true, r.state(), a, b, frame});
  });
  for (const Frame& f : frames) {
    r.update(f, dpi);
    ++frame;
  }
  return out;
}

inline void expectEvents(const std::vector<Event>& got, const std::vector<Event>& want) {
  std::string all;
  for (const auto& e : got) all += describe(e) + "\n";
  ASSERT_EQ(got.size(), want.size()) << all;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(all);
    EXPECT_EQ(got[i].completed, want[i].completed) << i;
    EXPECT_EQ(got[i].state, want[i].state) << i;
    EXPECT_EQ(got[i].frame, want[i].frame) << i;
    EXPECT_NEAR(got[i].a, want[i].a, 1e-3) << i;
    EXPECT_NEAR(got[i].b, want[i].b, 1e-3) << i;
  }
}

}  // namespace engine::test
