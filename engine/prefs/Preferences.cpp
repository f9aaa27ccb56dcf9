/*
 * Loads typed preferences from a JSON file into a map and writes the whole map back after each
 * change. Each entry is stored as an object with a type and a value, which readValue checks on
 * loading and save produces again. Getters read memory only and never touch the disk. Setters
 * change memory first and then call save, which throws when the file cannot be replaced.
 */
#include "engine/prefs/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/TempFile.h"
#include "engine/doc/Json.h"

namespace engine {

namespace {
// Not owned, and the destructor does not reset it: whoever sets it must clear it before that store
// goes away.
Preferences* gCurrent = nullptr;

// write may accept fewer bytes than asked, so the loop resumes at the first unwritten one.
void writeAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      // A signal interrupted the call before anything was written; the same range is tried again.
      if (errno == EINTR) continue;
      throw std::runtime_error(cat("writing ", path, ": ", std::strerror(errno)));
    }
    done += static_cast<std::size_t>(n);
  }
}
// The JSON library converts any number to int or float with a plain cast, which is undefined
// for 1e20 or 1e39; so the range is checked on the double first.
std::optional<std::variant<int, float, std::string>> readValue(const nlohmann::json& v) {
  if (!v.is_object() || !v.contains("type") || !v["type"].is_string() || !v.contains("value"))
    return std::nullopt;
  const std::string& type = v["type"].get_ref<const std::string&>();
  const nlohmann::json& value = v["value"];
  if (type == "int") {
    // is_number_integer is true for unsigned numbers too, and the parser stores non-negative
    // integers as unsigned. So -5 takes this branch and 5 the next; 3000000000 also goes to the
    // next, exceeds 2147483647 and is refused. 5.0 is a floating-point number and fits neither.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
      long long x = value.get<long long>();
      if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())
        return static_cast<int>(x);
    } else if (value.is_number_unsigned() &&
               value.get<unsigned long long>() <= std::numeric_limits<int>::max()) {
      return static_cast<int>(value.get<unsigned long long>());
    }
    return std::nullopt;
  }
  if (type == "float") {
    if (!value.is_number()) return std::nullopt;
    double x = value.get<double>();
    // 1e39 is finite as a double but above the largest float, about 3.4e38, so it is refused
    // before the cast.
    if (!std::isfinite(x) || std::abs(x) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(x);
  }
  if (type == "string" && value.is_string()) return value.get<std::string>();
  return std::nullopt;
}
}  // namespace

Preferences* Preferences::current() { return gCurrent; }
void Preferences::setCurrent(Preferences* p) { gCurrent = p; }

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  if (!std::filesystem::exists(file_)) return;
  try {
    auto j = readJsonFile(file_.string(), {.maxBytes = limits::kPreferencesMaxFileBytes});
    for (auto& [key, v] : j.at("values").items()) {
      // One entry that does not fit its type is dropped alone: the others stay.
      if (auto value = readValue(v))
        values_[key] = std::move(*value);
      else
        log::error(cat("Preference ", key, " in ", file_.string(),
                       " dropped: not a 32-bit integer, a finite "
                       "32-bit float or a string"));
    }
  } catch (const std::exception& e) {
    log::error(cat("Preferences ", file_.string(), " unreadable, starting empty: ", e.what()));
    // Entries read before the failure go as well, so a load that throws leaves nothing half
    // filled.
    values_.clear();
  }
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Preferences::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // There is no conversion between types: a key last set with setFloat gives the fallback here,
  // although hasKey reports it.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float Preferences::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

void Preferences::setInt(const std::string& key, int value) {
  values_[key] = value;
  save();
}
void Preferences::setFloat(const std::string& key, float value) {
  // JSON has no infinity or NaN: the file would hold null and the next start would drop it.
  if (!std::isfinite(value))
    throw std::invalid_argument(
        cat("preference ", key, ": ", value, " is not a finite number; not stored"));
  values_[key] = value;
  save();
}
void Preferences::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  save();
}
void Preferences::deleteKey(const std::string& key) {
  // A key that was not there causes no write.
  if (values_.erase(key)) save();
}
void Preferences::deleteAll() {
  values_.clear();
  save();
}

void Preferences::save() const {
  nlohmann::json values = nlohmann::json::object();
  for (auto& [key, v] : values_) {
    // The variant's types are tested in turn and the last branch assumes a string, so a new type
    // needs a branch here and in readValue.
    if (auto* i = std::get_if<int>(&v))
      values[key] = {{"type", "int"}, {"value", *i}};
    else if (auto* f = std::get_if<float>(&v))
      values[key] = {{"type", "float"}, {"value", *f}};
    else
      values[key] = {{"type", "string"}, {"value", std::get<std::string>(v)}};
  }
  // The text is complete before a file is opened: dump throws on a string that is not valid UTF-8,
  // and the file on disk then stays as it was.
  std::string text = nlohmann::json{{"version", 1}, {"values", values}}.dump(1) + "\n";
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
  // Placed beside the target, because rename cannot move a file across file systems.
  std::string tmp = file_.string() + ".tmp";
  const FileInFlight inFlight(tmp);  // an interrupted save leaves the old file and nothing else
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(cat("writing ", tmp, ": ", std::strerror(errno)));
  try {
    writeAll(fd, text, tmp);
    // Must come before the rename; otherwise a power loss could leave the new name pointing at
    // data that never reached the disk.
    if (::fsync(fd) != 0)
      throw std::runtime_error(cat("flushing ", tmp, ": ", std::strerror(errno)));
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file_.c_str()) != 0) {
    // Saved first, since unlink may overwrite errno.
    int err = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error(cat("replacing ", file_.string(), ": ", std::strerror(err)));
  }
  // The rename itself is made durable by flushing the folder.
  int dir = ::open(file_.has_parent_path() ? file_.parent_path().c_str() : ".",
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is no error: the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace engine
