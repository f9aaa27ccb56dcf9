/*
 * Opens a zip archive from a file or from memory, checks the whole entry list up front, then hands
 * out entry data by name. Both open() and fromBytes() cap the archive's size, scan the raw central
 * directory for names, wrap the same bytes in a libzip source and pass both to openFrom(), which
 * checks names, opens the handle and runs validate(). The result lives in one heap-allocated State
 * whose lists stay unchanged afterwards. read() looks a name up there and takes the lock, because
 * decompression goes through the shared libzip handle.
 */
#include "engine/archive/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/CentralDirectory.h"
#include "engine/archive/EntryName.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine {

using archive_detail::displayName;

// entries and indices run in parallel: position k in one belongs to position k in the other, and
// byName maps a duplicate key to that position. The object stays on the heap while its owner
// moves, so the libzip source may keep pointing into bytes.
struct ZipReader::State {
  std::string label;
  std::vector<std::uint8_t> bytes;  // the archive, when opened from memory
  zip_t* zip = nullptr;
  std::vector<ZipEntry> entries;
  std::vector<zip_uint64_t> indices;  // libzip index of each entry
  std::unordered_map<std::string, std::size_t> byName;
  std::mutex lock;  // libzip handles are not safe to share between threads

  // Runs before the members are destroyed, so the handle is gone before the bytes its source may
  // read from. Discarding also drops the source, and with it the open file.
  ~State() {
    if (zip) zip_discard(zip);
  }
};

namespace {

// Shared by opening and reading, so each refusal of an entry reads alike; the name is escaped
// because it may come straight from the archive.
[[noreturn]] void fail(ArchiveProblem problem, std::string_view label, std::string_view entry,
                       std::string_view what) {
  throw ArchiveError(problem, cat(label, ": entry \"", displayName(entry), "\": ", what));
}

// Sorts libzip's codes into the problems callers can tell apart. Failing to open or to get memory
// counts as Io, since neither says anything about the archive's contents; a code not listed counts
// as Corrupt.
ArchiveProblem problemOf(int zipError) {
  switch (zipError) {
    case ZIP_ER_NOZIP:
      return ArchiveProblem::NotAnArchive;
    case ZIP_ER_CRC:
      return ArchiveProblem::CrcMismatch;
    case ZIP_ER_COMPNOTSUPP:
      return ArchiveProblem::UnsupportedMethod;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return ArchiveProblem::Encrypted;
    case ZIP_ER_OPEN:
    case ZIP_ER_MEMORY:
      return ArchiveProblem::Io;
    default:
      return ArchiveProblem::Corrupt;
  }
}

// Returns a copy, because libzip's text belongs to the error object and goes away when that is
// finished, cleared or closed with its file. Callers therefore take the message first and clean up
// second.
std::string messageOf(zip_error_t* error) { return zip_error_strerror(error); }

// Names are checked on the raw central directory, before libzip opens the archive (it refuses
// duplicates without saying which). Returns the normalised names.
std::vector<std::string> checkNames(const std::string& label,
                                    const std::vector<std::string>& rawNames) {
  // Sized in advance so that names[i] goes with rawNames[i]; validate() relies on the two lists
  // sharing one index.
  std::vector<std::string> names(rawNames.size());
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < rawNames.size(); ++i) {
    const std::string& raw = rawNames[i];
    const std::string_view refused = archive_detail::checkEntryName(raw, names[i]);
    if (!refused.empty()) fail(ArchiveProblem::UnsafeName, label, raw, refused);
    // emplace leaves an existing key alone and returns it, so it->second is the first entry with
    // that name. For "docs" at 0 and "docs/" at 3 the key is "docs" both times, and entry 3 is
    // refused with entry 0 named in the message.
    const auto [it, added] = seen.emplace(archive_detail::duplicateKey(names[i]), i);
    if (!added) {
      fail(ArchiveProblem::DuplicateName, label, raw,
           cat("same name as entry \"", displayName(rawNames[it->second]), "\""));
    }
  }
  return names;
}

// Checks every entry's sizes, method and encryption; fills state's entries or throws.
void validate(ZipReader::State& s, const std::vector<std::string>& rawNames,
              std::vector<std::string> names) {
  // libzip parses the directory on its own, so its count must match that of the raw scan;
  // otherwise the names already checked might not be the ones it will read. The negative case is
  // tested before the cast, which would turn it into a huge number.
  const zip_int64_t count = zip_get_num_entries(s.zip, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != rawNames.size()) {
    throw ArchiveError(ArchiveProblem::Corrupt,
                       cat(s.label, ": the central directory reads two ways (", rawNames.size(),
                           " or ", count, " entries)"));
  }
  std::uint64_t total = 0;
  s.entries.reserve(rawNames.size());
  s.indices.reserve(rawNames.size());
  for (std::size_t i = 0; i < rawNames.size(); ++i) {
    const std::string& raw = rawNames[i];
    std::string& name = names[i];
    // Asks for the undecoded name, since a converted one could differ from the scanned bytes. The
    // comparison stops at the first NUL of libzip's name, so a scanned name with a NUL inside it
    // cannot match and is refused.
    const char* seen = zip_get_name(s.zip, i, ZIP_FL_ENC_RAW);
    if (!seen || raw != seen) fail(ArchiveProblem::Corrupt, s.label, raw, "name reads two ways");

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(s.zip, i, ZIP_FL_ENC_RAW, &st) != 0) {
      fail(ArchiveProblem::Corrupt, s.label, raw, zip_strerror(s.zip));
    }
    // libzip flags which fields it filled in; the checks below mean nothing unless all four are
    // present.
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & kNeeded) != kNeeded)
      fail(ArchiveProblem::Corrupt, s.label, raw, "sizes unknown");
    if (st.encryption_method != ZIP_EM_NONE) {
      fail(ArchiveProblem::Encrypted, s.label, raw, "encrypted entries are not supported");
    }
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
      fail(ArchiveProblem::UnsupportedMethod, s.label, raw,
           cat("compression method ", st.comp_method,
               " is not supported (only stored or deflated)"));
    }
    if (st.size > limits::kArchiveMaxEntryBytes) {
      fail(ArchiveProblem::EntryTooLarge, s.label, raw,
           cat("declares ", st.size, " bytes, more than the limit of ",
               limits::kArchiveMaxEntryBytes));
    }
    // Dividing the declared size, instead of multiplying the compressed one, cannot overflow. Were
    // the limit 100, 5000 bytes out of 49 would be refused (50 > 49) and out of 50 accepted.
    // Entries up to the floor size skip the test, as small repetitive data can shrink a lot quite
    // legitimately.
    if (st.size > limits::kArchiveRatioFloorBytes &&
        st.size / limits::kArchiveMaxCompressionRatio > st.comp_size) {
      fail(ArchiveProblem::CompressionRatio, s.label, raw,
           cat("expands ", st.comp_size, " bytes to ", st.size, ", more than ",
               limits::kArchiveMaxCompressionRatio, " times"));
    }
    // Stored data is copied as it is, so its two sizes have to be equal.
    if (st.comp_method == ZIP_CM_STORE && st.size != st.comp_size) {
      fail(ArchiveProblem::SizeMismatch, s.label, raw, "stored entry with two different sizes");
    }
    // Tested after each addition of an already capped size, so the sum goes past the limit by at
    // most one entry before the archive is refused.
    total += st.size;
    if (total > limits::kArchiveMaxTotalBytes) {
      fail(ArchiveProblem::TotalTooLarge, s.label, raw,
           cat("brings the archive's total past the limit of ", limits::kArchiveMaxTotalBytes,
               " bytes"));
    }
    // The key and the directory flag are taken before the name is moved into the entry below, and
    // entries.size() is the position that entry is about to get.
    s.byName.emplace(archive_detail::duplicateKey(name), s.entries.size());
    const bool directory = name.back() == '/';
    s.entries.push_back(ZipEntry{std::move(name), st.size, st.comp_size, directory});
    s.indices.push_back(i);
  }
}

// Takes over both the state and the source. Until libzip has opened the archive, a failure must
// free the source here; afterwards the handle owns it, and a throw from validate() releases
// everything through State's destructor.
std::unique_ptr<ZipReader::State> openFrom(std::unique_ptr<ZipReader::State> s,
                                           zip_source_t* source,
                                           const std::vector<std::string>& rawNames) {
  std::vector<std::string> names;
  try {
    names = checkNames(s->label, rawNames);
  } catch (...) {
    // Nothing owns the source yet. For an archive on disk, freeing it also closes the file.
    zip_source_free(source);
    throw;
  }
  zip_error_t error;
  zip_error_init(&error);
  // The consistency flag makes libzip compare its headers more strictly and fail instead of
  // opening an archive that contradicts itself.
  s->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!s->zip) {
    // A failed open leaves the source with the caller.
    zip_source_free(source);
    const std::string message = messageOf(&error);
    const ArchiveProblem problem = problemOf(zip_error_code_zip(&error));
    zip_error_fini(&error);
    throw ArchiveError(problem, cat(s->label, ": ", message));
  }
  zip_error_fini(&error);
  validate(*s, rawNames, std::move(names));
  return s;
}

}  // namespace

ZipReader::ZipReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete State to
// delete it. A moved-from reader holds no state, so it may only be assigned to or destroyed.
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

// Everything is done through one open file: its type, size, names and data come from the same
// descriptor, so replacing the path in the meantime changes nothing.
ZipReader ZipReader::open(const std::filesystem::path& path) {
  auto s = std::make_unique<State>();
  s->label = path.string();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    throw ArchiveError(ArchiveProblem::Io,
                       cat(s->label, ": cannot open (", std::strerror(errno), ")"));
  }
  struct stat info {};
  // fopen in read mode can succeed on a directory, and only a regular file has a st_size that
  // gives the length to scan.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    throw ArchiveError(ArchiveProblem::Io, cat(s->label, ": not a regular file"));
  }
  const auto fileBytes = static_cast<std::uint64_t>(info.st_size);
  if (fileBytes > limits::kArchiveMaxFileBytes) {
    std::fclose(file);
    throw ArchiveError(ArchiveProblem::FileTooLarge,
                       cat(s->label, ": ", fileBytes, " bytes, more than the limit of ",
                           limits::kArchiveMaxFileBytes));
  }
  // Borrowed from file, which stays the owner and is the only one to be closed.
  const int fd = fileno(file);
  std::vector<std::string> rawNames;
  try {
    // Fills the whole span or reports false. pread may return less than asked, so it loops,
    // retries after a signal and takes an early end of file as failure. It also leaves the file
    // position alone, which libzip shares.
    rawNames = archive_detail::scanCentralDirectory(
        fileBytes,
        [fd](std::uint64_t offset, std::span<std::uint8_t> out) {
          std::size_t done = 0;
          while (done < out.size()) {
            const ssize_t n =
                pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
          }
          return true;
        },
        s->label);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  // Same open file for libzip, with the length fixed to what was scanned.
  zip_error_t error;
  zip_error_init(&error);
  // Once created, the source owns file and closes it when freed, so fclose belongs only to the
  // paths up to and including a failure here.
  zip_source_t* source =
      zip_source_filep_create(file, 0, static_cast<zip_int64_t>(fileBytes), &error);
  if (!source) {
    std::fclose(file);
    const std::string message = messageOf(&error);
    zip_error_fini(&error);
    throw ArchiveError(ArchiveProblem::Io, cat(s->label, ": ", message));
  }
  zip_error_fini(&error);
  return ZipReader(openFrom(std::move(s), source, rawNames));
}

ZipReader ZipReader::fromBytes(std::vector<std::uint8_t> bytes, std::string label) {
  auto s = std::make_unique<State>();
  s->label = std::move(label);
  s->bytes = std::move(bytes);
  if (s->bytes.size() > limits::kArchiveMaxFileBytes) {
    throw ArchiveError(ArchiveProblem::FileTooLarge,
                       cat(s->label, ": ", s->bytes.size(), " bytes, more than the limit of ",
                           limits::kArchiveMaxFileBytes));
  }
  // Refers to the vector inside State, not to the parameter, which has been moved from.
  const auto& data = s->bytes;
  const std::vector<std::string> rawNames = archive_detail::scanCentralDirectory(
      data.size(),
      [&data](std::uint64_t offset, std::span<std::uint8_t> out) {
        // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset
        // 90 and 20 wanted, 10 are left and the read is refused.
        if (offset > data.size() || data.size() - offset < out.size()) return false;
        std::memcpy(out.data(), data.data() + offset, out.size());
        return true;
      },
      s->label);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from State's bytes, so they must
  // neither change nor move while the handle lives.
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
  if (!source) {
    const std::string message = messageOf(&error);
    zip_error_fini(&error);
    throw ArchiveError(ArchiveProblem::Io, cat(s->label, ": ", message));
  }
  zip_error_fini(&error);
  return ZipReader(openFrom(std::move(s), source, rawNames));
}

const std::vector<ZipEntry>& ZipReader::entries() const { return state_->entries; }

// The key drops a trailing '/', so the full name is compared afterwards: asking for "docs" when
// the archive lists "docs/" finds the key but returns nullptr. The pointer stays valid as long as
// the state does, even if the reader is moved.
const ZipEntry* ZipReader::find(std::string_view name) const {
  const auto it = state_->byName.find(std::string(archive_detail::duplicateKey(name)));
  if (it == state_->byName.end() || state_->entries[it->second].name != name) return nullptr;
  return &state_->entries[it->second];
}

std::vector<std::uint8_t> ZipReader::read(std::string_view name) const {
  const ZipEntry* entry = find(name);
  const std::string& label = state_->label;
  if (!entry) fail(ArchiveProblem::NotFound, label, name, "no such entry");
  if (entry->isDirectory) fail(ArchiveProblem::IsDirectory, label, name, "is a directory");
  // find() returns a pointer into entries, so its distance from the start is the position in
  // indices as well.
  const zip_uint64_t index =
      state_->indices[static_cast<std::size_t>(entry - state_->entries.data())];

  // The size was capped when the archive was opened; libzip checks size and CRC only once the
  // data ends, so exactly the declared size is read and the data must end right there.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(entry->size));
  // Held to the end of the call, because the handle, its error state and the open entry are all
  // used until then.
  std::lock_guard<std::mutex> hold(state_->lock);
  zip_file_t* file = zip_fopen_index(state_->zip, index, 0);
  if (!file) {
    zip_error_t* error = zip_get_error(state_->zip);
    const ArchiveProblem problem = problemOf(zip_error_code_zip(error));
    const std::string message = messageOf(error);
    zip_error_clear(state_->zip);
    fail(problem, label, name, message);
  }
  // Does not return. The error belongs to the open entry, so code and message are taken before the
  // entry is closed.
  auto failRead = [&](std::string_view what) {
    zip_error_t* error = zip_file_get_error(file);
    const ArchiveProblem problem = problemOf(zip_error_code_zip(error));
    const std::string message = cat(what, ": ", messageOf(error));
    zip_fclose(file);
    fail(problem, label, name, message);
  };
  // zip_fread may deliver less than asked, so it is called until the buffer is full. An empty
  // entry skips the loop and is checked by the extra read alone.
  std::size_t done = 0;
  while (done < data.size()) {
    const zip_int64_t n = zip_fread(file, data.data() + done, data.size() - done);
    if (n < 0) failRead("read failed");
    if (n == 0) {
      zip_fclose(file);
      fail(ArchiveProblem::SizeMismatch, label, name,
           cat("data ends after ", done, " of its declared ", data.size(), " bytes"));
    }
    done += static_cast<std::size_t>(n);
  }
  // Asking for one byte more makes libzip reach the end of the data, where a wrong CRC shows up as
  // a negative result. Getting a byte means the entry is longer than declared.
  std::uint8_t extra[1];
  const zip_int64_t more = zip_fread(file, extra, sizeof extra);
  if (more < 0) failRead("read failed");
  if (more > 0) {
    zip_fclose(file);
    fail(ArchiveProblem::SizeMismatch, label, name,
         cat("data runs past its declared size of ", data.size(), " bytes"));
  }
  const int closed = zip_fclose(file);
  // Closing can still report an error as a plain code; the entry is gone by then, so the message
  // is built from a fresh error object.
  if (closed != 0) {
    zip_error_t error;
    zip_error_init_with_code(&error, closed);
    const std::string message = cat("read failed: ", messageOf(&error));
    zip_error_fini(&error);
    fail(problemOf(closed), label, name, message);
  }
  return data;
}

}  // namespace engine
