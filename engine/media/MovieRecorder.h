// An MP4 recording as a scene component: configured with size, frame rate, sound format,
// bitrate, keyframe interval and file name; fed by a CameraInput (pictures) and an AudioInput
// (sound) on the recording's clock. The file appears under its final name only once complete,
// and completion is reported on the main thread, to C++ handlers and to a method by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/RecordingClock.h"
#include "engine/record/RecordingResult.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class Mp4Recorder;
class Object;
class RecordingInput;

class MovieRecorder : public Component {
 public:
  using CompletionHandler = std::function<void(const RecordingResult&)>;

  MovieRecorder();
  MovieRecorder(const MovieRecorder& other);
  ~MovieRecorder() override;

  static void reflect(TypeBuilder<MovieRecorder>& b);

  // Configuration, read when a recording starts.
  int width = 720;  // pixels, even
  int height = 1280;
  int frameRate = 30;
  int sampleRate = 0;              // Hz; 0: the AudioSystem's rate
  int channels = 0;                // 0: no sound track
  std::int64_t bitrate = 5909760;  // bit/s: the average, or with `crf` the ceiling
  int crf = -1;                    // 0 to 51: constant quality under `bitrate`; -1: average rate
  int keyframeInterval = 3;        // seconds
  std::string fileName = "recording.mp4";
  std::string folder;  // created when missing; empty: the working directory
  // Called by name with the final path on every component of the receiver (or of this object).
  Ref<Object> completionReceiver;
  std::string onComplete;

  // Runs after each recording, success or failure, on the main thread. Returns an id.
  int addCompletionHandler(CompletionHandler handler);

  // Starts a new recording (a recording still finishing goes on and reports by itself). False
  // when it cannot start; the failure is logged and reported like a completion.
  bool startRecording();
  // Takes the inputs' last pictures, detaches them and completes the file on workers; the
  // completion follows in a later frame.
  void stopRecording();
  // The clock stops: no pictures and no sound are taken until resumed, and the file has no gap.
  void pauseRecording();
  void resumeRecording();

  bool isRecording() const;
  bool isPaused() const;
  // True while a stopped recording is still being completed.
  bool isFinishing() const { return !finishing_.empty(); }
  // Valid while recording.
  RecordingClock* clock() const { return clock_.get(); }
  std::string outputPath() const;
  std::int64_t videoFramesCommitted() const { return framesCommitted_; }

  // Blocks until every stopped recording is complete and runs its completion (headless tools).
  void waitForCompletion();

  void awake() override;
  void onDestroy() override;

 private:
  friend class CameraInput;
  friend class AudioInput;
  void attach(RecordingInput* input);
  void detach(RecordingInput* input);
  void startFromMessage() { startRecording(); }
  void pollFinished();
  void complete(const RecordingResult& result);

  std::unique_ptr<Mp4Recorder> active_;
  std::vector<std::unique_ptr<Mp4Recorder>> finishing_;
  std::unique_ptr<RecordingClock> clock_;
  std::vector<RecordingInput*> inputs_;
  std::int64_t framesCommitted_ = 0;  // pictures handed to (or reserved for) the active file
  struct Handler {
    int id;
    CompletionHandler fn;
  };
  std::vector<Handler> handlers_;
  int nextHandler_ = 1;
  int hook_ = 0;
};

// What MovieRecorder knows of its inputs: they give their pending data before a stop and then
// stop feeding it.
class RecordingInput {
 public:
  virtual ~RecordingInput() = default;
  virtual void flush() = 0;
  virtual void detach() = 0;
};

}  // namespace engine
