// Reads frames back from a render target without stalling the frame that drew them: each
// request copies into a pixel buffer on the GPU side, and the pixels are picked up one or two
// frames later once the GPU has finished. This is how recordings get their frames.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/gfx/GfxTypes.h"

namespace engine {

class GpuContext;
class GpuRenderTarget;
struct ContextLife;

struct ReadbackFrame {
  std::uint64_t frame = 0;  // the caller's tag from request()
  PixelImage image;         // RGBA8, rows top first; RGB565 targets come back with alpha 255
};

class GpuReadback {
 public:
  // slots: pixel buffers in the ring, 2 or 3. With n slots a frame is ready to take at the
  // latest when the (n - 1)th request after it has been made; usually one request sooner.
  explicit GpuReadback(GpuContext& context, int slots = 3);
  ~GpuReadback();
  GpuReadback(const GpuReadback&) = delete;
  GpuReadback& operator=(const GpuReadback&) = delete;

  // Queues a copy of the target's colour as it stands after everything drawn so far. Waits
  // only when the oldest read is past the latency above and the GPU has still not finished it.
  void request(const GpuRenderTarget& target, std::uint64_t frame);
  // Hands over the oldest finished frame, in request order; false when none is finished yet.
  // out's pixel storage is reused, so passing the same object each frame avoids allocations.
  bool take(ReadbackFrame& out);
  // Waits for every pending read, so that take() returns them all; for the end of a recording.
  void finish();

  int slots() const { return static_cast<int>(slots_.size()); }
  // Requests not yet handed over by take().
  std::size_t pending() const { return ready_.size() + queue_.size(); }

 private:
  struct Slot;
  bool complete(Slot& slot, bool wait);
  void collect(Slot& slot, ReadbackFrame& out);

  GpuContext* context_;
  std::weak_ptr<ContextLife> life_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::deque<Slot*> queue_;          // reads on the GPU side, in request order
  std::deque<ReadbackFrame> ready_;  // older than queue_: collected early to free a slot
};

}  // namespace engine
