// orvel render: a template record rendered to an MP4 the way the app makes one. The desktop host
// launches the core, sends the template, presses save, answers the export's host calls and saves
// the file; headless on the fixed 30 fps step, so it runs as fast as the machine renders.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include "Args.h"
#include "CommandSupport.h"
#include "DesktopHost.h"
#include "OutputFile.h"
#include "RenderRequest.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/Json.h"
#include "orvel/app/Core.h"
#include "orvel/core/HostRecords.h"
#include "orvel/export/ReplayCam.h"

namespace orvel::cli {

namespace fs = std::filesystem;

namespace {

// Percentage and time left on standard error: redrawn in place on a terminal, one line per
// tenth otherwise (a log file, CI).
class ProgressBar {
 public:
  ProgressBar() : tty_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

  void show(const ExportProgress& p) {
    using Phase = ExportProgress::Phase;
    if (p.phase != Phase::Export && p.phase != Phase::Save) {
      if (tty_ && p.phase != shownPhase_)
        draw(p.phase == Phase::Launch ? "launching" : "loading the template", -1);
      shownPhase_ = p.phase;
      return;
    }
    if (!recordingStarted_ && p.fraction > 0) {
      recordingStarted_ = true;
      recordStart_ = std::chrono::steady_clock::now();
    }
    const int percent = static_cast<int>(std::floor(p.fraction * 100));
    const char* label = p.phase == Phase::Save ? "saving" : "recording";
    if (tty_) {
      if (percent != shownPercent_ || p.phase != shownPhase_) draw(label, percent);
    } else {
      for (int decile = lastDecile_ + 1; decile <= percent / 10; ++decile) {
        std::lock_guard lock(mutex_);
        std::cerr << "render: " << decile * 10 << " %" << left(decile / 10.0) << "\n";
        lastDecile_ = decile;
      }
      if (p.phase == Phase::Save && shownPhase_ != Phase::Save) {
        std::lock_guard lock(mutex_);
        std::cerr << "render: saving\n";
      }
    }
    shownPercent_ = percent;
    shownPhase_ = p.phase;
  }

  // Log lines clear the bar first and it comes back after them.
  void log(engine::LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (tty_ && drawn_) std::cerr << "\r\033[K";
    std::cerr << "[" << engine::logLevelName(level) << "] " << text << "\n";
    if (tty_ && drawn_) std::cerr << line_ << std::flush;
  }

  void finish() {
    std::lock_guard lock(mutex_);
    if (tty_ && drawn_) std::cerr << "\r\033[K";
    drawn_ = false;
  }

 private:
  std::string left(double fraction) const {
    if (!recordingStarted_ || fraction <= 0.01) return "";
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - recordStart_).count();
    const auto seconds = static_cast<long>(std::lround(spent / fraction * (1 - fraction)));
    char text[32];
    std::snprintf(text, sizeof text, ", %ld:%02ld left", seconds / 60, seconds % 60);
    return text;
  }

  void draw(const char* label, int percent) {
    std::lock_guard lock(mutex_);
    line_ = engine::cat("\r\033[Krender: ", label);
    if (percent >= 0) {
      constexpr int kWidth = 30;
      const int filled = percent * kWidth / 100;
      line_ += engine::cat(" [", std::string(filled, '#'), std::string(kWidth - filled, '.'), "] ",
                           percent, " %", left(percent / 100.0));
    }
    std::cerr << line_ << std::flush;
    drawn_ = true;
  }

  bool tty_;
  std::chrono::steady_clock::time_point start_, recordStart_;
  bool recordingStarted_ = false;
  int shownPercent_ = -1;
  int lastDecile_ = 0;
  ExportProgress::Phase shownPhase_ = ExportProgress::Phase::Done;
  std::string line_;
  bool drawn_ = false;
  std::mutex mutex_;
};

// Machine-readable progress in the form of ffmpeg's -progress: key=value lines, each block ended
// by progress=continue, at most every half second of wall time, and a last block ended by
// progress=end when the run ends, done or not.
class ProgressFile {
 public:
  explicit ProgressFile(std::ostream& out) : out_(out) {}

  void update(const ExportProgress& p) {
    const auto now = std::chrono::steady_clock::now();
    if (!recordStart_ && p.recordedSeconds > 0) recordStart_ = now;
    seconds_ = p.recordedSeconds;
    if (now - lastWritten_ < std::chrono::milliseconds(500)) return;
    write("continue", now);
  }
  void end() { write("end", std::chrono::steady_clock::now()); }

 private:
  void write(const char* state, std::chrono::steady_clock::time_point now) {
    lastWritten_ = now;
    const double wall =
        recordStart_ ? std::chrono::duration<double>(now - *recordStart_).count() : 0;
    const long long frames = std::llround(seconds_ * 30);
    const long long micros = std::llround(seconds_ * 1e6);
    char time[32];
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld.%06lld", micros / 3600000000LL,
                  micros / 60000000LL % 60, micros / 1000000 % 60, micros % 1000000);
    out_ << "frame=" << frames << "\n";
    out_ << "fps=" << (wall > 0 ? engine::cat(std::lround(frames / wall * 100) / 100.0) : "0")
         << "\n";
    out_ << "out_time_us=" << micros << "\n";
    out_ << "out_time=" << time << "\n";
    out_ << "speed="
         << (wall > 0 ? engine::cat(std::lround(seconds_ / wall * 1000) / 1000.0, "x") : "N/A")
         << "\n";
    out_ << "progress=" << state << "\n" << std::flush;
  }

  std::ostream& out_;
  std::chrono::steady_clock::time_point lastWritten_{};
  std::optional<std::chrono::steady_clock::time_point> recordStart_;
  double seconds_ = 0;
};

// Every file a run reads, which its output may not replace.
NamedInputs requestInputs(const std::string& file, const RenderRequest& r) {
  const UserData& t = r.record;
  NamedInputs inputs{{"the song", t.SongPath},
                     {"the video", t.VideoPath},
                     {"the particle bundle", t.ParticleBundlePath},
                     {"the filter bundle", t.FilterBundlePath},
                     {"the transition bundle", t.TransitionBundlePath},
                     {"the catalogue song", r.catalogueSong},
                     {"the video effect bundle", r.videoEffect.substr(0, r.videoEffect.find('?'))}};
  if (file != "-") inputs.emplace_back("the request", fs::absolute(file));
  for (const std::string& p : t.imagesPath) inputs.emplace_back("a photo", p);
  if (const auto& s = r.slideshow) {
    inputs.emplace_back("the theme bundle", s->bundle);
    inputs.emplace_back("the theme's song", s->song);
    for (const std::string& p : s->photos) inputs.emplace_back("a photo", p);
  }
  if (!r.frame.empty()) inputs.emplace_back("the frame bundle", engine::split(r.frame, '?')[0]);
  if (const auto& f = r.fastTransition) {
    inputs.emplace_back("the fast-transition bundle", f->TransitionPath);
    inputs.emplace_back("the song", engine::split(f->SoundData, '?')[0]);
    for (const std::string& p : f->Images) inputs.emplace_back("a photo", p);
  }
  if (const auto& d = r.drip) {
    inputs.emplace_back("the drip bundle", d->record.DripBundlePath);
    inputs.emplace_back("the drip song", d->record.SongPath);
    for (const std::string& p : d->photos) inputs.emplace_back("a photo", p);
    for (const std::string& p : d->dripPhotos) inputs.emplace_back("a drip photo", p);
  }
  return inputs;
}

std::string joined(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += (out.empty() ? "" : "?") + p;
  return out;
}

// The messages the app sends for the request: a template record, or a theme's photos, theme,
// variant and texts (docs/host-interface.md).
CompositionMessages compositionOf(const RenderRequest& r) {
  if (const auto& s = r.slideshow) {
    CompositionMessages c;
    c.readyCall = "SlideshowLoaded";
    std::vector<engine::HostMessage> load;
    if (!s->photos.empty()) load.push_back({"LoadSlideshow", "ChangeImages", joined(s->photos)});
    load.push_back({"LoadSlideshow", "LoadThemeFromStorage", s->descriptor()});
    c.stages.push_back(load);
    if (s->variant)
      c.stages.push_back({{"LoadSlideshow", "changeThemeOriantaionAndColor", *s->variant}});
    if (s->texts) c.stages.push_back({{"VideoMakerData", "EditText", toJson(*s->texts)}});
    return c;
  }
  if (const auto& f = r.fastTransition)
    return {{{{"TransitionLoader", "TransitionData", Lumo::FastTransition::toJson(*f)}}},
            "TemplateLoaded"};
  if (const auto& d = r.drip) {
    CompositionMessages c;
    c.readyCall = "SlideshowLoaded";
    std::vector<engine::HostMessage> load;
    if (!d->photos.empty()) load.push_back({"LoadSlideshow", "ChangeImages", joined(d->photos)});
    load.push_back({"LoadDripData", "LoadDripTheme", toJson(d->record)});
    c.stages.push_back(load);
    if (!d->dripPhotos.empty())
      c.stages.push_back({{"LoadSlideshow", "DripSetPath", joined(d->dripPhotos)}});
    return c;
  }
  CompositionMessages c = CompositionMessages::of(r.record);
  // In the same frame, after the template: its TemplateLoaded then waits for the effect too.
  if (!r.videoEffect.empty())
    c.stages[0].push_back({"TemplateLoader", "LoadVideoEffect", r.videoEffect});
  // After the template's reset, which puts the layer back to none; the frame's bundle opens
  // while the song and photos load (one that cannot load ends the run with LoadFailed).
  for (int i = 0; i < r.layer; ++i)
    c.stages[0].push_back({"SettingController", "OnLayerButtonClicked", ""});
  if (!r.frame.empty()) c.stages[0].push_back({"FrameManager", "loadMyFrame", r.frame});
  return c;
}

}  // namespace

int renderCommand(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("render takes one REQUEST.json");
  const auto output = args.get("output");
  if (!output || output->empty()) throw UsageError("render needs -o OUT.mp4");
  const std::string quality = args.get("quality", "720");
  if (quality != "360" && quality != "480" && quality != "720")
    throw UsageError("--quality must be 360, 480 or 720");
  const auto aspect = args.get("aspect");
  if (aspect && *aspect != "0" && *aspect != "1" && *aspect != "2" && *aspect != "3")
    throw UsageError("--aspect must be 0 (9:16), 1 (4:5), 2 (1:1) or 3 (16:9)");
  const int apiLevel = static_cast<int>(args.number("api-level", 24, 1, 1000));
  VarnexLumo::ReplayCam::VideoRate rate;
  if (args.get("bitrate")) {
    rate.bitrate = static_cast<std::int64_t>(args.number("bitrate", 0, 1e5, 5e8));
    rate.crf = -1;
  }
  if (args.get("crf")) {
    const double crf = args.number("crf", VarnexLumo::ReplayCam::kDefaultCrf, 0, 51);
    if (crf != std::floor(crf)) throw UsageError("--crf must be a whole number from 0 to 51");
    rate.crf = static_cast<int>(crf);
  }

  // The progress file is opened before the work starts, so a bad path fails at once.
  std::unique_ptr<std::ofstream> progressFile;
  std::unique_ptr<ProgressFile> progress;
  if (auto where = args.get("progress")) {
    if (*where == "-" && args.flag("host-calls"))
      throw UsageError("--progress - and --host-calls would both write to standard output");
    if (*where == "-" && *output == "-")
      throw UsageError("--progress - and -o - would both write to standard output");
    if (*where != "-" && *output != "-" && fs::absolute(*where) == fs::absolute(*output))
      throw UsageError("--progress and -o name the same file");
    if (*where != "-") {
      progressFile = std::make_unique<std::ofstream>(*where, std::ios::trunc);
      if (!*progressFile)
        throw std::runtime_error(engine::cat("--progress: cannot write ", *where));
    }
    progress = std::make_unique<ProgressFile>(progressFile ? *progressFile : std::cout);
  }
  struct EndProgress {
    ProgressFile* p;
    ~EndProgress() {
      if (p) p->end();
    }
  } endProgress{progress.get()};

  if (*output == "-" && args.flag("host-calls"))
    throw UsageError("--host-calls and -o - would both write to standard output");

  RequestPlaces places;
  places.catalogue = args.get("assets-dir").value_or(Core::defaultAssetsDir().string());
  places.aspect = aspect;
  RenderRequest request = readRenderRequest(args.positional()[0], places);
  // Below platform 24 the host joins a song to a recording without sound: a video's own sound
  // cannot reach the file that way, and the built-in song would stand in for it.
  if (apiLevel < 24 && request.record.IsVideo == "1" && request.record.SongPath.empty())
    throw std::runtime_error(engine::cat(
        "--api-level ", apiLevel,
        ": below 24 the host joins a song, so a user video that keeps its own sound (IsVideo "
        "\"1\", SongPath empty) cannot be saved with it; use 24 or later, or give a SongPath"));
  for (const std::string& note : request.notes) engine::log::warning(note);
  OutputFile out(args, requestInputs(args.positional()[0], request),
                 OutputFile::Stdout::FragmentedMp4);

  // The bar and the closing line are the command's own warning-level talk: gone at error and quiet.
  const bool talk = engine::log::enabled(engine::LogLevel::Warning);
  ProgressBar bar;
  engine::log::setSink(
      [&bar](engine::LogLevel level, std::string_view text) { bar.log(level, text); });
  struct RestoreLog {
    ~RestoreLog() { engine::log::resetSink(); }
  } restore;

  constexpr double kFps = 30;
  CoreOptions options = coreOptions(args, kFps);
  options.drawScreen = false;  // only the recording is looked at
  Core core(options);
  if (!core.render())
    throw std::runtime_error("no GPU context, nothing can be drawn (see the log above)");
  DesktopHostOptions hostOptions;
  hostOptions.quality = quality;
  hostOptions.apiLevel = apiLevel;
  hostOptions.catalogueDir =
      core.options().assetsDir.empty() ? Core::defaultAssetsDir() : core.options().assetsDir;
  hostOptions.builtInSong = request.catalogueSong;
  hostOptions.output = out.temporary();
  auto host = std::make_shared<DesktopHost>(core.host(), hostOptions);
  if (args.flag("host-calls"))
    host->onCall = [](const engine::HostCall& c) {
      std::cout << engine::hostCallToJsonLine(c) << std::endl;
    };
  core.host().setSink(host);

  VarnexLumo::ReplayCam::videoRate = rate;
  const auto started = std::chrono::steady_clock::now();
  ExportRun run(core, *host, compositionOf(request));
  run.particleTexts = request.particleTexts;
  run.texts = request.texts;
  run.stickers = request.stickers;
  run.video = request.video;
  // Wall time per phase, for the closing line: where a slow render spent its time.
  double phaseSeconds[5] = {};
  auto phaseStart = started;
  ExportProgress::Phase phase = ExportProgress::Phase::Launch;
  const std::size_t photos = request.record.imagesPath.size();
  bool photosTold = false;
  run.onProgress = [&](const ExportProgress& p) {
    if (const auto& shown = host->photosShown(); shown && !photosTold) {
      photosTold = true;
      if (shown->places >= 0 && photos > static_cast<std::size_t>(shown->places))
        engine::log::warning(
            engine::cat("template.imagesPath: ", photos, " photos, but the transition template ",
                        request.record.TransitionPrefabName, " has places for ", shown->places,
                        ": the video shows the first ", shown->places));
    }
    if (talk) bar.show(p);
    if (progress) progress->update(p);
    if (p.phase != phase) {
      const auto now = std::chrono::steady_clock::now();
      phaseSeconds[static_cast<int>(phase)] +=
          std::chrono::duration<double>(now - phaseStart).count();
      phaseStart = now;
      phase = p.phase;
    }
  };
  std::optional<fs::path> saved = run.run();
  bar.finish();
  if (!saved) throw std::runtime_error(run.error());
  out.commit();  // checked by the run: only now does the output name change
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  auto tenths = [](double s) { return std::lround(s * 10) / 10.0; };
  if (talk)
    std::cerr << "orvel render: wrote "
              << (out.toStandardOutput() ? "standard output" : out.path().string()) << " in "
              << tenths(took) << " s (launch " << tenths(phaseSeconds[0]) << " s, template "
              << tenths(phaseSeconds[1]) << " s, export " << tenths(phaseSeconds[2])
              << " s, saving " << tenths(phaseSeconds[3]) << " s)\n";
  return 0;
}

}  // namespace orvel::cli
