// Owning handles for FFmpeg objects and the one way media files from outside are opened, shared
// by the engine's media modules (audio, video, recording, probing). Internal to engine/: FFmpeg
// types appear here and nowhere above the engine's media modules.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine::ff {

struct InputFormatCloser {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecCloser {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct ResamplerCloser {
  void operator()(SwrContext* p) const { swr_free(&p); }
};
struct ScalerCloser {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct FifoCloser {
  void operator()(AVAudioFifo* p) const { av_audio_fifo_free(p); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerCloser>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerCloser>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoCloser>;

// FFmpeg's message for an error code; with `what`: "what: message".
std::string errorText(int code);
std::string errorText(const char* what, int code);

// Opens a local file for reading. Only the file protocol is allowed (a "file:" prefix keeps a
// colon in a user's file name from selecting another protocol) and only the demuxers named in
// `formatWhitelist` (comma-separated); returns null and sets `error` on failure.
InputFormatPtr openLocalInput(const std::string& path, const char* formatWhitelist,
                              std::string& error);

}  // namespace engine::ff
