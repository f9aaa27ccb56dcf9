// Builds the sample catalogue's media into a folder: songs, photos, videos, particle textures,
// layer pictures and the video effects' thumbnails.
// Run by the build (target `content`); bundle sources beside it are packed by the same target.
#include <filesystem>
#include <iostream>

#include "SampleMedia.h"

using namespace orvel::content;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvel-content OUTPUT_DIR\n";
    return 2;
  }
  std::filesystem::path out = argv[1];
  try {
    std::filesystem::create_directories(out / "songs");
    std::filesystem::create_directories(out / "photos");
    std::filesystem::create_directories(out / "videos");
    std::filesystem::create_directories(out / "particle-textures");
    std::filesystem::create_directories(out / "layers");
    std::filesystem::create_directories(out / "thumbs");
    for (const SongSpec& s :
         {SongSpec{"builtin", 30, 120}, SongSpec{"beat_20s", 20, 120},
          SongSpec{"beat_75s", 75, 100}, SongSpec{"quiet_bass_20s", 20, 120, 44100, -30}}) {
      writeWav(out / "songs" / (s.name + ".wav"), synthesizeSong(s), s.sampleRate);
    }
    for (const PhotoSpec& p :
         {PhotoSpec{"landscape", 1200, 900, 1}, PhotoSpec{"portrait_rotated", 1200, 900, 6},
          PhotoSpec{"portrait", 900, 1200, 1}, PhotoSpec{"upside_down", 1000, 750, 3},
          PhotoSpec{"square", 1000, 1000, 1}, PhotoSpec{"tall_rotated", 1280, 720, 8}}) {
      writePhoto(out / "photos" / (p.name + ".jpg"), p);
    }
    for (const VideoSpec& v :
         {VideoSpec{"portrait", 360, 640, 3}, VideoSpec{"landscape", 640, 360, 3},
          VideoSpec{"square", 480, 480, 3},
          // A phone's portrait clip: stored sideways, turned upright by its display matrix.
          VideoSpec{"portrait_sideways", 360, 640, 3, true, 90}}) {
      writeVideo(out / "videos" / (v.name + ".mp4"), v);
    }
    // Packed into every particle bundle as textures/<name>.png (content/CMakeLists.txt).
    for (const std::string& name : particleTextureNames())
      writeParticleTexture(out / "particle-textures" / (name + ".png"), name);
    writePatternTexture(out / "particle-textures" / "pattern.png");
    // The preview scene's layer button steps through these (layers/<name>.png).
    for (const std::string& name : layerPictureNames())
      writeLayerPicture(out / "layers" / (name + ".png"), name);
    // The video-effect picker's fixed thumbnails (thumbs/<effect>.png).
    for (const std::string& name : effectThumbNames())
      writeEffectThumb(out / "thumbs" / (name + ".png"), name);
  } catch (const std::exception& e) {
    std::cerr << "orvel-content: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
