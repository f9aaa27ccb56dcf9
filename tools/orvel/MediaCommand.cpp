// orvel media info FILE: what a media file is, or why it cannot be used.
// orvel media spectrum SONG: the lowest spectrum bin a player of the song sees on each frame of a
// headless run, as CSV, for choosing the gain of audio-reactive effects; with --auto-gain, times
// the gain an analyser with autoGain chooses for the whole song (the gain goes to stderr).
#include <array>
#include <cstdio>
#include <iostream>

#include "Args.h"
#include "engine/core/Log.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/MediaProbe.h"
#include "engine/scene/World.h"
#include "orvel/audio/SpectrumGain.h"

namespace orvel::cli {

namespace {

int info(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("media info takes one FILE");
  auto r = engine::probeMediaFile(args.positional()[0]);
  if (!r.ok()) throw std::runtime_error(r.error);
  const auto& i = r.info;
  std::cout << "kind: " << i.kind << "\n";
  std::cout << "duration: " << engine::cat(i.durationSeconds) << "\n";
  if (i.kind == "video") {
    std::cout << "size: " << i.width << "x" << i.height << "\n";
    std::cout << "rotation: " << i.rotation << "\n";
    std::cout << "frame rate: " << engine::cat(i.frameRate) << "\n";
    std::cout << "video codec: " << i.videoCodec << "\n";
  }
  std::cout << "channels: " << i.channels << "\n";
  std::cout << "sample rate: " << i.sampleRate << "\n";
  if (!i.audioCodec.empty()) std::cout << "audio codec: " << i.audioCodec << "\n";
  return 0;
}

// Row n is frame n of the run at time n / fps: bin 0 of the player's last 256 samples once that
// frame's sound was produced, times the gain. Ends with the frame the song ends in. With
// --auto-gain, --gain is the fixed gain a silent song keeps, as in the analyser.
int spectrum(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("media spectrum takes one SONG");
  const double fps = args.number("fps", 30, 1, 240);
  double gain = args.number("gain", 1, -1e9, 1e9);
  engine::World world;
  world.clock().setFixedStep(1.0 / fps);
  engine::AudioSystem audio(world);
  std::string error;
  auto clip = engine::AudioClipAsset::decode(args.positional()[0], error);
  if (!error.empty()) throw std::runtime_error(error);
  if (args.flag("auto-gain")) {
    if (auto chosen = automaticSpectrumGain(*clip->clip(), 0, clip->lengthSeconds())) {
      gain = *chosen;
      std::cerr << "auto gain: " << engine::cat(gain) << "\n";
    } else {
      std::cerr << "auto gain: none, the song is silent; the fixed gain " << engine::cat(gain)
                << " stays\n";
    }
  }
  auto* source = world.createObject("Song")->addComponent<engine::AudioSource>();
  source->setClip(clip);
  source->play();
  std::array<float, engine::AudioSource::kSpectrumBins> bins{};
  std::string out = "time,value\n";
  for (std::uint64_t frame = 0; source->isPlaying(); ++frame) {
    world.step();
    source->spectrum(bins);
    char line[64];
    std::snprintf(line, sizeof line, "%.6f,%.6g\n", static_cast<double>(frame) / fps,
                  bins[0] * gain);
    out += line;
  }
  std::cout << out;
  return 0;
}

}  // namespace

int mediaCommand(const std::string& sub, const Args& args) {
  if (sub == "info") return info(args);
  if (sub == "spectrum") return spectrum(args);
  throw UsageError("media takes info or spectrum");
}

}  // namespace orvel::cli
