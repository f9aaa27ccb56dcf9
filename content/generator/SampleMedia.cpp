#include "SampleMedia.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/image/PngWriter.h"
#include "engine/record/Mp4Recorder.h"

namespace orvel::content {

namespace {
constexpr double kTwoPi = 6.283185307179586;

double noteHz(int semitonesFromA2) { return 110.0 * std::pow(2.0, semitonesFromA2 / 12.0); }
}  // namespace

std::vector<float> synthesizeSong(const SongSpec& s) {
  const auto frames = static_cast<std::size_t>(s.seconds * s.sampleRate);
  std::vector<float> out(frames * 2, 0.0f);
  const double beat = 60.0 / s.bpm;
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> noise(-1, 1);
  double lastNoise = 0;
  const int bassLine[8] = {0, 0, 3, 3, 5, 5, 7, 5};
  const double bassLevel = std::pow(10.0, s.bassDb / 20);
  for (std::size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / s.sampleRate;
    double inBeat = std::fmod(t, beat);
    long beatIndex = static_cast<long>(t / beat);
    // Kick: a falling sine, strong and short; nearly all its energy sits below 150 Hz.
    double kick = 0;
    if (inBeat < 0.18) {
      double f = 45 + 90 * std::exp(-inBeat * 30);
      kick = std::sin(kTwoPi * f * inBeat) * std::exp(-inBeat * 14);
    }
    // Hi-hat half a beat later: noise through a first difference, so only its high frequencies
    // sound and none reach the lowest spectrum bin (white noise there would read as bass).
    double hat = 0;
    double offBeat = std::fmod(t + beat / 2, beat);
    if (offBeat < 0.04) {
      const double n = noise(rng);
      hat = (n - lastNoise) * 0.5 * 0.25 * (1 - offBeat / 0.04);
      lastNoise = n;
    }
    // Bass an octave above the kick's range, so beats stand out in the lowest bin.
    double bassF = noteHz(bassLine[beatIndex % 8] + 12);
    double bass = 0.12 * std::sin(kTwoPi * bassF * t) * (0.6 + 0.4 * std::exp(-inBeat * 6));
    double pad = 0.05 * (std::sin(kTwoPi * noteHz(24) * t) + std::sin(kTwoPi * noteHz(28) * t));
    double v = bassLevel * (0.8 * kick + bass) + hat + pad;
    float l = static_cast<float>(std::clamp(v, -1.0, 1.0));
    float r = static_cast<float>(std::clamp(v * 0.95 + hat * 0.05, -1.0, 1.0));
    out[i * 2] = l;
    out[i * 2 + 1] = r;
  }
  return out;
}

void writeWav(const std::filesystem::path& path, const std::vector<float>& stereo, int rate) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t dataBytes = static_cast<std::uint32_t>(stereo.size() * 2);
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * 4));
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (float s : stereo) {
    auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
    f.write(reinterpret_cast<const char*>(&v), 2);
  }
}

namespace {

// An EXIF APP1 payload with one IFD0 entry: orientation.
std::vector<unsigned char> exifOrientation(int orientation) {
  std::vector<unsigned char> e = {'E',  'x',
                                  'i',  'f',
                                  0,    0,
                                  'M',  'M',
                                  0,    42,
                                  0,    0,
                                  0,    8,  // big-endian TIFF, IFD0 at 8
                                  0,    1,  // one entry
                                  0x01, 0x12,
                                  0,    3,
                                  0,    0,
                                  0,    1,  // tag 0x0112, SHORT, count 1
                                  0,    static_cast<unsigned char>(orientation),
                                  0,    0,
                                  0,    0,
                                  0,    0};  // no next IFD
  return e;
}

}  // namespace

void writePhoto(const std::filesystem::path& path, const PhotoSpec& p) {
  // The stored pixels are the upright picture turned by the inverse of the orientation, so that
  // a viewer that honours the tag shows a sky at the top, a ground at the bottom, a sun at the
  // upper left.
  bool swap = p.exifOrientation >= 5;
  int uw = swap ? p.height : p.width, uh = swap ? p.width : p.height;  // upright size
  std::vector<unsigned char> rgb(static_cast<std::size_t>(p.width) * p.height * 3);
  auto upright = [&](int x, int y, unsigned char* px) {
    double fy = static_cast<double>(y) / uh, fx = static_cast<double>(x) / uw;
    double sx = fx - 0.22, sy = fy - 0.22;
    if (sx * sx + sy * sy < 0.01) {
      px[0] = 250, px[1] = 210, px[2] = 40;
    } else if (fy < 0.6) {
      px[0] = static_cast<unsigned char>(60 + 80 * fy),
      px[1] = static_cast<unsigned char>(120 + 90 * fy), px[2] = 230;
    } else {
      px[0] = 50, px[1] = static_cast<unsigned char>(140 - 60 * (fy - 0.6)), px[2] = 60;
    }
    if (((x / 40) + (y / 40)) % 2 == 0 && fy >= 0.6) px[1] = static_cast<unsigned char>(px[1] + 20);
  };
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Where stored pixel (x, y) lands in the upright picture, per orientation.
      int ux = x, uy = y, W = p.width, H = p.height;
      switch (p.exifOrientation) {
        case 2:
          ux = W - 1 - x;
          break;
        case 3:
          ux = W - 1 - x, uy = H - 1 - y;
          break;
        case 4:
          uy = H - 1 - y;
          break;
        case 5:
          ux = y, uy = x;
          break;
        case 6:
          ux = H - 1 - y, uy = x;
          break;
        case 7:
          ux = H - 1 - y, uy = W - 1 - x;
          break;
        case 8:
          ux = y, uy = W - 1 - x;
          break;
        default:
          break;
      }
      upright(ux, uy, &rgb[(static_cast<std::size_t>(y) * p.width + x) * 3]);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 88, TRUE);
  jpeg_start_compress(&c, TRUE);
  auto exif = exifOrientation(p.exifOrientation);
  jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[static_cast<std::size_t>(c.next_scanline) * p.width * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void writeVideo(const std::filesystem::path& path, const VideoSpec& v) {
  const int turn = ((v.displayRotation % 360) + 360) % 360;
  const bool quarter = turn == 90 || turn == 270;
  engine::RecorderConfig cfg;
  cfg.width = quarter ? v.height : v.width;  // as stored
  cfg.height = quarter ? v.width : v.height;
  cfg.displayRotation = turn;
  cfg.fps = 30;
  cfg.channels = v.withSound ? 2 : 0;
  cfg.sampleRate = 44100;
  cfg.videoBitrate = 1500000;
  cfg.keyframeIntervalSeconds = 1;
  cfg.outputPath = path;
  cfg.threads = 2;
  // The recorder never replaces a file (it names its own NAME-2.mp4): a rebuild makes it anew.
  std::filesystem::remove(path);
  bool ok = false;
  std::string error;
  engine::Mp4Recorder rec(cfg, [&](const engine::RecordingResult& r) {
    ok = r.ok;
    error = r.error;
  });
  if (!rec.start()) {
    rec.poll();
    throw std::runtime_error("video " + path.string() + ": " + error);
  }
  const int frames = static_cast<int>(v.seconds * 30);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(v.width) * v.height * 4);
  std::vector<std::uint8_t> stored(turn == 0 ? 0 : rgba.size());
  std::vector<float> song;
  if (v.withSound) song = synthesizeSong({v.name, v.seconds, 120, 44100});
  for (int f = 0; f < frames; ++f) {
    // A bar sweeping across and the frame number as a grey level band, so frames are tellable.
    int bar = (f * v.width) / frames;
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * v.width + x) * 4];
        bool inBar = std::abs(x - bar) < v.width / 20;
        p[0] = inBar ? 255 : static_cast<std::uint8_t>(40 + 150 * y / v.height);
        p[1] = inBar ? 255 : static_cast<std::uint8_t>(30 + (f * 7) % 120);
        p[2] = static_cast<std::uint8_t>(y < v.height / 10 ? (f * 255) / frames : 120);
        p[3] = 255;
      }
    if (turn == 0) {
      rec.pushVideoFrame(rgba.data(), static_cast<std::size_t>(v.width) * 4);
    } else {
      // Stored turned back, so that the display matrix's turn shows the picture upright.
      for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
          int sx = x, sy = y;
          if (turn == 90) sx = y, sy = v.width - 1 - x;
          if (turn == 180) sx = v.width - 1 - x, sy = v.height - 1 - y;
          if (turn == 270) sx = v.height - 1 - y, sy = x;
          std::copy_n(&rgba[(static_cast<std::size_t>(y) * v.width + x) * 4], 4,
                      &stored[(static_cast<std::size_t>(sy) * cfg.width + sx) * 4]);
        }
      rec.pushVideoFrame(stored.data(), static_cast<std::size_t>(cfg.width) * 4);
    }
    if (v.withSound) {
      std::size_t from = static_cast<std::size_t>(f) * 44100 / 30,
                  to = static_cast<std::size_t>(f + 1) * 44100 / 30;
      rec.pushAudio(&song[from * 2], to - from);
    }
  }
  rec.finish();
  rec.waitUntilDone();
  rec.poll();
  if (!ok) throw std::runtime_error("video " + path.string() + ": " + error);
}

namespace {

// Coverage of the shape at (x, y), both in [-1, 1] with y up: 0 outside, 1 inside, between on
// soft shapes.
double particleShape(const std::string& name, double x, double y) {
  const double r = std::hypot(x, y);
  if (name == "heart") {
    // (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, scaled into the square and lifted to its middle.
    const double hx = x * 1.25, hy = (y + 0.1) * 1.25;
    const double a = hx * hx + hy * hy - 1;
    return a * a * a - hx * hx * hy * hy * hy <= 0 ? 1 : 0;
  }
  if (name == "star") {
    // A five-pointed star: the radius of its outline swings between the inner and outer points.
    const double angle = std::atan2(x, y);  // 0 at the top point
    const double sector = kTwoPi / 5;
    const double t =
        std::fabs(std::remainder(angle, sector)) / (sector / 2);  // 0 at a point, 1 between
    const double outer = 0.95, inner = 0.4;
    // Straight edges between a point and the next notch.
    return r <= outer * inner / (inner + (outer - inner) * t) ? 1 : 0;
  }
  if (name == "sparkle") {
    // A four-pointed twinkle with a glowing heart.
    const double arms = std::sqrt(std::fabs(x)) + std::sqrt(std::fabs(y)) <= 0.95 ? 1 : 0;
    return std::max(arms, std::exp(-r * r * 18));
  }
  if (name == "halo") return std::exp(-std::pow((r - 0.68) / 0.14, 2));
  if (name == "dust") return std::exp(-r * r * 5) * (r < 1 ? 1 : 0);
  if (name == "swirl") {
    // The arm r = 0.9 theta / (3 pi) over one and a half turns, 0.1 wide, fading to the centre.
    const double theta = std::atan2(y, x) + kTwoPi / 2;  // 0 .. 2 pi
    for (int turn = 0; turn < 2; ++turn) {
      const double along = theta + turn * kTwoPi;
      const double armR = 0.9 * along / (1.5 * kTwoPi);
      if (along <= 1.5 * kTwoPi && std::fabs(r - armR) < 0.05 + 0.05 * along / (1.5 * kTwoPi))
        return 1;
    }
    return 0;
  }
  throw std::invalid_argument("no particle texture named '" + name + "'");
}

}  // namespace

const std::vector<std::string>& particleTextureNames() {
  static const std::vector<std::string> names = {"heart", "star", "sparkle",
                                                 "halo",  "dust", "swirl"};
  return names;
}

void writeParticleTexture(const std::filesystem::path& path, const std::string& name) {
  constexpr std::uint32_t kSize = 64;
  constexpr int kSamples = 4;  // per side of a pixel, for smooth edges
  engine::Image image(kSize, kSize);
  for (std::uint32_t py = 0; py < kSize; ++py)
    for (std::uint32_t px = 0; px < kSize; ++px) {
      double cover = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = ((px + (sx + 0.5) / kSamples) / kSize) * 2 - 1;
          const double y = 1 - ((py + (sy + 0.5) / kSamples) / kSize) * 2;
          cover += particleShape(name, x, y);
        }
      std::uint8_t* p = image.at(px, py);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(
          std::lround(std::clamp(cover / (kSamples * kSamples), 0.0, 1.0) * 255));
    }
  auto written = engine::writePng(path, image);
  if (!written)
    throw std::runtime_error("particle texture " + path.string() + ": " + written.error());
}

void writePatternTexture(const std::filesystem::path& path) {
  constexpr std::uint32_t kSize = 128;
  engine::Image image(kSize, kSize);
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) {
      // Four bands across the tile's diagonal, so the edges meet when it repeats.
      const double band = std::fmod((x + y) / 64.0, 1.0);
      const double t = 0.5 + 0.5 * std::cos(band * kTwoPi);
      double r = 1.0, g = 0.78 - 0.38 * t, b = 0.25 + 0.35 * t;
      // A dot in the middle of every 32-pixel cell.
      const double dx = static_cast<double>(x % 32) - 15.5, dy = static_cast<double>(y % 32) - 15.5;
      const double dot = std::clamp(4.5 - std::hypot(dx, dy), 0.0, 1.0);
      r = r + (1 - r) * dot;
      g = g + (1 - g) * dot;
      b = b + (1 - b) * dot;
      std::uint8_t* p = image.at(x, y);
      p[0] = static_cast<std::uint8_t>(std::lround(r * 255));
      p[1] = static_cast<std::uint8_t>(std::lround(g * 255));
      p[2] = static_cast<std::uint8_t>(std::lround(b * 255));
      p[3] = 255;
    }
  auto written = engine::writePng(path, image);
  if (!written)
    throw std::runtime_error("pattern texture " + path.string() + ": " + written.error());
}

const std::vector<std::string>& layerPictureNames() {
  static const std::vector<std::string> names = {"clear", "vignette", "glow", "film"};
  return names;
}

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// The layer's colour and cover at (u, v), both 0..1 from the top-left corner.
Rgba layerPixel(const std::string& name, double u, double v) {
  if (name == "clear") return {};
  if (name == "vignette") {
    const double x = (u - 0.5) * 2, y = (v - 0.5) * 2;
    const double r = std::sqrt(x * x + y * y) / std::sqrt(2.0);
    const double a = std::pow(std::clamp((r - 0.45) / 0.55, 0.0, 1.0), 1.6) * 0.85;
    return {0, 0, 0.02, a};
  }
  if (name == "glow") {
    const double warm = 0.65 * std::exp(-((u * u) + (v * v) * 0.6) / 0.18);
    const double pink = 0.45 * std::exp(-(((1 - u) * (1 - u)) + ((1 - v) * (1 - v)) * 0.6) / 0.12);
    const double a = std::clamp(warm + pink, 0.0, 0.85);
    if (a <= 0) return {};
    return {1.0, (warm * 0.62 + pink * 0.45) / (warm + pink),
            (warm * 0.30 + pink * 0.62) / (warm + pink), a};
  }
  if (name == "film") {
    constexpr double kEdge = 0.085;  // of the width, each side
    const double edge = std::min(u, 1 - u);
    if (edge >= kEdge) return {};
    // Sprocket holes: rounded rectangles along the middle of each edge.
    const double holeU = (edge - kEdge * 0.5) / (kEdge * 0.26);
    const double period = 1.0 / 18;
    const double holeV = (std::fmod(v, period) - period * 0.5) / (period * 0.3);
    if (std::pow(std::abs(holeU), 4) + std::pow(std::abs(holeV), 4) < 1) return {};
    return {0.05, 0.05, 0.06, 0.96};
  }
  throw std::invalid_argument("no layer picture named '" + name + "'");
}

}  // namespace

void writeLayerPicture(const std::filesystem::path& path, const std::string& name) {
  constexpr std::uint32_t kWidth = 360, kHeight = 640;
  engine::Image image(kWidth, kHeight);
  for (std::uint32_t py = 0; py < kHeight; ++py)
    for (std::uint32_t px = 0; px < kWidth; ++px) {
      const Rgba c = layerPixel(name, (px + 0.5) / kWidth, (py + 0.5) / kHeight);
      std::uint8_t* p = image.at(px, py);
      auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
      p[3] = byte(c.a);
    }
  auto written = engine::writePng(path, image);
  if (!written) throw std::runtime_error("layer picture " + path.string() + ": " + written.error());
}

const std::vector<std::string>& effectThumbNames() {
  static const std::vector<std::string> names = {"effect_cool", "effect_warm"};
  return names;
}

void writeEffectThumb(const std::filesystem::path& path, const std::string& name) {
  // The grades of the effects' own bundles (content/bundles/<name>), multiplied over the scene.
  Rgba grade;
  if (name == "effect_cool")
    grade = {0.75, 0.85, 1.0, 1};
  else if (name == "effect_warm")
    grade = {1.0, 0.85, 0.7, 1};
  else
    throw std::invalid_argument("no effect thumbnail named " + name);
  constexpr std::uint32_t kSide = 144;
  engine::Image image(kSide, kSide);
  for (std::uint32_t py = 0; py < kSide; ++py)
    for (std::uint32_t px = 0; px < kSide; ++px) {
      const double u = (px + 0.5) / kSide, v = (py + 0.5) / kSide;
      Rgba c{0.45 + 0.3 * v, 0.6 + 0.25 * v, 0.9, 1};  // sky, lighter towards the horizon
      if (std::hypot(u - 0.3, v - 0.28) < 0.11) c = {1.0, 0.78, 0.2, 1};  // sun
      if (v > 0.65) c = {0.25, 0.55 - 0.2 * (v - 0.65), 0.2, 1};          // meadow
      std::uint8_t* p = image.at(px, py);
      auto byte = [](double value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
      };
      p[0] = byte(c.r * grade.r);
      p[1] = byte(c.g * grade.g);
      p[2] = byte(c.b * grade.b);
      p[3] = 255;
    }
  auto written = engine::writePng(path, image);
  if (!written)
    throw std::runtime_error("effect thumbnail " + path.string() + ": " + written.error());
}

}  // namespace orvel::content
