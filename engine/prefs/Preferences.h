// The preference store: integers, floats and strings by key, kept in one JSON file. Every change
// is written to a temporary file, flushed to disk and renamed over the old one, so a crash at any
// moment leaves either the old or the new file, never a broken one.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Preferences {
 public:
  // Reads the file when present; a missing or unreadable file starts empty (logged). An entry
  // whose value does not fit its type (an int beyond 32 bits, a float beyond float range, null)
  // is dropped alone, logged with its key.
  explicit Preferences(std::filesystem::path file);
  static Preferences* current();
  static void setCurrent(Preferences* p);

  bool hasKey(const std::string& key) const;
  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  // Each setter persists at once. A failed write throws std::runtime_error; memory keeps the value.
  // setFloat refuses infinity and NaN (std::invalid_argument): neither memory nor file changes.
  // Readers still check each value against the bound of its use (docs/limits.md).
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);
  void deleteKey(const std::string& key);
  void deleteAll();

  const std::filesystem::path& file() const { return file_; }

 private:
  void save() const;
  std::filesystem::path file_;
  std::map<std::string, std::variant<int, float, std::string>> values_;
};

}  // namespace engine
