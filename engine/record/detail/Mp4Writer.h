// The encoding half of the recorder: an H.264 and an optional AAC encoder feeding the MP4
// muxer. Used from one thread at a time; every failure throws std::runtime_error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/record/RecorderConfig.h"
#include "engine/record/detail/FfmpegPtr.h"

struct AVStream;

namespace engine {

class Mp4Writer {
 public:
  // Opens both encoders and creates `file` (written as MP4 whatever its name) with its header.
  Mp4Writer(const RecorderConfig& config, const std::filesystem::path& file);
  // Closes the file without completing it; the caller removes it.
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // A yuv420p frame of the configured size; frame->pts is its index at the fixed rate.
  void writeVideo(AVFrame* frame);
  // Interleaved float samples; cut into encoder-sized frames here, so calls may be any size.
  void writeAudio(const float* interleaved, std::size_t frames);
  // Drains both encoders, writes the trailer (with the fast-start rewrite) and closes the file.
  void finish();

 private:
  void openVideo(const RecorderConfig& config);
  void openAudio(const RecorderConfig& config);
  void encodeAudioFrames(bool flush);
  void drain(AVCodecContext* codec, AVStream* stream);

  ff::FormatPtr format_;
  ff::CodecPtr video_;
  ff::CodecPtr audio_;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  ff::PacketPtr packet_;
  ff::FifoPtr fifo_;
  ff::FramePtr audioFrame_;
  std::int64_t audioPts_ = 0;  // samples sent to the audio encoder
  std::vector<float> planar_;
  bool finished_ = false;
};

}  // namespace engine
