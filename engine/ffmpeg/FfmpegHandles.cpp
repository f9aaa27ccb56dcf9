/*
 * Turns FFmpeg error codes into text and opens local media, handing the opened context to a handle
 * that closes it.
 */
#include "engine/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavutil/error.h>
}

namespace engine::ff {

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string errorText(const char* what, int code) {
  return std::string(what) + ": " + errorText(code);
}

InputFormatPtr openLocalInput(const std::string& path, const char* formatWhitelist,
                              std::string& error) {
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    error = "out of memory";
    return nullptr;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", formatWhitelist, 0);
  // For example, a:b.mp3 becomes file:a:b.mp3, while a path that already starts with file: is
  // passed as it is.
  const std::string url = path.rfind("file:", 0) == 0 ? path : "file:" + path;
  int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);  // frees raw on failure
  // The open call leaves the entries it did not use in options, so they are freed on success and
  // failure alike.
  av_dict_free(&options);
  if (rc < 0) {
    error = errorText(rc);
    return nullptr;
  }
  return InputFormatPtr(raw);
}

}  // namespace engine::ff
