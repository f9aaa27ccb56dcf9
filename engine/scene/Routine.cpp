#include "engine/scene/Routine.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/scene/Clock.h"
#include "engine/scene/RoutineScheduler.h"

namespace engine {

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
  if (p.continuation && task && !task->failed) {
    task->leaf = Handle::from_address(p.continuation.address());
    return p.continuation;
  }
  if (task) task->done = true;
  return std::noop_coroutine();
}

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
WaitAwaiter request(std::shared_ptr<AsyncOperation> op) {
  Wait w{WaitKind::Operation};
  w.operation = std::move(op);
  return {std::move(w)};
}

}  // namespace engine
