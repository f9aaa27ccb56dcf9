// The template loader: the heart of the preview. A template record resets the previous
// composition, then the song, the photos or video, and last the particle template load in order,
// each step a routine waiting for a flag the one before sets. Also swaps the particle template
// and the video effect, owns the loading panels and the reset every theme kind calls first.
//
// TemplateLoader.cpp holds the load sequence (record, reset, song, photos or video), the loading
// panels and the full-screen view; TemplateLoaderParticle.cpp the particle template and the video
// effect; TemplateLoaderPhotos.cpp the photo templates (single and multiple image), replacing
// photos and templates, the reset buttons and the intro indicators.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ResetSteps.h"
#include "orvel/preview/PhotoRequest.h"

namespace engine {
class Bundle;
class Object;
class Sprite;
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
  engine::Ref<engine::Object> _VideoContainer, _SingleImageContainer, _MultipleImageContainer,
      VideoButton;
  engine::Ref<engine::Object> VideoEffectParent, CurrentVideoEffect, VideoEffectDefault;
  engine::Ref<engine::Object> CurrentSingleImageTemplate, CurrentMultipleImageTemplate;
  engine::Ref<engine::Object> SingleImageTemplateParent, MultipleImageTemplateParent;
  std::shared_ptr<engine::Bundle> CurrentSingleImageTemplateBundle,
      CurrentMultipleImageTemplateBundle;
  engine::Ref<engine::Object> _MyLoadingPanel, templetePreviewLoadingPanel, FullScreenView;
  // Photo-loading progress: ISLoadingTemplate says the template object of the current load is
  // in place; TransitionLoading that a filter change is running.
  bool IsLoadingImages = false, ISLoadingTemplate = false, TransitionLoading = false;
  int ImageCounter = 0, TotalNoOfImagePath = 0;
  bool AllImageLoadingDone = false;

  // A multiple-image template shows at least this many photos; fewer are repeated from the start.
  static constexpr std::size_t kMinTransitionPhotos = 6;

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

  // Photos and photo templates (host messages; arguments are '?'-joined fields).
  void ChangeImages(std::string paths);
  void ChangeImageTemplate(std::string bundleAndName);
  void ChangeTemplate(std::string bundleAndName);
  void changeTransitionParticle(std::string fields);
  void LoadFasttransitionWithImage(std::string record);
  void WithImage_withoutImage(std::string fields);
  void defaultTransitionImage(std::string ignored);
  void ResetTransitionImage(std::string ignored);
  // Buttons.
  void ResetTemplateImages();
  void resetPhotoStoryImages(bool reload);
  void ResetDripImages(bool reload);
  // `record`: a multiple-images record JSON; `fields`: photo path?filter bundle path?object name.
  void LoadMultiplePhotoWithBundle(std::string record);
  void LoadSinglePhotoWithBundle(std::string fields);
  // Puts `_UserImages` into the slots of the multiple-image template's current aspect and starts
  // its stepping; `transactions` is [photo count, clip length, clip length / count].
  void LoadPhotosToTransactionPrefab(const std::vector<float>& transactions);
  // [n, L, L / n] for n photos and the song's cut length L.
  static std::vector<float> transactionList(std::size_t photos);
  // Repeats the list from its start until it holds kMinTransitionPhotos; longer or empty lists
  // stay as they are.
  static void padPhotos(std::vector<std::shared_ptr<engine::Sprite>>& photos);

  void DisableFooter();
  void EnableFooter();
  // Places a particle template instance (the instantiation step of a particle load).
  // The particle template's own set-up once placed: beat settings, texts, cameras.
  void setUpParticle(engine::Object& instance);
  void showLoadingPanels(bool on);
  // The camera and picture of a video effect draw the aspect's video texture.
  void pointEffectAtVideoTexture(engine::Object* effect);

  static void reflect(engine::TypeBuilder<TemplateLoader>& t);

 private:
  // Its own part of the reset, and the full-screen layout put back after going home.
  void resetTemplates();
  void resetAfterGoingHome();
  ResetStep resetSteps_[2];
  void reset();
  void stopLoadRoutines();
  engine::Routine songStep();
  engine::Routine photoOrVideoStep();
  engine::Routine particleStep();
  // `early`: the template read ahead by readParticleEarly, taken from there (null: read now).
  engine::Routine bundleRoutine(std::string path, std::string name, bool particleOnly,
                                Placement* early = nullptr);
  // The record's particle template read from its bundle on the workers while the song and the
  // photos load; placed once they are in, as a particle read then would be.
  engine::Routine readParticleEarly();
  Placement earlyParticle_;
  bool earlyParticleRead_ = false;
  void dropEarlyParticle();
  // Tells the host `TemplateLoaded` (the cut's length in seconds) once every step of a
  // LoadWholeData has finished, whether or not each piece came (failures are LoadFailed calls).
  engine::Routine announceLoaded(bool particle);
  bool particleStepDone_ = false;
  bool effectLoading_ = false;  // a LoadVideoEffect is running
  engine::Routine effectRoutine(std::string path, std::string name);

  engine::Routine loadPhoto(std::string path, std::shared_ptr<engine::Sprite>* out);
  // The record's photos, decoding from the template message on, while the song and the photo
  // template load; the photo routines take them in path order.
  PhotoReads photoReads_;
  engine::Routine singleTemplateRoutine(std::string path, std::string name, bool applyPhoto);
  engine::Routine singlePhotoRoutine(std::string path);
  engine::Routine applySinglePhoto(std::shared_ptr<engine::Sprite> photo);
  engine::Routine multipleTemplateRoutine(std::string path, std::string name, bool restartable);
  engine::Routine photoChain(std::vector<std::string> paths);
  engine::Routine photoWaiter();
  void stopPhotoRoutines();
  // A photo template that cannot be loaded ends the load as an applied one would.
  // The photos (or none) are in place: the song plays, the seek bar runs, the load is complete.
  void photosInPlace();
  void endFailedPhotoLoad(const std::string& why);
  void playTemplateSong();
  void buttonSprites(bool reset);
  void showOnlyIndicator(const engine::Ref<engine::Object>& shown);
};

}  // namespace orvel
