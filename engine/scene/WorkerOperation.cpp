/*
 * Hands work to the shared pool and makes its completion visible on the main thread in the world's
 * load stage. The worker writes error_ and finished_ under the operation's mutex; pump() reads
 * finished_ under the same mutex and then sets published_, which isDone() reports. The pump in use
 * is a global set by its constructor, and run() tracks the operation there if one exists.
 */
#include "engine/scene/WorkerOperation.h"

#include "engine/core/WorkerPool.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
OperationPump* gPump = nullptr;
}

void WorkerOperation::run(const std::shared_ptr<WorkerOperation>& op, std::function<void()> work) {
  if (OperationPump* p = OperationPump::current()) p->track(op);
  WorkerPool::shared().submit([op, work = std::move(work)] {
    std::string error;
    try {
      work();
    } catch (const std::exception& e) {
      error = e.what();
      // An empty message would read as success, because ok() tests error_ for emptiness.
      if (error.empty()) error = "failed";
    } catch (...) {
      error = "failed";
    }
    {
      std::lock_guard lock(op->mutex_);
      op->error_ = std::move(error);
      op->finished_ = true;
    }
    op->finishedCv_.notify_all();
  });
  // Without a pump (tools, tests without a world) the operation publishes itself when polled.
  if (!OperationPump::current()) {
    std::unique_lock lock(op->mutex_);
    op->finishedCv_.wait(lock, [&] { return op->finished_; });
    op->published_ = true;
  }
}

OperationPump::OperationPump(World& world, bool waitForWorkers)
    : world_(world), wait_(waitForWorkers) {
  hook_ = world_.addStageHook(Stage::Loads, [this] { pump(); });
  gPump = this;
}

OperationPump::~OperationPump() {
  world_.removeStageHook(hook_);
  // Workers may still hold operations; they only touch the operation's own state.
  if (gPump == this) gPump = nullptr;
}

OperationPump* OperationPump::current() { return gPump; }

void OperationPump::track(std::shared_ptr<WorkerOperation> op) { ops_.push_back(std::move(op)); }

void OperationPump::pump() {
  for (std::size_t i = 0; i < ops_.size();) {
    auto& op = ops_[i];
    bool finished;
    {
      std::unique_lock lock(op->mutex_);
      if (wait_) op->finishedCv_.wait(lock, [&] { return op->finished_; });
      finished = op->finished_;
    }
    if (finished) {
      // Set before the erase, since op refers to the slot being erased. The index then stays, as
      // the next operation slides into it.
      op->published_ = true;
      ops_.erase(ops_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace engine
