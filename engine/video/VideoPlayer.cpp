#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace engine {

// The decoder lives on this thread. The main thread posts the time it wants (latest wins) and
// reads back the answer; between requests the worker decodes the following picture so that
// steady playback finds it ready.
struct VideoPlayer::Worker {
  std::mutex mutex;
  std::condition_variable wake;  // worker waits for a request
  std::condition_variable done;  // main thread waits for an answer

  bool quit = false;
  bool finished = false;  // the thread has left its loop; nothing more will be answered

  bool opened = false;
  bool openOk = false;
  std::string openError;
  VideoInfo info;

  std::uint64_t wantSerial = 0;
  double wantMs = 0;
  std::uint64_t servedSerial = 0;
  std::shared_ptr<const VideoFrame> served;
  std::string frameError;

  std::thread thread;

  void run(const std::string& path, const VideoDecoderOptions& options) {
    guarded("Video decoding", [&] { loop(path, options); });
    std::lock_guard lock(mutex);
    if (!opened) openError = "the video worker stopped before the file was open";
    if (served == nullptr && frameError.empty()) frameError = "the video worker stopped";
    opened = true;
    finished = true;
    done.notify_all();
  }

  void loop(const std::string& path, const VideoDecoderOptions& options) {
    VideoDecoder decoder;
    const bool ok = decoder.open(path, options);
    const double durationMs = decoder.info().durationMs;
    {
      std::lock_guard lock(mutex);
      opened = true;
      openOk = ok;
      openError = decoder.error();
      info = decoder.info();
      done.notify_all();
    }
    if (!ok) return;

    bool ahead = false;  // a picture after the last answer is worth decoding now
    double aheadMs = 0;
    std::unique_lock lock(mutex);
    for (;;) {
      if (!ahead) wake.wait(lock, [&] { return quit || wantSerial > servedSerial; });
      if (quit) return;
      if (wantSerial > servedSerial) {
        const std::uint64_t serial = wantSerial;
        const double ms = wantMs;
        lock.unlock();
        std::shared_ptr<const VideoFrame> frame = decoder.frameAt(ms);
        lock.lock();
        servedSerial = serial;
        served = frame;
        frameError = frame ? std::string() : decoder.error();
        done.notify_all();
        ahead = frame != nullptr && frame->endMs < durationMs;
        aheadMs = frame ? frame->endMs : 0;
      } else {
        lock.unlock();
        decoder.frameAt(aheadMs);  // kept by the decoder: the next request for it is free
        lock.lock();
        ahead = false;
      }
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

VideoPlayer::VideoPlayer(VideoPlayerOptions options) : options_(options) {}

VideoPlayer::~VideoPlayer() { close(); }

void VideoPlayer::push(VideoEventType type, std::string error) {
  events_.push_back({type, std::move(error)});
}

bool VideoPlayer::pollEvent(VideoEvent& out) {
  if (events_.empty()) return false;
  out = std::move(events_.front());
  events_.pop_front();
  return true;
}

void VideoPlayer::open(const std::string& path, bool autoPlay) {
  close();
  path_ = path;
  if (path.empty()) return;
  state_ = State::Opening;
  startPending_ = autoPlay;
  auto worker = std::make_shared<Worker>();
  const bool started = guarded("Starting the video worker", [&] {
    worker->thread = std::thread(
        [w = worker.get(), path, decoder = options_.decoder] { w->run(path, decoder); });
  });
  if (!started) {
    state_ = State::Failed;
    error_ = cat("cannot start decoding video '", path, "'");
    startPending_ = false;
    push(VideoEventType::Error, error_);
    return;
  }
  worker_ = std::move(worker);
}

void VideoPlayer::close() {
  if (worker_) worker_->stop();
  worker_.reset();
  events_.clear();
  state_ = State::Closed;
  error_.clear();
  info_ = {};
  timeMs_ = 0;
  playing_ = startPending_ = shown_ = finished_ = firstFrameSent_ = false;
  frame_.reset();
  frameChanged_ = false;
  requestSerial_ = jumpSerial_ = 0;
  jumped_ = false;
}

void VideoPlayer::play() {
  if (state_ == State::Closed || state_ == State::Failed) return;
  if (state_ == State::Opening || !firstFrameSent_) {
    startPending_ = true;
    return;
  }
  if (playing_) return;
  if (finished_) {
    timeMs_ = 0;
    shown_ = false;
    jumped_ = true;
    finished_ = false;
  }
  startPlaying();
}

void VideoPlayer::startPlaying() {
  playing_ = true;
  push(VideoEventType::Started);
}

void VideoPlayer::pause() {
  playing_ = false;
  startPending_ = false;
}

void VideoPlayer::seek(double timeMs) {
  if (!std::isfinite(timeMs)) return;
  timeMs_ = std::max(0.0, timeMs);
  if (state_ == State::Ready) timeMs_ = std::min(timeMs_, info_.durationMs);
  shown_ = false;
  jumped_ = true;
  finished_ = false;
}

void VideoPlayer::update(double dtSeconds) {
  frameChanged_ = false;
  if (state_ == State::Opening) pollOpen();
  if (state_ != State::Ready) return;
  if (playing_ && shown_) advanceClock(dtSeconds);
  showFrameForTime();
  if (!firstFrameSent_ && frame_) {
    firstFrameSent_ = true;
    push(VideoEventType::ReadyToPlay);
    push(VideoEventType::FirstFrameReady);
    if (startPending_) {
      startPending_ = false;
      startPlaying();
    }
  }
}

void VideoPlayer::pollOpen() {
  std::unique_lock lock(worker_->mutex);
  if (options_.waitForFrames) worker_->done.wait(lock, [&] { return worker_->opened; });
  if (!worker_->opened) return;
  if (!worker_->openOk) {
    state_ = State::Failed;
    error_ = worker_->openError;
    lock.unlock();
    startPending_ = false;
    log::error(error_);
    push(VideoEventType::Error, error_);
    return;
  }
  info_ = worker_->info;
  lock.unlock();
  state_ = State::Ready;  // ReadyToPlay waits for the first picture: the file may not decode
  timeMs_ = std::min(timeMs_, info_.durationMs);
}

void VideoPlayer::advanceClock(double dtSeconds) {
  if (std::isfinite(dtSeconds) && dtSeconds > 0) timeMs_ += dtSeconds * 1000.0;
  if (timeMs_ < info_.durationMs) return;
  if (looping_ && info_.durationMs > 0) {
    timeMs_ = std::fmod(timeMs_, info_.durationMs);
    jumped_ = true;
    return;
  }
  timeMs_ = info_.durationMs;
  playing_ = false;
  finished_ = true;
  push(VideoEventType::FinishedPlaying);
}

void VideoPlayer::showFrameForTime() {
  shown_ = true;
  // Clock steps such as 1/30 s do not add up exactly in binary; the decoder rounds to the
  // stream's ticks, and this check must agree with it at frame boundaries.
  constexpr double kEpsilonMs = 1e-6;
  if (frame_ && frame_->startMs - kEpsilonMs <= timeMs_ &&
      (timeMs_ < frame_->endMs - kEpsilonMs || frame_->endMs >= info_.durationMs))
    return;

  Worker& w = *worker_;
  std::unique_lock lock(w.mutex);
  w.wantSerial = ++requestSerial_;
  w.wantMs = timeMs_;
  w.wake.notify_one();
  // After a jump, answers to requests made before it show the wrong part of the video.
  if (jumped_) {
    jumpSerial_ = requestSerial_;
    jumped_ = false;
  }
  if (options_.waitForFrames)
    w.done.wait(lock, [&] { return w.servedSerial >= requestSerial_ || w.finished; });
  const bool current = w.servedSerial >= jumpSerial_;
  std::shared_ptr<const VideoFrame> served = current ? w.served : nullptr;
  const bool answered = (current && w.servedSerial > 0) || w.finished;
  const std::string frameError = w.frameError;
  lock.unlock();

  if (served && served != frame_) {
    frame_ = std::move(served);
    frameChanged_ = true;
  } else if (!served && answered && !frameError.empty()) {
    if (!frame_) {
      // Opened but not one picture decodes: as good as a corrupt file.
      state_ = State::Failed;
      playing_ = startPending_ = false;
      error_ = cat("video '", path_, "' cannot be decoded: ", frameError);
      log::error(error_);
      push(VideoEventType::Error, error_);
    } else {
      log::warning(cat("video '", path_, "': ", frameError));
    }
  }
}

}  // namespace engine
