// A small pool of worker threads for file reads, decoding and conversion. Jobs must not touch
// scene objects; they hand results back through World::post or their own thread-safe state.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// The processors this process may run on (its affinity mask, as `taskset` or a container's CPU
// set leaves it), at least 1. std::thread::hardware_concurrency counts the whole machine, which
// oversubscribes a process pinned to a few cores.
unsigned usableCores();

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 0);  // 0: hardware threads - 1, at least 2, at most 8
  ~WorkerPool();                              // finishes queued jobs, then joins
  WorkerPool(const WorkerPool&) = delete;

  // Jobs run in submission order as threads free up. A throwing job is logged.
  void submit(std::function<void()> job);

  // Shared pool for the process, created on first use.
  static WorkerPool& shared();

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace engine
