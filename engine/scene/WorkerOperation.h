// An operation done on a worker thread whose completion the main thread sees at a frame
// boundary: the worker finishes it, and the next load stage publishes it. In a headless run the
// load stage waits for every running operation first, so the frame on which a load completes does
// not depend on thread timing and runs repeat exactly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"

namespace engine {

class World;

class WorkerOperation : public AsyncOperation {
 public:
  bool isDone() const override { return published_; }
  float progress() const override { return published_ ? 1.0f : progress_.load(); }
  // Valid once done: empty on success.
  const std::string& error() const { return error_; }
  bool ok() const { return published_ && error_.empty(); }

  // Runs `work` on the shared worker pool; an exception becomes error(). Main thread.
  static void run(const std::shared_ptr<WorkerOperation>& op, std::function<void()> work);

 protected:
  std::atomic<float> progress_{0};

 private:
  friend class OperationPump;
  std::mutex mutex_;
  std::condition_variable finishedCv_;
  bool finished_ = false;   // worker side, under mutex_
  bool published_ = false;  // main thread only
  std::string error_;
};

// Publishes finished operations in the load stage. One per world.
class OperationPump {
 public:
  // waitForWorkers: block in each load stage until running operations finish (headless runs).
  OperationPump(World& world, bool waitForWorkers);
  ~OperationPump();
  static OperationPump* current();
  void track(std::shared_ptr<WorkerOperation> op);
  void pump();
  bool waitsForWorkers() const { return wait_; }
  void setWaitsForWorkers(bool w) { wait_ = w; }
  std::size_t pending() const { return ops_.size(); }

 private:
  World& world_;
  bool wait_;
  int hook_ = 0;
  std::vector<std::shared_ptr<WorkerOperation>> ops_;
};

}  // namespace engine
