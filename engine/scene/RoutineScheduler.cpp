#include "engine/scene/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Guard.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Component.h"

namespace engine {

namespace {
// Accumulated float steps land a hair short of a whole second; a wait of 1 s at 30 fps must end on
// frame 30, not 31.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
  for (auto& t : tasks_)
    if (t->top) t->top.destroy();
}

void RoutineScheduler::start(Component& owner, std::string_view name, Routine routine) {
  if (!routine.valid()) return;
  std::unique_ptr<RoutineTask> task;
  if (spare_.empty()) {
    task = std::make_unique<RoutineTask>();
  } else {
    task = std::move(spare_.back());
    spare_.pop_back();
    std::string keep = std::move(task->name);  // its capacity serves the new name
    *task = RoutineTask{};
    task->name = std::move(keep);
  }
  task->scheduler = this;
  task->owner = owner.entityId();
  task->name.assign(name);
  task->top = routine.release();
  task->leaf = task->top;
  task->top.promise().task = task.get();
  RoutineTask& t = *task;
  tasks_.push_back(std::move(task));
  resume(t);
  collect();
}

void RoutineScheduler::resume(RoutineTask& t) {
  t.wait = {};
  t.running = true;
  ++busy_;
  t.leaf.resume();  // exceptions are caught by the promise
  --busy_;
  t.running = false;
  if (t.done || t.failed || t.stopped) hasFinished_ = true;
}

void RoutineScheduler::stop(const Component& owner, std::string_view name) {
  for (auto& t : tasks_)
    if (t->owner == owner.entityId() && t->name == name && !t->done) {
      t->stopped = true;
      hasFinished_ = true;
    }
  if (hasFinished_) collect();
}

void RoutineScheduler::stopAll(const Component& owner) {
  for (auto& t : tasks_)
    if (t->owner == owner.entityId()) {
      t->stopped = true;
      hasFinished_ = true;
    }
  collect();
}

bool RoutineScheduler::isRunning(const Component& owner, std::string_view name) const {
  for (auto& t : tasks_)
    if (t->owner == owner.entityId() && t->name == name && !t->done && !t->stopped && !t->failed)
      return true;
  return false;
}

std::size_t RoutineScheduler::count() const {
  std::size_t n = 0;
  for (auto& t : tasks_)
    if (!t->done && !t->stopped && !t->failed) ++n;
  return n;
}

bool RoutineScheduler::ready(RoutineTask& t) {
  const Wait& w = t.wait;
  bool later = w.madeInFrame < clock_.frameCount();
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return later;
    case WaitKind::ScaledSeconds:
      return later && clock_.time() + kTimeEpsilon >= w.until;
    case WaitKind::RealSeconds:
      return later && clock_.realtimeSinceStartup() + kTimeEpsilon >= w.until;
    case WaitKind::Until: {
      bool result = false;
      if (!later) return false;
      if (!guarded("Routine condition failed: ", [&] { result = w.condition && w.condition(); }))
        t.failed = true;
      return result;
    }
    case WaitKind::While: {
      bool result = false;
      if (!later) return false;
      if (!guarded("Routine condition failed: ", [&] { result = !w.condition || !w.condition(); }))
        t.failed = true;
      return result;
    }
    case WaitKind::Operation:
      return later && (!w.operation || w.operation->isDone());
    case WaitKind::EndOfFrame:
      return false;
  }
  return false;
}

void RoutineScheduler::resumeWaiting() {
  // Routines started while this runs are appended; their first step already ran this frame.
  ++busy_;
  const std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.done || t.stopped || t.failed || t.running) continue;
    if (!Entity::lookup(t.owner)) {
      t.stopped = true;
      hasFinished_ = true;
      continue;
    }
    if (ready(t)) resume(t);
    if (t.failed) hasFinished_ = true;
  }
  --busy_;
  collect();
}

void RoutineScheduler::resumeEndOfFrame() {
  ++busy_;
  const std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.done || t.stopped || t.failed || t.running) continue;
    if (t.wait.kind == WaitKind::EndOfFrame) resume(t);
  }
  --busy_;
  collect();
}

void RoutineScheduler::collect() {
  if (!hasFinished_ || busy_ > 0) return;
  hasFinished_ = false;
  // A routine that stopped itself is still on the stack: it is destroyed on a later collect.
  // Kept tasks move up in order (no temporary buffer, unlike a stable partition).
  std::vector<std::unique_ptr<RoutineTask>> finished = std::move(finished_);
  finished.clear();
  std::size_t kept = 0;
  for (auto& t : tasks_) {
    if ((t->done || t->stopped || t->failed) && !t->running)
      finished.push_back(std::move(t));
    else
      tasks_[kept++] = std::move(t);
  }
  tasks_.resize(kept);
  for (auto& t : tasks_)
    if (t->running && (t->done || t->stopped || t->failed)) hasFinished_ = true;
  // Destroying a frame can run destructors that stop other routines (and collect again): do it
  // after the list is consistent again, from a list no nested collect touches.
  for (auto& t : finished)
    if (t->top) {
      auto h = t->top;
      t->top = {};
      h.destroy();
    }
  for (auto& t : finished) spare_.push_back(std::move(t));
  finished.clear();
  if (finished_.capacity() < finished.capacity()) finished_ = std::move(finished);
}

}  // namespace engine
