/*
 * Moves pictures from the drawing thread to a worker and back. submit() fences the drawing and
 * queues a job; run() waits for the fence, copies the pixels through the shared context and puts
 * the frame in done_, where take() finds it. One mutex guards the queues, the storage pool, the
 * error text and the stop flag, and one condition variable announces each change. The first
 * failure stays in error_ for good, and later calls to submit(), take() and finish() throw it.
 */
#include "engine/gfx/GpuFrameReader.h"

#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/backend/ContextBackend.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"

namespace engine {

namespace {
// As for GpuReadback: a picture not finished after this long means a hung or lost GPU.
constexpr GLuint64 kWaitStepNs = 100'000'000;
// 100 waits of 100,000,000 ns each add up to the 10 s named in the error message.
constexpr int kWaitSteps = 100;
}  // namespace

std::unique_ptr<GpuFrameReader> GpuFrameReader::create(GpuContext& context, int inFlight) {
  if (inFlight < 1 || inFlight > 4)
    throw std::invalid_argument(
        cat("frame reader with ", inFlight, " reads in flight; use 1 to 4"));
  context.makeCurrent();
  auto shared = context.createShared();
  if (!shared) return nullptr;
  return std::unique_ptr<GpuFrameReader>(new GpuFrameReader(context, std::move(shared), inFlight));
}

GpuFrameReader::GpuFrameReader(GpuContext& context, std::unique_ptr<SharedContextBackend> shared,
                               int inFlight)
    : context_(&context),
      life_(context.life()),
      shared_(std::move(shared)),
      inFlight_(static_cast<std::size_t>(inFlight)) {
  // Started last, when the other members are initialised, because run() uses them at once.
  thread_ = std::thread([this] { run(); });
}

GpuFrameReader::~GpuFrameReader() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void GpuFrameReader::run() {
  bool current = false;
  try {
    shared_->makeCurrent();
    current = true;
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    // The thread carries on without a context: it still has to empty the queue, or callers waiting
    // on it would hang.
    error_ = e.what();
  }
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // An empty queue here means stopping_ is set. Jobs still queued at shutdown are worked off
    // first, so the join in the destructor waits for them.
    if (queue_.empty()) break;
    // Copied, not popped: the job stays at the front while it is read, so it still counts towards
    // inFlight_ and waitFor() still sees it.
    const Job job = queue_.front();
    reading_ = job.target;
    ReadbackFrame frame;
    if (!pool_.empty()) {
      frame.image.rgba = std::move(pool_.back());
      pool_.pop_back();
    }
    const bool failed = !error_.empty() || !current;
    // Unlocked for the slow part, so the drawing thread can submit and take while the GPU is being
    // waited for.
    lock.unlock();
    std::string error;
    if (failed) {
      if (current) glDeleteSync(static_cast<GLsync>(job.fence));
    } else {
      try {
        read(job, frame);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    lock.lock();
    // Only the first error is kept. The job is popped and its frame published under the same lock,
    // so nobody sees a finished job without its picture.
    if (error_.empty() && !error.empty()) error_ = error;
    queue_.pop_front();
    reading_ = nullptr;
    if (error_.empty()) done_.push_back(std::move(frame));
    changed_.notify_all();
  }
  lock.unlock();
  // Released here because the shared context is current on this thread.
  if (current) shared_->release();
}

void GpuFrameReader::read(const Job& job, ReadbackFrame& into) {
  auto fence = static_cast<GLsync>(job.fence);
  bool finished = false;
  for (int step = 0; step < kWaitSteps && !finished; ++step) {
    const GLenum result = glClientWaitSync(fence, 0, kWaitStepNs);
    if (result == GL_WAIT_FAILED) {
      glDeleteSync(fence);
      throw GpuError("frame reader: waiting for the GPU failed");
    }
    finished = result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
  }
  // Deleted before the timeout is reported, so a throw does not leak the fence.
  glDeleteSync(fence);
  if (!finished) throw GpuError("frame reader: the GPU did not finish a frame within 10 s");

  into.frame = job.frame;
  into.image.width = job.width;
  into.image.height = job.height;
  // Widened before multiplying, to keep large sizes from overflowing int; 720 x 1280 gives
  // 3,686,400 bytes. Storage taken from the pool is not reallocated if it is big enough.
  into.image.rgba.resize(static_cast<std::size_t>(job.width) * job.height * 4);
  // Framebuffers are not shared between contexts; textures are.
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, job.texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete)
    glReadPixels(0, 0, job.width, job.height, GL_RGBA, GL_UNSIGNED_BYTE, into.image.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Cleaned up before either check can throw.
  glDeleteFramebuffers(1, &framebuffer);
  if (!complete) throw GpuError(cat("frame reader: frame ", job.frame, " cannot be read"));
  gl::check(cat("frame reader: reading frame ", job.frame));
}

// Call with mutex_ held, as error_ is written by the worker.
void GpuFrameReader::rethrow() {
  if (!error_.empty()) throw GpuError(error_);
}

void GpuFrameReader::submit(const GpuRenderTarget& target, std::uint64_t frame) {
  if (!target.colorTexture()) throw std::invalid_argument("the frame reader reads render targets");
  // Tested before context_ is touched: that is a plain pointer and would dangle once the context
  // is gone.
  if (life_.expired()) throw GpuError("frame reader used after its GPU context was released");
  context_->makeCurrent();
  {
    std::unique_lock lock(mutex_);
    // With inFlight_ at 2, a third submit sleeps here until the worker pops a job. An error also
    // ends the wait, since the queue may then never matter again.
    changed_.wait(lock, [this] { return queue_.size() < inFlight_ || !error_.empty(); });
    rethrow();
  }
  Job job;
  // The worker gets the texture name and size by value; it uses the target pointer only for
  // comparison, never to reach the object.
  job.texture = target.colorTexture()->glName();
  job.target = &target;
  job.width = target.width();
  job.height = target.height();
  job.frame = frame;
  // Placed after the target's drawing commands, so once it signals they have finished.
  GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (fence == nullptr) throw GpuError("frame reader: no fence for the frame");
  // The worker waits without flushing (it cannot flush this context): send the drawing now.
  glFlush();
  job.fence = fence;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(job);
  }
  changed_.notify_all();
}

void GpuFrameReader::waitFor(const GpuRenderTarget& target) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    // An error ends the wait without a throw; the next submit(), take() or finish() reports it.
    if (!error_.empty()) return true;
    for (const Job& job : queue_)
      if (job.target == &target) return false;
    return reading_ != &target;
  });
}

bool GpuFrameReader::take(ReadbackFrame& out) {
  std::lock_guard lock(mutex_);
  // Comes before the look at done_, so after a failure even frames already finished are not handed
  // over.
  rethrow();
  if (done_.empty()) return false;
  // Rescued before the assignment below replaces it; run() gives it to a later frame.
  if (out.image.rgba.capacity() > 0) pool_.push_back(std::move(out.image.rgba));
  out = std::move(done_.front());
  done_.pop_front();
  return true;
}

void GpuFrameReader::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() || !error_.empty(); });
  rethrow();
}

}  // namespace engine
