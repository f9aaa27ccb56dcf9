/*
 * Copies a recording's video packets into a new MP4 without re-encoding and encodes a cut of a
 * song beside them as AAC. SongReader pulls song packets through decoder, resampler and FIFO on
 * demand, and join takes encoder-sized frames from that FIFO as it walks the video packets. The
 * cut's length in samples is fixed from the video first and passed to setOutput, which must run
 * before the first fill because it creates the resampler and the FIFO. Failures travel as
 * exceptions up to joinSoundTrack, which turns them into a result and removes the temporary file.
 */
#include "engine/record/SoundTrackJoin.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/TempFile.h"
#include "engine/record/detail/FfmpegPtr.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace engine {

namespace {

// Containers a recording or a song may come in; nothing else is probed.
constexpr const char* kVideoFormats = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kSongFormats =
    "mp3,aac,mov,ogg,flac,wav,w64,matroska,aiff,caf,amr,asf,ac3,eac3,mpegts,mpeg,ape,wv,tta";

// FFmpeg reports failure as a negative code; zero and positive values can be real results, such as
// a sample count, and pass.
void check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(ff::errorText(what, code));
}

// The song side: decodes from the cut's start, converts to the encoder's format and hands out
// exactly `total` samples, silence once the song has ended.
class SongReader {
 public:
  SongReader(const std::filesystem::path& path, double start) : start_(start) {
    std::string error;
    format_ = ff::openLocalInput(path.string(), kSongFormats, error);
    if (!format_)
      throw std::runtime_error(cat("cannot open the song ", path.string(), ": ", error));
    check(avformat_find_stream_info(format_.get(), nullptr), "the song cannot be read");
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec)
      throw std::runtime_error(cat("the song ", path.string(), " has no sound"));
    const AVCodecParameters* par = format_->streams[stream_]->codecpar;
    if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > limits::kAudioMaxChannels)
      throw std::runtime_error(cat("the song has ", par->ch_layout.nb_channels, " channels"));
    if (par->sample_rate < 1 || par->sample_rate > limits::kAudioMaxSampleRate)
      throw std::runtime_error(
          cat("the song's sample rate ", par->sample_rate, " Hz is not accepted"));
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) throw std::runtime_error("out of memory");
    check(avcodec_parameters_to_context(decoder_.get(), par), "song decoder parameters");
    check(avcodec_open2(decoder_.get(), codec, nullptr), "cannot open the song's decoder");
    rate_ = par->sample_rate;
    // Mono stays mono and anything wider is mixed down by the resampler, so a 6-channel song gives
    // 2 here.
    channels_ = std::min(par->ch_layout.nb_channels, 2);
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) throw std::runtime_error("out of memory");
    if (start_ > 0) {
      // Backwards to the frame at or before the cut; the samples before it are dropped by time.
      const auto ts = static_cast<std::int64_t>(start_ * AV_TIME_BASE);
      // With stream index -1 the time is in microseconds, so a cut at 12.5 s seeks to 12500000.
      // The landing point need not be exact, because convert places the first decoded frame by its
      // timestamp.
      if (av_seek_frame(format_.get(), -1, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        // Not seekable: decode from the start and drop everything before the cut.
        log::warning("Song is not seekable: decoding from its start");
      }
      avcodec_flush_buffers(decoder_.get());
    }
  }

  int sourceRate() const { return rate_; }
  int channels() const { return channels_; }

  // Encoder format, fixed before the first read.
  void setOutput(int rate, AVSampleFormat fmt, std::int64_t total) {
    outRate_ = rate;
    total_ = total;
    AVChannelLayout out;
    av_channel_layout_default(&out, channels_);
    SwrContext* swr = nullptr;
    AVChannelLayout in;
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
        decoder_->ch_layout.nb_channels == 0)
      av_channel_layout_default(&in, std::max(1, decoder_->ch_layout.nb_channels));
    else
      check(av_channel_layout_copy(&in, &decoder_->ch_layout), "song channel layout");
    // Rate, sample format and channel count all change in this one step. The result is checked
    // only after `in` is released, so a failure does not leak the layout.
    const int made = swr_alloc_set_opts2(&swr, &out, fmt, rate, &in, decoder_->sample_fmt,
                                         decoder_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    check(made, "song resampler");
    // Owned before swr_init runs, so a failed init still frees it.
    resampler_.reset(swr);
    check(swr_init(swr), "song resampler");
    // 8192 is only the starting size; av_audio_fifo_write grows the FIFO when more arrives.
    fifo_.reset(av_audio_fifo_alloc(fmt, channels_, 8192));
    if (!fifo_) throw std::runtime_error("out of memory");
    fmt_ = fmt;
  }

  // Fills the FIFO until it holds `want` samples or the cut is all read.
  AVAudioFifo* fill(int want) {
    // A pass may add nothing, for instance on a packet of another stream or on sound before the
    // cut, hence the loop. delivered_ counts samples put into the FIFO, not those taken out, so
    // the cut can be complete while samples still wait there. The FIFO holds fewer than `want` on
    // return only at the end of the cut.
    while (av_audio_fifo_size(fifo_.get()) < want && delivered_ < total_) {
      if (!ended_) {
        decodeSome();
      } else {
        pushSilence(std::min<std::int64_t>(total_ - delivered_, 4096));
      }
    }
    return fifo_.get();
  }

  bool done() const { return delivered_ >= total_; }

 private:
  void decodeSome() {
    const int got = av_read_frame(format_.get(), packet_.get());
    if (got == AVERROR_EOF) {
      // A null packet starts draining, and receive then collects the frames the decoder held back.
      // The resampler is flushed after them because its tail follows their samples. Once ended_ is
      // set, fill pads with silence instead of reading on.
      avcodec_send_packet(decoder_.get(), nullptr);
      receive();
      ended_ = true;
      flushResampler();
      return;
    }
    check(got, "cannot read the song");
    if (packet_->stream_index == stream_) {
      const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        // A packet the decoder refuses is skipped, so one damaged spot does not end the join. Only
        // when the count passes the limit does check throw, and an accepted packet sets it back to
        // 0.
        if (++errors_ > limits::kAudioMaxConsecutiveDecodeErrors)
          check(sent, "the song cannot be decoded");
      } else {
        errors_ = 0;
      }
      receive();
    }
    av_packet_unref(packet_.get());
  }

  void receive() {
    for (;;) {
      const int got = avcodec_receive_frame(decoder_.get(), frame_.get());
      // EAGAIN asks for another packet and EOF says draining is complete; neither is an error.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) {
        if (++errors_ > limits::kAudioMaxConsecutiveDecodeErrors)
          check(got, "the song cannot be decoded");
        return;
      }
      convert(frame_.get());
      av_frame_unref(frame_.get());
    }
  }

  void convert(AVFrame* f) {
    const AVRational tb = format_->streams[stream_]->time_base;
    if (!positioned_) {
      // Where this first frame lies relative to the cut, in output samples.
      double t = 0;
      if (f->best_effort_timestamp != AV_NOPTS_VALUE) t = f->best_effort_timestamp * av_q2d(tb);
      // For a cut at 10 s, a first frame at 9.98 s and 44100 Hz output this gives -882: that many
      // samples lie before the cut. Only the first frame's timestamp is used; afterwards keep
      // advances pos_ by the samples converted.
      pos_ = std::llround((t - start_) * outRate_);
      positioned_ = true;
      // Sound that starts after the cut is preceded by silence, limited to the cut's length when
      // the first frame lies beyond its end.
      if (pos_ > 0) pushSilence(std::min(pos_, total_));
    }
    // An upper bound that includes samples the resampler still holds from earlier calls.
    // swr_convert returns the real count, which may be lower.
    const int capacity = swr_get_out_samples(resampler_.get(), f->nb_samples);
    if (capacity <= 0) return;
    ensureBuffer(capacity);
    const int n = swr_convert(resampler_.get(), buffer_.data(), capacity,
                              const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
    check(n, "song resampling failed");
    keep(n);
  }

  void flushResampler() {
    // Without a decoded frame the resampler has been given nothing, and fill makes the whole cut
    // silent.
    if (!positioned_) return;
    const int capacity = std::max(swr_get_out_samples(resampler_.get(), 0), 0);
    if (capacity == 0) return;
    ensureBuffer(capacity);
    const int n = swr_convert(resampler_.get(), buffer_.data(), capacity, nullptr, 0);
    if (n > 0) keep(n);
  }

  // Samples [pos_, pos_ + n) of the converted buffer: those before the cut or past its end go.
  void keep(int n) {
    // With pos_ at -882 and n at 1152, skip is 882, pos_ becomes 270 and up to 270 samples are
    // kept. pos_ moves even when the whole buffer is dropped, so the next buffer is still measured
    // against the cut.
    std::int64_t skip = pos_ < 0 ? std::min<std::int64_t>(-pos_, n) : 0;
    pos_ += n;
    std::int64_t count = std::min<std::int64_t>(n - skip, total_ - delivered_);
    if (count <= 0) return;
    std::uint8_t* planes[8] = {};
    const int bytes = av_get_bytes_per_sample(fmt_);
    // This offset is right only for planar formats, with one plane per channel, such as the FLTP
    // the encoder is opened with. In an interleaved format a step of one sample would span all
    // channels.
    for (int ch = 0; ch < channels_; ++ch) planes[ch] = buffer_[ch] + skip * bytes;
    if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes),
                            static_cast<int>(count)) < count)
      throw std::runtime_error("out of memory");
    delivered_ += count;
  }

  void pushSilence(std::int64_t n) {
    while (n > 0) {
      // Working in chunks means long silence needs no more than 4096 samples of scratch buffer.
      const int chunk = static_cast<int>(std::min<std::int64_t>(n, 4096));
      ensureBuffer(chunk);
      av_samples_set_silence(buffer_.data(), 0, chunk, channels_, fmt_);
      if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(buffer_.data()), chunk) < chunk)
        throw std::runtime_error("out of memory");
      delivered_ += chunk;
      n -= chunk;
    }
  }

  void ensureBuffer(int samples) {
    if (samples <= bufferSamples_) return;
    // Old contents are lost, so callers size the buffer before they fill it. av_samples_alloc puts
    // all planes in one block that starts at the first pointer, so freeing bufferData_ releases
    // them all.
    if (bufferData_) av_freep(&bufferData_);
    buffer_.assign(8, nullptr);
    check(av_samples_alloc(buffer_.data(), nullptr, channels_, samples, fmt_, 0), "out of memory");
    bufferData_ = buffer_[0];
    bufferSamples_ = samples;
  }

 public:
  ~SongReader() {
    if (bufferData_) av_freep(&bufferData_);
  }

 private:
  double start_;
  ff::InputFormatPtr format_;
  ff::CodecPtr decoder_;
  ff::ResamplerPtr resampler_;
  ff::FifoPtr fifo_;
  ff::PacketPtr packet_;
  ff::FramePtr frame_;
  std::vector<std::uint8_t*> buffer_ = std::vector<std::uint8_t*>(8, nullptr);
  std::uint8_t* bufferData_ = nullptr;
  int bufferSamples_ = 0;
  int stream_ = -1;
  int rate_ = 0, channels_ = 0, outRate_ = 0;
  AVSampleFormat fmt_ = AV_SAMPLE_FMT_FLTP;
  // All three count samples per channel at the output rate. pos_ is where the next converted
  // sample lies relative to the cut's start, negative before it.
  std::int64_t total_ = 0, delivered_ = 0, pos_ = 0;
  bool positioned_ = false, ended_ = false;
  int errors_ = 0;
};

int aacRateFor(const AVCodec* codec, int rate) {
  // A null list means the encoder states no restriction; otherwise the list ends with 0. For AAC,
  // 44100 is found and kept, while 192000 is not listed and becomes 48000.
  if (!codec->supported_samplerates) return rate;
  for (const int* r = codec->supported_samplerates; *r; ++r)
    if (*r == rate) return rate;
  return 48000;
}

void join(const SoundTrackJoinJob& job, const std::filesystem::path& temp) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(job.songStartSeconds >= 0) || job.songStartSeconds > limits::kAudioMaxSeconds)
    throw std::runtime_error(
        cat("the song cut's start ", job.songStartSeconds, " s is out of range"));
  std::string error;
  ff::InputFormatPtr in = ff::openLocalInput(job.video.string(), kVideoFormats, error);
  if (!in)
    throw std::runtime_error(cat("cannot open the recording ", job.video.string(), ": ", error));
  check(avformat_find_stream_info(in.get(), nullptr), "the recording cannot be read");
  const int vIndex = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vIndex < 0)
    throw std::runtime_error(cat("the recording ", job.video.string(), " has no video"));
  AVStream* vIn = in->streams[vIndex];
  double seconds = 0;
  // The video stream's own length is preferred, since the container's can come from a longer sound
  // track that is dropped here.
  if (vIn->duration > 0 && vIn->duration != AV_NOPTS_VALUE)
    seconds = vIn->duration * av_q2d(vIn->time_base);
  else if (in->duration > 0)
    seconds = static_cast<double>(in->duration) / AV_TIME_BASE;
  if (!(seconds > 0)) throw std::runtime_error("the recording's length is unknown");
  if (seconds > limits::kVideoMaxSeconds)
    throw std::runtime_error(cat("the recording is longer than ", limits::kVideoMaxSeconds, " s"));

  // Opened before the output file is created, so an unusable song fails without leaving one.
  SongReader song(job.song, job.songStartSeconds);

  const std::string name = temp.string();
  AVFormatContext* raw = nullptr;
  check(avformat_alloc_output_context2(&raw, nullptr, "mp4", name.c_str()),
        "MP4 muxer unavailable");
  ff::FormatPtr out(raw);

  AVStream* vOut = avformat_new_stream(out.get(), nullptr);
  if (!vOut) throw std::runtime_error("out of memory");
  check(avcodec_parameters_copy(vOut->codecpar, vIn->codecpar), "video stream parameters");
  // Zero lets the MP4 muxer choose the tag itself; the source container's tag may not be valid in
  // MP4.
  vOut->codecpar->codec_tag = 0;
  vOut->time_base = vIn->time_base;
  vOut->avg_frame_rate = vIn->avg_frame_rate;

  const AVCodec* aac = avcodec_find_encoder_by_name("aac");
  if (!aac) throw std::runtime_error("the AAC encoder is not available");
  ff::CodecPtr enc(avcodec_alloc_context3(aac));
  if (!enc) throw std::runtime_error("out of memory");
  const int rate = aacRateFor(aac, song.sourceRate());
  enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  enc->sample_rate = rate;
  av_channel_layout_default(&enc->ch_layout, song.channels());
  enc->bit_rate = job.audioBitrate;
  enc->time_base = AVRational{1, rate};
  // MP4 keeps the codec setup in its header rather than in the packets. The flag must be set
  // before the encoder opens, and the stream parameters are copied after that, when the setup data
  // exists.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(enc.get(), aac, nullptr), "cannot open the AAC encoder");
  AVStream* aOut = avformat_new_stream(out.get(), nullptr);
  if (!aOut) throw std::runtime_error("out of memory");
  check(avcodec_parameters_from_context(aOut->codecpar, enc.get()), "audio stream parameters");
  aOut->time_base = enc->time_base;

  // A 10.5 s video at 44100 Hz gives 463050 samples.
  const auto total = static_cast<std::int64_t>(std::llround(seconds * rate));
  song.setOutput(rate, enc->sample_fmt, total);

  check(avio_open(&out->pb, name.c_str(), AVIO_FLAG_WRITE), cat("cannot create ", name).c_str());
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "movflags", "+faststart", 0);
  const int header = avformat_write_header(out.get(), &opts);
  // Freed before the header's result is checked, so a throw does not leak the options.
  av_dict_free(&opts);
  check(header, "cannot write the MP4 header");

  ff::PacketPtr packet(av_packet_alloc());
  ff::PacketPtr encoded(av_packet_alloc());
  ff::FramePtr frame(av_frame_alloc());
  if (!packet || !encoded || !frame) throw std::runtime_error("out of memory");
  std::int64_t audioPts = 0;
  // A frame size of 0 means the encoder accepts any size, and 1024 is then used.
  const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
  const bool shortLast = aac->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;

  auto drain = [&] {
    for (;;) {
      const int got = avcodec_receive_packet(enc.get(), encoded.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "AAC encoding failed");
      // Writing the header may change a stream's time base, so packets are converted from the
      // encoder's.
      av_packet_rescale_ts(encoded.get(), enc->time_base, aOut->time_base);
      encoded->stream_index = aOut->index;
      check(av_interleaved_write_frame(out.get(), encoded.get()), "cannot write to the MP4 file");
    }
  };
  // Encodes the song up to `untilSample` (a whole number of encoder frames, the last one short).
  auto encodeUntil = [&](std::int64_t untilSample) {
    // Stops at the first frame boundary at or after the target: for 66150 and frames of 1024
    // samples it ends at 66560, after 65 frames.
    while (audioPts < untilSample && audioPts < total) {
      AVAudioFifo* fifo = song.fill(frameSize);
      const int n = std::min(av_audio_fifo_size(fifo), frameSize);
      if (n <= 0) break;
      AVFrame* f = frame.get();
      // Each frame gets a new buffer, because the encoder may still hold a reference to the
      // previous one.
      av_frame_unref(f);
      f->format = enc->sample_fmt;
      f->sample_rate = rate;
      f->nb_samples = shortLast ? n : frameSize;
      check(av_channel_layout_copy(&f->ch_layout, &enc->ch_layout), "audio layout");
      check(av_frame_get_buffer(f, 0), "out of memory");
      // The whole frame is silenced first and the n real samples are then read over its start.
      // With 463050 samples the last frame has 202, leaving 822 silent when the encoder needs full
      // frames.
      if (n < f->nb_samples)
        av_samples_set_silence(f->data, 0, f->nb_samples, f->ch_layout.nb_channels,
                               enc->sample_fmt);
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(f->data), n) < n)
        throw std::runtime_error("audio buffer underrun");
      f->pts = audioPts;
      // Advances by the real samples, not the padded size, so audioPts ends exactly at total.
      audioPts += n;
      check(avcodec_send_frame(enc.get(), f), "AAC encoding failed");
      drain();
    }
  };

  for (;;) {
    const int got = av_read_frame(in.get(), packet.get());
    if (got == AVERROR_EOF) break;
    check(got, "cannot read the recording");
    if (packet->stream_index != vIndex) {
      av_packet_unref(packet.get());
      continue;
    }
    // Keep the sound about half a second ahead of the picture, so the muxer interleaves from a
    // small buffer whatever the lengths.
    if (packet->dts != AV_NOPTS_VALUE) {
      // A packet at 1 s makes the sound run to 1.5 s, sample 66150 at 44100 Hz. A packet without a
      // dts is copied without moving the sound on.
      const double t = packet->dts * av_q2d(vIn->time_base) + 0.5;
      encodeUntil(static_cast<std::int64_t>(t * rate));
    }
    av_packet_rescale_ts(packet.get(), vIn->time_base, vOut->time_base);
    packet->stream_index = vOut->index;
    // The byte position belonged to the input file and means nothing in the output.
    packet->pos = -1;
    // This call takes over the packet's data and leaves the packet blank, so it needs no unref
    // before the next read.
    check(av_interleaved_write_frame(out.get(), packet.get()), "cannot write to the MP4 file");
  }
  // Encodes whatever the half-second lead did not reach; for a video without usable dts values
  // that is the whole track.
  encodeUntil(total);
  // A null frame makes the encoder release its delayed packets, which must be written before the
  // trailer.
  check(avcodec_send_frame(enc.get(), nullptr), "AAC flush failed");
  drain();
  check(av_write_trailer(out.get()), "cannot complete the MP4 file");
  // Closed here rather than left to FormatFree, which ignores the result, so a late write error
  // still fails the join. avio_closep also nulls pb, so the file is not closed twice.
  check(avio_closep(&out->pb), "cannot close the MP4 file");
}

}  // namespace

RecordingResult joinSoundTrack(const SoundTrackJoinJob& job) noexcept {
  RecordingResult result;
  result.path = job.output;
  std::filesystem::path temp;
  FileInFlight inFlight;
  try {
    temp = temporaryNameFor(job.output);
    inFlight = FileInFlight(temp);
    join(job, temp);
    // join has returned and released its file handles by now, so the output name only ever
    // receives a completed file.
    std::filesystem::rename(temp, job.output);
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  } catch (...) {
    result.error = "unknown failure";
  }
  if (!result.ok && !temp.empty()) {
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal, so the original error is kept.
    std::filesystem::remove(temp, ignored);
  }
  return result;
}

}  // namespace engine
