// The engine-side video player: opens a file by path, plays it on the engine clock, and keeps
// the picture for the current time ready for a texture upload. Decoding runs on a worker; the
// player itself is driven from the main thread by update(dt) and reports through pollEvent().
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoEvent.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoInfo.h"

namespace engine {

struct VideoPlayerOptions {
  VideoDecoderOptions decoder;
  // Headless runs and exports: update() waits for the worker so that the picture shown is
  // always the one for the clock's time and a run repeats exactly. A live window turns this
  // off: update() never blocks and shows the newest picture the worker has finished.
  bool waitForFrames = true;
};

// Main thread only. Control calls (play, pause, seek, ...) take effect at the next update().
class VideoPlayer {
 public:
  explicit VideoPlayer(VideoPlayerOptions options = {});
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Starts opening `path` on the worker; closes what was open. The outcome arrives as
  // ReadyToPlay + FirstFrameReady, or Error, from a later update(). With autoPlay the player
  // starts (Started) as soon as the first picture is there.
  void open(const std::string& path, bool autoPlay = false);
  // Stops the worker; drops the picture and the events not yet polled, which were about the
  // file being closed.
  void close();

  // Before the first picture, play() is remembered and happens with it. After FinishedPlaying
  // play() starts again from 0.
  void play();
  void pause();
  // Milliseconds on the video's clock, clamped to [0, duration]. Keeps playing or paused.
  void seek(double timeMs);

  // The sound itself is the audio module's; the flag is kept here for whoever plays it.
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // A looping player wraps to 0 at the end and never finishes.
  void setLooping(bool looping) { looping_ = looping; }
  bool looping() const { return looping_; }

  bool isOpening() const { return state_ == State::Opening; }
  bool isReady() const { return state_ == State::Ready && firstFrameSent_; }
  bool hasFailed() const { return state_ == State::Failed; }
  bool isPlaying() const { return playing_ || startPending_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  // Valid once ReadyToPlay was raised.
  const VideoInfo& info() const { return info_; }
  double durationMs() const { return info_.durationMs; }
  // The time of the picture frame() shows (after an update), milliseconds.
  double currentTimeMs() const { return timeMs_; }

  // Advances the player by one engine frame of dtSeconds (scaled time) while playing. The
  // picture at a seek's time is shown by the next update before the clock moves on from it.
  void update(double dtSeconds);

  // Oldest first. Returns false when there is nothing more.
  bool pollEvent(VideoEvent& out);

  // The current picture; null before the first one. Valid until the next update() or close().
  const VideoFrame* frame() const { return frame_.get(); }
  // Whether frame() is a different picture than at the previous update: upload only then.
  bool frameChanged() const { return frameChanged_; }

 private:
  enum class State { Closed, Opening, Ready, Failed };
  struct Worker;

  void push(VideoEventType type, std::string error = {});
  void pollOpen();
  void advanceClock(double dtSeconds);
  void startPlaying();
  void showFrameForTime();

  VideoPlayerOptions options_;
  std::shared_ptr<Worker> worker_;
  State state_ = State::Closed;
  std::string path_;
  std::string error_;
  VideoInfo info_;
  std::deque<VideoEvent> events_;

  double timeMs_ = 0;
  bool playing_ = false;
  bool startPending_ = false;  // play() asked before the first picture
  bool shown_ = false;         // an update has shown the picture for timeMs_
  bool finished_ = false;
  bool muted_ = false;
  bool looping_ = false;
  bool firstFrameSent_ = false;

  std::shared_ptr<const VideoFrame> frame_;
  bool frameChanged_ = false;
  std::uint64_t requestSerial_ = 0;
  std::uint64_t jumpSerial_ = 0;  // first request made after the last seek, wrap or restart
  bool jumped_ = false;
};

}  // namespace engine
