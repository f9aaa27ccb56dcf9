// Synthesised sample media for the catalogue and the tests: songs with a clear beat, photos of
// several sizes and orientations, short videos in three shapes. Everything is computed from
// code, so the repository holds no opaque media.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvel::content {

struct SongSpec {
  std::string name;  // file name without extension
  double seconds = 20;
  double bpm = 120;
  int sampleRate = 44100;
  // Level of the kick and the bass line against the sample songs' (0 dB); the hi-hat and the pad
  // stay, as in a song whose bass was mixed quietly.
  double bassDb = 0;
};

// Stereo float samples of a song: a kick on every beat, a hi-hat between beats, a bass line and
// a soft pad; the kick is what the spectrum's lowest bin follows.
std::vector<float> synthesizeSong(const SongSpec& song);
// 16-bit PCM WAV.
void writeWav(const std::filesystem::path& path, const std::vector<float>& stereo, int sampleRate);

struct PhotoSpec {
  std::string name;
  int width = 800, height = 600;  // as stored (before orientation)
  int exifOrientation = 1;        // 1..8, written into an APP1 segment
};
// A JPEG whose content shows which way is up once its orientation is applied.
void writePhoto(const std::filesystem::path& path, const PhotoSpec& photo);

struct VideoSpec {
  std::string name;
  int width = 360, height = 640;
  double seconds = 3;
  bool withSound = true;
  // Stored turned back by this many degrees with a display matrix that turns it upright, as a
  // phone stores a portrait clip: width and height are what a viewer sees.
  int displayRotation = 0;
};
void writeVideo(const std::filesystem::path& path, const VideoSpec& video);

// The particle shapes of the sample templates, white on transparent (the particles' colours tint
// them): heart, star, sparkle (a four-pointed twinkle), halo (a soft ring), dust (a soft dot),
// swirl (a spiral arm).
const std::vector<std::string>& particleTextureNames();
// A 64 x 64 PNG of one of particleTextureNames(); throws std::invalid_argument for another name.
void writeParticleTexture(const std::filesystem::path& path, const std::string& name);
// A 128 x 128 opaque PNG for the picture inside a text's letters: diagonal gold and rose bands
// with small light dots; it tiles without a seam.
void writePatternTexture(const std::filesystem::path& path);

// The layer pictures of the preview's layer button, in the order it steps through them: clear
// (nothing, shown while no layer is chosen), vignette (darkened edges), glow (warm light from two
// corners), film (a film strip's edges with sprocket holes).
const std::vector<std::string>& layerPictureNames();
// A 360 x 640 PNG with transparency of one of layerPictureNames(), stretched over the video;
// throws std::invalid_argument for another name.
void writeLayerPicture(const std::filesystem::path& path, const std::string& name);

// The fixed thumbnails of the sample video effects, by the effect's bundle folder: effect_cool,
// effect_warm.
const std::vector<std::string>& effectThumbNames();
// A 144 x 144 opaque PNG: a sky, a sun and a meadow under the effect's colour grade; throws
// std::invalid_argument for another name.
void writeEffectThumb(const std::filesystem::path& path, const std::string& name);

}  // namespace orvel::content
