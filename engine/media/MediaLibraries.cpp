/*
 * Passes FFmpeg's log output to the platform log and reports which media libraries are loaded.
 * Once routeMediaLog has installed forward as the callback, FFmpeg runs it on whichever thread is
 * logging; it gathers the pieces in thread-local state and writes each finished line at the level
 * of its last piece. The version query is independent of this: it asks FFmpeg itself and finds
 * libx264 by walking the shared objects of the process.
 */
#include "engine/media/MediaLibraries.h"

#include <link.h>

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

namespace engine {

namespace {

// FFmpeg's numbers grow with detail, so each test also takes what lies below its bound:
// AV_LOG_FATAL (8) is under AV_LOG_ERROR (16) and becomes Error.
LogLevel levelOf(int ffmpegLevel) {
  if (ffmpegLevel <= AV_LOG_ERROR) return LogLevel::Error;
  if (ffmpegLevel <= AV_LOG_WARNING) return LogLevel::Warning;
  if (ffmpegLevel <= AV_LOG_INFO) return LogLevel::Info;
  return LogLevel::Debug;
}

// FFmpeg sends a line in pieces (a prefix, then the text, the newline last); each thread keeps
// its own unfinished line, so encoder threads never splice into each other's.
void forward(void* context, int ffmpegLevel, const char* format, va_list args) {
  if (ffmpegLevel > AV_LOG_DEBUG) return;
  thread_local std::string pending;
  thread_local int printPrefix = 1;
  const LogLevel level = levelOf(ffmpegLevel);
  if (!log::enabled(level)) {
    // Skipped unformatted: only whether it ended a line matters for the next prefix.
    const std::size_t n = std::strlen(format);
    if (n > 0 && format[n - 1] == '\n') {
      printPrefix = 1;
      pending.clear();
    }
    return;
  }
  char piece[1024];
  av_log_format_line2(context, ffmpegLevel, format, args, piece, sizeof piece, &printPrefix);
  pending += piece;
  constexpr std::size_t kLongestLine = 4096;
  // Text without a newline is held back, but written anyway at 4096 characters so that pending
  // cannot grow without end.
  if (pending.empty() || (pending.back() != '\n' && pending.size() < kLongestLine)) return;
  std::string_view line = pending;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (!line.empty()) log::write(level, line);
  pending.clear();
}

int findX264(dl_phdr_info* info, std::size_t, void* found) {
  std::string_view name = info->dlpi_name ? info->dlpi_name : "";
  const auto at = name.rfind("libx264.so.");
  // 11 is the length of "libx264.so.", so a path ending in "libx264.so.164" gives "164".
  if (at != std::string_view::npos) *static_cast<std::string*>(found) = name.substr(at + 11);
  return 0;
}

std::string dotted(unsigned version) {
  return cat(AV_VERSION_MAJOR(version), ".", AV_VERSION_MINOR(version), ".",
             AV_VERSION_MICRO(version));
}

}  // namespace

void routeMediaLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(forward); });
}

MediaLibraryVersions mediaLibraryVersions() {
  MediaLibraryVersions v;
  v.ffmpeg = av_version_info();
  v.libavcodec = dotted(avcodec_version());
  std::string build;
  dl_iterate_phdr(findX264, &build);
  v.x264 = build.empty() ? std::string("not loaded") : "core " + build;
  return v;
}

}  // namespace engine
