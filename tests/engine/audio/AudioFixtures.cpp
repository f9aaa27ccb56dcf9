/*
 * Builds throwaway media for the audio tests and cleans it up again. A folder object owns a
 * directory for its lifetime, and the free functions write or damage files at whatever path they
 * are given, usually one inside that folder. Failures in the ffmpeg and WAV helpers surface as
 * exceptions, which end the calling test.
 */
#include "AudioFixtures.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace engine::test {

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // The process id separates test processes running at once, and the atomic counter separates
  // folders within one process.
  path_ = std::filesystem::temp_directory_path() /
          ("orvel-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void runFfmpeg(const std::string& arguments) {
  // The lookup runs once per process, on the first call, and later calls reuse its result.
  static const bool present = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
  if (!present) {
    throw std::runtime_error("the ffmpeg tool is not on PATH; install the ffmpeg package");
  }
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
}

namespace {
void put32(std::ofstream& out, std::uint32_t v) {
  // Shifting out the low byte first gives the little-endian order WAV needs on any host.
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {char(v), char(v >> 8)};
  out.write(b, 2);
}
}  // namespace

void writeWav(const std::filesystem::path& path, int channels, int rate, int bitsPerSample,
              std::uint32_t declaredDataBytes, std::uint32_t actualDataBytes) {
  std::ofstream out(path, std::ios::binary);
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
  out.write("RIFF", 4);
  // RIFF counts what follows this field: 4 for WAVE, 24 for the format chunk and 8 for the data
  // header make 36.
  put32(out, 36 + declaredDataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate) * blockAlign);
  put16(out, blockAlign);
  put16(out, static_cast<std::uint16_t>(bitsPerSample));
  out.write("data", 4);
  put32(out, declaredDataBytes);
  const std::vector<char> silence(actualDataBytes, 0);
  out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

void truncateFile(const std::filesystem::path& path, double fraction) {
  const auto size = std::filesystem::file_size(path);
  // The product is cut to a whole byte count, so 1001 bytes at 0.5 leave 500.
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size * fraction));
}

}  // namespace engine::test
