// The desktop host: plays the app's part around the core. It answers the core's host calls as the
// app does (a quality for an export, its platform level once the preview is up, the song joined
// to a recording that has none, the finished file saved), and drives a whole export through host
// messages only: launch, template, save, export scene, hand-over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RenderRequest.h"
#include "engine/core/Math.h"
#include "engine/host/HostBridge.h"
#include "orvel/core/HostRecords.h"

namespace orvel {
class Core;
}

namespace orvel::cli {

struct DesktopHostOptions {
  std::string quality = "720";  // answer to ExportVideo: "360", "480" or "720"
  int apiLevel = 24;            // sent with checkAndroidVersion; below 24 the core records no sound
  // The app's catalogue: the built-in song "NAME.mp3" is <catalogueDir>/songs/NAME.<any extension>.
  std::filesystem::path catalogueDir;
  // The catalogue song a request named for the built-in song; overrides the lookup when set.
  std::filesystem::path builtInSong;
  // Where the finished MP4 is saved (the app's gallery); empty: it stays in the app's folder. A
  // name of the caller's own (the command's temporary file, renamed once checked): it is written
  // there directly, and the recording in the app's folder is gone once the save ends either way.
  std::filesystem::path output;
};

class DesktopHost : public engine::HostSink {
 public:
  DesktopHost(engine::HostBridge& bridge, DesktopHostOptions options);
  ~DesktopHost() override;  // waits for a save in progress
  DesktopHost(const DesktopHost&) = delete;

  // A call from the core (main thread). Answers go back as host messages, delivered next frame.
  void hostCall(const engine::HostCall& call) override;
  // A host message the app sends: posted, and a template's or picked song's cut remembered for
  // the join (LoadWholeData, GetSelectedMusicPath).
  void send(engine::HostMessage message);
  // Main thread, between frames: a finished save is answered with addAudioSuccessTovan (or
  // addAudioFail) to AddAudioLoding.
  void poll();

  // Every call is also passed here (the desktop command prints them).
  std::function<void(const engine::HostCall&)> onCall;

  std::size_t count(std::string_view method) const;
  const std::vector<engine::HostCall>& calls() const { return calls_; }
  std::size_t callsSinceLoad() const { return calls_.size() - loadMark_; }
  // EnableFooter since the last LoadWholeData sent.
  bool footerEnabledSinceLoad() const;
  // The cut's length in seconds from TemplateLoaded since the last LoadWholeData sent.
  std::optional<double> templateLoadedSinceLoad() const;
  // The first argument of the first `method` call since the last load, as seconds.
  std::optional<double> loadedSinceLoad(std::string_view method) const;
  // The calls from here on are the current load's (a composition sent in several messages).
  void markLoad();
  // The last PhotosShown: the template's places for photos and the photos it was given.
  struct PhotoPlaces {
    int places = 0, photos = 0;
  };
  const std::optional<PhotoPlaces>& photosShown() const { return photosShown_; }
  // The last ExportProgress: seconds recorded of the total.
  struct Recorded {
    double seconds = 0, total = 0;
  };
  const std::optional<Recorded>& exportProgress() const { return exportProgress_; }
  bool previewUp() const { return previewUp_; }
  bool saving() const { return saving_; }
  // The saved file, once the save finished and was answered.
  const std::optional<std::filesystem::path>& saved() const { return saved_; }
  // Why the export or the save failed (an ExportFailed call, a join that failed).
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  struct SongCut {
    std::string path;
    double start = 0;
  };
  struct Outcome {
    bool ok = false;
    std::filesystem::path path;
    std::string error;
  };
  void startSave(const std::filesystem::path& recording, std::function<Outcome()> work);
  void removeRecording(const std::filesystem::path& recording) const;
  std::filesystem::path resolveSong(const std::string& path, const std::string& flag,
                                    double& start) const;
  std::filesystem::path destinationFor(const std::filesystem::path& recording) const;
  std::filesystem::path takeRecording(const std::filesystem::path& recording) const;

  engine::HostBridge& bridge_;
  DesktopHostOptions options_;
  std::vector<engine::HostCall> calls_;
  std::size_t loadMark_ = 0;
  bool previewUp_ = false;
  std::optional<SongCut> song_;
  struct Prepared {
    std::string song, flag, fileName;
  };
  std::optional<Prepared> prepared_;  // the last prepareSongForCreateVideo
  std::optional<std::filesystem::path> saved_;
  std::optional<std::string> failure_;
  std::optional<PhotoPlaces> photosShown_;
  std::optional<Recorded> exportProgress_;
  bool saving_ = false;
  std::thread worker_;
  std::mutex mutex_;
  std::optional<Outcome> outcome_;  // set by the worker
};

// Why a saved video is not the export asked for (no picture, no sound, shorter than the cut by
// more than half a second), or "" when it is.
std::string checkSavedVideo(const std::filesystem::path& file, double expectedSeconds);

// One export of a template record, start to finish, on a core whose sink is `host`.
struct ExportRunLimits {
  int launchFrames = 600;       // launch scene to preview
  int previewFrames = 1800;     // template loaded and playing
  int extraExportFrames = 900;  // beyond the song cut's length
  double saveSeconds = 600;     // join or move, wall clock
  int cleanupFrames = 45;       // the hand-over's clean-up after addAudioSuccessTovan
  // After a phase's frames, how long it may still wait, stepping gently, for work on other
  // threads (loads, the encoder's last frames): frames cost next to nothing when little is
  // drawn, so a frame count alone is outrun by the workers.
  double workerSeconds = 60;
};

struct ExportProgress {
  enum class Phase { Launch, Preview, Export, Save, Done } phase = Phase::Launch;
  double fraction = 0;         // of the recording, 0..1
  double recordedSeconds = 0;  // of the video, so far
};

// What the app sends to put a composition on the preview: stages of host messages. The first
// stage is ready once the core made `readyCall` (its argument: the video's length in seconds)
// and an EnableFooter call after it was sent; every later stage (a variant, the user's texts)
// once an EnableFooter follows it.
struct CompositionMessages {
  std::vector<std::vector<engine::HostMessage>> stages;
  std::string readyCall = "TemplateLoaded";
  // The template record, as LoadWholeData.
  static CompositionMessages of(const UserData& record);
};

class ExportRun {
 public:
  ExportRun(Core& core, DesktopHost& host, UserData request);
  ExportRun(Core& core, DesktopHost& host, CompositionMessages composition);

  // Called once the preview plays the template, before the user's edits.
  std::function<void(Core&)> onPreviewPlaying;
  // Called once the edits are in, before the save button is pressed.
  std::function<void(Core&)> onPreviewReady;
  // Called after every frame.
  std::function<void(const ExportProgress&)> onProgress;
  ExportRunLimits limits;
  // What the user puts over the template before saving, as the app sends it: the particle's
  // texts, text overlays typed and styled, stickers placed with the fingers.
  std::string particleTexts;
  std::vector<TextRequest> texts;
  std::vector<StickerRequest> stickers;
  // A user video moved by the fingers on the preview (before the texts and stickers go on it).
  TouchPlacement video;

  // The saved file, or std::nullopt with error() saying what failed.
  std::optional<std::filesystem::path> run();
  const std::string& error() const { return error_; }

 private:
  bool stepUntil(int frames, ExportProgress::Phase phase, const std::function<bool()>& done);
  std::nullopt_t fail(std::string why);
  // Sends the edits; "" when done, else why not.
  std::string edit();
  void step();
  // Touches on the editor surface: each stroke is a list of editor points per finger, played
  // one point a frame, the fingers going down on the first and up after the last.
  void touch(const std::vector<std::vector<engine::Vec2>>& fingers);
  // The fingers on the overlay just added (in the middle, on top): dragged, pinched, turned.
  void placeByTouch(const TouchPlacement& place);

  Core& core_;
  DesktopHost& host_;
  CompositionMessages composition_;
  std::string error_;
  ExportProgress progress_;
};

}  // namespace orvel::cli
