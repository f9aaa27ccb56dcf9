// Frame-exact decoding of a user's video file: the picture for any time on the video's clock,
// turned upright and converted to RGBA. Cheap when times advance a frame at a time (the normal
// playback and export case); a jump back or far ahead seeks to a keyframe and decodes forward.
#pragma once

#include <memory>
#include <string>

#include "engine/video/VideoFrame.h"
#include "engine/video/VideoInfo.h"

namespace engine {

struct VideoDecoderOptions {
  // Frames are scaled down, aspect kept, to fit within this size (after turning); 0 means no
  // bound on that side. Never scaled up.
  int maxWidth = 0;
  int maxHeight = 0;
  // Decoder threads; 0 lets the codec choose.
  int threads = 0;
};

// Not thread-safe: one thread at a time (the player keeps it on its worker).
class VideoDecoder {
 public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(VideoDecoder&&) noexcept;
  VideoDecoder& operator=(VideoDecoder&&) noexcept;

  // Opens a local file (no other protocol is accepted). Untrusted input: a missing, corrupt,
  // oversized (limits::kVideoMaxPixels), overlong (limits::kVideoMaxSeconds) or unsupported file
  // returns false with error() saying why. Opening again closes the previous file.
  bool open(const std::string& path, const VideoDecoderOptions& options = {});
  void close();
  bool isOpen() const;

  // Valid while open.
  const VideoInfo& info() const;
  // Why the last open or frameAt failed; empty when it did not.
  const std::string& error() const;

  // The frame whose interval contains timeMs. Times before 0 give the first frame and times at
  // or past the end the last one. Null when closed or when nothing at all can be decoded. The
  // returned frame is immutable and stays valid as long as it is held; asking again for a time
  // in the same interval returns the same object without decoding.
  std::shared_ptr<const VideoFrame> frameAt(double timeMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
