// Waiting in a test for work that runs on other threads (decoders, encoders, loaders). The bound
// is the clock, never a count of frames: a loaded machine steps frames far faster than its
// workers finish, and a fast one must not wait longer than the work takes.
#pragma once

#include <chrono>
#include <functional>

namespace engine::test {

// Calls `step` until `done` holds, giving other threads a millisecond between steps; false when
// `limit` passes first.
bool stepUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace engine::test
