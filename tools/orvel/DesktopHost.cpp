#include "DesktopHost.h"

#include <chrono>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/TempFile.h"
#include "engine/core/Text.h"
#include "engine/input/TouchInput.h"
#include "engine/media/MediaProbe.h"
#include "engine/record/SoundTrackJoin.h"
#include "orvel/app/Core.h"
#include "orvel/app/Diagnostics.h"
#include "orvel/core/HostRecords.h"

namespace orvel::cli {

namespace fs = std::filesystem;

namespace {

// The scene objects the app's messages go to (docs/host-interface.md).
constexpr const char* kSettings = "SettingController";
constexpr const char* kLoader = "TemplateLoader";
constexpr const char* kHandOver = "AddAudioLoding";
// The export scene's host-visible failure.
constexpr std::string_view kExportFailed = "ExportFailed";

const std::string& arg(const engine::HostCall& c, std::size_t i) {
  static const std::string none;
  return i < c.args.size() ? c.args[i] : none;
}

// Renames, or copies when the two are on different disks. `to` is a name of this run alone (the
// command's temporary file), so a copy cut short is removed and never seen.
void moveFile(const fs::path& from, const fs::path& to) {
  std::error_code err;
  fs::rename(from, to, err);
  if (!err) return;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, err);
  if (err) {
    std::error_code ignored;  // the copy's error is the one to report
    fs::remove(to, ignored);
    throw std::runtime_error(
        engine::cat("cannot save ", from.string(), " as ", to.string(), ": ", err.message()));
  }
  fs::remove(from, err);
}

}  // namespace

DesktopHost::DesktopHost(engine::HostBridge& bridge, DesktopHostOptions options)
    : bridge_(bridge), options_(std::move(options)) {}

DesktopHost::~DesktopHost() {
  if (worker_.joinable()) worker_.join();
}

std::size_t DesktopHost::count(std::string_view method) const {
  std::size_t n = 0;
  for (const auto& c : calls_) n += c.method == method;
  return n;
}

bool DesktopHost::footerEnabledSinceLoad() const {
  for (std::size_t i = loadMark_; i < calls_.size(); ++i)
    if (calls_[i].method == "EnableFooter") return true;
  return false;
}

std::optional<double> DesktopHost::templateLoadedSinceLoad() const {
  return loadedSinceLoad("TemplateLoaded");
}

std::optional<double> DesktopHost::loadedSinceLoad(std::string_view method) const {
  for (std::size_t i = loadMark_; i < calls_.size(); ++i)
    if (calls_[i].method == method) return engine::parseDouble(arg(calls_[i], 1)).value_or(0);
  return std::nullopt;
}

void DesktopHost::markLoad() {
  loadMark_ = calls_.size();
  photosShown_.reset();
}

void DesktopHost::send(engine::HostMessage message) {
  if (message.method == "LoadWholeData") {
    loadMark_ = calls_.size();
    photosShown_.reset();
    if (auto r = parseUserData(message.arg)) {
      SongCut cut{r->SongPath, 0};
      if (auto s = engine::parseDouble(r->AudioStartTime)) cut.start = *s;
      song_ = cut;
    }
  } else if (message.method == "TransitionData") {
    // A fast transition's song, for the join below platform 24: from its start time, if any.
    if (auto r = Lumo::FastTransition::parseTransitionData(message.arg)) {
      auto parts = engine::split(r->SoundData, '?');
      SongCut cut{parts.empty() ? "" : parts[0], 0};
      if (parts.size() == 3)
        if (auto s = engine::parseDouble(parts[1])) cut.start = *s;
      song_ = cut;
    }
  } else if (message.method == "GetSelectedMusicPath") {
    auto parts = engine::split(message.arg, '?');
    if (parts.size() >= 3) {
      SongCut cut{parts[0], 0};
      if (auto s = engine::parseDouble(parts[1])) cut.start = *s;
      song_ = cut;
    }
  }
  bridge_.post(std::move(message));
}

void DesktopHost::hostCall(const engine::HostCall& call) {
  calls_.push_back(call);
  if (onCall) onCall(call);
  const std::string& m = call.method;
  if (m == "LuanchApp" || m == "LoadVideo") {
    // The preview scene is up (opened by the launcher or back from an export): the app tells it
    // its platform level now, before anything can start an export.
    previewUp_ = true;
    bridge_.post({kSettings, "checkAndroidVersion", std::to_string(options_.apiLevel)});
  } else if (m == "ExportVideo") {
    bridge_.post({kSettings, "OnSelectQuality", options_.quality});
  } else if (m == "prepareSongForCreateVideo") {
    // activity, song path, output folder, file name, storage flag, video length: kept for the
    // join, and the song looked up now, so a missing one shows in the log while recording.
    prepared_ = Prepared{arg(call, 1), arg(call, 4), arg(call, 3)};
    double start = 0;
    try {
      resolveSong(prepared_->song, prepared_->flag, start);
    } catch (const std::exception& e) {
      engine::log::error(
          engine::cat("Host: the song for ", prepared_->fileName, " cannot be joined: ", e.what()));
    }
  } else if (m == "createVideo") {
    // activity, song path, output folder, file name, storage flag; a call without a song takes
    // the one prepared for that file.
    const fs::path recording = takeRecording(fs::path(arg(call, 2)) / arg(call, 3));
    std::string songPath = arg(call, 1), flag = arg(call, 4);
    if (songPath.empty() && prepared_ && prepared_->fileName == arg(call, 3)) {
      songPath = prepared_->song;
      flag = prepared_->flag;
    }
    double start = 0;
    fs::path song;
    try {
      song = resolveSong(songPath, flag, start);
    } catch (const std::exception& e) {
      failure_ = engine::cat("the song cannot be joined: ", e.what());
      removeRecording(recording);
      bridge_.post({kHandOver, "addAudioFail", ""});
      return;
    }
    const fs::path out = destinationFor(recording);
    startSave(recording, [recording, song, start, out]() -> Outcome {
      engine::RecordingResult r = engine::joinSoundTrack({recording, song, start, out});
      if (!r.ok)
        return {false, out, engine::cat("joining the song to ", recording.string(), ": ", r.error)};
      std::error_code ignored;
      if (out != recording) fs::remove(recording, ignored);  // the soundless copy was only a step
      return {true, out, {}};
    });
  } else if (m == "WithAudiocreateVideo") {
    // activity, output folder, file name: the recording is complete; it only needs saving.
    const fs::path recording = takeRecording(fs::path(arg(call, 1)) / arg(call, 2));
    const fs::path out = destinationFor(recording);
    startSave(recording, [recording, out]() -> Outcome {
      try {
        if (out != recording) moveFile(recording, out);
        return {true, out, {}};
      } catch (const std::exception& e) {
        return {false, out, e.what()};
      }
    });
  } else if (m == "LoadFailed") {
    // what, path, reason: the preview would not be the one asked for.
    failure_ = engine::cat("the ", arg(call, 1), " could not be loaded: ", arg(call, 2), ": ",
                           arg(call, 3));
  } else if (m == "PhotosShown") {
    photosShown_ = PhotoPlaces{static_cast<int>(engine::parseInt(arg(call, 1)).value_or(0)),
                               static_cast<int>(engine::parseInt(arg(call, 2)).value_or(0))};
  } else if (m == "ExportProgress") {
    // percent, seconds recorded, total seconds
    exportProgress_ = Recorded{engine::parseDouble(arg(call, 2)).value_or(0),
                               engine::parseDouble(arg(call, 3)).value_or(0)};
  } else if (m == kExportFailed) {
    // activity, then the reason
    std::string reason;
    for (std::size_t i = 1; i < call.args.size(); ++i) reason += (i > 1 ? " " : "") + call.args[i];
    failure_ = engine::cat("the export failed: ",
                           reason.empty() ? std::string("no reason given") : reason);
  }
}

fs::path DesktopHost::destinationFor(const fs::path& recording) const {
  return options_.output.empty() ? recording : options_.output;
}

fs::path DesktopHost::takeRecording(const fs::path& recording) const {
  if (options_.output.empty()) return recording;  // it stays: it is the result
  // Under a temporary name at once, in the same folder: a process killed while saving leaves a
  // file that the next start sweeps, never one that looks like a finished recording.
  const fs::path taken = engine::temporaryNameFor(recording);
  std::error_code err;
  fs::rename(recording, taken, err);
  return err ? recording : taken;
}

fs::path DesktopHost::resolveSong(const std::string& path, const std::string& flag,
                                  double& start) const {
  if (flag == "0") {
    // The built-in song arrives as its clip's name + ".mp3"; the app has it in its catalogue.
    start = 0;
    if (!options_.builtInSong.empty()) return options_.builtInSong;
    const std::string stem = fs::path(path).stem().string();
    std::error_code err;
    const fs::path folder = options_.catalogueDir / "songs";
    for (fs::directory_iterator it(folder, err), end; !err && it != end; it.increment(err))
      if (it->is_regular_file() && it->path().stem() == stem) return it->path();
    throw std::runtime_error(engine::cat("no catalogue song '", stem, "' in ", folder.string()));
  }
  start = song_ && song_->path == path ? song_->start : 0;
  if (!song_ || song_->path != path)
    engine::log::warning(
        engine::cat("Host: the song ", path, " was not sent by this host; joining from its start"));
  return path;
}

void DesktopHost::removeRecording(const fs::path& recording) const {
  // Only when the save goes elsewhere: a recording kept in the app's folder is the result.
  std::error_code ignored;
  if (!options_.output.empty() && fs::is_regular_file(fs::symlink_status(recording, ignored)))
    fs::remove(recording, ignored);
}

void DesktopHost::startSave(const fs::path& recording, std::function<Outcome()> work) {
  if (saving_) {
    engine::log::warning("Host: a save is already running; this one is ignored");
    return;
  }
  if (worker_.joinable()) worker_.join();
  saving_ = true;
  // The recording is this host's from here: an interrupt removes it, and so does a failed save,
  // so nothing is left in the app's folder either way.
  auto owned =
      options_.output.empty() ? nullptr : std::make_shared<engine::FileInFlight>(recording);
  worker_ = std::thread([this, recording, owned, work = std::move(work)] {
    Outcome o;
    try {
      o = work();
    } catch (const std::exception& e) {
      o.error = e.what();
    } catch (...) {
      o.error = "unknown failure";
    }
    if (!o.ok) removeRecording(recording);
    std::lock_guard lock(mutex_);
    outcome_ = std::move(o);
  });
}

void DesktopHost::poll() {
  std::optional<Outcome> o;
  {
    std::lock_guard lock(mutex_);
    o.swap(outcome_);
  }
  if (!o) return;
  if (worker_.joinable()) worker_.join();
  saving_ = false;
  if (o->ok) {
    saved_ = o->path;
    bridge_.post({kHandOver, "addAudioSuccessTovan", ""});
  } else {
    failure_ = o->error;
    bridge_.post({kHandOver, "addAudioFail", ""});
  }
}

std::string checkSavedVideo(const fs::path& file, double expectedSeconds) {
  engine::MediaProbeResult probe = engine::probeMediaFile(file.string());
  if (!probe.ok()) return probe.error;
  const engine::MediaFileInfo& i = probe.info;
  if (i.kind != "video") return engine::cat(file.string(), " has no picture");
  if (i.channels == 0) return engine::cat(file.string(), " has no sound");
  // The recording may stop a frame or two late; a short one lost its end.
  if (i.durationSeconds < expectedSeconds - 0.5)
    return engine::cat(file.string(), " is ", i.durationSeconds, " s long where the cut is ",
                       expectedSeconds, " s");
  return {};
}

// ---- ExportRun ----

CompositionMessages CompositionMessages::of(const UserData& record) {
  return {{{{kLoader, "LoadWholeData", toJson(record)}}}, "TemplateLoaded"};
}

ExportRun::ExportRun(Core& core, DesktopHost& host, UserData request)
    : ExportRun(core, host, CompositionMessages::of(request)) {}

ExportRun::ExportRun(Core& core, DesktopHost& host, CompositionMessages composition)
    : core_(core), host_(host), composition_(std::move(composition)) {}

std::nullopt_t ExportRun::fail(std::string why) {
  error_ = std::move(why);
  return std::nullopt;
}

bool ExportRun::stepUntil(int frames, ExportProgress::Phase phase,
                          const std::function<bool()>& done) {
  progress_.phase = phase;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (int f = 0;; ++f) {
    if (done()) return true;
    if (host_.failure()) return false;
    if (f >= frames) {
      const auto now = std::chrono::steady_clock::now();
      if (!deadline)
        deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(limits.workerSeconds));
      if (now >= *deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host_.poll();
    core_.step();
    if (onProgress) onProgress(progress_);
  }
}

void ExportRun::touch(const std::vector<std::vector<engine::Vec2>>& fingers) {
  const std::optional<orvel::diagnostics::EditorOnScreen> screen =
      orvel::diagnostics::editorSurfaceOnScreen();
  if (!screen || fingers.empty()) return;
  std::size_t steps = 0;
  for (const auto& f : fingers) steps = std::max(steps, f.size());
  constexpr int kFirstId = 900;  // apart from the ids a window or script uses
  for (std::size_t step = 0; step <= steps; ++step) {
    for (std::size_t i = 0; i < fingers.size(); ++i) {
      const auto& path = fingers[i];
      if (path.empty()) continue;
      const int id = kFirstId + static_cast<int>(i);
      if (step == steps)
        core_.touches().feed(id, engine::TouchPhase::Ended, screen->at(path.back()));
      else
        core_.touches().feed(id, step == 0 ? engine::TouchPhase::Began : engine::TouchPhase::Moved,
                             screen->at(path[std::min(step, path.size() - 1)]));
    }
    host_.poll();
    core_.step();
  }
}

void ExportRun::placeByTouch(const TouchPlacement& place) {
  // One finger drags it from the middle (first past the pan's start distance, so that even a
  // short move is one), then two on it pinch and turn it about its middle.
  const engine::Vec2 to{static_cast<float>(place.x), static_cast<float>(place.y)};
  const bool drag = to.x != 0 || to.y != 0, pinch = place.scale != 1 || place.rotation != 0;
  if (!drag && !pinch) return;
  step();  // what the host sent is in: a text's button has its text's size
  if (drag) {
    std::vector<engine::Vec2> path{{0, 0}, {120, 0}};
    for (int k = 1; k <= 12; ++k) {
      const float f = static_cast<float>(k) / 12;
      path.push_back({120 + (to.x - 120) * f, to.y * f});
    }
    touch({path});
  }
  if (pinch) {
    // First well past the pinch's and the turn's start (a small change alone would not start
    // them), then to the end: the recognisers count everything since the fingers came down.
    constexpr float kReach = 40;  // editor units from the middle, inside the button
    std::vector<engine::Vec2> a, b;
    for (int k = 0; k <= 24; ++k) {
      const double f = k <= 8 ? k / 8.0 : (k - 8) / 16.0;
      const double spread = k <= 8 ? 1 + 0.4 * f : 1.4 + (place.scale - 1.4) * f;
      const double turn = k <= 8 ? 6 * f : 6 + (place.rotation - 6) * f;
      const double r = kReach * spread;
      const double angle = turn * 3.14159265358979 / 180;
      const engine::Vec2 d{static_cast<float>(r * std::cos(angle)),
                           static_cast<float>(r * std::sin(angle))};
      a.push_back({to.x - d.x, to.y - d.y});
      b.push_back({to.x + d.x, to.y + d.y});
    }
    touch({a, b});
  }
}

std::string ExportRun::edit() {
  const int waitFrames = limits.previewFrames;
  if (!particleTexts.empty()) host_.send({"SelectText", "EditText", particleTexts});
  placeByTouch(video);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextRequest& t = texts[i];
    // The core's panel: a style, Next (taken once the style is in), then the app's text
    // controller gives the overlay its text and style.
    const std::size_t opened = host_.count("openTextController");
    host_.send({"TextControll", "AddText", t.style.string()});
    host_.send({"LoadText", "NEXT_EditText", ""});
    if (!stepUntil(waitFrames, ExportProgress::Phase::Preview,
                   [&] { return host_.count("openTextController") > opened; }))
      return host_.failure() ? *host_.failure()
                             : engine::cat("texts[", i, "]: the overlay did not open");
    host_.send({"EditStickerTextData", "EditStickerText", toJson(TextData{"", "", {t.text}})});
    for (const auto& [method, arg] : t.messages) host_.send({"LoadText", method, arg});
    placeByTouch(t.place);
  }
  for (std::size_t i = 0; i < stickers.size(); ++i) {
    const StickerRequest& s = stickers[i];
    host_.send({"StickerManager", "AddSticker", s.bundle.string()});
    if (!stepUntil(waitFrames, ExportProgress::Phase::Preview,
                   [&] { return orvel::diagnostics::stickerCount() > i; }))
      return host_.failure() ? *host_.failure()
                             : engine::cat("stickers[", i, "]: the sticker did not come");
    step();
    placeByTouch(s.place);
  }
  if (!texts.empty() || !stickers.empty() || !particleTexts.empty()) step();
  return {};
}

void ExportRun::step() {
  host_.poll();
  core_.step();
}

std::optional<fs::path> ExportRun::run() {
  using Phase = ExportProgress::Phase;
  auto timedOut = [&](const char* what, int frames) {
    if (host_.failure()) return fail(*host_.failure());
    return fail(engine::cat(what, " within ", frames, " frames (", frames / 30, " s) and ",
                            limits.workerSeconds, " s more; see the log above"));
  };
  if (!core_.scenes().loadScene("Launch")) return fail("the launch scene could not be loaded");
  // A scene that failed to load ends the wait at once, with its reason.
  if (!stepUntil(limits.launchFrames, Phase::Launch, [&] {
        return !core_.scenes().lastFailure().empty() ||
               (host_.previewUp() && core_.scenes().activeSceneName() == "_PreviewScreen");
      }))
    return timedOut("the preview scene did not open", limits.launchFrames);
  if (const std::string& why = core_.scenes().lastFailure(); !why.empty())
    return fail("a scene could not be loaded: " + why);

  // The composition, as the app sends it; ready once the core says every step is done (its
  // ready call) and the footer is back (the song plays, the photos are in). A piece that could
  // not be loaded (LoadFailed) ends the wait at once with its reason.
  const std::string& ready = composition_.readyCall;
  std::optional<double> length;
  for (std::size_t stage = 0; stage < composition_.stages.size(); ++stage) {
    host_.markLoad();
    for (const engine::HostMessage& m : composition_.stages[stage]) host_.send(m);
    const bool first = stage == 0;
    if (!stepUntil(limits.previewFrames, Phase::Preview, [&] {
          return host_.footerEnabledSinceLoad() &&
                 (!first || host_.loadedSinceLoad(ready).has_value());
        })) {
      if (host_.failure()) return fail(*host_.failure());
      return fail(engine::cat(
          "the preview did not get ready within ", limits.previewFrames, " frames (",
          limits.previewFrames / 30, " s) and ", limits.workerSeconds,
          " s more: no failure was reported, but the core never said ",
          first ? ready + (host_.loadedSinceLoad(ready) ? " (it did)" : "") + " and " : "",
          "EnableFooter", host_.footerEnabledSinceLoad() ? " (it did)" : "", " after ",
          composition_.stages[stage].empty() ? "nothing" : composition_.stages[stage][0].method,
          "; see the log above"));
    }
    if (first) length = host_.loadedSinceLoad(ready);
  }
  if (!length) return fail("nothing was sent to the preview");
  if (onPreviewPlaying) onPreviewPlaying(core_);
  if (std::string why = edit(); !why.empty()) return fail(why);
  core_.step();
  if (onPreviewReady) onPreviewReady(core_);

  // The save button; the host answers ExportVideo with the quality.
  const double seconds = *length;
  host_.send({kSettings, "SaveVideo", ""});
  const int exportFrames = static_cast<int>(seconds * 30) + limits.extraExportFrames;
  const bool recorded = stepUntil(exportFrames, Phase::Export, [&] {
    if (const auto& p = host_.exportProgress(); p && p->total > 0) {
      progress_.fraction = std::clamp(p->seconds / p->total, 0.0, 1.0);
      progress_.recordedSeconds = p->seconds;
    }
    return host_.saving() || host_.saved().has_value();
  });
  if (!recorded) return timedOut("the export did not finish recording", exportFrames);

  // The app joins or saves on its own thread; the export scene waits for its answer.
  progress_.phase = Phase::Save;
  progress_.fraction = 1;
  progress_.recordedSeconds = seconds;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.saveSeconds);
  while (host_.saving() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host_.poll();
    if (onProgress) onProgress(progress_);
  }
  if (host_.saving())
    return fail(engine::cat("saving took longer than ", limits.saveSeconds, " s"));
  if (host_.failure()) return fail(*host_.failure());
  // The hand-over's clean-up runs across frames (about 1 s).
  for (int f = 0; f < limits.cleanupFrames; ++f) {
    host_.poll();
    core_.step();
    if (onProgress) onProgress(progress_);
  }
  progress_.phase = Phase::Done;
  if (onProgress) onProgress(progress_);
  if (host_.failure()) return fail(*host_.failure());
  if (!host_.saved()) return fail("the export ended without a saved video");
  // What the core handed over is checked before it counts as done: an empty or cut-short video
  // is removed, not reported as a success.
  if (std::string wrong = checkSavedVideo(*host_.saved(), seconds); !wrong.empty()) {
    std::error_code ignored;
    fs::remove(*host_.saved(), ignored);
    return fail(engine::cat("the saved video is not complete: ", wrong));
  }
  return host_.saved();
}

}  // namespace orvel::cli
