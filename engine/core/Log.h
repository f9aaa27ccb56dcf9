// The platform log: one line per event, with a level. Product code logs through this and never
// writes to stdout, which belongs to the desktop host's host-call stream.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view logLevelName(LogLevel level);

namespace log {

// Where lines go. The default sink writes "[level] text" to stderr. Tests install a capturing
// sink; the sink is called on whatever thread logged, under the log's own lock.
using Sink = std::function<void(LogLevel, std::string_view)>;
void setSink(Sink sink);
void resetSink();
void setMinimumLevel(LogLevel level);
// Quiet: nothing is written at any level (a command's -q); the minimum level is kept for later.
void setQuiet(bool quiet);
// Whether a line at this level would be written: lets a caller skip formatting it.
bool enabled(LogLevel level);

void write(LogLevel level, std::string_view text);
inline void debug(std::string_view text) { write(LogLevel::Debug, text); }
inline void info(std::string_view text) { write(LogLevel::Info, text); }
inline void warning(std::string_view text) { write(LogLevel::Warning, text); }
inline void error(std::string_view text) { write(LogLevel::Error, text); }

}  // namespace log

// Concatenates anything streamable: cat("frame ", n, " took ", ms, " ms").
template <typename... Args>
std::string cat(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

}  // namespace engine
