#include "engine/video/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/video/detail/FfmpegHandles.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

namespace engine {
namespace {

// Clockwise display turn from the container's display matrix, snapped to a quarter turn.
// Mirroring in the matrix is ignored: phones do not write it.
int readRotation(const AVStream* stream) {
  size_t size = 0;
  const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (data == nullptr || size < 9 * sizeof(std::int32_t)) return 0;
  const double counterClockwise =
      av_display_rotation_get(reinterpret_cast<const std::int32_t*>(data));
  if (!std::isfinite(counterClockwise)) return 0;
  const long quarters = std::lround(-counterClockwise / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

int colorspaceOf(const AVFrame* frame) {
  switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    default:
      return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

bool isFullRange(const AVFrame* frame) {
  if (frame->color_range == AVCOL_RANGE_JPEG) return true;
  switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
      return true;
    default:
      return false;
  }
}

// Writes src (sw x sh RGBA) turned clockwise by `rotation` into dst.
void rotateRgba(const std::uint32_t* src, int sw, int sh, int rotation, std::uint32_t* dst) {
  if (rotation == 90) {
    const int dw = sh;
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        dst[static_cast<std::size_t>(x) * dw + (sh - 1 - y)] =
            src[static_cast<std::size_t>(y) * sw + x];
  } else if (rotation == 270) {
    const int dw = sh;
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        dst[static_cast<std::size_t>(sw - 1 - x) * dw + y] =
            src[static_cast<std::size_t>(y) * sw + x];
  } else {  // 180
    const std::size_t n = static_cast<std::size_t>(sw) * sh;
    for (std::size_t i = 0; i < n; ++i) dst[n - 1 - i] = src[i];
  }
}

}  // namespace

struct VideoDecoder::Impl {
  VideoDecoderOptions options;
  VideoInfo info;
  std::string error;

  FormatHandle format;
  CodecHandle codec;
  PacketHandle packet;
  FrameHandle cur;   // the frame last answered (or about to be)
  FrameHandle next;  // the one after it, decoded to learn where cur ends
  SwsContext* sws = nullptr;
  int swsColorspace = -1;
  bool swsFullRange = false;

  int streamIndex = -1;
  AVStream* stream = nullptr;
  AVRational timeBase{1, 1};
  std::int64_t origin = 0;      // stream ticks of video time 0
  std::int64_t frameTicks = 1;  // nominal frame length, for frames without a timestamp

  bool haveCur = false;
  bool haveNext = false;
  bool drained = false;    // decoder returned its last frame
  bool inputDone = false;  // demuxer hit the end (or an unreadable rest); decoder flushed
  std::int64_t curPts = 0;
  std::int64_t nextPts = 0;
  std::int64_t lastPts = 0;
  bool haveLastPts = false;
  int consecutiveErrors = 0;

  std::shared_ptr<VideoFrame> converted;  // cur as RGBA, when convertedValid
  bool convertedValid = false;
  std::vector<std::uint32_t> scratch;

  ~Impl() { reset(); }

  void reset() {
    if (sws != nullptr) sws_freeContext(sws);
    sws = nullptr;
    swsColorspace = -1;
    codec.reset();
    format.reset();
    packet.reset();
    cur.reset();
    next.reset();
    stream = nullptr;
    streamIndex = -1;
    haveCur = haveNext = drained = inputDone = haveLastPts = false;
    converted.reset();
    convertedValid = false;
    scratch.clear();
    info = {};
  }

  double ticksToMs(std::int64_t ticks) const {
    return static_cast<double>(ticks - origin) * av_q2d(timeBase) * 1000.0;
  }

  std::int64_t msToTicks(double ms) const {
    return origin + std::llround(ms / 1000.0 * timeBase.den / timeBase.num);
  }

  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }

  bool open(const std::string& path, const VideoDecoderOptions& opts) {
    reset();
    error.clear();
    options = opts;
    // Phone and camera videos are MP4/MOV; other demuxers are not worth their attack surface.
    std::string openError;
    format = ff::openLocalInput(path, "mov,mp4,m4a,3gp,3g2,mj2", openError);
    if (!format) return fail(cat("cannot open video '", path, "': ", openError));

    int rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0) return fail(cat("cannot read video '", path, "': ", ff::errorText(rc)));

    streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return fail(cat("video '", path, "' has no picture track"));
    stream = format->streams[streamIndex];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0)
      return fail(cat("video '", path, "' has no picture size"));
    if (static_cast<std::uint64_t>(par->width) * static_cast<std::uint64_t>(par->height) >
        limits::kVideoMaxPixels)
      return fail(cat("video '", path, "' is too large: ", par->width, "x", par->height));

    timeBase = stream->time_base;
    if (timeBase.num <= 0 || timeBase.den <= 0)
      return fail(cat("video '", path, "' has no time base"));
    origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

    double seconds = 0;
    if (stream->duration > 0)
      seconds = static_cast<double>(stream->duration) * av_q2d(timeBase);
    else if (format->duration > 0)
      seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    if (!(seconds > 0)) return fail(cat("video '", path, "' has no duration"));
    if (seconds > limits::kVideoMaxSeconds)
      return fail(cat("video '", path, "' is too long: ", seconds, " s"));

    const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    frameTicks = std::max<std::int64_t>(
        1, std::llround((fps > 0 ? 1.0 / fps : 1.0 / 30.0) / av_q2d(timeBase)));

    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (decoder == nullptr)
      return fail(cat("video '", path, "' uses an unsupported codec (",
                      avcodec_get_name(par->codec_id), ")"));
    codec.reset(avcodec_alloc_context3(decoder));
    packet.reset(av_packet_alloc());
    cur.reset(av_frame_alloc());
    next.reset(av_frame_alloc());
    if (!codec || !packet || !cur || !next) return fail("out of memory opening video");
    rc = avcodec_parameters_to_context(codec.get(), par);
    if (rc < 0) return fail(cat("video '", path, "': ", ff::errorText(rc)));
    codec->pkt_timebase = timeBase;
    codec->max_pixels = static_cast<std::int64_t>(limits::kVideoMaxPixels);
    codec->thread_count = std::max(0, options.threads);
    codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    rc = avcodec_open2(codec.get(), decoder, nullptr);
    if (rc < 0) return fail(cat("cannot decode video '", path, "': ", ff::errorText(rc)));

    info.width = par->width;
    info.height = par->height;
    info.rotation = readRotation(stream);
    const bool quarter = info.rotation == 90 || info.rotation == 270;
    info.displayWidth = quarter ? par->height : par->width;
    info.displayHeight = quarter ? par->width : par->height;
    info.durationMs = seconds * 1000.0;
    info.frameRate = fps;
    info.codec = decoder->name;
    curPts = origin;
    info.hasAudio = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    return true;
  }

  // Decodes the next picture in stream order into `out`. False at the end of what can be read;
  // damage past some point of the file ends the stream there rather than failing it.
  bool decodeInto(AVFrame* out, std::int64_t& pts) {
    if (drained) return false;
    for (;;) {
      int rc = avcodec_receive_frame(codec.get(), out);
      if (rc == 0) {
        consecutiveErrors = 0;
        pts = out->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = haveLastPts ? lastPts + frameTicks : origin;
        lastPts = pts;
        haveLastPts = true;
        return true;
      }
      if (rc == AVERROR_EOF) {
        drained = true;
        return false;
      }
      if (rc != AVERROR(EAGAIN)) {
        // A damaged picture: skip it, but never spin on a decoder that only reports errors.
        if (++consecutiveErrors > limits::kVideoMaxConsecutiveDecodeErrors) {
          drained = true;
          return false;
        }
        continue;
      }
      if (inputDone) {
        // Flushed and still asking for input: nothing more will come.
        drained = true;
        return false;
      }
      rc = av_read_frame(format.get(), packet.get());
      if (rc < 0) {
        inputDone = true;
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == streamIndex) avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
    }
  }

  void dropDecoded() {
    haveCur = haveNext = false;
    convertedValid = false;
  }

  bool seekNear(std::int64_t target, std::int64_t want) {
    // Lands at the keyframe at or before `target`; if the container's index puts us past the
    // wanted time (keyframe timestamps are decode times), step further back and try again.
    std::int64_t step = std::max<std::int64_t>(1, std::llround(1.0 / av_q2d(timeBase)));
    for (int attempt = 0; attempt < 5; ++attempt) {
      const bool atStart = target <= origin || attempt == 4;
      const std::int64_t ts = atStart ? std::min(origin, target) : target;
      int rc = av_seek_frame(format.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD);
      if (rc < 0 && !atStart) {
        target = origin;
        continue;
      }
      if (rc < 0) return fail(cat("cannot seek video: ", ff::errorText(rc)));
      avcodec_flush_buffers(codec.get());
      dropDecoded();
      drained = inputDone = haveLastPts = false;
      consecutiveErrors = 0;
      if (!decodeInto(cur.get(), curPts)) {
        // Nothing readable from that keyframe on: the file is cut short or damaged there.
        if (atStart) return fail("video has no decodable frame");
        target -= step;
        step *= 2;
        continue;
      }
      haveCur = true;
      if (curPts <= want || atStart) return true;
      target -= step;
      step *= 2;
    }
    return true;  // not reached: the last attempt always starts from the beginning
  }

  // Whether a keyframe between the decode position and `want` makes seeking cheaper than
  // decoding every frame up to it.
  bool keyframeAhead(std::int64_t want) const {
    const std::int64_t position = haveNext ? nextPts : curPts;
    if (want <= position + frameTicks) return false;
    const AVIndexEntry* entry =
        avformat_index_get_entry_from_timestamp(stream, want, AVSEEK_FLAG_BACKWARD);
    return entry != nullptr && entry->timestamp > position + frameTicks;
  }

  std::shared_ptr<const VideoFrame> frameAt(double ms) {
    if (!codec) return nullptr;
    error.clear();
    if (!std::isfinite(ms)) ms = 0;
    ms = std::clamp(ms, 0.0, info.durationMs);
    const std::int64_t want = msToTicks(ms);

    if (haveCur && curPts <= want && ((haveNext && want < nextPts) || (!haveNext && drained)))
      return convertCurrent();

    // Right after opening the decoder sits at the start; any other state without a current
    // frame (a failed seek, say) needs a seek to know where it is.
    const bool fresh = !haveCur && !haveLastPts && !inputDone;
    const bool needSeek =
        haveCur ? (want < curPts || keyframeAhead(want)) : (!fresh || keyframeAhead(want));
    if (needSeek && !seekNear(want, want)) return nullptr;
    if (!haveCur) {
      if (!decodeInto(cur.get(), curPts)) {
        fail("video has no decodable frame");
        return nullptr;
      }
      haveCur = true;
      convertedValid = false;
    }
    for (;;) {
      if (!haveNext && !drained) haveNext = decodeInto(next.get(), nextPts);
      if (!haveNext || nextPts > want) break;
      std::swap(cur, next);
      curPts = nextPts;
      haveNext = false;
      convertedValid = false;
    }
    return convertCurrent();
  }

  std::shared_ptr<const VideoFrame> convertCurrent() {
    if (convertedValid) return converted;
    const AVFrame* src = cur.get();
    if (src->width <= 0 || src->height <= 0 ||
        static_cast<std::uint64_t>(src->width) * static_cast<std::uint64_t>(src->height) >
            limits::kVideoMaxPixels) {
      fail("video frame has an invalid size");
      return nullptr;
    }
    const bool quarter = info.rotation == 90 || info.rotation == 270;
    const int dispW = quarter ? src->height : src->width;
    const int dispH = quarter ? src->width : src->height;
    double scale = 1.0;
    if (options.maxWidth > 0)
      scale = std::min(scale, static_cast<double>(options.maxWidth) / dispW);
    if (options.maxHeight > 0)
      scale = std::min(scale, static_cast<double>(options.maxHeight) / dispH);
    const int outW = std::max(1, static_cast<int>(std::lround(dispW * scale)));
    const int outH = std::max(1, static_cast<int>(std::lround(dispH * scale)));
    const int sw = quarter ? outH : outW;  // size before turning
    const int sh = quarter ? outW : outH;

    sws =
        sws_getCachedContext(sws, src->width, src->height, static_cast<AVPixelFormat>(src->format),
                             sw, sh, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
      fail(cat("cannot convert video frames of format ", src->format));
      return nullptr;
    }
    const int cs = colorspaceOf(src);
    const bool full = isFullRange(src);
    if (cs != swsColorspace || full != swsFullRange) {
      sws_setColorspaceDetails(sws, sws_getCoefficients(cs), full ? 1 : 0,
                               sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
      swsColorspace = cs;
      swsFullRange = full;
    }

    // Reuse the last buffer when no one holds it any more (the usual case in playback).
    if (!converted || converted.use_count() > 1) converted = std::make_shared<VideoFrame>();
    VideoFrame& out = *converted;
    out.width = outW;
    out.height = outH;
    // swscale's vector code writes past the end of the last row: give it a tail to spill into.
    // Shrinking the vector afterwards keeps the allocation, so reuse does not reallocate.
    const std::size_t bytes = static_cast<std::size_t>(outW) * outH * 4;
    const std::size_t spill = static_cast<std::size_t>(sw) * 4 + 256;
    std::uint8_t* target = nullptr;
    if (info.rotation != 0) {
      scratch.resize((bytes + spill) / 4 + 1);
      target = reinterpret_cast<std::uint8_t*>(scratch.data());
      out.pixels.resize(bytes);
    } else {
      out.pixels.resize(bytes + spill);
      target = out.pixels.data();
    }
    std::uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int strides[4] = {sw * 4, 0, 0, 0};
    sws_scale(sws, src->data, src->linesize, 0, src->height, planes, strides);
    if (info.rotation != 0)
      rotateRgba(scratch.data(), sw, sh, info.rotation,
                 reinterpret_cast<std::uint32_t*>(out.pixels.data()));
    else
      out.pixels.resize(bytes);

    out.startMs = std::max(0.0, ticksToMs(curPts));
    out.endMs =
        haveNext ? ticksToMs(nextPts) : std::max(info.durationMs, ticksToMs(curPts + frameTicks));
    convertedValid = true;
    return converted;
  }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;
VideoDecoder::VideoDecoder(VideoDecoder&&) noexcept = default;
VideoDecoder& VideoDecoder::operator=(VideoDecoder&&) noexcept = default;

bool VideoDecoder::open(const std::string& path, const VideoDecoderOptions& options) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  if (impl_->open(path, options)) return true;
  const std::string why = impl_->error;
  impl_->reset();
  impl_->error = why;
  return false;
}

void VideoDecoder::close() {
  if (impl_) impl_->reset();
}

bool VideoDecoder::isOpen() const { return impl_ && impl_->codec != nullptr; }

const VideoInfo& VideoDecoder::info() const {
  static const VideoInfo kNone;
  return impl_ ? impl_->info : kNone;
}

const std::string& VideoDecoder::error() const {
  static const std::string kNone;
  return impl_ ? impl_->error : kNone;
}

std::shared_ptr<const VideoFrame> VideoDecoder::frameAt(double timeMs) {
  return impl_ ? impl_->frameAt(timeMs) : nullptr;
}

}  // namespace engine
