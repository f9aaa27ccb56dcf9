// Running a command line from a test and reading what it printed, for tests that drive the
// desktop command or read results back with ffprobe.
#pragma once

#include <string>

namespace engine::test {

struct CommandResult {
  int status = -1;  // the exit status; -1 when it could not be run or did not exit normally
  std::string out;  // its standard output (redirect 2>&1 in the command to include errors)
};

// Runs `command` through the shell.
CommandResult runCommand(const std::string& command);

// Whether the shell finds `tool` (tests that read results back with ffprobe check first).
bool onPath(const char* tool);

}  // namespace engine::test
