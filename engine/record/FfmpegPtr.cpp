/*
 * Turns an FFmpeg error code into readable text, prefixed with the caller's description.
 */
#include "engine/record/FfmpegPtr.h"

#include "engine/core/Log.h"

extern "C" {
#include <libavutil/error.h>
}

namespace engine::ff {

std::string errorText(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return cat(what, ": ", text);
}

}  // namespace engine::ff
