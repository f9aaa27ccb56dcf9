// Waiting in a test for work that runs on other threads (decoders, encoders, loaders). The bound
// is the clock, never a count of frames: a loaded machine steps frames far faster than its
// workers finish, and a fast one must not wait longer than the work takes.
#pragma once

#include <chrono>
#include <functional>

namespace engine::test {

// A bound of a wait, `native` as this machine does the work, stretched for a build whose tests
// run emulated (ORVEL_TEST_TIME_SCALE, many times slower). Every bound on other threads' work
// goes through it; a bound on how long the product itself may take is a benchmark, not a wait.
std::chrono::milliseconds waitLimit(std::chrono::milliseconds native);

// Calls `step` until `done` holds, giving other threads a millisecond between steps; false when
// waitLimit(`limit`) passes first.
bool stepUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace engine::test
