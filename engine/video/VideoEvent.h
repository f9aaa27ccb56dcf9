// What a video player reports to its owner, polled on the main thread after update().
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class VideoEventType {
  ReadyToPlay,      // the file is open, its info known and it decodes; play() starts at once
  FirstFrameReady,  // the first picture is available from frame(); right after ReadyToPlay
  Started,          // playback began (each time play() moves it from stopped or paused)
  FinishedPlaying,  // reached the end without looping; the last picture stays shown
  Error,            // the file cannot be played; `error` says why. No picture will come.
};

std::string_view videoEventName(VideoEventType type);

struct VideoEvent {
  VideoEventType type = VideoEventType::Error;
  std::string error;  // only for Error
};

}  // namespace engine
