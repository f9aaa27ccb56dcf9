// The recording driver of the export scene: names the MP4 file, sizes the picture from the
// export's aspect and quality, records the main camera (and, on hosts that can, the song) and,
// once the file is complete, shows the success display and hands the file to the host.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/Aspect.h"

namespace engine {
class AudioInput;
class AudioSource;
class Camera;
class CameraInput;
class MovieRecorder;
class RecordingClock;
struct RecordingResult;
}  // namespace engine

namespace VarnexLumo {

class ReplayCam : public engine::Component {
 public:
  // The first driver created; later ones leave it alone.
  static ReplayCam* instance;

  int videoWidth = 720, videoHeight = 1280;  // pixels
  // Plays the recorded song; its sound is what an audio input takes.
  engine::Ref<engine::AudioSource> microphoneSource;
  // The recording carries its own sound track (host platform version 24 or more).
  bool recordMicrophone = false;
  // The recorder of the current recording: a component on this object, made on the first start.
  engine::Ref<engine::MovieRecorder> videoRecorder;
  // The current recording's time base; owned by the recorder, null when not recording.
  engine::RecordingClock* Clock = nullptr;
  std::unique_ptr<engine::CameraInput> cameraInput;
  std::unique_ptr<engine::AudioInput> audioInput;
  std::string CurrentFileName;
  bool IsRecording = false;
  // Song loop timer of slideshow recordings, seconds on the song's clock.
  float CurrentSoundTime = 0;
  bool isSoundPlaying = false;
  bool isPaused = false;

  ReplayCam();
  ~ReplayCam() override;

  void awake() override;
  void onEnable() override;
  void update() override;
  void onDestroy() override;
  void onApplicationFocus(bool focused) override;
  void onApplicationPause(bool paused) override;

  // AudioPath is only logged; videopath is passed on to the host.
  void StartRecording(std::string AudioPath, std::string videopath);
  // The arguments are only logged. The completion follows in a later frame.
  void StopRecording(std::string audioPath, std::string videopath, std::string fileName);
  // Host messages; the argument is ignored. Both do nothing unless recording.
  void PauseRecording(std::string);
  void ResumeRecording(std::string);
  void StartMicrophone();
  void StopMicrophone();
  void PlayAudio();

  // ---- Pure pieces, exposed for the tests and the export assembler. ----

  struct Size {
    int width = 0, height = 0;
  };
  // The recording size for an aspect code ("0" to "3") and a quality (720, 480, 360); {0, 0}
  // for any other pair (the scene's size is kept).
  static Size recordingSize(orvel::Aspect aspect, int quality);
  // By aspect code; {0, 0} for an unknown code.
  static Size recordingSize(const std::string& aspect, int quality);
  // The video bitrate for a quality: `capableDevice` is the device test (a gyroscope or a
  // shader level of 31 or more); other qualities take `argument`. Bit/s.
  static std::int64_t videoBitrate(int quality, bool capableDevice, std::int64_t argument);
  // What this platform reports for the device test (false on a desktop, see docs/decisions.md).
  static bool capableDevice();
  // Measured on the sample template at 720 (bench/export/NOTES.md): 41.5 dB against the
  // uncompressed pictures at about half the ceiling (3.1 of 5.9 Mbit/s).
  static constexpr int kDefaultCrf = 20;
  // How the video's rate is held. By default at constant quality `crf`, never above the
  // quality's bitrate; `bitrate` > 0 replaces that ceiling; crf -1 asks for an average of the
  // ceiling instead. The desktop tool sets it from its options before a run.
  struct VideoRate {
    int crf = kDefaultCrf;
    std::int64_t bitrate = 0;
  };
  static VideoRate videoRate;
  // "Orvel music video-ddMMyy-hhmmss.mp4", the hour on the 12-hour clock without a marker.
  static std::string fileNameFor(const std::tm& local);
  // `name`, or when a file of that name is already in the folder the first of name-2 ..
  // name-kMaxNameSuffix (before the extension) that is not; `name` again when all are taken.
  static std::string freeFileName(const std::string& folder, const std::string& name);
  static constexpr int kMaxNameSuffix = 9;
  // The local time the next file name is made from; tests replace it.
  static std::function<std::tm()> localNow;
  // The persistent data folder: the folder of the core's preference file (the core's data dir).
  static std::string persistentDataPath();

  static constexpr std::int64_t kBitrateArgument = 5909760;  // bit/s
  static constexpr int kFrameRate = 30;
  static constexpr int kKeyframeInterval = 3;  // seconds

  static void reflect(engine::TypeBuilder<ReplayCam>& t);

 private:
  void onRecordingComplete(const engine::RecordingResult& result);
  engine::Camera* mainCamera() const;
  void startCameraInput();
  void stopCameraInput();
  int completionHandler_ = 0;
  // What the recorder's completion handler reaches; cleared when this component goes, since the
  // recorder may complete after it (both destroyed with the object).
  std::shared_ptr<ReplayCam*> self_ = std::make_shared<ReplayCam*>(this);
  bool sized_ = false;
};

}  // namespace VarnexLumo
