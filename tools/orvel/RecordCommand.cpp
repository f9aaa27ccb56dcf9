// orvel record: a scene's screen recorded headless to MP4, with a song's sound when given. The
// run is on the fixed 30 fps step, so it takes as long as encoding takes, not the video's length.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

#include "Args.h"
#include "CommandSupport.h"
#include "OutputFile.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioInput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/CameraInput.h"
#include "engine/media/MediaProbe.h"
#include "engine/media/MovieRecorder.h"
#include "engine/render/RenderSystem.h"
#include "orvel/app/Core.h"

namespace orvel::cli {

namespace {

// Splits at the "x" and parses each half as a whole number: "720x1280" gives {720, 1280}. With one
// part or three, both values stay empty and the range test below refuses the text with the same
// message.
std::pair<int, int> parseSize(const std::string& text) {
  auto parts = engine::split(text, 'x');
  std::optional<long long> w, h;
  if (parts.size() == 2) {
    w = engine::parseInt(parts[0]);
    h = engine::parseInt(parts[1]);
  }
  // The empty values are tested first, so the dereferences that follow are reached only when both
  // halves parsed. The 4096 bound also makes the narrowing to int lossless.
  if (!w || !h || *w < 16 || *h < 16 || *w > 4096 || *h > 4096 || *w % 2 || *h % 2)
    throw UsageError("--size must be WxH with even sides from 16 to 4096, e.g. 720x1280");
  return {static_cast<int>(*w), static_cast<int>(*h)};
}

// Why a finished recording is not the one asked for, or "".
std::string checkRecording(const std::filesystem::path& file, double seconds, bool sound) {
  engine::MediaProbeResult probe = engine::probeMediaFile(file.string());
  if (!probe.ok()) return probe.error;
  if (probe.info.kind != "video") return "it has no picture";
  if (sound && probe.info.channels == 0) return "it has no sound";
  // Half a second of shortfall is accepted: for 10 s asked, 9.6 s passes and 9.4 s does not. A
  // longer file is not refused.
  if (probe.info.durationSeconds < seconds - 0.5)
    return engine::cat("it is ", probe.info.durationSeconds, " s long where ", seconds,
                       " s were asked for");
  return {};
}

}  // namespace

// Arguments are checked and the output is claimed before the core is built, so a bad command line
// fails before a GPU context is needed.
int recordCommand(const Args& args) {
  const std::string scene = args.get("scene", "");
  if (scene.empty()) throw UsageError("record needs --scene NAME");
  const auto output = args.get("output");
  if (!output || output->empty()) throw UsageError("record needs -o OUT.mp4");
  const double seconds = args.number("seconds", 0, 1.0 / 30.0, 3600);
  if (!args.get("seconds")) throw UsageError("record needs --seconds S");
  auto [width, height] = parseSize(args.get("size", "720x1280"));
  constexpr int kFps = 30;
  std::filesystem::path songPath;
  if (auto path = args.get("song")) songPath = std::filesystem::absolute(*path);
  // Declared before the core and the recorder, so a throw or the early return below still runs its
  // destructor, which removes the uncommitted temporary file.
  OutputFile out(args, {{"the song", songPath}}, OutputFile::Stdout::FragmentedMp4);

  CoreOptions o = coreOptions(args, kFps);
  o.screenWidth = width;
  o.screenHeight = height;
  Core core(o);
  if (!core.render())
    throw std::runtime_error("no GPU context, nothing can be drawn (see the log above)");

  std::shared_ptr<engine::AudioClipAsset> song;
  if (auto path = args.get("song")) {
    std::string error;
    song = engine::AudioClipAsset::decode(*path, error);
    if (!error.empty()) throw std::runtime_error(error);
  }
  loadScene(core, scene);

  // Recorder and song survive whatever scene changes the scene itself makes.
  engine::Object* holder = core.world().createObject("_Recording");
  core.world().dontDestroyOnLoad(holder);
  auto* recorder = holder->addComponent<engine::MovieRecorder>();
  recorder->width = width;
  recorder->height = height;
  recorder->frameRate = kFps;
  recorder->channels = song ? core.audio().channels() : 0;
  recorder->sampleRate = core.audio().sampleRate();
  // Recorded under the output's temporary name, renamed onto the output only once read back.
  recorder->folder = out.temporary().parent_path().string();
  recorder->fileName = out.temporary().filename().string();
  std::optional<engine::RecordingResult> result;
  // The handler writes into a local by reference, so the result is read only after
  // waitForCompletion.
  recorder->addCompletionHandler([&](const engine::RecordingResult& r) { result = r; });
  if (!recorder->startRecording()) {
    // Waiting even after a failed start gives the handler its chance to deliver the error used in
    // the message.
    recorder->waitForCompletion();
    throw std::runtime_error(result ? result->error : "the recording could not start");
  }
  {
    // Made before the first frame: pictures and sound both start with it.
    engine::CameraInput camera(*recorder, core.render()->screen());
    // Both inputs live in this block: stopRecording runs while they still exist, and they are gone
    // before the wait for completion.
    std::optional<engine::AudioInput> sound;
    if (song) {
      auto* player = holder->addComponent<engine::AudioSource>();
      player->setClip(song);
      player->play();
      sound.emplace(*recorder, core.audio());
    }
    // Rounded, not cut, so a product a hair under a whole number loses no frame: 2.5 s gives 75
    // steps, and the shortest length allowed, 1/30 s, gives one.
    const auto frames = static_cast<long long>(std::llround(seconds * kFps));
    for (long long f = 0; f < frames; ++f) core.step();
    recorder->stopRecording();
  }
  recorder->waitForCompletion();
  if (!result || !result->ok) {
    throw std::runtime_error(result ? result->error : "the recording did not complete");
  }
  // The file is read back under its temporary name, before commit, so a recording that is too
  // short or silent never takes the output's name.
  if (std::string wrong = checkRecording(result->path, seconds, song != nullptr); !wrong.empty()) {
    std::cerr << "orvel record: the recording is not complete: " << wrong << "\n";
    return 1;
  }
  out.commit();
  // With the video on standard output, printing the path would add text to its bytes.
  if (!out.toStandardOutput()) std::cout << out.path().string() << "\n";
  return 0;
}

}  // namespace orvel::cli
