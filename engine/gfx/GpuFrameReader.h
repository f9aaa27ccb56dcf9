// Reads finished pictures of render targets on a thread of its own, in a context sharing the
// drawing one's textures. The drawing thread only queues a fence per picture and goes on with
// the next one while the GPU finishes this one and its pixels are copied out. A software
// rasteriser reads back synchronously (the read waits for all queued drawing), which in the
// drawing thread would serialise drawing, rasterising and reading.
//
// Hazard: a target handed to submit() must not be drawn into again before waitFor(target)
// returns, or the read may see the next picture. Draw into a ring of targets.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/GpuReadback.h"

namespace engine {

class GpuContext;
class GpuRenderTarget;
class SharedContextBackend;
struct ContextLife;

class GpuFrameReader {
 public:
  // Null when the context cannot share with a worker thread (a window). Throws GpuError when
  // it could but failed. The context must be current.
  static std::unique_ptr<GpuFrameReader> create(GpuContext& context, int inFlight = 2);
  // Waits for the reads in flight and ends the thread.
  ~GpuFrameReader();
  GpuFrameReader(const GpuFrameReader&) = delete;
  GpuFrameReader& operator=(const GpuFrameReader&) = delete;

  // Queues a read of the target's colour as drawn so far (RGBA8, rows top first; RGB565 comes
  // back with alpha 255). Blocks while `inFlight` reads are still queued. Drawing thread.
  void submit(const GpuRenderTarget& target, std::uint64_t frame);
  // Waits until no read of the target is queued or running.
  void waitFor(const GpuRenderTarget& target);
  // Hands over the oldest finished picture, in submit order; false when none is finished yet.
  // out's pixel storage is recycled into later reads. Throws GpuError when a read failed.
  bool take(ReadbackFrame& out);
  // Waits for every read, so that take() returns them all. Throws GpuError as take() does.
  void finish();

 private:
  struct Job {
    std::uint32_t texture = 0;
    const GpuRenderTarget* target = nullptr;
    int width = 0, height = 0;
    void* fence = nullptr;  // GLsync
    std::uint64_t frame = 0;
  };
  GpuFrameReader(GpuContext& context, std::unique_ptr<SharedContextBackend> shared, int inFlight);
  void run();
  void read(const Job& job, ReadbackFrame& into);
  void rethrow();

  GpuContext* context_;
  std::weak_ptr<ContextLife> life_;
  std::unique_ptr<SharedContextBackend> shared_;
  std::size_t inFlight_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;                        // not yet read; the front may be being read
  std::deque<ReadbackFrame> done_;               // read, not yet taken
  std::vector<std::vector<std::uint8_t>> pool_;  // pixel storage to reuse
  const GpuRenderTarget* reading_ = nullptr;     // the target of the read running now
  std::string error_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
