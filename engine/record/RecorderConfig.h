// What one MP4 recording is made of: picture size and rate, sound format, encoder settings and
// where the finished file goes. Plain values; Mp4Recorder checks them when it starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// How the H.264 encoder spreads its work. Frame threads give more throughput; slice threads
// give lower latency at some cost in compression.
enum class VideoThreading { Frame, Slice };

struct RecorderConfig {
  int width = 720;  // pixels, even (4:2:0 chroma)
  int height = 1280;
  int fps = 30;                         // fixed frame rate; frame n is shown at n / fps seconds
  int sampleRate = 44100;               // Hz; only used when channels > 0
  int channels = 0;                     // 0 = no sound track
  std::int64_t videoBitrate = 5909760;  // bit/s: the average, or with `crf` the ceiling
  // 0 to 51: constant quality (lower is better; 0 is lossless), the rate held under
  // videoBitrate over any two seconds. -1: an average bitrate of videoBitrate.
  int crf = -1;
  std::int64_t audioBitrate = 128000;  // bit/s
  int keyframeIntervalSeconds = 3;     // at most this long between keyframes
  std::filesystem::path outputPath;    // final file; its folder is created when missing
  std::string preset = "veryfast";     // H.264 encoder speed/size trade-off
  int threads = 0;                     // encoder threads; 0 = the measured best for this machine
  VideoThreading threading = VideoThreading::Frame;
  // Clockwise turn a player applies for display (0, 90, 180 or 270 degrees), written as the
  // stream's display matrix, as phones store portrait clips sideways. The pictures pushed are
  // the stored ones.
  int displayRotation = 0;
};

}  // namespace engine
