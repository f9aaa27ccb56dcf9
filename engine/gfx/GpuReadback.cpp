/*
 * Keeps a ring of pixel buffers that the GPU fills while drawing goes on. request() starts a copy
 * into a free slot and fences it, complete() polls or waits for that fence, and collect() maps the
 * buffer and copies the pixels out. Slots wait in queue_ in request order; frames that had to be
 * collected early sit in ready_ and are older, so take() serves those first.
 */
#include "engine/gfx/GpuReadback.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"

namespace engine {

namespace {
// A read that has not finished after this long means a hung or lost GPU, not a slow one.
constexpr GLuint64 kWaitStepNs = 100'000'000;
constexpr int kWaitSteps = 100;
}  // namespace

// One buffer of the ring. It is busy from request() until collect() has emptied it, and done once
// its fence has signalled and been deleted.
struct GpuReadback::Slot {
  GLuint buffer = 0;
  // Bytes allocated for the buffer; it grows when a larger target comes and never shrinks.
  std::size_t capacity = 0;
  GLsync fence = nullptr;
  bool busy = false;
  bool done = false;
  bool flip = false;
  int width = 0, height = 0;
  std::uint64_t frame = 0;
};

GpuReadback::GpuReadback(GpuContext& context, int slots)
    : context_(&context), life_(context.life()) {
  if (slots < 2 || slots > 3)
    throw std::invalid_argument(cat("readback ring of ", slots, " slots; use 2 or 3"));
  context.makeCurrent();
  for (int i = 0; i < slots; ++i) {
    auto slot = std::make_unique<Slot>();
    // Only a name so far; the storage is allocated by the first request() that uses the slot.
    glGenBuffers(1, &slot->buffer);
    slots_.push_back(std::move(slot));
  }
}

GpuReadback::~GpuReadback() {
  ContextScope scope(life_);
  // With the context gone, the GL deletes are skipped.
  if (!scope.alive()) return;
  for (auto& slot : slots_) {
    if (slot->fence != nullptr) glDeleteSync(slot->fence);
    glDeleteBuffers(1, &slot->buffer);
  }
}

bool GpuReadback::complete(Slot& slot, bool wait) {
  // finish() or request() may have waited for this slot already, and its fence no longer exists
  // then.
  if (slot.done) return true;
  for (int step = 0; step < (wait ? kWaitSteps : 1); ++step) {
    const GLenum result =
        glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? kWaitStepNs : 0);
    if (result == GL_WAIT_FAILED) throw GpuError("readback: waiting for the GPU failed");
    if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) {
      glDeleteSync(slot.fence);
      slot.fence = nullptr;
      slot.done = true;
      return true;
    }
  }
  if (wait) throw GpuError("readback: the GPU did not finish a frame within 10 s");
  return false;
}

// Expects a slot that complete() has reported done; mapping earlier could stall until the GPU is
// through.
void GpuReadback::collect(Slot& slot, ReadbackFrame& out) {
  const std::size_t row = static_cast<std::size_t>(slot.width) * 4;
  const std::size_t bytes = row * slot.height;
  out.frame = slot.frame;
  out.image.width = slot.width;
  out.image.height = slot.height;
  out.image.rgba.resize(bytes);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
  const void* mapped =
      glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
  if (mapped == nullptr) {
    // Unbound on failure too: with a pack buffer bound, other glReadPixels calls would take their
    // pointers as offsets into it. The slot is freed, so the frame is lost but the ring keeps
    // going.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.busy = false;
    gl::clearErrors();
    throw GpuError(cat("readback: cannot map frame ", slot.frame));
  }
  const auto* source = static_cast<const std::uint8_t*>(mapped);
  if (slot.flip) {
    // Output row y comes from source row height - 1 - y: with 3 rows, 0 takes 2, 1 takes 1 and 2
    // takes 0.
    for (int y = 0; y < slot.height; ++y)
      std::memcpy(&out.image.rgba[y * row], source + (slot.height - 1 - y) * row, row);
  } else {
    std::memcpy(out.image.rgba.data(), source, bytes);
  }
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  slot.busy = false;
}

// With 3 slots, the third request finds two reads queued (2 + 1 >= 3) and waits for the first. If
// nobody has taken anything by the fourth, all 3 slots are queued, and the oldest frame moves to
// ready_.
void GpuReadback::request(const GpuRenderTarget& target, std::uint64_t frame) {
  if (life_.expired()) throw GpuError("readback used after its GPU context was released");
  context_->makeCurrent();
  // Keep the promised latency: the oldest read must be ready by the time this one is queued.
  if (queue_.size() + 1 >= slots_.size() && !queue_.empty()) complete(*queue_.front(), true);
  // Every slot in use (nobody took): move the oldest to the CPU side to free its buffer.
  if (queue_.size() == slots_.size()) {
    ReadbackFrame early;
    collect(*queue_.front(), early);
    queue_.pop_front();
    ready_.push_back(std::move(early));
  }
  // The queue is now shorter than the ring, so a slot is free; which one does not matter.
  Slot* slot = nullptr;
  for (auto& candidate : slots_)
    if (!candidate->busy) slot = candidate.get();

  const std::size_t bytes = static_cast<std::size_t>(target.width()) * target.height() * 4;
  gl::clearErrors();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot->buffer);
  if (bytes > slot->capacity) {
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    slot->capacity = bytes;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.glFramebuffer());
  // With a pack buffer bound, the null pointer means offset 0 in it, so the call can return before
  // the pixels have arrived.
  glReadPixels(0, 0, target.width(), target.height(), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  gl::check(cat("readback of frame ", frame));
  slot->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (slot->fence == nullptr) throw GpuError("readback: no fence for the frame");
  // Marked busy and queued only after the GL calls have succeeded; a throw above leaves the slot
  // free for the next request.
  slot->busy = true;
  slot->done = false;
  slot->flip = target.isWindow();
  slot->width = target.width();
  slot->height = target.height();
  slot->frame = frame;
  queue_.push_back(slot);
}

bool GpuReadback::take(ReadbackFrame& out) {
  if (!ready_.empty()) {
    // Needs no GL, so frames in ready_ can be taken even after the context is gone.
    std::swap(out, ready_.front());
    ready_.pop_front();
    return true;
  }
  if (queue_.empty()) return false;
  if (life_.expired()) throw GpuError("readback used after its GPU context was released");
  context_->makeCurrent();
  if (!complete(*queue_.front(), false)) return false;
  Slot* slot = queue_.front();
  queue_.pop_front();
  collect(*slot, out);
  return true;
}

void GpuReadback::finish() {
  if (queue_.empty()) return;
  if (life_.expired()) throw GpuError("readback used after its GPU context was released");
  context_->makeCurrent();
  // Only waits. The slots stay queued and marked done, and the following take() calls copy them
  // out without blocking.
  for (Slot* slot : queue_) complete(*slot, true);
}

}  // namespace engine
