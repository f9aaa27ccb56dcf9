#include "orvel/export/ReplayCam.h"

#include "engine/media/AudioInput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/CameraInput.h"
#include "engine/media/MovieRecorder.h"

namespace VarnexLumo {

ReplayCam* ReplayCam::instance = nullptr;
std::function<std::tm()> ReplayCam::localNow;

ReplayCam::ReplayCam() = default;
ReplayCam::~ReplayCam() = default;

void ReplayCam::reflect(engine::TypeBuilder<ReplayCam>& t) {
  t.field("videoWidth", &ReplayCam::videoWidth)
      .field("videoHeight", &ReplayCam::videoHeight)
      .field("microphoneSource", &ReplayCam::microphoneSource)
      .field("videoRecorder", &ReplayCam::videoRecorder);
  t.method("PauseRecording", &ReplayCam::PauseRecording).method("ResumeRecording", &ReplayCam::ResumeRecording);
}

void ReplayCam::awake() {
  if (!instance) instance = this;
}
void ReplayCam::onEnable() {}
void ReplayCam::update() {}
void ReplayCam::onDestroy() {
  if (instance == this) instance = nullptr;
}
void ReplayCam::onApplicationFocus(bool) {}
void ReplayCam::onApplicationPause(bool) {}
void ReplayCam::StartRecording(std::string, std::string) {}
void ReplayCam::StopRecording(std::string, std::string, std::string) {}
void ReplayCam::PauseRecording(std::string) {}
void ReplayCam::ResumeRecording(std::string) {}
void ReplayCam::StartMicrophone() {}
void ReplayCam::StopMicrophone() {}
void ReplayCam::PlayAudio() {}
ReplayCam::Size ReplayCam::recordingSize(const std::string&, int) { return {}; }
std::int64_t ReplayCam::videoBitrate(int, bool, std::int64_t argument) { return argument; }
bool ReplayCam::capableDevice() { return false; }
std::string ReplayCam::fileNameFor(const std::tm&) { return {}; }
std::string ReplayCam::persistentDataPath() { return {}; }
void ReplayCam::onRecordingComplete(const engine::RecordingResult&) {}
engine::Camera* ReplayCam::mainCamera() const { return nullptr; }
void ReplayCam::startCameraInput() {}
void ReplayCam::stopCameraInput() {}

}  // namespace VarnexLumo
