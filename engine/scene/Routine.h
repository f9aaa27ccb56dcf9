// Routines: work that waits across frames, written as C++20 coroutines returning Routine.
//
//   Routine Loader::loadSong(std::string path) {
//     auto open = openRequest(path);  co_await open;   // an AsyncOperation
//     co_await seconds(0.5);                            // scaled: frozen at time scale 0
//     auto ready = until(this, &Loader::isReady);  co_await ready;
//   }
//
// Started by name on a component (Component::startRoutine); the first step runs at once. A wait
// made in frame N is first checked in frame N + 1, except endOfFrame(), which resumes later in
// the same frame, and a nested routine (`co_await child`), whose completion resumes its parent at
// once. Routines stop with their component, and when its object is deactivated.
//
// Compiler hazards (g++ 12, clang 14): keep each co_await its own statement on a named awaitable
// or a simple call, never beside a capturing lambda or inside ?:; make routines member or free
// functions taking arguments by value, never coroutine lambdas with captures.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class RoutineScheduler;
struct RoutineTask;

// Anything a routine can wait on: a file read, a scene load, a bundle open.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

enum class WaitKind {
  None,
  NextFrame,
  ScaledSeconds,
  RealSeconds,
  Until,
  While,
  EndOfFrame,
  Operation
};

struct Wait {
  WaitKind kind = WaitKind::None;
  double until = 0;                 // clock time for seconds
  std::function<bool()> condition;  // Until / While
  std::shared_ptr<AsyncOperation> operation;
  std::uint64_t madeInFrame = 0;
};

class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the parent awaiting this routine, if nested
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Routine frames come from per-thread free lists by size, so that a synchronizer starting
    // its beat routine every few frames allocates nothing once the lists are warm.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool valid() const { return bool(handle_); }

  // Awaiting a routine runs it as a nested step of the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    return suspendNested(parent, parent.promise().task);
  }
  void await_resume() const noexcept {}

 private:
  std::coroutine_handle<> suspendNested(std::coroutine_handle<> parent, RoutineTask* task) noexcept;
  Handle handle_;
};

// Awaitables. Each sets the wait of the routine awaiting it.
struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

WaitAwaiter nextFrame();
WaitAwaiter seconds(double scaledSeconds);  // scaled time: frozen while time scale is 0
WaitAwaiter realSeconds(double seconds);    // unscaled time
WaitAwaiter until(std::function<bool()> condition);
WaitAwaiter whileTrue(std::function<bool()> condition);
WaitAwaiter endOfFrame();
WaitAwaiter request(std::shared_ptr<AsyncOperation> operation);

template <typename C>
WaitAwaiter until(C* object, bool (C::*predicate)() const) {
  return until(std::function<bool()>([object, predicate] { return (object->*predicate)(); }));
}
template <typename C>
WaitAwaiter until(C* object, bool (C::*predicate)()) {
  return until(std::function<bool()>([object, predicate] { return (object->*predicate)(); }));
}

}  // namespace engine
