/*
 * Examines a media file in two stages: FFmpeg reads the stream descriptions, then the engine's own
 * decoder has to accept the file. readStreams notes the first picture and the first sound track,
 * and that decides the path: with a picture the file is opened by VideoDecoder, with sound alone
 * it is measured by AudioDecoder. Failures at either stage, and standard exceptions, end up as
 * text in the result's error.
 */
#include "engine/media/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/ffmpeg/FfmpegHandles.h"
#include "engine/video/VideoDecoder.h"

namespace engine {

namespace {

// The song decoder's container list: a file reported playable must be one the decoder opens.
constexpr const char* kFormatWhitelist =
    "mp3,aac,mov,ogg,flac,wav,w64,matroska,aiff,caf,amr,asf,ac3,eac3,mpegts,mpeg,ape,wv,tta";

// Plain copies of what is needed, so nothing points into the FFmpeg context once readStreams has
// closed it. The other fields count only while error is empty.
struct Streams {
  bool picture = false;
  bool sound = false;
  int channels = 0;
  int sampleRate = 0;
  std::string videoCodec, audioCodec;
  std::string error;
};

Streams readStreams(const std::string& path) {
  Streams s;
  std::string openError;
  ff::InputFormatPtr input = ff::openLocalInput(path, kFormatWhitelist, openError);
  if (!input) {
    s.error = "not a readable media file";
    return s;
  }
  AVFormatContext* format = input.get();
  if (avformat_find_stream_info(format, nullptr) < 0) {
    s.error = "cannot read stream information";
  } else {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVStream* st = format->streams[i];
      const AVCodecParameters* par = st->codecpar;
      // FFmpeg lists a song's cover art as a video stream; without the disposition test a song
      // with a cover would be taken for a video.
      if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
          !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && !s.picture) {
        s.picture = true;
        s.videoCodec = avcodec_get_name(par->codec_id);
      } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !s.sound) {
        s.sound = true;
        s.channels = par->ch_layout.nb_channels;
        s.sampleRate = par->sample_rate;
        s.audioCodec = avcodec_get_name(par->codec_id);
      }
    }
  }
  return s;
}

}  // namespace

MediaProbeResult probeMediaFile(const std::string& path) noexcept {
  MediaProbeResult r;
  try {
    std::error_code ec;
    // The error_code form does not throw, and it follows symbolic links, so a link to a regular
    // file passes.
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
      r.error = cat(path, ": no such file");
      return r;
    }
    if (!std::filesystem::is_regular_file(status)) {
      r.error = cat(path, ": not a regular file");
      return r;
    }
    Streams s = readStreams(path);
    if (!s.error.empty()) {
      r.error = cat(path, ": ", s.error);
      return r;
    }
    // This also holds for the sound of a video, and comes before any decoder is built with these
    // numbers.
    if (s.sound && (s.channels < 1 || s.channels > limits::kAudioMaxChannels || s.sampleRate < 1 ||
                    s.sampleRate > limits::kAudioMaxSampleRate)) {
      r.error = cat(path, ": sound of ", s.channels, " channels at ", s.sampleRate,
                    " Hz is out of range");
      return r;
    }
    // Filled in step by step: a failure further down leaves the sound fields and codec names set,
    // so check ok() before using info.
    MediaFileInfo& info = r.info;
    info.channels = s.sound ? s.channels : 0;
    info.sampleRate = s.sound ? s.sampleRate : 0;
    info.videoCodec = s.videoCodec;
    info.audioCodec = s.audioCodec;
    if (s.picture) {
      VideoDecoder video;
      if (!video.open(path)) {
        r.error = video.error().empty() ? cat(path, ": cannot be played") : video.error();
        return r;
      }
      const VideoInfo& v = video.info();
      info.kind = "video";
      info.durationSeconds = v.durationMs / 1000.0;
      info.width = v.displayWidth;
      info.height = v.displayHeight;
      info.rotation = v.rotation;
      info.frameRate = v.frameRate;
      return r;
    }
    if (!s.sound) {
      r.error = cat(path, ": no picture and no sound");
      return r;
    }
    // Decoding at the file's own format gives the length exactly and finds a cut-off end.
    const int rate = std::max(8000, s.sampleRate);
    const AudioLengthResult song = AudioDecoder(rate, s.channels).measureFile(path);
    if (!song.ok()) {
      r.error = song.error;
      return r;
    }
    info.kind = "audio";
    // The frames are counted at the decoding rate, which is at least 8000, not at the file's own:
    // two seconds of a 4000 Hz file make 16000 frames, and 16000 / 8000 = 2.
    info.durationSeconds = static_cast<double>(song.frames) / rate;
  } catch (const std::exception& e) {
    r.error = cat(path, ": ", e.what());
  }
  return r;
}

}  // namespace engine
