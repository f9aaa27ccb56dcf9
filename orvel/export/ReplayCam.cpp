#include "orvel/export/ReplayCam.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/media/AudioInput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/CameraInput.h"
#include "engine/media/MovieRecorder.h"
#include "engine/prefs/Preferences.h"
#include "engine/record/RecordingResult.h"
#include "engine/render/Camera.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ShowToast.h"
#include "orvel/export/ApplyExportSetting.h"

namespace VarnexLumo {

using orvel::ExportController;
using orvel::ShowToast;

ReplayCam* ReplayCam::instance = nullptr;

namespace {

std::tm systemLocalTime() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Shortest text that reads back as the same float, with a '.' (the desktop's number format).
std::string decimalText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void setActive(engine::Object* o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

std::function<std::tm()> ReplayCam::localNow = systemLocalTime;

ReplayCam::ReplayCam() = default;

ReplayCam::~ReplayCam() {
  *self_ = nullptr;
  // Inputs go before the recorder they feed (a component destroyed with this object).
  cameraInput.reset();
  audioInput.reset();
}

void ReplayCam::reflect(engine::TypeBuilder<ReplayCam>& t) {
  t.field("videoWidth", &ReplayCam::videoWidth)
      .field("videoHeight", &ReplayCam::videoHeight)
      .field("microphoneSource", &ReplayCam::microphoneSource)
      .field("videoRecorder", &ReplayCam::videoRecorder);
  t.method("PauseRecording", &ReplayCam::PauseRecording)
      .method("ResumeRecording", &ReplayCam::ResumeRecording)
      .method("StartMicrophone", &ReplayCam::StartMicrophone)
      .method("StopMicrophone", &ReplayCam::StopMicrophone)
      .method("PlayAudio", &ReplayCam::PlayAudio);
}

ReplayCam::Size ReplayCam::recordingSize(const std::string& aspect, int quality) {
  const std::optional<orvel::Aspect> parsed = orvel::parseAspect(aspect);
  return parsed ? recordingSize(*parsed, quality) : Size{};
}

ReplayCam::Size ReplayCam::recordingSize(orvel::Aspect aspect, int quality) {
  int column = quality == 720 ? 0 : quality == 480 ? 1 : quality == 360 ? 2 : -1;
  if (column < 0) return {};
  static constexpr Size kTable[4][3] = {
      {{720, 1280}, {480, 854}, {360, 640}},  // "0" portrait
      {{720, 900}, {480, 600}, {360, 450}},   // "1" 4:5
      {{720, 720}, {480, 480}, {360, 360}},   // "2" square
      {{1280, 720}, {854, 480}, {640, 360}},  // "3" landscape
  };
  return kTable[static_cast<std::size_t>(aspect)][column];
}

std::int64_t ReplayCam::videoBitrate(int quality, bool capable, std::int64_t argument) {
  switch (quality) {
    case 720:
      return capable ? 2502895 : 5909760;
    case 480:
      return capable ? 1689457 : 4500000;
    case 360:
      return capable ? 844727 : 3000000;
    default:
      return argument;
  }
}

bool ReplayCam::capableDevice() {
  // A desktop has no gyroscope, and the renderer asks for nothing past GLES 3.0 (level 30). The
  // column is the ceiling of a constant-quality encode, and the lower one would hold the sample
  // template under 40 dB (bench/export/NOTES.md).
  return false;
}

ReplayCam::VideoRate ReplayCam::videoRate;

std::string ReplayCam::fileNameFor(const std::tm& t) {
  int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Orvel music video-%02d%02d%02d-%02d%02d%02d.mp4", t.tm_mday,
                t.tm_mon + 1, (t.tm_year + 1900) % 100, hour12, t.tm_min, t.tm_sec);
  return buf;
}

std::string ReplayCam::freeFileName(const std::string& folder, const std::string& name) {
  // Names go by the second (and a 12-hour clock): a second recording within the same second
  // would replace the first one still in the folder.
  const std::filesystem::path dir(folder);
  std::error_code ec;
  if (!std::filesystem::exists(dir / name, ec)) return name;
  const std::filesystem::path base(name);
  const std::string stem = base.stem().string(), extension = base.extension().string();
  for (int n = 2; n <= kMaxNameSuffix; ++n) {
    std::string candidate = engine::cat(stem, "-", n, extension);
    if (!std::filesystem::exists(dir / candidate, ec)) return candidate;
  }
  // All taken: the recorder never renames over a file, so the recording fails, reported.
  return name;
}

std::string ReplayCam::persistentDataPath() {
  if (auto* p = engine::Preferences::current()) return p->file().parent_path().string();
  return (std::filesystem::temp_directory_path() / "orvel-data").string();
}

void ReplayCam::awake() {
  if (!instance) instance = this;
  recordMicrophone = ShowToast::instance && ShowToast::instance->androidVertion >= 24;
}

void ReplayCam::onEnable() {
  if (sized_) return;
  sized_ = true;
  if (!ExportController::instance) return;
  Size s = recordingSize(ExportController::instance->CurrentSize,
                         ExportController::instance->VideoQuality);
  if (s.width > 0) {
    videoWidth = s.width;
    videoHeight = s.height;
  }
}

void ReplayCam::onDestroy() {
  *self_ = nullptr;
  if (instance == this) instance = nullptr;
}

engine::Camera* ReplayCam::mainCamera() const {
  return world() ? engine::Camera::main(*world()) : nullptr;
}

void ReplayCam::startCameraInput() {
  engine::Camera* camera = mainCamera();
  if (!camera) throw std::runtime_error("the scene has no main camera");
  // A second input on the same recorder (focus regained without a pause) would feed no
  // picture twice; the old one is replaced all the same, after its pending pictures.
  cameraInput =
      std::make_unique<engine::CameraInput>(*videoRecorder, std::vector<engine::Camera*>{camera});
}

void ReplayCam::stopCameraInput() { cameraInput.reset(); }

void ReplayCam::StartRecording(std::string AudioPath, std::string videopath) {
  engine::log::info(
      engine::cat("StartRecording AudioPath: ", AudioPath, " videopath: ", videopath));
  if (videoRecorder && videoRecorder->isRecording()) {
    // One recording at a time: renaming now would hand the running file over under a wrong name.
    engine::log::warning(engine::cat("StartRecording: already recording ", CurrentFileName));
    return;
  }
  engine::guarded("QRX Start video recording Ex :", [&] {
    engine::guarded("Loading panel ", [] {
      if (auto* a = Lumo::ApplyExportSetting::instance) setActive(a->_LoadingPanel.get(), false);
    });
    IsRecording = true;
    CurrentFileName =
        freeFileName(persistentDataPath(), fileNameFor(localNow ? localNow() : systemLocalTime()));

    int sampleRate = 0, channels = 0;
    engine::AudioSystem* audio = engine::AudioSystem::current();
    if (recordMicrophone && (!audio || audio->usesDevice())) {
      // A sound card pulls the mix on its own thread, where it cannot be taken: record the
      // picture alone and let the host join the song, as below platform 24.
      engine::log::warning(
          "StartRecording: the sound output cannot be recorded here; the host joins the song");
      recordMicrophone = false;
    }
    if (recordMicrophone) {
      sampleRate = audio->sampleRate();
      channels = audio->speakerMode() == engine::SpeakerMode::Mono ? 1 : 2;
    }

    if (!videoRecorder) videoRecorder = object().addComponent<engine::MovieRecorder>();
    engine::MovieRecorder& rec = *videoRecorder;
    if (!completionHandler_)
      completionHandler_ =
          rec.addCompletionHandler([self = self_](const engine::RecordingResult& r) {
            if (*self) (*self)->onRecordingComplete(r);
          });
    int quality = ExportController::instance ? ExportController::instance->VideoQuality : 0;
    rec.width = videoWidth;
    rec.height = videoHeight;
    rec.frameRate = kFrameRate;
    rec.sampleRate = sampleRate;
    rec.channels = channels;
    rec.bitrate = videoRate.bitrate > 0 ? videoRate.bitrate
                                        : videoBitrate(quality, capableDevice(), kBitrateArgument);
    rec.crf = videoRate.crf;
    rec.keyframeInterval = kKeyframeInterval;
    rec.fileName = CurrentFileName;
    rec.folder = persistentDataPath();
    if (!rec.startRecording()) throw std::runtime_error("the recorder did not start");
    Clock = rec.clock();

    startCameraInput();
    StartMicrophone();
    if (recordMicrophone) {
      // The mix of the export scene, where only the recorder's song plays.
      audioInput = std::make_unique<engine::AudioInput>(rec, *audio);
    } else {
      ShowToast* st = ShowToast::instance;
      float length = ExportController::instance ? ExportController::instance->TotalVideoLength : 0;
      orvel::hostCall("prepareSongForCreateVideo",
                      {st ? st->AudioPath : "", videopath, CurrentFileName,
                       st ? st->SDCardorDefalt : "0", decimalText(length)},
                      "Error  prepareSongForCreateVideo === ");
    }
  });
  engine::log::info("StartRecording finished");
}

void ReplayCam::StartMicrophone() {
  engine::AudioSource* mic = microphoneSource.get();
  if (!mic) {
    engine::log::warning("StartMicrophone: the recorder has no audio player");
    return;
  }
  ShowToast* st = ShowToast::instance;
  ExportController* ec = ExportController::instance;
  // No microphone is ever opened, so its recording position is 0.
  constexpr std::int64_t kMicrophonePosition = 0;
  // A drip theme records its own song too, as a photo slideshow does (its export has no
  // template song to play).
  const orvel::CompositionKind kind = orvel::currentCompositionKind();
  if (st && (kind == orvel::CompositionKind::Slideshow || kind == orvel::CompositionKind::Drip)) {
    mic->setClip(st->FinalAudioClip);
    mic->setTimeSamples(kMicrophonePosition);
    mic->setLoop(true);
    mic->setMute(false);
    PlayAudio();
  } else if (!ec || !ec->IsSelectedVideo || ec->isStorageSound) {
    if (auto* a = Lumo::ApplyExportSetting::instance) mic->setClip(a->_LumoClip);
    mic->setTimeSamples(kMicrophonePosition);
    mic->setLoop(false);
    mic->play();
    mic->setMute(false);
  } else {
    mic->setMute(false);
    mic->setVolume(0.4f);
    mic->play();
  }
}

void ReplayCam::StopMicrophone() {
  // The default microphone device is never opened here: nothing to end.
}

void ReplayCam::PlayAudio() {
  engine::AudioSource* mic = microphoneSource.get();
  float start = ShowToast::instance ? ShowToast::instance->AudiostartTime : 0;
  if (mic) {
    mic->play();
    mic->setTime(start);
  }
  isSoundPlaying = true;
  CurrentSoundTime = start;
}

void ReplayCam::StopRecording(std::string audioPath, std::string videopath, std::string fileName) {
  engine::log::info(engine::cat("StopRecording audioPath: ", audioPath, " videopath: ", videopath,
                                " fileName: ", fileName));
  engine::guarded("QRX Stop video recording Ex :", [&] {
    IsRecording = false;
    engine::AudioSource* mic = microphoneSource.get();
    if (mic) mic->setMute(true);
    if (recordMicrophone) {
      engine::guarded("Microphone End Ex : ", [&] { StopMicrophone(); });
      audioInput.reset();
    }
    if (mic) mic->stop();
    stopCameraInput();
    Clock = nullptr;
    if (videoRecorder) videoRecorder->stopRecording();
  });
}

void ReplayCam::PauseRecording(std::string) {
  if (!IsRecording) return;
  engine::guarded("Pause REC Ex : ", [&] {
    if (videoRecorder) videoRecorder->pauseRecording();
    stopCameraInput();
  });
}

void ReplayCam::ResumeRecording(std::string) {
  if (!IsRecording) return;
  engine::guarded("Resume REC EX : ", [&] {
    if (!videoRecorder) throw std::runtime_error("no recorder");
    videoRecorder->resumeRecording();
    startCameraInput();
  });
}

void ReplayCam::onApplicationFocus(bool focused) {
  isPaused = !focused;
  if (focused) ResumeRecording("");
}

void ReplayCam::onApplicationPause(bool paused) {
  isPaused = paused;
  if (paused) PauseRecording("");
}

void ReplayCam::update() {
  // A theme's song plays its range over and over, by frame time as in the preview; the player's
  // own loop would run on to the song's end and start over at 0 instead. The two kind flags are
  // never both set, so this runs for either kind of theme.
  ShowToast* st = ShowToast::instance;
  ExportController* ec = ExportController::instance;
  const orvel::CompositionKind kind = orvel::currentCompositionKind();
  if (!st || (kind != orvel::CompositionKind::Slideshow && kind != orvel::CompositionKind::Drip) ||
      (ec && ec->_IsFastTransition) || !isSoundPlaying)
    return;
  if (CurrentSoundTime >= st->AudioendTime)
    PlayAudio();
  else
    CurrentSoundTime += static_cast<float>(world()->clock().deltaTime());
}

void ReplayCam::onRecordingComplete(const engine::RecordingResult& result) {
  // Runs on the main thread: the recorder reports from its end-of-frame poll.
  if (!result.ok) {
    // No file: neither the success display nor a hand-over to the host.
    engine::log::error(engine::cat("Video recording failed: ", result.error));
    if (auto* a = Lumo::ApplyExportSetting::instance)
      a->failExport(engine::cat("recording failed: ", result.error));
    return;
  }
  engine::log::info(engine::cat("Video recording complete: ", result.path.string()));
  if (auto* a = Lumo::ApplyExportSetting::instance) {
    engine::guarded("Export success display ", [&] {
      setActive(a->NextButton.get(), true);
      if (a->FillMusicText) setActive(&a->FillMusicText->object(), false);
      if (a->plaeseWaitText) setActive(&a->plaeseWaitText->object(), false);
      if (a->ExportSuccessText) setActive(&a->ExportSuccessText->object(), true);
    });
  }
  // The finished file's name: CurrentFileName unless a new recording has started since the stop.
  const std::string name = result.path.filename().string();
  ShowToast* st = ShowToast::instance;
  if (recordMicrophone)
    orvel::hostCall("WithAudiocreateVideo", {persistentDataPath(), name},
                    "Error  createVideo === ");
  else
    orvel::hostCall(
        "createVideo",
        {st ? st->AudioPath : "", persistentDataPath(), name, st ? st->SDCardorDefalt : "0"},
        "Error  createVideo === ");
}

}  // namespace VarnexLumo
