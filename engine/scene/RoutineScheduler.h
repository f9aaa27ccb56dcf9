// Runs the routines of a world: resumes each when its wait is over, stops them by owner and name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"

namespace engine {

class Clock;
class Component;

struct RoutineTask {
  RoutineScheduler* scheduler = nullptr;
  EntityId owner;
  std::string name;
  Routine::Handle top;
  Routine::Handle leaf;  // the innermost routine being awaited: the one to resume
  Wait wait;
  bool running = false;
  bool stopped = false;
  bool done = false;
  bool failed = false;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;

  void start(Component& owner, std::string_view name, Routine routine);
  void stop(const Component& owner, std::string_view name);
  void stopAll(const Component& owner);
  bool isRunning(const Component& owner, std::string_view name) const;
  std::size_t count() const;

  // Stage 7: every routine whose wait is over, in start order.
  void resumeWaiting();
  // Stage 12: routines waiting for the end of this frame.
  void resumeEndOfFrame();

  const Clock& clock() const { return clock_; }

 private:
  bool ready(RoutineTask& t);
  void resume(RoutineTask& t);
  void collect();
  const Clock& clock_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  // Finished tasks kept for reuse, and the collect step's scratch list: starting and ending
  // routines every frame allocates nothing once these have grown.
  std::vector<std::unique_ptr<RoutineTask>> spare_;
  std::vector<std::unique_ptr<RoutineTask>> finished_;
  bool hasFinished_ = false;
  int busy_ = 0;  // > 0 while tasks_ is being walked: nothing is erased then
};

}  // namespace engine
