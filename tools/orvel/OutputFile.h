// Where a command's result goes (-o FILE, or "-" for standard output) and the rules that keep a
// run from harming what is there: only a regular file is ever written, an existing one only with
// -y, never a link, device or folder, never one of the command's own inputs. The result is made
// under a temporary name beside the output and becomes the output in one rename, the last step;
// a run that fails or is interrupted (SIGINT, SIGTERM) leaves nothing under either name.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Args.h"
#include "engine/core/TempFile.h"

namespace orvel::cli {

// What a command reads, named for the message that refuses writing over it ("the request").
using NamedInputs = std::vector<std::pair<std::string, std::filesystem::path>>;

class OutputFile {
 public:
  enum class Stdout { Refused, FragmentedMp4 };

  // From -o, -y (replace) and -n (never replace; the default, said explicitly). Throws
  // UsageError for a bad combination, std::runtime_error naming the path and the reason when it
  // cannot be written. From here on SIGINT and SIGTERM remove the files in flight and end the
  // process (130, 143).
  OutputFile(const Args& args, const NamedInputs& inputs, Stdout standardOutput = Stdout::Refused);
  // Removes the temporary file unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool toStandardOutput() const { return stdout_; }
  // The file the user named (absolute), or "-".
  const std::filesystem::path& path() const { return path_; }
  // Where the result is written first; its folder exists. Never an existing file.
  const std::filesystem::path& temporary() const { return temp_; }
  // The temporary file becomes the output: renamed onto it, or written to standard output. The
  // last step of a run; throws (and removes the temporary file) when it cannot.
  void commit();

 private:
  std::filesystem::path path_, temp_;
  bool stdout_ = false, replace_ = false, committed_ = false;
  engine::FileInFlight inFlight_;
};

// SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the files in flight and end the process with
// 128 + the signal, as a shell reports it; SIGXFSZ is ignored (the write fails instead).
// Installed once; OutputFile does it.
void removeFilesInFlightOnSignals();

}  // namespace orvel::cli
