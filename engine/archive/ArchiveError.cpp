/*
 * Gives each kind of archive problem a short fixed phrase, and builds the exception that carries
 * the kind beside its full message.
 */
#include "engine/archive/ArchiveError.h"

namespace engine {

// The views refer to string literals, so they stay valid for the whole run and need no owner.
std::string_view archiveProblemName(ArchiveProblem problem) {
  // There is no default case, which lets a compiler warn when a new problem kind has no phrase.
  switch (problem) {
    case ArchiveProblem::Io:
      return "io";
    case ArchiveProblem::FileTooLarge:
      return "file too large";
    case ArchiveProblem::NotAnArchive:
      return "not an archive";
    case ArchiveProblem::Corrupt:
      return "corrupt";
    case ArchiveProblem::UnsafeName:
      return "unsafe name";
    case ArchiveProblem::DuplicateName:
      return "duplicate name";
    case ArchiveProblem::TooManyEntries:
      return "too many entries";
    case ArchiveProblem::EntryTooLarge:
      return "entry too large";
    case ArchiveProblem::TotalTooLarge:
      return "total too large";
    case ArchiveProblem::CompressionRatio:
      return "compression ratio";
    case ArchiveProblem::Encrypted:
      return "encrypted";
    case ArchiveProblem::UnsupportedMethod:
      return "unsupported method";
    case ArchiveProblem::SizeMismatch:
      return "size mismatch";
    case ArchiveProblem::CrcMismatch:
      return "crc mismatch";
    case ArchiveProblem::NotFound:
      return "not found";
    case ArchiveProblem::IsDirectory:
      return "is a directory";
  }
  // Reached only by a value that matches no enumerator, such as a cast integer.
  return "unknown";
}

// The phrase is not added to the message; whoever wants both must join them.
ArchiveError::ArchiveError(ArchiveProblem problem, const std::string& message)
    : std::runtime_error(message), problem_(problem) {}

}  // namespace engine
