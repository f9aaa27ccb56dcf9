// Errors of the zip archive reader and writer. Every refusal carries a problem kind, so callers
// and tests can tell a hostile archive from a missing entry, and a message that names the archive
// and, where there is one, the entry.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

enum class ArchiveProblem {
  Io,                // the file could not be opened, read or written
  FileTooLarge,      // the archive file is over limits::kArchiveMaxFileBytes
  NotAnArchive,      // no zip end record
  Corrupt,           // structure damaged, truncated or read differently by the two parsers
  UnsafeName,        // "..", absolute, backslash, control characters, empty, too long, not UTF-8
  DuplicateName,     // two entries with the same name once "./" and "//" are normalised
  TooManyEntries,    // over limits::kArchiveMaxEntries
  EntryTooLarge,     // one entry over limits::kArchiveMaxEntryBytes
  TotalTooLarge,     // all entries over limits::kArchiveMaxTotalBytes
  CompressionRatio,  // over limits::kArchiveMaxCompressionRatio above the floor size
  Encrypted,
  UnsupportedMethod,  // anything but stored or deflated
  SizeMismatch,       // the data is longer or shorter than its declared size
  CrcMismatch,
  NotFound,     // no entry of that name
  IsDirectory,  // a directory entry has no data to read
};

std::string_view archiveProblemName(ArchiveProblem problem);

class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(ArchiveProblem problem, const std::string& message);
  ArchiveProblem problem() const noexcept { return problem_; }

 private:
  ArchiveProblem problem_;
};

}  // namespace engine
