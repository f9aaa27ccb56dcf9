// Records fixed-rate RGBA frames and interleaved float samples into an H.264/AAC MP4 file.
// The owner's thread only copies data in; colour conversion and encoding run on workers, and
// the outcome comes back through poll() on the owner's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/record/RecorderConfig.h"
#include "engine/record/RecordingResult.h"

namespace engine {

class Mp4Recorder {
 public:
  using CompletionCallback = std::function<void(const RecordingResult&)>;

  // Every recording that start() accepted, or that start() refused, ends in exactly one call
  // of onComplete, run from poll(); none is run once the recorder is destroyed.
  explicit Mp4Recorder(RecorderConfig config, CompletionCallback onComplete = {});
  // Without finish(), the recording is abandoned and its temporary file removed. After
  // finish(), waits until the file is complete (the callback is then not run).
  ~Mp4Recorder();
  Mp4Recorder(const Mp4Recorder&) = delete;
  Mp4Recorder& operator=(const Mp4Recorder&) = delete;

  // Opens the encoders and the temporary file beside the final one (a name of this process and
  // this recording alone). False (and a failure callback) when the configuration is unusable or
  // the folder cannot be written. The complete file never replaces an existing one: when the
  // final name is another file it is saved as "NAME-2.EXT" (and so on), the result's path says
  // which; anything else in the way fails the recording.
  bool start();

  // One frame of width x height RGBA pixels, stride bytes per row (>= width * 4); bottomUp for
  // rows stored last-first, as GL reads them back. Frames are numbered in push order at the
  // configured rate. Blocks while the workers are full; false when not recording or paused.
  bool pushVideoFrame(const std::uint8_t* rgba, std::size_t stride, bool bottomUp = false);
  // One frame already converted as the recorder converts (BT.709 limited-range yuv420p): the
  // Y, U and V planes, each with its bytes per row. Copied in and encoded as is, in the same
  // numbering as pushVideoFrame. Blocks while the encoder is full; false when not recording.
  bool pushVideoFrameYuv420(const std::uint8_t* const planes[3], const int strides[3]);

  // frames x channels interleaved samples in [-1, 1]; false when not recording or paused.
  bool pushAudio(const float* interleaved, std::size_t frames);

  // While paused nothing is accepted; the timeline continues where it stopped, without a gap.
  void pause();
  void resume();
  bool paused() const;
  bool recording() const;  // started, not finished, not failed

  // Flushes both encoders and completes the file on the workers; returns at once.
  void finish();

  // Runs pending completion callbacks; call once per frame on the owner's thread. Returns how
  // many ran.
  int poll();

  // Blocks until the file is complete or failed (for headless runs); callbacks still wait
  // for poll(), and so does the final name: a complete file is renamed there, just before its
  // callback runs.
  void waitUntilDone();
  bool done() const;

  std::int64_t videoFramesAccepted() const;
  std::int64_t audioFramesAccepted() const;
  const RecorderConfig& config() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
