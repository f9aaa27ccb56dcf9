// Scripts of host messages for the desktop commands: one JSON message a line, each with the
// frame ("frame": N, frames count from 1) or the clock time ("time": seconds) at which it is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/host/HostBridge.h"

namespace orvel::cli {

struct ScriptedMessage {
  std::uint64_t frame = 0;  // delivered before this frame runs
  engine::HostMessage message;
};

// Sorted by frame, in file order within a frame. Throws std::runtime_error naming file and line.
std::vector<ScriptedMessage> readScript(const std::string& path, double fps);

// Posts every message due by `frame`, advancing `next`.
void postDue(const std::vector<ScriptedMessage>& script, std::size_t& next, std::uint64_t frame,
             engine::HostBridge& host);

}  // namespace orvel::cli
