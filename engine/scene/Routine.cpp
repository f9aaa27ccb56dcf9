/*
 * Supplies the coroutine machinery behind Routine: frame memory, nesting, completion, failure and
 * waits. A RoutineTask is shared with the scheduler, which resumes its leaf, the innermost routine
 * of a chain. Awaiting a nested routine moves leaf down and finishing it moves leaf back up, while
 * awaiting a WaitAwaiter leaves a Wait in the task for the scheduler to check in later frames.
 */
#include "engine/scene/Routine.h"

#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Clock.h"
#include "engine/scene/RoutineScheduler.h"

namespace engine {

namespace {
// Frames are pooled by 64-byte classes up to 4 KiB; larger ones go to the heap directly. Under
// AddressSanitizer every frame is a fresh allocation, so a use after destroy is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 64;

struct FramePool {
  std::vector<void*> free[kFrameClasses];
  ~FramePool() {
    gone = true;
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
  static thread_local bool gone;  // frames freed after the pool (at thread exit) go to the heap
};
// A plain bool has no destructor, so it can still be read after framePool is destroyed.
thread_local bool FramePool::gone = false;
thread_local FramePool framePool;

// Rounds up to whole grains: 1 to 64 bytes give class 1, 65 gives 2, 4096 gives 64, and 4097 gives
// 65, which is past the pool.
std::size_t frameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = frameClass(size);
  if (!kPoolFrames || c == 0 || c > kFrameClasses || FramePool::gone) return ::operator new(size);
  auto& list = framePool.free[c - 1];
  if (!list.empty()) {
    void* frame = list.back();
    list.pop_back();
    return frame;
  }
  // Allocates the full class size, not the requested one: a 70-byte frame gets 128 bytes, so its
  // block can later serve any frame of class 2.
  return ::operator new(c* kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = frameClass(size);
  if (!kPoolFrames || c == 0 || c > kFrameClasses || FramePool::gone) {
    ::operator delete(frame);
    return;
  }
  // push_back may need memory and throw, which would end the program in a noexcept function; the
  // block then goes back to the heap.
  try {
    framePool.free[c - 1].push_back(frame);
  } catch (...) {
    ::operator delete(frame);
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// The task must be set before the nested routine runs, because its own waits find the task through
// its promise. If A awaits B and B awaits C, leaf is C and each continuation leads one step back.
std::coroutine_handle<> Routine::suspendNested(std::coroutine_handle<> parent,
                                               RoutineTask* task) noexcept {
  auto& p = handle_.promise();
  p.task = task;
  p.continuation = parent;
  if (task) task->leaf = handle_;
  return handle_;  // the nested routine's first step runs at once
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  RoutineTask* task = p.task;
  // After a failure the parent is not resumed: the whole chain ends and control returns to whoever
  // resumed it. Otherwise leaf must name the parent before it continues, so that its next wait
  // resumes the right frame. The typed handle relies on the parent being a Routine too.
  if (p.continuation && task && !task->failed) {
    task->leaf = Handle::from_address(p.continuation.address());
    return p.continuation;
  }
  if (task) task->done = true;
  return std::noop_coroutine();
}

// Rethrows to reach the message. Final suspension follows, where FinalAwaiter reads the failed
// flag set here.
void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown failure";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (task) {
    task->failed = true;
    log::error(cat("Routine '", task->name, "' stopped: ", what));
  } else {
    log::error(cat("Routine stopped: ", what));
  }
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  RoutineTask* task = h.promise().task;
  if (!task) return;  // a routine never started: it simply stays suspended
  const Clock& clock = task->scheduler->clock();
  // The move replaces the task's whole wait, so the frame number is set after it. For timed waits,
  // until arrives as a duration and becomes a deadline: seconds(0.5) awaited at time 10 ends at
  // 10.5.
  task->wait = std::move(wait);
  task->wait.madeInFrame = clock.frameCount();
  if (task->wait.kind == WaitKind::ScaledSeconds) task->wait.until += clock.time();
  if (task->wait.kind == WaitKind::RealSeconds) task->wait.until += clock.realtimeSinceStartup();
}

WaitAwaiter nextFrame() { return {Wait{WaitKind::NextFrame}}; }
WaitAwaiter seconds(double s) { return {Wait{WaitKind::ScaledSeconds, s}}; }
WaitAwaiter realSeconds(double s) { return {Wait{WaitKind::RealSeconds, s}}; }
WaitAwaiter until(std::function<bool()> c) { return {Wait{WaitKind::Until, 0, std::move(c)}}; }
WaitAwaiter whileTrue(std::function<bool()> c) { return {Wait{WaitKind::While, 0, std::move(c)}}; }
WaitAwaiter endOfFrame() { return {Wait{WaitKind::EndOfFrame}}; }
// The wait shares ownership, so the operation lives until the scheduler clears the wait on
// resuming. A null operation counts as finished once a later frame checks it.
WaitAwaiter request(std::shared_ptr<AsyncOperation> op) {
  Wait w{WaitKind::Operation};
  w.operation = std::move(op);
  return {std::move(w)};
}

}  // namespace engine
