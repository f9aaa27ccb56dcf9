// What a video file holds, as read when it is opened: the coded picture size, how the phone
// asked it to be turned for display, and the timing the player and decoder work in.
#pragma once

#include <string>

namespace engine {

struct VideoInfo {
  int width = 0;  // coded picture, pixels
  int height = 0;
  // Clockwise turn applied for display: 0, 90, 180 or 270 degrees. Frames come out turned.
  int rotation = 0;
  int displayWidth = 0;  // after the turn: what a viewer sees
  int displayHeight = 0;
  double durationMs = 0;  // from the first frame's start to the end of the last frame
  double frameRate = 0;   // frames per second, nominal (0 when the file does not say)
  std::string codec;      // decoder's short name, e.g. "h264", "hevc"
  bool hasAudio = false;  // the file has a sound track (decoded by the audio module)
};

}  // namespace engine
