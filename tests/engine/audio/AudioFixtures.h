// Media made for the audio tests at run time: a temporary folder, the ffmpeg tool to encode
// fixtures into it, and a hand-written WAV header for files ffmpeg would refuse to write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs "ffmpeg -hide_banner -loglevel error -y <arguments>"; fails the test (by throwing) when
// the tool is missing or exits non-zero.
void runFfmpeg(const std::string& arguments);

// A PCM WAV file whose header claims declaredDataBytes of audio while only actualDataBytes of
// silence follow, with any channel count and rate.
void writeWav(const std::filesystem::path& path, int channels, int rate, int bitsPerSample,
              std::uint32_t declaredDataBytes, std::uint32_t actualDataBytes);

void writeText(const std::filesystem::path& path, const std::string& text);
// Keeps the first fraction of the file's bytes.
void truncateFile(const std::filesystem::path& path, double fraction);

}  // namespace engine::test
