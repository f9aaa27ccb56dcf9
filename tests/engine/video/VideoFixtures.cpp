/*
 * Builds test clips on demand and reads frame numbers back out of decoded pictures. Clips come
 * from ffmpeg or from byte edits of such a clip, are written under a private name, renamed into
 * the fixture folder and reused by later runs. indexSource and frameIndex are two halves of one
 * code: the grey formula in the first must match the arithmetic in the second.
 */
#include "VideoFixtures.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace fs = std::filesystem;
using engine::cat;

namespace videotest {
namespace {

fs::path fixtureDir() {
  fs::path dir = fs::path(ORVEL_BINARY_DIR) / "test-fixtures" / "video";
  fs::create_directories(dir);
  return dir;
}

// The probe runs once per process; later calls only look at the stored result, and throw again if
// it was negative.
void requireTools() {
  static const bool found =
      std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0;
  if (!found)
    throw std::runtime_error("the ffmpeg and ffprobe tools must be on PATH for the video tests");
}

// Test processes run in parallel: write under a private name, then rename into place.
fs::path privateTemp(const fs::path& final) {
  // For a.mp4 and process 42 this gives a.mp4.tmp42.mp4. The extension is repeated because ffmpeg
  // picks the container from the end of the name, and the folder stays the same so that the rename
  // never crosses file systems.
  return final.string() + ".tmp" + std::to_string(::getpid()) + final.extension().string();
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("fixture command failed: " + command);
}

// Keeps the leading part of source, with keep between 0 and 1; the byte count is rounded down. The
// result is looked up by name alone, so name has to identify the cut.
std::string cutFile(const std::string& source, const std::string& name, double keep) {
  const fs::path out = fixtureDir() / (name + ".mp4");
  if (fs::exists(out)) return out.string();
  std::ifstream in(source, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
  const fs::path tmp = privateTemp(out);
  // The unnamed stream is closed at the end of this statement, so the bytes are written out before
  // the rename.
  std::ofstream(tmp, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::rename(tmp, out);
  return out.string();
}

}  // namespace

// The hash of args is part of the file name, so changed arguments lead to a new file instead of a
// stale one. args goes to the shell as it stands and must bring its own quotes.
std::string make(const std::string& name, const std::string& args) {
  requireTools();
  const fs::path out =
      fixtureDir() / cat(name, "-", std::hash<std::string>{}(args) % 1000000007, ".mp4");
  if (fs::exists(out)) return out.string();
  const fs::path tmp = privateTemp(out);
  run(cat("ffmpeg -nostdin -hide_banner -loglevel error -y ", args, " '", tmp.string(), "'"));
  fs::rename(tmp, out);
  return out.string();
}

// Frame N has grey (N mod 16) * 16 + 8 on the left and floor(N / 16) * 16 + 8 on the right: frame
// 37 gives 88 and 40. The scheme has room for 256 frames. The backslashes keep ffmpeg's filter
// parser from taking the commas inside the expression as the end of the filter.
std::string indexSource(int width, int height, double seconds) {
  return cat(
      "-f lavfi -i 'color=c=gray:s=", width, "x", height, ":r=", kFps, ":d=", seconds,
      ",format=gray,geq=lum=if(lt(X\\,24)*lt(Y\\,24)\\,255\\,if(lt(X\\,W/2)\\,mod(N\\,16)*16+8\\,"
      "floor(N/16)*16+8)),format=yuv420p'");
}

namespace {
// Grey levels are 16 apart and frameIndex accepts an error of 5, so the quality must stay high. A
// group of 15 frames at 30 per second puts a keyframe at least every half second.
const std::string kH264 = "-c:v libx264 -preset veryfast -crf 12 -g 15 -bf 2";
}

std::string portrait() { return make("portrait", indexSource(160, 284, 3) + " " + kH264); }

// The codec options stand after both inputs, since ffmpeg applies options to the next file named.
std::string landscapeWithSound() {
  return make("landscape", indexSource(284, 160, 2) + " -f lavfi -i 'sine=f=440:d=2' " + kH264 +
                               " -c:a aac -b:a 64k -shortest");
}

std::string square() { return make("square", indexSource(160, 160, 2) + " " + kH264); }

// The pictures are copied without encoding again, so the coded size stays 284x160 and only the
// rotation differs. Clockwise 90 becomes a tag of 270, and 0 stays 0.
std::string rotated(int clockwise) {
  const std::string coded = make("coded-landscape", indexSource(284, 160, 2) + " " + kH264);
  // On a stream copy the tool turns its rotate tag into a display matrix counting the other
  // way round (counterclockwise).
  return make(cat("rotated-cw", clockwise),
              cat("-i '", coded, "' -c copy -metadata:s:v:0 rotate=", (360 - clockwise) % 360));
}

// ffmpeg normally writes the MP4 index after the picture data, so half of the plain clip has lost
// it. With faststart the index comes first and survives the cut, while later pictures are missing.
std::string truncated(bool indexFirst) {
  const std::string whole = indexFirst
                                ? make("portrait-faststart", indexSource(160, 284, 3) + " " +
                                                                 kH264 + " -movflags +faststart")
                                : portrait();
  // Named after their source, so a changed source makes a new cut.
  return cutFile(whole, "cut-" + fs::path(whole).stem().string(), 0.5);
}

// Needs the faststart clip: its index lies before the media data, so overwriting everything from
// there to the end leaves the index whole.
std::string scrambled() {
  const std::string whole =
      make("portrait-faststart", indexSource(160, 284, 3) + " " + kH264 + " -movflags +faststart");
  const fs::path out = fixtureDir() / ("scrambled-" + fs::path(whole).filename().string());
  if (fs::exists(out)) return out.string();
  std::ifstream in(whole, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string_view view(bytes.data(), bytes.size());
  const std::size_t mdat = view.find("mdat");
  if (mdat == std::string_view::npos) throw std::runtime_error("fixture has no media data box");
  std::uint32_t x = 99;
  // Starts after the four letters of the box type, which keeps the box header readable.
  for (std::size_t i = mdat + 4; i < bytes.size(); ++i) {
    // A generator with a fixed seed, so each run writes the same bytes. The top byte is taken
    // because the low bits of such a generator repeat after short cycles.
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(x >> 24);
  }
  const fs::path tmp = privateTemp(out);
  std::ofstream(tmp, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::rename(tmp, out);
  return out.string();
}

std::string garbage() {
  const fs::path out = fixtureDir() / "garbage.mp4";
  if (fs::exists(out)) return out.string();
  std::vector<char> bytes(64 * 1024);
  std::uint32_t x = 12345;
  for (char& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  const fs::path tmp = privateTemp(out);
  std::ofstream(tmp, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::rename(tmp, out);
  return out.string();
}

// The exit status of the pipeline is that of grep. The spaces around the name make it match a
// whole word, so aac does not match aac_fixed.
bool hasEncoder(const std::string& name) {
  requireTools();
  return std::system(
             cat("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q ' ", name, " '").c_str()) ==
         0;
}

// Averages the red channel over 5x5 pixels in the middle of each half, which evens out coding
// noise. Levels 88 and 40 give l = 5 and h = 2, so frame 2 * 16 + 5 = 37. A mean more than 5 from
// its step is refused, as is black, where (0 - 8) / 16 rounds to -1. The frame must be large
// enough to hold both blocks.
int frameIndex(const engine::VideoFrame& frame) {
  auto level = [&](int cx, int cy) {
    double sum = 0;
    int n = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x, ++n)
        sum += frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4];
    return sum / n;
  };
  const double low = level(frame.width / 4, frame.height / 2);
  const double high = level(frame.width * 3 / 4, frame.height / 2);
  const long l = std::lround((low - 8) / 16), h = std::lround((high - 8) / 16);
  if (l < 0 || l > 15 || h < 0 || std::abs(low - (l * 16 + 8)) > 5 ||
      std::abs(high - (h * 16 + 8)) > 5)
    return -1;
  return static_cast<int>(h * 16 + l);
}

// Not cached: the raw file carries the process number and is removed once read. The result has no
// header, just 4 bytes a pixel, so 160x284 yields 181760 bytes.
std::vector<std::uint8_t> referenceFirstFrame(const std::string& path) {
  requireTools();
  const fs::path raw =
      fixtureDir() / (fs::path(path).stem().string() + cat(".ref", ::getpid(), ".rgba"));
  run(cat("ffmpeg -nostdin -hide_banner -loglevel error -y -i '", path,
          "' -frames:v 1 -f rawvideo -pix_fmt rgba '", raw.string(), "'"));
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  in.close();
  fs::remove(raw);
  return bytes;
}

}  // namespace videotest
