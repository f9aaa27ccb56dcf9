/*
 * Encodes yuv420p frames with libx264 and float samples with AAC, and interleaves both into one
 * MP4. The constructor opens the encoders, creates the file and writes the header; each write then
 * feeds an encoder and drains its finished packets into the muxer, and finish() flushes what the
 * encoders still hold and writes the index. Both paths share one packet and one muxer without a
 * lock, so calls must not overlap. Failures are thrown.
 */
#include "engine/record/detail/Mp4Writer.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "engine/core/Log.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace engine {

namespace {

void check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(ff::errorText(what, code));
}

}  // namespace

// The streams must exist before the header is written, so the encoders are opened first. This also
// means that settings an encoder refuses throw before the file is created.
Mp4Writer::Mp4Writer(const RecorderConfig& config, const std::filesystem::path& file)
    : packet_(av_packet_alloc()) {
  if (!packet_) throw std::runtime_error("out of memory");
  const std::string name = file.string();
  AVFormatContext* format = nullptr;
  check(avformat_alloc_output_context2(&format, nullptr, "mp4", name.c_str()),
        "MP4 muxer unavailable");
  format_.reset(format);
  openVideo(config);
  if (config.channels > 0) openAudio(config);

  check(avio_open(&format_->pb, name.c_str(), AVIO_FLAG_WRITE),
        cat("cannot create ", name).c_str());

  // faststart moves the index to the front when the trailer is written, so a player can start
  // before the whole file has arrived.
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_.get(), &opts);
  av_dict_free(&opts);
  check(written, "cannot write the MP4 header");
}

// Writes no trailer: unless finish() has run, the file is left without its index.
Mp4Writer::~Mp4Writer() = default;

void Mp4Writer::openVideo(const RecorderConfig& config) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) throw std::runtime_error("the H.264 encoder (libx264) is not available");
  video_.reset(avcodec_alloc_context3(codec));
  if (!video_) throw std::runtime_error("out of memory");
  AVCodecContext* c = video_.get();
  c->width = config.width;
  c->height = config.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick per frame, so a frame's pts is simply its number: at 30 fps, pts 90 is shown at 3 s.
  c->time_base = AVRational{1, config.fps};
  c->framerate = AVRational{config.fps, 1};
  if (config.crf >= 0) {
    // Quality decides, the ceiling only bites on pictures that would cost more than it.
    c->rc_max_rate = config.videoBitrate;
    // Room for two seconds at the ceiling, 16,000,000 bits for 8,000,000 bits per second, clamped
    // because the field is an int.
    c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(config.videoBitrate * 2, INT_MAX));
  } else {
    c->bit_rate = config.videoBitrate;
  }
  // The longest distance between keyframes, in frames: 30 fps and 2 s give 60.
  c->gop_size = config.fps * config.keyframeIntervalSeconds;
  // The converter produces BT.709 limited range; tag it so players do not assume BT.601.
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  c->thread_count = config.threads;
  c->thread_type = config.threading == VideoThreading::Slice ? FF_THREAD_SLICE : FF_THREAD_FRAME;
  // MP4 keeps the codec headers in its index rather than in the packets. The flag only takes
  // effect if set before the encoder is opened.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "preset", config.preset.c_str(), 0);
  if (config.crf >= 0) av_dict_set_int(&opts, "crf", config.crf, 0);
  const int opened = avcodec_open2(c, codec, &opts);
  // Opening removes the options it recognised from the dictionary, so anything left over was
  // unknown. The count is taken before the dictionary is freed.
  const bool unknownOption = av_dict_count(opts) > 0;
  av_dict_free(&opts);
  check(opened, "cannot open the H.264 encoder");
  if (unknownOption) throw std::runtime_error("the H.264 encoder rejected its options");

  videoStream_ = avformat_new_stream(format_.get(), nullptr);
  if (!videoStream_) throw std::runtime_error("out of memory");
  // Copied only after opening, since that is when the encoder fills in its global headers.
  check(avcodec_parameters_from_context(videoStream_->codecpar, c), "video stream parameters");
  videoStream_->time_base = c->time_base;  // a hint; the muxer picks its own in write_header
  videoStream_->avg_frame_rate = c->framerate;
  // Brings any angle into 0 to 359: -90 becomes 270 and 450 becomes 90. An upright picture gets no
  // matrix at all.
  if (const int turn = ((config.displayRotation % 360) + 360) % 360; turn != 0) {
    if (turn % 90 != 0)
      throw std::invalid_argument(cat("display rotation ", turn, " is not a quarter turn"));
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(videoStream_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    if (!matrix) throw std::runtime_error("out of memory");
    // Read back, this matrix gives -turn: the counter-clockwise angle of a clockwise turn.
    av_display_rotation_set(matrix, turn);
  }
}

void Mp4Writer::openAudio(const RecorderConfig& config) {
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec) throw std::runtime_error("the AAC encoder is not available");
  // A null list means the encoder states no restriction; otherwise the list ends with a zero.
  if (codec->supported_samplerates) {
    bool supported = false;
    for (const int* r = codec->supported_samplerates; *r; ++r) supported |= *r == config.sampleRate;
    if (!supported) throw std::runtime_error(cat("AAC cannot encode ", config.sampleRate, " Hz"));
  }
  audio_.reset(avcodec_alloc_context3(codec));
  if (!audio_) throw std::runtime_error("out of memory");
  AVCodecContext* c = audio_.get();
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = config.sampleRate;
  av_channel_layout_default(&c->ch_layout, config.channels);
  c->bit_rate = config.audioBitrate;
  // One tick per sample, which is why audioPts_ advances by sample counts.
  c->time_base = AVRational{1, config.sampleRate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(c, codec, nullptr), "cannot open the AAC encoder");

  audioStream_ = avformat_new_stream(format_.get(), nullptr);
  if (!audioStream_) throw std::runtime_error("out of memory");
  check(avcodec_parameters_from_context(audioStream_->codecpar, c), "audio stream parameters");
  audioStream_->time_base = c->time_base;

  // Comes after opening because the encoder sets frame_size there. The size is only a starting
  // capacity: the FIFO grows when a write needs more.
  fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, config.channels, c->frame_size * 4));
  audioFrame_.reset(av_frame_alloc());
  if (!fifo_ || !audioFrame_) throw std::runtime_error("out of memory");
}

// Moves every packet the encoder has ready to the muxer. One frame sent may yield none or several,
// because encoders delay and reorder. EAGAIN (needs more input) and EOF (fully flushed) are normal
// ends, so they are tested before check(). With a codec time base of 1/30 and a stream time base
// of 1/15360, one tick becomes 512.
void Mp4Writer::drain(AVCodecContext* codec, AVStream* stream) {
  for (;;) {
    const int got = avcodec_receive_packet(codec, packet_.get());
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    check(got, "encoding failed");
    // The muxer may have replaced the stream time base when it wrote the header.
    av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    check(av_interleaved_write_frame(format_.get(), packet_.get()), "cannot write to the MP4 file");
  }
}

// The frame stays the caller's, and its pts must be the frame number. Draining after each send
// leaves the encoder ready to accept the next one.
void Mp4Writer::writeVideo(AVFrame* frame) {
  check(avcodec_send_frame(video_.get(), frame), "H.264 encoding failed");
  drain(video_.get(), videoStream_);
}

void Mp4Writer::writeAudio(const float* interleaved, std::size_t frames) {
  if (!audio_ || frames == 0) return;
  const int channels = audio_->ch_layout.nb_channels;
  constexpr std::size_t kChunk = 4096;
  // Scratch space with one plane of kChunk samples per channel. The planes keep that spacing even
  // when the last chunk is shorter.
  planar_.resize(kChunk * static_cast<std::size_t>(channels));
  while (frames > 0) {
    const std::size_t n = std::min(frames, kChunk);
    void* planes[AV_NUM_DATA_POINTERS] = {};
    for (int ch = 0; ch < channels; ++ch) {
      float* plane = planar_.data() + static_cast<std::size_t>(ch) * kChunk;
      // Splits the interleaved samples by channel: in stereo, sample 3 of channel 1 comes from
      // interleaved[7].
      for (std::size_t i = 0; i < n; ++i) plane[i] = interleaved[i * channels + ch];
      planes[ch] = plane;
    }
    if (av_audio_fifo_write(fifo_.get(), planes, static_cast<int>(n)) < static_cast<int>(n))
      throw std::runtime_error("out of memory");
    interleaved += n * static_cast<std::size_t>(channels);
    frames -= n;
    // Encoding after each chunk keeps the FIFO small; less than one frame stays behind for the
    // next call.
    encodeAudioFrames(false);
  }
}

// AAC takes exactly frame_size (1024) samples per frame; only the very last may be shorter.
void Mp4Writer::encodeAudioFrames(bool flush) {
  const int frameSize = audio_->frame_size;
  const bool shortLastFrame = audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  for (;;) {
    const int available = av_audio_fifo_size(fifo_.get());
    // With 2500 samples queued and a frame size of 1024, two frames go out and 452 samples wait. A
    // flush sends those as well, as a short frame or padded to 1024, depending on the encoder.
    if (available == 0 || (available < frameSize && !flush)) return;
    const int n = std::min(available, frameSize);
    AVFrame* f = audioFrame_.get();
    // The encoder may still hold the previous buffer, so the frame drops its reference and gets a
    // new one below.
    av_frame_unref(f);
    f->format = audio_->sample_fmt;
    f->sample_rate = audio_->sample_rate;
    f->nb_samples = shortLastFrame ? n : frameSize;
    check(av_channel_layout_copy(&f->ch_layout, &audio_->ch_layout), "audio layout");
    check(av_frame_get_buffer(f, 0), "out of memory");
    // Silence fills the whole frame first; the read below then overwrites the first n samples,
    // leaving the tail silent.
    if (n < f->nb_samples) {
      av_samples_set_silence(f->data, 0, f->nb_samples, f->ch_layout.nb_channels,
                             static_cast<AVSampleFormat>(f->format));
    }
    if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(f->data), n) < n)
      throw std::runtime_error("audio buffer underrun");
    f->pts = audioPts_;
    audioPts_ += f->nb_samples;
    check(avcodec_send_frame(audio_.get(), f), "AAC encoding failed");
    drain(audio_.get(), audioStream_);
  }
}

// Runs once: the flag is set before the work, so a call after a failure does nothing. A null frame
// tells an encoder that no more input follows, after which draining returns its delayed packets.
void Mp4Writer::finish() {
  if (finished_) return;
  finished_ = true;
  check(avcodec_send_frame(video_.get(), nullptr), "H.264 flush failed");
  drain(video_.get(), videoStream_);
  if (audio_) {
    // The FIFO's remainder must go in before the null frame, since the encoder takes no more
    // samples after it.
    encodeAudioFrames(true);
    check(avcodec_send_frame(audio_.get(), nullptr), "AAC flush failed");
    drain(audio_.get(), audioStream_);
  }
  // Needs the packets of both streams in place, because the index describes them all.
  check(av_write_trailer(format_.get()), "cannot complete the MP4 file");
  // Closed explicitly so that a late write error is thrown instead of being lost in cleanup.
  check(avio_closep(&format_->pb), "cannot close the MP4 file");
}

}  // namespace engine
