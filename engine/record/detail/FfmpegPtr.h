// The recorder's FFmpeg handles: the shared ones, and the output file's, which closes the file it
// opened (an incomplete file stays behind for the owner to remove).
#pragma once

#include "engine/ffmpeg/FfmpegHandles.h"

namespace engine::ff {

struct FormatFree {
  void operator()(AVFormatContext* f) const {
    if (f->pb && !(f->oformat->flags & AVFMT_NOFILE)) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatFree>;

}  // namespace engine::ff
