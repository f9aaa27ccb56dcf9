#include "engine/record/Mp4Recorder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/TempFile.h"
#include "engine/core/WorkerPool.h"
#include "engine/record/BoundedQueue.h"
#include "engine/record/RgbaToYuv.h"
#include "engine/record/detail/FfmpegPtr.h"
#include "engine/record/detail/Mp4Writer.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace engine {

namespace {

using Pixels = std::unique_ptr<std::vector<std::uint8_t>>;

struct RawFrame {
  std::int64_t index = 0;
  Pixels pixels;
};
struct VideoItem {
  ff::FramePtr frame;
};
struct AudioItem {
  std::vector<float> samples;
};
struct EndItem {};
using EncodeItem = std::variant<VideoItem, AudioItem, EndItem>;

// Colour conversion runs on this many threads, each on whole frames: one alone cannot keep up
// with the encoder at its fastest (see bench/record/NOTES.md).
constexpr int kConverters = 2;
// Copies being made or converted: each holds one full RGBA frame (3.7 MB at 720 x 1280).
constexpr std::size_t kRawFrames = kConverters + 2;
// Converted frames and sound waiting for the encoder; enough to ride out the encoder's
// uneven pace without holding many frames.
constexpr std::size_t kEncodeItems = 6;
// Sound is queued in pieces of at most this many frames, so the queue bound bounds memory.
constexpr std::size_t kAudioChunkFrames = 8192;

// 8 frame threads beat x264's default (1.5 per core) on many-core machines; see
// bench/record/NOTES.md for the measurement.
int defaultEncoderThreads() { return static_cast<int>(std::min(8u, usableCores())); }

std::string checkConfig(const RecorderConfig& c) {
  if (c.outputPath.empty() || !c.outputPath.has_filename()) return "no output file name";
  if (c.width <= 0 || c.height <= 0 || c.width % 2 || c.height % 2)
    return cat("frame size ", c.width, " x ", c.height, " must be positive and even");
  if (static_cast<std::uint64_t>(c.width) * static_cast<std::uint64_t>(c.height) >
      limits::kVideoMaxPixels)
    return cat("frame size ", c.width, " x ", c.height, " is too large");
  if (c.fps < 1 || c.fps > 240) return cat("frame rate ", c.fps, " is out of range");
  if (c.keyframeIntervalSeconds < 1) return "keyframe interval must be at least one second";
  if (c.videoBitrate <= 0) return "video bitrate must be positive";
  if (c.crf < -1 || c.crf > 51) return cat("constant quality ", c.crf, " is out of range");
  if (c.channels < 0 || c.channels > limits::kAudioMaxChannels)
    return cat("channel count ", c.channels, " is out of range");
  if (c.channels > 0 && (c.sampleRate <= 0 || c.audioBitrate <= 0))
    return "sample rate and audio bitrate must be positive";
  if (c.threads < 0 || c.threads > 64) return cat("thread count ", c.threads, " is out of range");
  return {};
}

}  // namespace

class Mp4Recorder::Impl {
 public:
  Impl(RecorderConfig config, CompletionCallback onComplete)
      : config_(std::move(config)),
        onComplete_(std::move(onComplete)),
        raw_(kRawFrames),
        free_(kRawFrames),
        encode_(kEncodeItems) {
    finalPath_ = config_.outputPath;
    if (finalPath_.has_filename()) tempPath_ = temporaryNameFor(finalPath_);
  }

  ~Impl() {
    if (state_ == State::Recording || state_ == State::Paused) {
      abandoned_ = true;
      closeQueues();
    }
    join();
    // Finished but not delivered: the owner asked for the file with finish(), so it still gets
    // its final name (the callback is not run).
    for (auto& p : pending_)
      if (p.result.ok) {
        FileInFlight finalInFlight;
        logOutcome(commit(finalInFlight));
      }
  }

  bool start() {
    if (state_ != State::Idle) return false;
    std::string error = checkConfig(config_);
    if (error.empty()) {
      std::error_code ec;
      const auto folder = finalPath_.parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder, ec);
      if (ec) error = cat("cannot create folder ", folder.string(), ": ", ec.message());
    }
    if (error.empty()) {
      RecorderConfig effective = config_;
      if (effective.threads == 0) effective.threads = defaultEncoderThreads();
      tempInFlight_ = FileInFlight(tempPath_);
      runStep("Recorder start: ", error, [&] {
        for (auto& converter : converters_)
          converter = std::make_unique<RgbaToYuv>(config_.width, config_.height);
        writer_ = std::make_unique<Mp4Writer>(effective, tempPath_);
      });
    }
    if (!error.empty()) {
      writer_.reset();
      removeTemp();
      state_ = State::Done;
      workersDone_ = true;
      post({false, finalPath_, error});
      return false;
    }
    state_ = State::Recording;
    convertersLeft_ = kConverters;
    const bool started = guarded("Recorder threads: ", [&] {
      encodeThread_ = std::thread([this] { encodeLoop(); });
      for (int i = 0; i < kConverters; ++i)
        convertThreads_[i] = std::thread([this, i] { convertLoop(*converters_[i]); });
    });
    if (!started) {
      // The encoder thread, if it runs, removes the file and reports the failure.
      fail("cannot start the recording threads");
      if (!encodeThread_.joinable()) {
        writer_.reset();
        removeTemp();
        workersDone_ = true;
        post({false, finalPath_, "cannot start the recording threads"});
      }
      state_ = State::Done;
      return false;
    }
    return true;
  }

  bool pushVideoFrame(const std::uint8_t* rgba, std::size_t stride, bool bottomUp) {
    if (state_ != State::Recording || failed_ || !rgba) return false;
    const std::size_t row = static_cast<std::size_t>(config_.width) * 4;
    if (stride < row) return false;
    Pixels pixels = takeBuffer();
    if (!pixels) return false;
    const auto rows = static_cast<std::size_t>(config_.height);
    std::uint8_t* out = pixels->data();
    if (stride == row && !bottomUp) {
      std::memcpy(out, rgba, row * rows);
    } else {
      for (std::size_t y = 0; y < rows; ++y) {
        const std::size_t from = bottomUp ? rows - 1 - y : y;
        std::memcpy(out + y * row, rgba + from * stride, row);
      }
    }
    if (!raw_.push(RawFrame{videoFrames_, std::move(pixels)})) return false;
    ++videoFrames_;
    return true;
  }

  bool pushVideoFrameYuv420(const std::uint8_t* const planes[3], const int strides[3]) {
    if (state_ != State::Recording || failed_ || !planes[0] || !planes[1] || !planes[2])
      return false;
    if (strides[0] < config_.width || strides[1] < config_.width / 2 ||
        strides[2] < config_.width / 2)
      return false;
    ff::FramePtr frame;
    try {
      frame = newVideoFrame();
    } catch (const std::exception& e) {
      fail(e.what());
      return false;
    }
    av_image_copy(frame->data, frame->linesize, const_cast<const std::uint8_t**>(planes), strides,
                  AV_PIX_FMT_YUV420P, config_.width, config_.height);
    frame->pts = videoFrames_;
    // Straight to the encoder, which takes frames by number: converted RGBA frames still on
    // their way keep their place.
    if (!encode_.push(VideoItem{std::move(frame)})) return false;
    ++videoFrames_;
    return true;
  }

  bool pushAudio(const float* interleaved, std::size_t frames) {
    if (state_ != State::Recording || failed_ || config_.channels == 0) return false;
    if (frames == 0) return true;
    if (!interleaved) return false;
    const auto channels = static_cast<std::size_t>(config_.channels);
    for (std::size_t done = 0; done < frames;) {
      const std::size_t n = std::min(frames - done, kAudioChunkFrames);
      const float* from = interleaved + done * channels;
      if (!encode_.push(AudioItem{std::vector<float>(from, from + n * channels)})) return false;
      done += n;
      audioFrames_ += static_cast<std::int64_t>(n);
    }
    return true;
  }

  void pause() {
    if (state_ == State::Recording) state_ = State::Paused;
  }
  void resume() {
    if (state_ == State::Paused) state_ = State::Recording;
  }
  bool paused() const { return state_ == State::Paused; }
  bool recording() const {
    return (state_ == State::Recording || state_ == State::Paused) && !failed_;
  }

  void finish() {
    if (state_ != State::Recording && state_ != State::Paused) return;
    state_ = State::Finishing;
    // The converter drains what is queued, then tells the encoder to complete the file.
    raw_.close();
  }

  int poll() {
    std::vector<Pending> ready;
    {
      std::lock_guard lock(resultMutex_);
      ready.swap(pending_);
    }
    for (auto& [result, temp] : ready) {
      // The rename and the callback on one thread, back to back: the file has its final name
      // only once someone is about to be told, so a killed process leaves a temporary file (which
      // a later start sweeps), not an orphan under a real name.
      FileInFlight finalInFlight;
      if (result.ok) {
        result = commit(finalInFlight);
        logOutcome(result);
      }
      // Captured by name: clang 14 cannot capture a structured binding.
      if (onComplete_)
        guarded("Recording completion callback: ", [this, &r = result] { onComplete_(r); });
    }  // whoever was told owns the file now
    return static_cast<int>(ready.size());
  }

  void waitUntilDone() {
    if (state_ != State::Finishing && !failed_) return;
    std::unique_lock lock(resultMutex_);
    doneChanged_.wait(lock, [&] { return workersDone_.load(); });
  }

  bool done() const { return workersDone_; }

  RecorderConfig config_;
  CompletionCallback onComplete_;
  std::int64_t videoFrames_ = 0;
  std::int64_t audioFrames_ = 0;

 private:
  enum class State { Idle, Recording, Paused, Finishing, Done };

  // Runs one step through the common guard, keeping its failure message for the result.
  template <typename F>
  static void runStep(std::string_view what, std::string& error, F&& step) {
    guarded(what, [&] {
      try {
        step();
      } catch (const std::exception& e) {
        error = e.what();
        throw;
      } catch (...) {
        error = "unknown failure";
        throw;
      }
    });
  }

  Pixels takeBuffer() {
    if (auto ready = free_.tryPop()) return std::move(*ready);
    if (buffersMade_ < kRawFrames) {
      ++buffersMade_;
      return std::make_unique<std::vector<std::uint8_t>>(
          static_cast<std::size_t>(config_.width) * static_cast<std::size_t>(config_.height) * 4);
    }
    auto waited = free_.pop();  // back-pressure: wait for the converter to hand one back
    return waited ? std::move(*waited) : nullptr;
  }

  ff::FramePtr newVideoFrame() const {
    ff::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::runtime_error("out of memory");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = config_.width;
    frame->height = config_.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::runtime_error("out of memory");
    return frame;
  }

  void convertLoop(RgbaToYuv& converter) {
    std::string error;
    runStep("Recorder colour conversion: ", error, [&] {
      while (auto raw = raw_.pop()) {
        if (abandoned_ || failed_) return;
        ff::FramePtr frame = newVideoFrame();
        converter.convert(raw->pixels->data(), static_cast<std::size_t>(config_.width) * 4,
                          frame.get());
        frame->pts = raw->index;
        free_.push(std::move(raw->pixels));
        if (!encode_.push(VideoItem{std::move(frame)})) return;
      }
      // The last converter out closes the stream, after every frame has been queued.
      if (--convertersLeft_ == 0 && !abandoned_ && !failed_) encode_.push(EndItem{});
    });
    if (!error.empty()) fail(error);
  }

  void encodeLoop() {
    std::string error;
    bool ended = false;
    // Time spent waiting for input: near zero when the encoder, not conversion, sets the pace.
    std::chrono::steady_clock::duration starved{};
    std::map<std::int64_t, ff::FramePtr> early;
    std::int64_t nextVideo = 0;
    runStep("Recorder encoding: ", error, [&] {
      for (;;) {
        const auto before = std::chrono::steady_clock::now();
        auto item = encode_.pop();
        starved += std::chrono::steady_clock::now() - before;
        if (!item) break;
        if (abandoned_ || failed_) return;
        if (auto* video = std::get_if<VideoItem>(&*item)) {
          // Converters finish frames out of order; the encoder takes them strictly in order.
          const std::int64_t index = video->frame->pts;
          early.emplace(index, std::move(video->frame));
          for (auto next = early.begin(); next != early.end() && next->first == nextVideo;
               next = early.begin()) {
            writer_->writeVideo(next->second.get());
            early.erase(next);
            ++nextVideo;
          }
        } else if (auto* audio = std::get_if<AudioItem>(&*item)) {
          writer_->writeAudio(audio->samples.data(),
                              audio->samples.size() / static_cast<std::size_t>(config_.channels));
        } else {
          if (!early.empty()) throw std::logic_error("a converted frame went missing");
          writer_->finish();
          ended = true;
          return;
        }
      }
    });
    if (!error.empty()) fail(error);
    log::debug(cat("Recording encoder waited ",
                   std::chrono::duration_cast<std::chrono::milliseconds>(starved).count(),
                   " ms for input"));

    RecordingResult result{false, finalPath_, {}};
    if (ended && !failed_ && !abandoned_) {
      writer_.reset();
      result.ok = true;  // complete under the temporary name; poll() gives it the final one
    }
    if (!result.ok) {
      writer_.reset();
      removeTemp();
      std::lock_guard lock(resultMutex_);
      result.error = failure_.empty() ? "recording abandoned" : failure_;
    }
    if (abandoned_ && result.ok)
      removeTemp();  // given up on while it was being completed
    else if (result.ok)
      post(result, std::move(tempInFlight_));
    else if (!abandoned_)
      post(result);
    tempInFlight_.release();
    {
      std::lock_guard lock(resultMutex_);
      workersDone_ = true;
    }
    doneChanged_.notify_all();
  }

  // The complete file under its final name - never over an existing file: a second recording
  // named in the same second (another process sharing the folder) takes "NAME-2.mp4" and so on;
  // a folder or anything else in the way fails the recording (and the file is removed). Until
  // its completion is delivered the file is still in flight: an interrupt removes it.
  RecordingResult commit(FileInFlight& finalInFlight) {
    constexpr int kOtherNames = 100;
    const std::string stem = finalPath_.stem().string(),
                      extension = finalPath_.extension().string();
    std::error_code ec;
    for (int n = 1; n <= kOtherNames; ++n) {
      const std::filesystem::path to =
          n == 1 ? finalPath_ : finalPath_.parent_path() / cat(stem, "-", n, extension);
      finalInFlight = FileInFlight(to);
      ec = renameNoReplace(tempPath_, to);
      if (!ec) return {true, to, {}};
      finalInFlight.release();
      // Only another recording moves this one aside; anything else in the way is a failure.
      std::error_code ignored;
      if (ec != std::errc::file_exists ||
          !std::filesystem::is_regular_file(std::filesystem::symlink_status(to, ignored)))
        break;
    }
    removeTemp();
    return {false, finalPath_, cat("cannot rename ", tempPath_.string(), ": ", ec.message())};
  }

  void fail(const std::string& error) {
    {
      std::lock_guard lock(resultMutex_);
      if (failure_.empty()) failure_ = error;
    }
    failed_ = true;
    closeQueues();
  }

  void closeQueues() {
    raw_.close();
    free_.close();
    encode_.close();
  }

  void removeTemp() {
    // Only a file of ours: a folder squatting on the name is left alone.
    std::error_code ec;
    if (!tempPath_.empty() && std::filesystem::is_regular_file(tempPath_, ec))
      std::filesystem::remove(tempPath_, ec);
  }

  // A failure, or (with the temporary file's registration) a file complete under its temporary
  // name, to be renamed by poll().
  void post(RecordingResult result, FileInFlight temp = {}) {
    if (!result.ok) logOutcome(result);
    std::lock_guard lock(resultMutex_);
    pending_.push_back({std::move(result), std::move(temp)});
  }

  static void logOutcome(const RecordingResult& result) {
    if (result.ok)
      log::info(cat("Recording complete: ", result.path.string()));
    else
      log::error(cat("Recording failed: ", result.path.string(), ": ", result.error));
  }

  void join() {
    for (auto& thread : convertThreads_)
      if (thread.joinable()) thread.join();
    if (encodeThread_.joinable()) encodeThread_.join();
  }

  State state_ = State::Idle;  // owner's thread only
  std::filesystem::path finalPath_;
  std::filesystem::path tempPath_;
  std::array<std::unique_ptr<RgbaToYuv>, kConverters> converters_;  // one per converter thread
  std::unique_ptr<Mp4Writer> writer_;                               // encoder thread once started
  BoundedQueue<RawFrame> raw_;
  BoundedQueue<Pixels> free_;
  BoundedQueue<EncodeItem> encode_;
  std::size_t buffersMade_ = 0;
  std::atomic<bool> failed_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> workersDone_{false};
  std::mutex resultMutex_;  // guards pending_, failure_ and waits on workersDone_
  std::condition_variable doneChanged_;
  struct Pending {
    RecordingResult result;
    FileInFlight inFlight;
  };
  std::vector<Pending> pending_;
  FileInFlight tempInFlight_;
  std::string failure_;
  std::atomic<int> convertersLeft_{0};
  std::array<std::thread, kConverters> convertThreads_;
  std::thread encodeThread_;
};

Mp4Recorder::Mp4Recorder(RecorderConfig config, CompletionCallback onComplete)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(onComplete))) {}
Mp4Recorder::~Mp4Recorder() = default;

bool Mp4Recorder::start() { return impl_->start(); }
bool Mp4Recorder::pushVideoFrame(const std::uint8_t* rgba, std::size_t stride, bool bottomUp) {
  return impl_->pushVideoFrame(rgba, stride, bottomUp);
}
bool Mp4Recorder::pushVideoFrameYuv420(const std::uint8_t* const planes[3], const int strides[3]) {
  return impl_->pushVideoFrameYuv420(planes, strides);
}
bool Mp4Recorder::pushAudio(const float* interleaved, std::size_t frames) {
  return impl_->pushAudio(interleaved, frames);
}
void Mp4Recorder::pause() { impl_->pause(); }
void Mp4Recorder::resume() { impl_->resume(); }
bool Mp4Recorder::paused() const { return impl_->paused(); }
bool Mp4Recorder::recording() const { return impl_->recording(); }
void Mp4Recorder::finish() { impl_->finish(); }
int Mp4Recorder::poll() { return impl_->poll(); }
void Mp4Recorder::waitUntilDone() { impl_->waitUntilDone(); }
bool Mp4Recorder::done() const { return impl_->done(); }
std::int64_t Mp4Recorder::videoFramesAccepted() const { return impl_->videoFrames_; }
std::int64_t Mp4Recorder::audioFramesAccepted() const { return impl_->audioFrames_; }
const RecorderConfig& Mp4Recorder::config() const { return impl_->config_; }

}  // namespace engine
