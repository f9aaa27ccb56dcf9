/*
 * Filters log lines by level and a quiet flag, then hands each one to the installed sink or,
 * without one, to stderr. All settings sit in a single process-wide state object behind one mutex,
 * taken by setters, queries and writes alike. The mutex is not recursive and stays held during the
 * sink call, so a sink must not log or change log settings itself.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

namespace {
struct LogState {
  std::mutex mutex;
  log::Sink sink;
  LogLevel minimum = LogLevel::Info;
  bool quiet = false;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

namespace log {

void setSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

void resetSink() { setSink(nullptr); }

void setMinimumLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().minimum = level;
}

void setQuiet(bool quiet) {
  std::lock_guard lock(state().mutex);
  state().quiet = quiet;
}

bool enabled(LogLevel level) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return !s.quiet && level >= s.minimum;
}

void write(LogLevel level, std::string_view text) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.quiet || level < s.minimum) return;
  if (s.sink) {
    s.sink(level, text);
    return;
  }
  // One fwrite per line so that lines from threads never interleave.
  std::string line;
  // The longest level, "warning", adds 11 characters with brackets, space and newline, so one
  // allocation suffices.
  line.reserve(text.size() + 12);
  line.append("[").append(logLevelName(level)).append("] ").append(text).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace log
}  // namespace engine
