/*
 * Runs queued jobs on a fixed set of threads that share one queue, guarded by a mutex and a
 * condition variable. Destruction sets the stop flag, wakes every thread and joins them.
 */
#include "engine/core/WorkerPool.h"

#include <sched.h>

#include <algorithm>

#include "engine/core/Guard.h"

namespace engine {

unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    if (const int n = CPU_COUNT(&set); n > 0) return static_cast<unsigned>(n);
  return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(unsigned threads) {
  if (threads == 0) {
    unsigned hw = usableCores();
    // 4 cores give 3 threads, 16 give 8, and a single core still gives 2.
    threads = std::clamp(hw > 1 ? hw - 1 : 1u, 2u, 8u);
  }
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::run() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Empty after the wait means stopping, so queued jobs are drained before a thread exits.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs with the lock released, so a job may submit more jobs.
    guarded("Worker job failed: ", job);
  }
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool;
  return pool;
}

}  // namespace engine
