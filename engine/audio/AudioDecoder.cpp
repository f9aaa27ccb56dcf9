#include "engine/audio/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/ffmpeg/FfmpegHandles.h"

namespace engine {
namespace {

// Container formats a song or a phone video can arrive in. Everything else (playlists, image
// sequences, network and device formats) is refused before probing.
constexpr const char* kFormatWhitelist =
    "mp3,aac,mov,ogg,flac,wav,w64,matroska,aiff,caf,amr,asf,ac3,eac3,mpegts,mpeg,ape,wv,tta";

// A file may end a little before the length its header states (encoder padding, rounding of the
// last packet); anything shorter than this is treated as cut off.
constexpr double kTruncationToleranceSeconds = 0.5;
constexpr double kTruncationToleranceFraction = 0.02;

std::string averr(int code) { return ff::errorText(code); }

struct DecodeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LayoutHolder {
  AVChannelLayout layout{};
  LayoutHolder() = default;
  LayoutHolder(const LayoutHolder&) = delete;
  LayoutHolder& operator=(const LayoutHolder&) = delete;
  ~LayoutHolder() { av_channel_layout_uninit(&layout); }
};

// One decode run: owns every FFmpeg object it creates, so any early return or throw frees them.
class DecodeRun {
 public:
  // Keeping nothing measures the song: its samples are converted and dropped.
  enum class Keep { Range, Nothing };

  DecodeRun(const std::string& path, int outRate, int outChannels, AudioRange keep,
            Keep what = Keep::Range)
      : path_(path),
        outRate_(outRate),
        outChannels_(outChannels),
        measuring_(what == Keep::Nothing) {
    av_channel_layout_default(&outLayout_.layout, outChannels);
    maxFrames_ = static_cast<std::int64_t>(limits::kAudioMaxSeconds * outRate);
    const std::int64_t bound = maxFrames_ + outRate;
    if (measuring_) keep = {};
    if (keep.start > 0)
      keepFirst_ = std::min(bound, static_cast<std::int64_t>(std::floor(keep.start * outRate)));
    if (std::isfinite(keep.end)) {
      keepEnd_ = std::clamp(static_cast<std::int64_t>(std::ceil(keep.end * outRate)),
                            std::int64_t{0}, bound);
      if (keepEnd_ <= keepFirst_)
        throw DecodeFailure(cat("the range ", keep.start, " to ", keep.end, " s is empty"));
      samples_.reserve(static_cast<std::size_t>(keepEnd_ - keepFirst_) * outChannels);
    }
  }

  std::int64_t measure() {
    open();
    decodeAll();
    checkComplete();
    return produced_;
  }

  AudioClipPtr run() {
    open();
    decodeAll();
    checkComplete();
    samples_.shrink_to_fit();
    return AudioClip::create(std::filesystem::path(path_).stem().string(), outChannels_, outRate_,
                             std::move(samples_), keepFirst_);
  }

 private:
  void open() {
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (ec || !std::filesystem::exists(status)) throw DecodeFailure("no such file");
    if (!std::filesystem::is_regular_file(status)) throw DecodeFailure("not a regular file");

    std::string openError;
    format_ = ff::openLocalInput(path_, kFormatWhitelist, openError);
    if (!format_) throw DecodeFailure(cat("not a readable media file (", openError, ")"));

    int rc = avformat_find_stream_info(format_.get(), nullptr);
    if (rc < 0) throw DecodeFailure(cat("cannot read stream information (", averr(rc), ")"));

    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        stream_ = format_->streams[i];
        break;
      }
    }
    if (!stream_) throw DecodeFailure("no audio stream");
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      if (format_->streams[i] != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    }

    const AVCodecParameters* par = stream_->codecpar;
    if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > limits::kAudioMaxChannels) {
      throw DecodeFailure(cat(par->ch_layout.nb_channels, " channels (at most ",
                              limits::kAudioMaxChannels, " are accepted)"));
    }
    if (par->sample_rate < 1 || par->sample_rate > limits::kAudioMaxSampleRate) {
      throw DecodeFailure(cat("sample rate ", par->sample_rate, " Hz is out of range"));
    }
    declaredSeconds_ = declaredSeconds();
    if (declaredSeconds_ > limits::kAudioMaxSeconds) {
      throw DecodeFailure(
          cat("declared length ", declaredSeconds_, " s exceeds ", limits::kAudioMaxSeconds, " s"));
    }

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) throw DecodeFailure(cat("no decoder for ", avcodec_get_name(par->codec_id)));
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) throw std::bad_alloc();
    rc = avcodec_parameters_to_context(codec_.get(), par);
    if (rc < 0) throw DecodeFailure(cat("bad codec parameters (", averr(rc), ")"));
    codec_->thread_count = 1;  // already on a worker; do not fan out further
    codec_->pkt_timebase = stream_->time_base;
    rc = avcodec_open2(codec_.get(), codec, nullptr);
    if (rc < 0)
      throw DecodeFailure(cat("cannot open the ", codec->name, " decoder (", averr(rc), ")"));
  }

  // Length stated by the headers, or -1 when the file does not state one (a bitrate estimate
  // from the file size is not a statement and cannot reveal a cut-off file).
  double declaredSeconds() const {
    if (format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return -1.0;
    if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
      return static_cast<double>(stream_->duration) * av_q2d(stream_->time_base);
    }
    // The container's length covers every stream; a video's sound may end before its picture.
    if (format_->nb_streams == 1 && format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
      return static_cast<double>(format_->duration) / AV_TIME_BASE;
    }
    return -1.0;
  }

  void decodeAll() {
    ff::PacketPtr packet(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet || !frame_) throw std::bad_alloc();

    int rc = 0;
    while (!filled() && (rc = av_read_frame(format_.get(), packet.get())) >= 0) {
      if (packet->stream_index == stream_->index) {
        // A short read at the end of the file marks the packet corrupt: the file was cut off
        // inside its data, whatever its header says about the length.
        lastPacketCorrupt_ = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
        const int sent = avcodec_send_packet(codec_.get(), packet.get());
        // A damaged packet is skipped, as players do; the length check catches real loss.
        if (sent < 0 && sent != AVERROR(EAGAIN)) ++badPackets_;
      }
      av_packet_unref(packet.get());
      receiveFrames();
    }
    // Past the range's end the rest of the file is neither read nor needed.
    if (!filled()) {
      if (rc != AVERROR_EOF) throw DecodeFailure(cat("read error (", averr(rc), ")"));
      avcodec_send_packet(codec_.get(), nullptr);
      receiveFrames();
      flushResampler();
    }
    if (badPackets_ > 0)
      log::warning(cat("audio '", path_, "': skipped ", badPackets_, " damaged packets"));
  }

  void receiveFrames() {
    while (!filled()) {
      const int rc = avcodec_receive_frame(codec_.get(), frame_.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) {
        ++badPackets_;
        return;
      }
      convert(frame_.get());
      av_frame_unref(frame_.get());
    }
  }

  // The resampler follows the decoded frames' format, which a stream may change midway.
  void ensureResampler(const AVFrame* frame) {
    LayoutHolder holder;
    AVChannelLayout& in = holder.layout;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
      const int n = frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels
                                                     : codec_->ch_layout.nb_channels;
      av_channel_layout_default(&in, n);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
      throw std::bad_alloc();
    }
    if (in.nb_channels < 1 || in.nb_channels > limits::kAudioMaxChannels) {
      throw DecodeFailure(cat("decoded frame has ", in.nb_channels, " channels"));
    }
    if (frame->sample_rate < 1 || frame->sample_rate > limits::kAudioMaxSampleRate) {
      throw DecodeFailure(cat("decoded frame has sample rate ", frame->sample_rate));
    }
    if (swr_ && frame->sample_rate == inRate_ && frame->format == inFormat_ &&
        av_channel_layout_compare(&in, &inLayout_.layout) == 0) {
      return;
    }
    flushResampler();
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &outLayout_.layout, AV_SAMPLE_FMT_FLT, outRate_, &in,
                                 static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                 nullptr);
    swr_.reset(raw);
    // Float output is not normalised by default: a stereo song folded to mono would come out
    // 3 dB hotter and a 5.1 one could clip. Capping the matrix gain at 1 averages instead.
    if (rc >= 0) rc = av_opt_set_double(swr_.get(), "rematrix_maxval", 1.0, 0);
    if (rc >= 0) rc = swr_init(swr_.get());
    if (rc < 0) throw DecodeFailure(cat("cannot convert the decoded format (", averr(rc), ")"));
    av_channel_layout_uninit(&inLayout_.layout);
    if (av_channel_layout_copy(&inLayout_.layout, &in) < 0) throw std::bad_alloc();
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
  }

  void convert(const AVFrame* frame) {
    ensureResampler(frame);
    const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
    convertInto(capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                frame->nb_samples);
  }

  void flushResampler() {
    if (!swr_) return;
    const int capacity = swr_get_out_samples(swr_.get(), 0);
    if (capacity > 0) convertInto(capacity, nullptr, 0);
  }

  bool filled() const { return produced_ >= keepEnd_; }

  // Every converted frame counts towards the song's length; only those inside the kept range
  // stay. Conversion runs alike whatever is kept, so the kept samples are the whole decode's.
  void convertInto(int capacity, const std::uint8_t** in, int inFrames) {
    if (capacity <= 0) return;
    if (produced_ + capacity > maxFrames_ + outRate_) {
      throw DecodeFailure(cat("longer than ", limits::kAudioMaxSeconds, " s"));
    }
    const bool direct = !measuring_ && produced_ >= keepFirst_ && produced_ + capacity <= keepEnd_;
    std::vector<float>& into = direct ? samples_ : scratch_;
    const std::size_t offset = direct ? samples_.size() : 0;
    into.resize(offset + static_cast<std::size_t>(capacity) * outChannels_);
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(into.data() + offset);
    const int got = swr_convert(swr_.get(), &out, capacity, in, inFrames);
    if (got < 0) throw DecodeFailure(cat("conversion failed (", averr(got), ")"));
    into.resize(offset + static_cast<std::size_t>(got) * outChannels_);
    if (!direct && !measuring_) {
      const std::int64_t from = std::max(produced_, keepFirst_);
      const std::int64_t to = std::min(produced_ + got, keepEnd_);
      if (to > from)
        samples_.insert(samples_.end(), scratch_.begin() + (from - produced_) * outChannels_,
                        scratch_.begin() + (to - produced_) * outChannels_);
    }
    produced_ += got;
    if (produced_ > maxFrames_)
      throw DecodeFailure(cat("longer than ", limits::kAudioMaxSeconds, " s"));
  }

  void checkComplete() const {
    const std::int64_t frames = produced_;
    if (frames == 0) throw DecodeFailure("no audio could be decoded");
    if (filled()) return;  // what follows the range was not read
    if (lastPacketCorrupt_) throw DecodeFailure("file is cut off inside its last packet");
    if (frames <= keepFirst_) {
      throw DecodeFailure(cat("the range starts at ", static_cast<double>(keepFirst_) / outRate_,
                              " s, after the song's end at ",
                              static_cast<double>(frames) / outRate_, " s"));
    }
    if (declaredSeconds_ <= 0) return;
    const double decoded = static_cast<double>(frames) / outRate_;
    const double tolerance =
        std::max(kTruncationToleranceSeconds, declaredSeconds_ * kTruncationToleranceFraction);
    if (decoded + tolerance < declaredSeconds_) {
      throw DecodeFailure(
          cat("file is cut off: ", decoded, " s of the declared ", declaredSeconds_, " s decoded"));
    }
  }

  const std::string& path_;
  int outRate_;
  int outChannels_;
  bool measuring_;
  LayoutHolder outLayout_;
  std::int64_t maxFrames_ = 0;
  ff::InputFormatPtr format_;
  ff::CodecPtr codec_;
  ff::ResamplerPtr swr_;
  ff::FramePtr frame_;
  AVStream* stream_ = nullptr;
  LayoutHolder inLayout_;
  int inRate_ = 0;
  int inFormat_ = -1;
  double declaredSeconds_ = -1.0;
  std::int64_t badPackets_ = 0;
  bool lastPacketCorrupt_ = false;
  std::int64_t keepFirst_ = 0;  // song frames kept: [keepFirst_, keepEnd_)
  std::int64_t keepEnd_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t produced_ = 0;  // song frames converted so far
  std::vector<float> samples_;
  std::vector<float> scratch_;  // a conversion that reaches outside the kept range
};

}  // namespace

AudioDecoder::AudioDecoder(int outputRate, int outputChannels)
    : outputRate_(outputRate), outputChannels_(outputChannels) {
  if (outputRate < 8000 || outputRate > limits::kAudioMaxSampleRate || outputChannels < 1 ||
      outputChannels > limits::kAudioMaxChannels) {
    throw std::invalid_argument(cat("audio decoder: unsupported output ", outputChannels,
                                    " channels at ", outputRate, " Hz"));
  }
}

namespace {
// Runs one decode; any failure becomes the message naming the file.
template <typename Decode>
std::string failureOf(const std::string& path, Decode&& decode) noexcept {
  try {
    decode();
    return {};
  } catch (const DecodeFailure& failure) {
    return cat("cannot decode '", path, "': ", failure.what());
  } catch (const std::bad_alloc&) {
    return cat("cannot decode '", path, "': out of memory");
  } catch (const std::exception& e) {
    return cat("cannot decode '", path, "': ", e.what());
  } catch (...) {
    return cat("cannot decode '", path, "': unknown failure");
  }
}
}  // namespace

AudioDecodeResult AudioDecoder::decodeFile(const std::string& path,
                                           AudioRange keep) const noexcept {
  AudioDecodeResult result;
  result.error = failureOf(
      path, [&] { result.clip = DecodeRun(path, outputRate_, outputChannels_, keep).run(); });
  return result;
}

AudioLengthResult AudioDecoder::measureFile(const std::string& path) const noexcept {
  AudioLengthResult result;
  result.error = failureOf(path, [&] {
    result.frames =
        DecodeRun(path, outputRate_, outputChannels_, {}, DecodeRun::Keep::Nothing).measure();
  });
  return result;
}

}  // namespace engine
