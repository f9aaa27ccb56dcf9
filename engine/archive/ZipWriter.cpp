/*
 * Collects named items, either bytes or paths of files, and packs them into a zip archive in
 * memory or on disk. The public add calls end in add(), which checks names, counts and sizes
 * before anything is kept. Packing happens later: toBytes() has populate() register the items with
 * libzip in name order, and closing the archive does the reading and compressing. writeFile() puts
 * that result on disk through a temporary file. Packing leaves the items untouched, so one writer
 * can produce its archive repeatedly.
 */
#include "engine/archive/ZipWriter.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/EntryName.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using archive_detail::displayName;

// 1980-01-01 00:00, the earliest time a zip header can hold: no clock or file time leaks in.
constexpr zip_uint16_t kDosTime = 0;
// Packed as years since 1980, month and day: 0, 1 and 1 give 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// A regular file with mode rw-r--r--; the Unix mode sits in the upper 16 bits of the attributes.
constexpr zip_uint32_t kUnixFileAttributes = 0100644u << 16;

// Changes ASCII letters only, so the outcome does not depend on the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The text comes from the archive handle, so this must run before the handle is discarded;
// toBytes() discards it only after catching the exception.
[[noreturn]] void failZip(zip_t* zip, std::string_view what) {
  throw ArchiveError(ArchiveProblem::Io, cat(what, ": ", zip_strerror(zip)));
}

// Adds every item to an opened archive, in name order, with fixed metadata.
template <typename Items>
void populate(zip_t* zip, const Items& items) {
  // Pointers are sorted instead of items, which avoids copying the data and leaves the writer's
  // own list in the order of adding.
  std::vector<const typename Items::value_type*> sorted;
  sorted.reserve(items.size());
  for (const auto& item : items) sorted.push_back(&item);
  // Names are unique by now, so there are no ties and the order of adding cannot show in the
  // output.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const auto* item : sorted) {
    // An empty path marks an item held as bytes. libzip only borrows that buffer (the 0) and reads
    // it when the archive is closed, so the items must live until then.
    zip_source_t* source = item->source.empty()
                               ? zip_source_buffer(zip, item->data.data(), item->data.size(), 0)
                               : zip_source_file(zip, item->source.c_str(), 0, -1);
    if (!source) failZip(zip, cat("cannot add \"", displayName(item->name), "\""));
    const zip_int64_t index = zip_file_add(zip, item->name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A successful add hands the source to the archive; after a failed one it still has to be
      // freed here.
      zip_source_free(source);
      failZip(zip, cat("cannot add \"", displayName(item->name), "\""));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // Level 9 is the strongest deflate setting; the 0 for stored entries just means the default.
    const bool store = ZipWriter::storesUncompressed(item->name);
    if (zip_set_file_compression(zip, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) !=
            0 ||
        zip_file_set_dostime(zip, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, kUnixFileAttributes) != 0) {
      failZip(zip, cat("cannot set up \"", displayName(item->name), "\""));
    }
  }
}

// A failed close leaves the handle open, so it is discarded here, after its message has been
// copied. Either way the caller must not use zip again.
void closeOrThrow(zip_t* zip, std::string_view what) {
  if (zip_close(zip) != 0) {
    const std::string message = cat(what, ": ", zip_strerror(zip));
    zip_discard(zip);
    throw ArchiveError(ArchiveProblem::Io, message);
  }
}

}  // namespace

ZipWriter::ZipWriter() = default;
ZipWriter::~ZipWriter() = default;

// Judges by the text after the last dot, ignoring case: "cover.JPG" gives "jpg" and is stored,
// "README" has no dot and is deflated. A dot in a folder name does no harm: "a.mp3/readme" gives
// "mp3/readme", which matches nothing.
bool ZipWriter::storesUncompressed(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  static constexpr std::string_view kStored[] = {"jpg", "jpeg", "png", "webp", "heic",
                                                 "mp3", "m4a",  "aac", "ogg",  "mp4"};
  const std::string ext = lower(name.substr(dot + 1));
  return std::find(std::begin(kStored), std::end(kStored), ext) != std::end(kStored);
}

// Each check comes before the item is kept, so after a refusal the writer is as it was and can
// still be used. The normalised name replaces the given one.
void ZipWriter::add(Item item) {
  std::string name;
  const std::string_view refused = archive_detail::checkEntryName(item.name, name);
  if (!refused.empty()) {
    throw ArchiveError(ArchiveProblem::UnsafeName,
                       cat("entry \"", displayName(item.name), "\": ", refused));
  }
  if (name.back() == '/') {
    throw ArchiveError(ArchiveProblem::UnsafeName,
                       cat("entry \"", displayName(name), "\": a file name cannot end in '/'"));
  }
  // The item would be one more, so a list already at the limit is full.
  if (items_.size() >= limits::kArchiveMaxEntries) {
    throw ArchiveError(ArchiveProblem::TooManyEntries,
                       cat("more than ", limits::kArchiveMaxEntries, " entries"));
  }
  if (item.size > limits::kArchiveMaxEntryBytes) {
    throw ArchiveError(ArchiveProblem::EntryTooLarge,
                       cat("entry \"", displayName(name), "\": ", item.size,
                           " bytes, more than the limit of ", limits::kArchiveMaxEntryBytes));
  }
  // A total exactly at the limit is accepted. The item's own size has been capped just above.
  if (totalBytes_ + item.size > limits::kArchiveMaxTotalBytes) {
    throw ArchiveError(ArchiveProblem::TotalTooLarge,
                       cat("entry \"", displayName(name), "\": brings the total past the limit of ",
                           limits::kArchiveMaxTotalBytes, " bytes"));
  }
  // Must be the last check, because it records the name: were a later one to refuse the item, a
  // second try with that name would look like a duplicate. Names ending in '/' are already out, so
  // the name itself serves as the key.
  if (!keys_.insert(name).second) {
    throw ArchiveError(ArchiveProblem::DuplicateName,
                       cat("entry \"", displayName(name), "\": added twice"));
  }
  totalBytes_ += item.size;
  item.name = std::move(name);
  items_.push_back(std::move(item));
}

void ZipWriter::addBytes(std::string_view name, std::vector<std::uint8_t> data) {
  // Taken before data is moved into the item, which would leave the vector empty.
  const auto size = static_cast<std::uint64_t>(data.size());
  add(Item{std::string(name), std::move(data), {}, size});
}

void ZipWriter::addFile(std::string_view name, const std::filesystem::path& source) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link is refused even if it points to a regular
  // file. A missing path fails the same test.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(source, ec))) {
    throw ArchiveError(ArchiveProblem::Io, cat(source.string(), ": not a regular file"));
  }
  const std::uint64_t size = std::filesystem::file_size(source, ec);
  if (ec) throw ArchiveError(ArchiveProblem::Io, cat(source.string(), ": ", ec.message()));
  add(Item{std::string(name), {}, source, size});
}

// The files come in whatever order the system lists them, which populate() evens out by sorting.
// If one is refused, those added before it stay in the writer.
void ZipWriter::addFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, ec), end;
  if (ec) throw ArchiveError(ArchiveProblem::Io, cat(folder.string(), ": ", ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) throw ArchiveError(ArchiveProblem::Io, cat(folder.string(), ": ", ec.message()));
    const auto status = it->symlink_status();
    // The iterator goes down into folders by itself, so only their files become entries and an
    // empty folder leaves no trace. A link to a folder is not a directory by this status and is
    // refused below.
    if (std::filesystem::is_directory(status)) continue;
    if (!std::filesystem::is_regular_file(status)) {
      throw ArchiveError(ArchiveProblem::Io, cat(it->path().string(), ": not a regular file"));
    }
    // For folder "theme", the file "theme/img/a.png" becomes "img/a.png".
    addFile(it->path().lexically_relative(folder).generic_string(), it->path());
  }
  // A failed increment turns the iterator into the end, which leaves the loop without reaching the
  // check inside it. Without this line a listing cut short would pass for a complete folder.
  if (ec) throw ArchiveError(ArchiveProblem::Io, cat(folder.string(), ": ", ec.message()));
}

std::vector<std::uint8_t> ZipWriter::toBytes() const {
  // libzip writes nothing at all for an archive without entries; an empty archive is its end
  // record alone.
  if (items_.empty()) {
    // Four signature bytes, then 18 zero bytes: no entries, no directory and no comment.
    std::vector<std::uint8_t> end(22, 0);
    end[0] = 'P';
    end[1] = 'K';
    end[2] = 5;
    end[3] = 6;
    return end;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) {
    zip_error_fini(&error);
    throw ArchiveError(ArchiveProblem::Io, "cannot create an archive in memory");
  }
  zip_source_keep(buffer);  // the written bytes are read back from it after closing
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  // Drops the reference kept above however the function is left, exceptions included.
  struct Release {
    zip_source_t* s;
    ~Release() { zip_source_free(s); }
  } release{buffer};
  if (!zip) throw ArchiveError(ArchiveProblem::Io, "cannot create an archive in memory");
  // Until it is closed the handle must be discarded by hand, which throws away the pending
  // entries.
  try {
    populate(zip, items_);
  } catch (...) {
    zip_discard(zip);
    throw;
  }
  // The real work happens here: files are read and data is compressed, so a file that vanished
  // since addFile() is reported now.
  closeOrThrow(zip, "cannot write the archive");

  std::vector<std::uint8_t> out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      zip_source_open(buffer) != 0) {
    throw ArchiveError(ArchiveProblem::Io, "cannot read the written archive back");
  }
  out.resize(static_cast<std::size_t>(st.size));
  // One call must deliver the whole archive; a short count is treated as a failure.
  const zip_int64_t n = zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  if (n < 0 || static_cast<std::uint64_t>(n) != st.size) {
    throw ArchiveError(ArchiveProblem::Io, "cannot read the written archive back");
  }
  return out;
}

void ZipWriter::writeFile(const std::filesystem::path& target) const {
  // Packing comes first, so if it fails no file has been created or touched.
  const std::vector<std::uint8_t> bytes = toBytes();
  static std::atomic<unsigned> serial{0};
  std::filesystem::path temporary = target;
  // Process id and counter keep parallel writers apart: process 812 writing "a.zip" first uses
  // "a.zip.tmp-812-0". Staying in the target's folder keeps both on one file system, which rename
  // needs.
  temporary += cat(".tmp-", getpid(), "-", serial++);
  const std::string label = target.string();

  // O_EXCL makes an existing file of that name an error instead of overwriting it.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw ArchiveError(ArchiveProblem::Io, cat(label, ": cannot create ", temporary.string(), ": ",
                                               std::strerror(errno)));
  }
  std::size_t done = 0;
  bool ok = true;
  // write may take only part of the data, so it continues from done; an interrupted call is simply
  // repeated.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  const int saved = errno;
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the condition so that it runs even after a failure; fsync above is
  // skipped in that case.
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (!ok) {
    std::filesystem::remove(temporary, ec);
    throw ArchiveError(ArchiveProblem::Io, cat(label, ": cannot write: ", std::strerror(saved)));
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    // A second error code, so that removing the file does not overwrite the reason the rename
    // failed.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw ArchiveError(ArchiveProblem::Io,
                       cat(label, ": cannot rename into place: ", ec.message()));
  }
}

}  // namespace engine
