/*
 * Reads a zip archive's end records and central directory through a callback and returns the raw
 * entry names. It loads the tail of the archive, searches it backwards for end records, checks
 * each one's entry count and chooses one. The chosen record's directory range is checked before
 * the records inside are walked in order. Numbers from the archive are compared with a limit or
 * with the remaining bytes before they size a buffer or move the position, and a failed check
 * throws.
 */
#include "engine/archive/CentralDirectory.h"

#include <algorithm>
#include <optional>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/EntryName.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine::archive_detail {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them.
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kEnd64Bytes = 56;
constexpr std::size_t kLocatorBytes = 20;
constexpr std::size_t kCentralBytes = 46;
// The comment length is a 16-bit field, so an end record starts at most 22 + 65535 = 65557 bytes
// before the end when nothing follows its comment.
constexpr std::size_t kMaxCommentBytes = 0xFFFF;

// Little-endian read, highest byte first: bytes 34 12 give 0x12, then 0x1234. At most 8 bytes fit
// the result.
std::uint64_t le(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct EndRecord {
  std::uint64_t position = 0;  // of the record that gives the directory's place (64-bit if any)
  std::uint64_t entries = 0;
  std::uint64_t entriesOnDisk = 0;
  std::uint64_t directoryBytes = 0;
  std::uint64_t directoryOffset = 0;
  std::uint64_t disk = 0;
  std::uint64_t directoryDisk = 0;
};

[[noreturn]] void fail(ArchiveProblem problem, std::string_view label, std::string_view what) {
  throw ArchiveError(problem, cat(label, ": ", what));
}

// The end record at tail[at]; the 64-bit record replaces its fields when a locator precedes it.
EndRecord readEnd(const std::vector<std::uint8_t>& tail, std::size_t at, std::uint64_t tailStart,
                  std::uint64_t archiveBytes, const ReadAt& readAt, std::string_view label) {
  const std::uint8_t* p = tail.data() + at;
  EndRecord end;
  end.position = tailStart + at;
  end.disk = le(p + 4, 2);
  end.directoryDisk = le(p + 6, 2);
  end.entriesOnDisk = le(p + 8, 2);
  end.entries = le(p + 10, 2);
  end.directoryBytes = le(p + 12, 4);
  end.directoryOffset = le(p + 16, 4);
  // The locator sits directly before the end record. The test on `at` keeps the read from starting
  // before the tail buffer.
  if (at >= kLocatorBytes && le(p - kLocatorBytes, 4) == kEnd64LocatorSignature) {
    const std::uint64_t offset = le(p - kLocatorBytes + 8, 8);
    std::uint8_t r[kEnd64Bytes];
    // The order matters: the first test keeps the subtraction from wrapping, and both come before
    // the read at an offset taken from the archive.
    if (offset > archiveBytes || archiveBytes - offset < kEnd64Bytes || !readAt(offset, r) ||
        le(r, 4) != kEnd64Signature) {
      fail(ArchiveProblem::Corrupt, label, "the 64-bit end record is missing or damaged");
    }
    // The directory must now end before the 64-bit record, so the later range check has to measure
    // against this position.
    end.position = offset;
    end.disk = le(r + 16, 4);
    end.directoryDisk = le(r + 20, 4);
    end.entriesOnDisk = le(r + 24, 8);
    end.entries = le(r + 32, 8);
    end.directoryBytes = le(r + 40, 8);
    end.directoryOffset = le(r + 48, 8);
  }
  return end;
}

}  // namespace

std::vector<std::string> scanCentralDirectory(std::uint64_t archiveBytes, const ReadAt& readAt,
                                              std::string_view label) {
  // Also ensures that the tail holds at least one full end record, which the start of the search
  // loop relies on.
  if (archiveBytes < kEndBytes) fail(ArchiveProblem::NotAnArchive, label, "not a zip archive");
  const std::uint64_t tailBytes =
      std::min<std::uint64_t>(archiveBytes, kEndBytes + kMaxCommentBytes);
  const std::uint64_t tailStart = archiveBytes - tailBytes;
  std::vector<std::uint8_t> tail(tailBytes);
  if (!readAt(tailStart, tail)) fail(ArchiveProblem::Io, label, "cannot read the archive's end");

  // Every end signature in the tail is a record some reader may pick, so each one's count must
  // be within the limit; the one nearest the end whose comment fits is the one used.
  std::optional<EndRecord> chosen;
  // Counts down with an unsigned index: the test happens before the decrement, so offset 0 is
  // still visited. A 22-byte tail starts at 1 and runs the body once, with at = 0.
  for (std::size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
    if (le(tail.data() + at, 4) != kEndSignature) continue;
    const EndRecord end = readEnd(tail, at, tailStart, archiveBytes, readAt, label);
    if (end.entries > limits::kArchiveMaxEntries ||
        end.entriesOnDisk > limits::kArchiveMaxEntries) {
      fail(ArchiveProblem::TooManyEntries, label,
           cat("declares ", std::max(end.entries, end.entriesOnDisk),
               " entries, more than the limit of ", limits::kArchiveMaxEntries));
    }
    const std::uint64_t comment = le(tail.data() + at + 20, 2);
    // In a 100-byte tail, a record at 70 with a comment of 8 fits exactly (70 + 22 + 8 = 100),
    // while 9 would not. The scan continues after a choice so that earlier records have their
    // counts checked too.
    if (!chosen && at + kEndBytes + comment <= tail.size()) chosen = end;
  }
  if (!chosen)
    fail(ArchiveProblem::NotAnArchive, label,
         "no zip end record (not a zip archive, or truncated)");
  const EndRecord& end = *chosen;
  if (end.disk != 0 || end.directoryDisk != 0 || end.entries != end.entriesOnDisk) {
    fail(ArchiveProblem::Corrupt, label, "split archives are not supported");
  }
  // With the record at 150, a directory at 100 may have up to 50 bytes. The first comparison
  // prevents a wrapped subtraction, and together they ensure that offset plus size cannot overflow
  // below.
  if (end.directoryOffset > end.position ||
      end.position - end.directoryOffset < end.directoryBytes) {
    fail(ArchiveProblem::Corrupt, label,
         "the central directory lies outside the archive (truncated?)");
  }

  std::vector<std::string> names;
  // The count has passed the entry limit, so this allocation is bounded.
  names.reserve(static_cast<std::size_t>(end.entries));
  std::uint64_t at = end.directoryOffset;
  const std::uint64_t stop = end.directoryOffset + end.directoryBytes;
  for (std::uint64_t i = 0; i < end.entries; ++i) {
    std::uint8_t h[kCentralBytes];
    // `at` never passes `stop`, because each step is checked against the remaining bytes first, so
    // the subtraction cannot wrap.
    if (stop - at < kCentralBytes || !readAt(at, h) || le(h, 4) != kCentralSignature) {
      fail(ArchiveProblem::Corrupt, label, cat("central directory record ", i, " is damaged"));
    }
    const std::uint64_t nameBytes = le(h + 28, 2);
    // The name, extra field and comment follow the fixed part. With a 5-byte name and nothing
    // else, the next record starts 46 + 5 = 51 bytes on.
    const std::uint64_t recordBytes = kCentralBytes + nameBytes + le(h + 30, 2) + le(h + 32, 2);
    if (stop - at < recordBytes) {
      fail(ArchiveProblem::Corrupt, label, cat("central directory record ", i, " is damaged"));
    }
    // Reads at most one byte over the limit: enough to show the start of an over-long name in the
    // error without loading all of it.
    const std::size_t kept = static_cast<std::size_t>(
        std::min<std::uint64_t>(nameBytes, limits::kArchiveMaxNameBytes + 1));
    std::string name(kept, '\0');
    // An empty name needs no read and is returned as an empty string, so the list keeps one name
    // per record.
    if (kept > 0 &&
        !readAt(at + kCentralBytes, {reinterpret_cast<std::uint8_t*>(name.data()), kept})) {
      fail(ArchiveProblem::Corrupt, label, cat("central directory record ", i, " is damaged"));
    }
    if (nameBytes > limits::kArchiveMaxNameBytes) {
      fail(ArchiveProblem::UnsafeName, label,
           cat("entry \"", displayName(name), "\": name of ", nameBytes,
               " bytes, longer than the limit of ", limits::kArchiveMaxNameBytes));
    }
    names.push_back(std::move(name));
    at += recordBytes;
  }
  return names;
}

}  // namespace engine::archive_detail
