// The export's floor: the same pictures and sound encoded with the export's own encoder and
// settings, read from files already in memory (mapped from a memory file system, not piped), with
// no drawing and no colour conversion, so the encoder alone sets the time.
//   export_plain_encode FRAMES.yuv SOUND.f32|- OUT.mp4 [WIDTH HEIGHT]
// FRAMES.yuv: yuv420p pictures back to back (720 x 1280 unless given); SOUND.f32: interleaved
// 44.1 kHz stereo float samples, or - for a picture alone.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "engine/core/WorkerPool.h"
#include "engine/record/detail/Mp4Writer.h"

namespace {

struct Mapped {
  explicit Mapped(const char* path) {
    const int fd = open(path, O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) throw std::runtime_error(std::string("cannot open ") + path);
    size = static_cast<std::size_t>(st.st_size);
    data = static_cast<const std::uint8_t*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
    close(fd);
    if (data == MAP_FAILED) throw std::runtime_error(std::string("cannot map ") + path);
  }
  ~Mapped() { munmap(const_cast<std::uint8_t*>(data), size); }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr,
                 "usage: export_plain_encode FRAMES.yuv SOUND.f32|- OUT.mp4 [WIDTH HEIGHT]\n");
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);
  try {
    // The export's settings at 720: constant quality 20 under the quality's ceiling, keyframes
    // every 3 s, the recorder's thread count.
    engine::RecorderConfig config;
    if (argc == 6) {
      config.width = std::atoi(argv[4]);
      config.height = std::atoi(argv[5]);
    }
    config.crf = 20;
    config.videoBitrate = 5909760;
    config.keyframeIntervalSeconds = 3;
    config.threads = static_cast<int>(std::min(8u, engine::usableCores()));
    const bool sound = std::string(argv[2]) != "-";
    config.channels = sound ? 2 : 0;
    config.sampleRate = 44100;

    Mapped frames(argv[1]);
    const std::size_t w = static_cast<std::size_t>(config.width),
                      h = static_cast<std::size_t>(config.height);
    const std::size_t frameBytes = w * h * 3 / 2;
    const std::size_t count = frames.size / frameBytes;
    if (count == 0) throw std::runtime_error("no whole picture in the frames file");
    std::unique_ptr<Mapped> samples;
    if (sound) samples = std::make_unique<Mapped>(argv[2]);
    const auto* pcm = sound ? reinterpret_cast<const float*>(samples->data) : nullptr;
    const std::size_t sampleFrames = sound ? samples->size / (sizeof(float) * 2) : 0;

    engine::Mp4Writer writer(config, argv[3]);
    AVFrame* frame = av_frame_alloc();
    std::size_t soundDone = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // The sound up to this picture's end, in the order the recorder interleaves them.
      const std::size_t soundDue = std::min(
          sampleFrames, (i + 1) * static_cast<std::size_t>(config.sampleRate) / config.fps);
      if (soundDue > soundDone) {
        writer.writeAudio(pcm + soundDone * 2, soundDue - soundDone);
        soundDone = soundDue;
      }
      // Not reference-counted: the encoder copies the picture out of the mapping, as it copies
      // the recorder's converted frames.
      const std::uint8_t* y = frames.data + i * frameBytes;
      frame->format = AV_PIX_FMT_YUV420P;
      frame->width = config.width;
      frame->height = config.height;
      frame->data[0] = const_cast<std::uint8_t*>(y);
      frame->data[1] = const_cast<std::uint8_t*>(y + w * h);
      frame->data[2] = const_cast<std::uint8_t*>(y + w * h * 5 / 4);
      frame->linesize[0] = config.width;
      frame->linesize[1] = frame->linesize[2] = config.width / 2;
      frame->pts = static_cast<std::int64_t>(i);
      writer.writeVideo(frame);
    }
    if (soundDone < sampleFrames) writer.writeAudio(pcm + soundDone * 2, sampleFrames - soundDone);
    writer.finish();
    av_frame_free(&frame);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "export_plain_encode: %s\n", e.what());
    return 1;
  }
  return 0;
}
