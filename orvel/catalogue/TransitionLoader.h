// The fast-transition loader of the preview: a record names photos, a template and a song; the
// song loads first, then the photos one after another, then the template, which gets the photos
// in its slots and plays to the song looping between its start and end. The host can change the
// song, the photos or the template afterwards; each change re-enters the chain at its own step.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioDecoder.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"
#include "orvel/catalogue/FastTransitionSong.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
class Bundle;
class Object;
}  // namespace engine

namespace Trelvo {
class TemplateData;
}

namespace Lumo::FastTransition {

class TransitionLoader : public engine::Component {
 public:
  static TransitionLoader* instance;

  engine::Ref<engine::Object> TransitionParent;
  std::shared_ptr<engine::Bundle> CurrentFastTransition;
  transitionData FastTransitionData;
  engine::Ref<Trelvo::TemplateData> _CurrentTemplateData;
  engine::Ref<engine::AudioSource> _FastTransitionAudio;
  std::shared_ptr<engine::AudioClipAsset> _myClip;
  bool isSoundLoaded = false, isSoundPlaying = false, isFoundTiming = false;
  float CurrentSoundTime = 0, StartAudioTime = 0, EndAudioTime = 0;
  int ImageCounter = 0;
  bool AllImageLoadingDone = false;

  void awake() override;
  void update() override;
  void onDestroy() override;

  // Host messages.
  void TransitionData(std::string json);
  void ChangeSound(std::string soundData);
  void ChangeImages(std::string paths);
  void ChangeTransition(std::string text);
  void LoadImageBack(std::string path);

  // The template loader's reset: the song stops and is released, the template goes, and the
  // composition is no longer a fast transition.
  void DestroyFastTransition();
  // The preview's replay: the song from its start, the template from its first frame.
  void PlaySound();
  void restartTemplate();
  void StopSound();

  static void reflect(engine::TypeBuilder<TransitionLoader>& t);

 private:
  struct SoundTiming {
    std::string path;
    bool timed = false;
    float start = 0, end = 0;
  };
  // A path, or path?start?end with 0 <= start < end; otherwise `why` names SoundData.
  static std::optional<SoundTiming> parseSoundData(const std::string& soundData, std::string* why);
  // The loop bounds, here and in the export state; a path alone leaves them to the song's load.
  void applySoundTiming(const SoundTiming& timing);
  void LoadSound(bool isPlayable);
  engine::Routine soundRoutine(std::string path, bool isPlayable, engine::AudioRange keep);
  engine::Routine LoadImages();
  engine::Routine LoadPhotoFromSdcard(std::string path);
  engine::Routine templateRoutine(std::string path, std::string name);
  // The placed template: the aspect's variant shown, the photos in its slots.
  void setUpTemplate(engine::Object& instance);
  void removeTemplate();
  // A refused message: logged and told to the host, naming the field; nothing changes.
  void refuse(const std::string& why);

  FastTransitionSong song_;
  engine::Ref<engine::Object> instance_;
  orvel::ResetStep resetStep_;
};

}  // namespace Lumo::FastTransition
