/*
 * Loads a file of JSON lines into a list of messages ordered by frame, then hands them to a host
 * bridge as frames go by. readScript parses the whole file before returning and throws at the
 * first bad line. postDue depends on the sorted order: it moves the caller's index forward and
 * stops at the first message not yet due.
 */
#include "Script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/Json.h"

namespace orvel::cli {

std::vector<ScriptedMessage> readScript(const std::string& path, double fps) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("script " + path + " cannot be opened");
  std::vector<ScriptedMessage> out;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    auto trimmed = engine::trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::string where = path + ":" + std::to_string(lineNo);
    auto j = engine::parseJson(trimmed, where, {.rejectDuplicateKeys = true});
    ScriptedMessage m;
    try {
      m.message = engine::hostMessageFromJson(std::string(trimmed));
    } catch (const std::exception& e) {
      throw std::runtime_error(where + ": " + e.what());
    }
    constexpr auto kMaxFrame = engine::limits::kHostScriptMaxFrame;
    // A frame that is negative, fractional or too large falls through to the time. At 30 fps, 0.5
    // s gives ceil(15 - 1e-9) + 1 = 16; the 1e-9 absorbs upward rounding that would cost a frame.
    if (j.contains("frame") && j["frame"].is_number_unsigned() &&
        j["frame"].get<std::uint64_t>() <= kMaxFrame) {
      m.frame = j["frame"].get<std::uint64_t>();
    } else if (j.contains("time") && j["time"].is_number() && j["time"].get<double>() >= 0 &&
               j["time"].get<double>() * fps <= static_cast<double>(kMaxFrame)) {
      // The frame whose clock time first reaches the given time (frame 1 is time 0).
      m.frame = static_cast<std::uint64_t>(std::ceil(j["time"].get<double>() * fps - 1e-9)) + 1;
    } else {
      throw std::runtime_error(engine::cat(where,
                                           ": each line needs \"frame\" (a whole number up to ",
                                           kMaxFrame, ") or \"time\" (seconds, up to that frame)"));
    }
    out.push_back(std::move(m));
  }
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  return out;
}

// The caller keeps `next` between calls. With messages for frames 2, 2 and 5, a call for frame 4
// posts two and leaves the third.
void postDue(const std::vector<ScriptedMessage>& script, std::size_t& next, std::uint64_t frame,
             engine::HostBridge& host) {
  while (next < script.size() && script[next].frame <= frame) host.post(script[next++].message);
}

}  // namespace orvel::cli
