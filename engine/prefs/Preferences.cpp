#include "engine/prefs/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/TempFile.h"
#include "engine/doc/Json.h"

namespace engine {

namespace {
Preferences* gCurrent = nullptr;

void writeAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(cat("writing ", path, ": ", std::strerror(errno)));
    }
    done += static_cast<std::size_t>(n);
  }
}
}  // namespace

Preferences* Preferences::current() { return gCurrent; }
void Preferences::setCurrent(Preferences* p) { gCurrent = p; }

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  if (!std::filesystem::exists(file_)) return;
  try {
    auto j = readJsonFile(file_.string(), {.maxBytes = limits::kPreferencesMaxFileBytes});
    for (auto& [key, v] : j.at("values").items()) {
      const std::string type = v.at("type").get<std::string>();
      if (type == "int") values_[key] = v.at("value").get<int>();
      else if (type == "float") values_[key] = v.at("value").get<float>();
      else if (type == "string") values_[key] = v.at("value").get<std::string>();
    }
  } catch (const std::exception& e) {
    log::error(cat("Preferences ", file_.string(), " unreadable, starting empty: ", e.what()));
    values_.clear();
  }
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Preferences::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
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
  values_[key] = value;
  save();
}
void Preferences::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  save();
}
void Preferences::deleteKey(const std::string& key) {
  if (values_.erase(key)) save();
}
void Preferences::deleteAll() {
  values_.clear();
  save();
}

void Preferences::save() const {
  nlohmann::json values = nlohmann::json::object();
  for (auto& [key, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) values[key] = {{"type", "int"}, {"value", *i}};
    else if (auto* f = std::get_if<float>(&v)) values[key] = {{"type", "float"}, {"value", *f}};
    else values[key] = {{"type", "string"}, {"value", std::get<std::string>(v)}};
  }
  std::string text = nlohmann::json{{"version", 1}, {"values", values}}.dump(1) + "\n";
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
  std::string tmp = file_.string() + ".tmp";
  const FileInFlight inFlight(tmp);  // an interrupted save leaves the old file and nothing else
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(cat("writing ", tmp, ": ", std::strerror(errno)));
  try {
    writeAll(fd, text, tmp);
    if (::fsync(fd) != 0) throw std::runtime_error(cat("flushing ", tmp, ": ", std::strerror(errno)));
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file_.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error(cat("replacing ", file_.string(), ": ", std::strerror(err)));
  }
  // The rename itself is made durable by flushing the folder.
  int dir = ::open(file_.has_parent_path() ? file_.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace engine
