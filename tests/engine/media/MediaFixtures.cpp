/*
 * Makes media files with ffmpeg and reads finished recordings back through ffprobe and ffmpeg.
 * Songs are cached under the build tree by name: an existing file is returned as it is, and a new
 * one is written under a private name and then renamed. The cut song is built from a cached one,
 * so it goes through the same steps. Scratch folders are separate from that cache, one set per
 * process, and are emptied on request.
 */
#include "MediaFixtures.h"

#include "Command.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"

namespace fs = std::filesystem;
using engine::cat;

namespace mediatest {
namespace {

fs::path fixtureDir() {
  fs::path dir = fs::path(ORVEL_BINARY_DIR) / "test-fixtures" / "media";
  fs::create_directories(dir);
  return dir;
}

// The lookup runs once per process and its result is kept, but each call throws while a tool is
// missing.
void requireTools() {
  static const bool found =
      std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0;
  if (!found)
    throw std::runtime_error("the ffmpeg and ffprobe tools must be on PATH for the media tests");
}

std::string capture(const std::string& command) { return engine::test::runCommand(command).out; }

// Made once per build tree; parallel test processes write privately and rename into place.
std::string make(const std::string& name, const std::string& args) {
  requireTools();
  const fs::path out = fixtureDir() / name;
  // The name is the whole cache key, so arguments that change the content must also change the
  // name or the old file is returned.
  if (fs::exists(out)) return out.string();
  // The process id keeps parallel writers apart, and the extension stays last because ffmpeg
  // chooses the container from it. A rename inside one folder is atomic, so others see no
  // half-written file.
  const fs::path tmp = fixtureDir() / cat(".", ::getpid(), "-", name);
  std::string command =
      cat("ffmpeg -nostdin -hide_banner -loglevel error -y ", args, " '", tmp.string(), "'");
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("fixture command failed: " + command);
  fs::rename(tmp, out);
  return out.string();
}

}  // namespace

// 1.5 s at 44100 becomes tone-1.5s-44100.wav. The sine is mono, and -ac 2 copies it to both
// channels.
std::string song(double seconds, int rate, const std::string& ext) {
  return make(cat("tone-", seconds, "s-", rate, ".", ext),
              cat("-f lavfi -i 'sine=frequency=110:sample_rate=", rate, ":duration=", seconds,
                  "' -ac 2", ext == "m4a" ? " -c:a aac -b:a 96k" : ""));
}

std::string truncatedSong() {
  const fs::path out = fixtureDir() / "cut.m4a";
  if (fs::exists(out)) return out.string();
  std::ifstream in(song(4, 44100, "m4a"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // By default ffmpeg writes an m4a file's index at the end, so the first third has lost it.
  bytes.resize(bytes.size() / 3);
  const fs::path tmp = fixtureDir() / cat(".", ::getpid(), "-cut.m4a");
  std::ofstream(tmp, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::rename(tmp, out);
  return out.string();
}

std::string notAudio() {
  const fs::path out = fixtureDir() / "notes.mp3";
  if (!fs::exists(out)) std::ofstream(out) << "these are words, not a song\n";
  return out.string();
}

nlohmann::json probe(const fs::path& file) {
  requireTools();
  // Parsing is told not to throw: unreadable output gives a discarded value, in which streamOf
  // finds no streams.
  return nlohmann::json::parse(
      capture("ffprobe -v error -count_frames -show_streams -show_format -of json '" +
              file.string() + "'"),
      nullptr, false);
}

// The result points into info, which must outlive it; null means there is no stream of that type.
const nlohmann::json* streamOf(const nlohmann::json& info, const std::string& type) {
  if (!info.contains("streams")) return nullptr;
  for (const auto& s : info["streams"])
    if (s["codec_type"] == type) return &s;
  return nullptr;
}

double number(const nlohmann::json& value) {
  return value.is_string() ? std::stod(value.get<std::string>()) : value.get<double>();
}

// The raw picture has no header, so its size is width * height * 3 bytes.
std::string firstFrameRgb(const fs::path& file) {
  requireTools();
  return capture("ffmpeg -nostdin -v error -i '" + file.string() +
                 "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

fs::path scratchDir(const std::string& name) {
  fs::path dir = fs::path(ORVEL_BINARY_DIR) / "test-scratch" / cat("media-", ::getpid()) / name;
  // Asking for the same name again in one process deletes what was there.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace mediatest
