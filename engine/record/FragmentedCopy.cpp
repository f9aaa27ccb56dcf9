/*
 * Remuxes the picture and sound of a local MP4 into a pipe without decoding anything: the packets
 * keep their coded bytes and only their stream numbers and timestamps are rewritten. Every step in
 * copy() throws on failure, and the public function turns that into the returned text. The source
 * is probed and the output streams are laid out before the pipe is opened.
 */
#include "engine/record/FragmentedCopy.h"

#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/record/detail/FfmpegPtr.h"

namespace engine {

namespace {

void check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(ff::errorText(what, code));
}

void copy(const std::filesystem::path& mp4, int fd) {
  std::string error;
  ff::InputFormatPtr in = ff::openLocalInput(mp4.string(), "mov,mp4,m4a,3gp,3g2,mj2", error);
  if (!in) throw std::runtime_error(cat("cannot open ", mp4.string(), ": ", error));
  check(avformat_find_stream_info(in.get(), nullptr), "the video cannot be read");

  AVFormatContext* raw = nullptr;
  check(avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr), "MP4 muxer unavailable");
  ff::FormatPtr out(raw);
  // Input stream index to output stream index, -1 for a stream that is dropped. A source with
  // video, data and audio gives {0, -1, 1}.
  std::vector<int> map(in->nb_streams, -1);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVStream* s = in->streams[i];
    if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO &&
        s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    AVStream* o = avformat_new_stream(out.get(), nullptr);
    if (!o) throw std::runtime_error("out of memory");
    check(avcodec_parameters_copy(o->codecpar, s->codecpar), "stream parameters");
    // Zero lets the muxer choose a tag; one carried over from the source container may not be
    // valid here.
    o->codecpar->codec_tag = 0;
    o->time_base = s->time_base;
    map[i] = o->index;
  }
  if (out->nb_streams == 0) throw std::runtime_error(cat(mp4.string(), " has no picture or sound"));

  const std::string url = cat("pipe:", fd);
  check(avio_open(&out->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot open the output");
  AVDictionary* opts = nullptr;
  // delay_moov: the index waits for the first fragment, so it can carry the edit lists (the
  // encoders' start delays) that an empty index up front would lose.
  av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
  // The result is held until the dictionary is freed, because check() may throw.
  const int header = avformat_write_header(out.get(), &opts);
  av_dict_free(&opts);
  check(header, "cannot write the MP4 header");

  ff::PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::runtime_error("out of memory");
  for (;;) {
    const int got = av_read_frame(in.get(), packet.get());
    // End of file is also a negative code, so it has to be tested before check().
    if (got == AVERROR_EOF) break;
    check(got, "cannot read the video");
    const int to = map[static_cast<std::size_t>(packet->stream_index)];
    if (to < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    // Must run before stream_index is overwritten: the lookup of the source time base needs the
    // input index. The output time base is read from the stream because writing the header may
    // have changed it.
    av_packet_rescale_ts(packet.get(), in->streams[packet->stream_index]->time_base,
                         out->streams[to]->time_base);
    packet->stream_index = to;
    packet->pos = -1;
    // The muxer takes over the packet's data and leaves the packet blank, so it can be reused
    // without an unref.
    check(av_interleaved_write_frame(out.get(), packet.get()), "cannot write the output");
  }
  check(av_write_trailer(out.get()), "cannot complete the output");
  // Flushing first makes a failure on the last buffered bytes show up in pb->error.
  avio_flush(out->pb);
  if (out->pb->error < 0) check(out->pb->error, "cannot write the output");
  check(avio_closep(&out->pb), "cannot close the output");
}

}  // namespace

std::string copyAsFragmentedMp4(const std::filesystem::path& mp4, int fd) noexcept {
  try {
    copy(mp4, fd);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace engine
