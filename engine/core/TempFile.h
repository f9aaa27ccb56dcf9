// Files that are not finished yet: the temporary name a file is written under beside its final
// one, a registry of the files in flight that an interrupted process removes from its signal
// handler, and the sweep that removes what a killed process left behind.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace engine {

// ".NAME.PID-N.part" beside `final`: unique per process and per call, so two processes (or two
// recordings) writing the same final name never share a temporary one. NAME is cut short when the
// whole would pass the file-name limit; the sweep finds it all the same.
std::filesystem::path temporaryNameFor(const std::filesystem::path& final);

// A path that removeFilesInFlight() unlinks, from construction until release() or destruction
// (neither removes the file). Register before the file is created, so no moment is uncovered.
// At most kMaxFilesInFlight at once; past that a path is simply not covered.
class FileInFlight {
 public:
  static constexpr int kMaxFilesInFlight = 64;

  FileInFlight() = default;
  explicit FileInFlight(const std::filesystem::path& path);
  ~FileInFlight() { release(); }
  FileInFlight(FileInFlight&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
  FileInFlight& operator=(FileInFlight&& other) noexcept;
  FileInFlight(const FileInFlight&) = delete;
  FileInFlight& operator=(const FileInFlight&) = delete;

  void release() noexcept;

 private:
  int slot_ = -1;
};

// Unlinks every registered path. Async-signal-safe: for a handler that then ends the process.
void removeFilesInFlight() noexcept;

// Removes from `folder` the temporary files of temporaryNameFor's form (only those for the final
// name `finalName` and their own temporary files, when given) that were last written before
// `before` and whose process is no longer running. Anything else - another name, a folder, a link,
// a live writer's file - stays. Returns how many were removed; never throws.
int sweepStaleTemporaries(const std::filesystem::path& folder,
                          std::filesystem::file_time_type before,
                          const std::string& finalName = {}) noexcept;

// Renames `from` to `to` only if nothing is at `to` (then std::errc::file_exists), atomically.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace engine
