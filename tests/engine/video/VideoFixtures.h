// Small test videos made with the ffmpeg command-line tool on first use and kept in the build
// tree. Their pictures encode the frame index (grey levels of the left and right halves), so a
// test can read back which frame it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/video/VideoFrame.h"

namespace videotest {

inline constexpr int kFps = 30;

// Path of a video made by `ffmpeg <args> <output>`; made once and reused while args are equal.
// Fails the test (throws) when ffmpeg is missing or fails.
std::string make(const std::string& name, const std::string& args);

// Input arguments for an index-coded clip: width x height, seconds at kFps, with a white square
// in the coded top-left corner so that turning is visible.
std::string indexSource(int width, int height, double seconds);

// Shortcuts for the fixtures the tests share.
std::string portrait();                  // 160x284, 3 s, H.264 with B-frames, keyframe every 0.5 s
std::string landscapeWithSound();        // 284x160, 2 s, H.264 + AAC
std::string square();                    // 160x160, 2 s
std::string rotated(int clockwise);      // 284x160 coded, shown turned clockwise, 2 s
std::string truncated(bool indexFirst);  // portrait cut short; indexFirst: moov before the data
std::string garbage();                   // bytes that are no video
std::string scrambled();                 // a sound index with the picture data overwritten
bool hasEncoder(const std::string& name);

// Which frame a picture shows, read from its two halves; -1 if the picture is not index-coded.
int frameIndex(const engine::VideoFrame& frame);

// Decodes frame 0 with the ffmpeg tool itself (which turns it upright) as RGBA.
std::vector<std::uint8_t> referenceFirstFrame(const std::string& path);

}  // namespace videotest
