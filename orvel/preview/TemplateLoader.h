// The template loader: the heart of the preview. A template record resets the previous
// composition, then the song, the photos or video, and last the particle template load in order,
// each step a routine waiting for a flag the one before sets. Also swaps the particle template
// and the video effect, owns the loading panels and the reset every theme kind calls first.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Ref.h"
#include "orvel/core/HostRecords.h"

namespace engine {
class Bundle;
class Object;
class TemplateObject;
}  // namespace engine

namespace orvel {

class TemplateLoader : public engine::Component {
 public:
  static TemplateLoader* instance;

  UserData _UserData;
  MultipleImagesData multipleImagesData;
  FastTransitionImagesData fastTransitionImagesData;
  bool IsDataLoading = true;
  bool isDataLoad = false;
  bool isImagesOrVideoLoadedComplete = false;
  // The reload is an aspect change: the user's particle texts are carried over.
  bool IsCanvasChange = false;
  std::string jSOn;

  engine::Ref<engine::Object> ParticleParent, DefaultParticle, LayerObject;
  engine::Ref<engine::Component> Console;
  engine::Ref<engine::Object> _VideoContainer, _SingleImageContainer, _MultipleImageContainer, VideoButton;
  engine::Ref<engine::Object> VideoEffectParent, CurrentVideoEffect, VideoEffectDefault;
  engine::Ref<engine::Object> CurrentSingleImageTemplate, CurrentMultipleImageTemplate;
  engine::Ref<engine::Object> SingleImageTemplateParent, MultipleImageTemplateParent;
  std::shared_ptr<engine::Bundle> CurrentSingleImageTemplateBundle, CurrentMultipleImageTemplateBundle;
  engine::Ref<engine::Object> _MyLoadingPanel, templetePreviewLoadingPanel, FullScreenView;

  void awake() override;
  void onDestroy() override;

  // Host messages.
  void LoadWholeData(std::string record);
  void BackToHome(std::string ignored);
  void LoadParticle(std::string bundleAndName);
  void DestroyParticle(std::string ignored);
  void LoadVideoEffect(std::string bundleAndName);
  void RemoveVideoEffect(std::string ignored);
  void ActivateLoadingPanel(std::string ignored);
  void DeactivateLoadingPanel(std::string ignored);
  void FullScreenVideoEditor(std::string ignored);
  void pauseAndPlayPreview();
  // Restarts the photo stepping of the multiple-image template (replay, song restart).
  void RestartTransactionInPrafab();

  void DisableFooter();
  void EnableFooter();
  // Places a particle template instance (the instantiation step of a particle load).
  void instantiateParticle(const engine::TemplateObject& tmpl);
  void showLoadingPanels(bool on);

  static void reflect(engine::TypeBuilder<TemplateLoader>& t);

 private:
  void reset();
  void stopLoadRoutines();
  engine::Routine songStep();
  engine::Routine photoOrVideoStep();
  engine::Routine particleStep();
  engine::Routine bundleRoutine(std::string path, std::string name, bool particleOnly);
  engine::Routine effectRoutine(std::string path, std::string name);
  void pointEffectAtVideoTexture(engine::Object* effect);
};

}  // namespace orvel
