#include "engine/core/TempFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kNameMax = NAME_MAX;

// The fixed part of every temporary name for `finalName`: "." and the name, cut to leave room for
// ".PID-N.part" (at most 2 x 20 digits).
std::string stemFor(const std::string& finalName) {
  constexpr std::size_t kRoom = 1 + 20 + 1 + 20 + kSuffix.size();
  std::string stem = "." + finalName;
  if (stem.size() + kRoom > kNameMax) stem.resize(kNameMax - kRoom);
  return stem + ".";
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The writer's process id when `name` has the temporary form "STEM.PID-N.part", else 0.
long writerOf(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kSuffix)) return 0;
  name.remove_suffix(kSuffix.size());
  const auto dash = name.rfind('-');
  if (dash == std::string_view::npos || !allDigits(name.substr(dash + 1))) return 0;
  const auto dot = name.rfind('.', dash);
  if (dot == std::string_view::npos || dot == 0) return 0;
  const std::string_view pid = name.substr(dot + 1, dash - dot - 1);
  if (!allDigits(pid) || pid.size() > 9) return 0;
  return std::stol(std::string(pid));
}

bool running(long pid) {
  return pid == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
         errno == EPERM;
}

// Slots of the registry: 0 free, 1 being written, 2 holds a path.
struct Slot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
Slot slots[FileInFlight::kMaxFilesInFlight];

std::atomic<unsigned long> serial{0};

}  // namespace

fs::path temporaryNameFor(const fs::path& final) {
  std::string name = stemFor(final.filename().string());
  name += std::to_string(::getpid()) + "-" + std::to_string(++serial) + std::string(kSuffix);
  return final.parent_path() / name;
}

FileInFlight::FileInFlight(const fs::path& path) {
  const std::string text = fs::absolute(path).string();
  if (text.size() >= PATH_MAX) return;
  for (int i = 0; i < kMaxFilesInFlight; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
    slots[i].state.store(2);
    slot_ = i;
    return;
  }
}

FileInFlight& FileInFlight::operator=(FileInFlight&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void FileInFlight::release() noexcept {
  if (slot_ < 0) return;
  slots[slot_].state.store(0);
  slot_ = -1;
}

void removeFilesInFlight() noexcept {
  for (Slot& s : slots)
    if (s.state.load() == 2) ::unlink(s.path);
}

int sweepStaleTemporaries(const fs::path& folder, fs::file_time_type before,
                          const std::string& finalName) noexcept {
  int removed = 0;
  try {
    const std::string stem = finalName.empty() ? std::string() : stemFor(finalName);
    std::error_code err;
    for (fs::directory_iterator it(folder, err), end; !err && it != end; it.increment(err)) {
      const std::string name = it->path().filename().string();
      const long pid = writerOf(name);
      // A temporary file of a temporary file (a step written beside the output's) counts too.
      if (pid <= 0 || (!stem.empty() && !name.starts_with(stem) && !name.starts_with("." + stem)))
        continue;
      std::error_code e;
      if (!it->is_regular_file(e) || it->is_symlink(e)) continue;  // only plain files of ours
      if (it->last_write_time(e) >= before || e) continue;
      if (running(pid)) continue;
      if (fs::remove(it->path(), e)) ++removed;
    }
  } catch (...) {
  }
  return removed;
}

std::error_code renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
  // A file system without the flag: a hard link fails on an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
  ::unlink(from.c_str());
  return {};
}

}  // namespace engine
