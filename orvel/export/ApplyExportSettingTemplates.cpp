// The export assembler's templates: the song, the particle, the filter or transition with the
// user's photos, and the frame.
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/detail/AssemblerParts.h"

#include <stdexcept>
#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/UiImage.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportComposition.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/BeatApplier.h"

namespace Lumo {

using orvel::ExportController;
using orvel::ShowToast;

// ---- Template build ----

void ApplyExportSetting::LoadLumoMusic() {
  // Both flags must be cleared before LoadMyParticle runs, because that call can set
  // IsParticleInstantiated before it returns. Clearing them later would erase a finished stage and
  // leave the waiting routines polling.
  IsParticleInstantiated = false;
  IsFilterOrTransitionGenerated = false;
  // ApplayText goes on to the stickers and the video placement, so one guard covers all three. A
  // throw from makeHolder or placeInHolder, such as a record without a template, ends the export
  // here, before any template is placed.
  if (!engine::guarded("Export texts and stickers failed: ", [&] { ApplayText(); })) {
    failExport("the texts or stickers could not be rebuilt");
    return;
  }
  LoadMyParticle();
  // Catches a particle that failed within the call. A bundle particle is still loading at this
  // point, and its later failure is seen by the routines below through their own checks of
  // `failed_`.
  if (failed_) return;
  // The three routines start together but finish in sequence through the stage flags: the particle
  // releases the filter or transition, that releases the song, and the song releases the
  // recording.
  startRoutine("LoadFilterOrTransition", LoadFilterOrTransition());
  startRoutine("LoadAudioFile", LoadAudioFile());
  startRoutine("StartMyVideoRec", StartMyVideoRec());
}

engine::Routine ApplyExportSetting::LoadFilterOrTransition() {
  while (!IsParticleInstantiated && !failed_) co_await engine::nextFrame();
  // The wait also ends on a failure, so the flag alone can't be assumed true here. The two
  // routines below need the same check.
  if (failed_) co_return;
  ExportController* ec = ExportController::instance;
  // With a user video there is no filter or transition to place, so the stage counts as done at
  // once and the song stage can go on.
  if (ec && ec->IsSelectedVideo)
    IsFilterOrTransitionGenerated = true;
  else
    LoadMyFilterOrTransition();
}

engine::Routine ApplyExportSetting::LoadAudioFile() {
  while (!IsFilterOrTransitionGenerated && !failed_) co_await engine::nextFrame();
  if (failed_) co_return;
  LoadMySound();
}

engine::Routine ApplyExportSetting::StartMyVideoRec() {
  while (!IsSoundLoaded && !failed_) co_await engine::nextFrame();
  if (failed_) co_return;
  // The result is ignored on purpose: if the beat set-up throws, the recording still starts.
  engine::guarded("BEAT APPLIER === ", [&] {
    if (auto* beats = orvel::BeatApplier::instance) beats->BeatsController();
  });
  StartCapturing();
}

void ApplyExportSetting::LoadMySound() {
  // The clip is shared with the controller, not loaded again. A null clip still completes the
  // stage, so an export without a song isn't held up.
  if (ExportController* ec = ExportController::instance) _LumoClip = ec->_CurrentAudioClip;
  IsSoundLoaded = true;
}

// ---- Particle ----

void ApplyExportSetting::LoadMyParticle() {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  // No particle is wanted, yet the flag must still be set, because the filter or transition stage
  // waits for it.
  if (ec->IsParticleRemove) {
    IsParticleInstantiated = true;
    return;
  }
  // The bundle path takes several frames, so this returns with the flag still false;
  // loadBundleParticle sets it once the particle is placed and set up.
  if (ec->_IsBundle) {
    startRoutine("particleBundle",
                 loadBundleParticle(ec->_currentParticleAssetBundle, ec->_particleObjectName));
    return;
  }
  // Both a missing template and a throw during set-up turn into `placed == false`, so the stage
  // flag is set only for a particle that is fully set up.
  bool placed = engine::guarded("Particle set-up failed: ", [&] {
    engine::Object* prefab = ec->_CurrentParticlePrefab.get();
    if (!prefab) throw std::runtime_error("no particle template");
    engine::Object* particle =
        orvel::placeInstance(*world(), *prefab, particlePlacement(), {&_CurrentParticle});
    if (!particle) throw std::runtime_error("the particle template gave no object");
    setUpParticle(*particle);
  });
  if (placed)
    IsParticleInstantiated = true;
  else
    failExport("the particle template could not be placed");
}

orvel::PlacementRequest ApplyExportSetting::particlePlacement() const {
  orvel::PlacementRequest how;
  how.parent = _ParticleParent.get();
  if (ExportController* ec = ExportController::instance) how.aspect = ec->CurrentSize;
  return how;
}

// The bundle and name are taken by value, so the routine holds its own share of the bundle while
// it is suspended, even if the controller drops its reference meanwhile.
engine::Routine ApplyExportSetting::loadBundleParticle(std::shared_ptr<engine::Bundle> bundle,
                                                       std::string name) {
  if (!bundle || bundle->released()) {
    failExport(engine::cat("the particle bundle of '", name, "' is not open"));
    co_return;
  }
  orvel::PlacementRequest request = particlePlacement();
  request.bundle = bundle;
  request.objectName = name;
  orvel::Placement placement;
  engine::Routine place = orvel::placeTemplate(world(), request, {}, &placement);
  co_await place;
  if (!placement.placed()) {
    // Only an object that failed to load comes with a detail worth reporting; other failures get
    // the general message.
    failExport(placement.failure == orvel::Placement::Failure::Object
                   ? engine::cat("particle template '", name, "' not loaded: ", placement.detail)
                   : engine::cat("particle template '", name, "' could not be placed"));
    co_return;
  }
  bool placed = engine::guarded("Particle set-up failed: ", [&] {
    setUpParticle(*placement.instance);
    // Not awaited: the particle stage completes while the beat settings are still pending, and a
    // failure in them doesn't end the export.
    startRoutine("beatSetting", applyBeatSetting(placement.instance));
  });
  if (!placed) {
    failExport(engine::cat("particle template '", name, "' could not be placed"));
    co_return;
  }
  IsParticleInstantiated = true;
}

void ApplyExportSetting::setUpParticle(engine::Object& particle) {
  ExportController* ec = ExportController::instance;
  // Registered before the component check, so a template without ParticleData still counts as the
  // composition's particle; it just gets no texts or camera target.
  orvel::exportComposition().particle = &particle;
  auto* data = particle.getComponent<orvel::ParticleData>();
  if (!data || !ec) return;
  ApplyTexts(data);
  if (orvel::hasTemplateVariant(ec->CurrentSize))
    for (auto& cam : data->_Cameras)
      if (auto* c = cam.get())
        c->targetTexture = composition_ ? composition_ : compositionTexture(*ec, ec->CurrentSize);
}

engine::Routine ApplyExportSetting::applyBeatSetting(engine::Ref<engine::Object> particle) {
  co_await engine::seconds(0.01);
  engine::guarded("BEAT APPLIER === ", [&] {
    // Looked up after the wait, since the particle may have been destroyed in the meantime; the
    // Ref then gives null, and the throw below stays inside the guard.
    engine::Object* o = particle.get();
    orvel::BeatApplier* beats = orvel::BeatApplier::instance;
    if (!o || !beats) throw std::runtime_error(o ? "no beat applier" : "the particle is gone");
    auto* data = o->getComponent<orvel::ParticleData>();
    beats->ApplyBeatSettingForParticles(data);
    beats->SimulationController(data);
  });
}

void ApplyExportSetting::ApplyTexts(orvel::ParticleData* _myParticleData) {
  ExportController* ec = ExportController::instance;
  if (!_myParticleData || !ec) return;
  // Groups past a failure keep their template texts.
  engine::guarded("", [&] {
    const std::vector<std::string>& strings = ec->_myTextData_particle.data;
    // Groups and strings are paired by index up to the shorter list. With three groups and two
    // strings, groups 0 and 1 are rewritten and group 2 keeps its template text.
    for (std::size_t i = 0; i < _myParticleData->EditableText.size() && i < strings.size(); ++i) {
      for (auto& t : _myParticleData->EditableText[i]._Text) orvel::setText(t.get(), strings[i]);
      for (auto& t : _myParticleData->EditableText[i]._Lettrix) orvel::setText(t.get(), strings[i]);
    }
  });
}

// ---- Filter or transition ----

void ApplyExportSetting::LoadMyFilterOrTransition() {
  ExportController* ec = ExportController::instance;
  orvel::setActive(_VideoParent, false);
  if (!ec) return;
  if (!ec->_IsMultiTransaction) {
    startRoutine("LoadFilter", LoadFilter(ec->_CurrentThemePrefab));
  } else {
    IsLoadedManager = false;
    startRoutine("LoadTransition", LoadTransition(ec->_CurrentMultipleTransaction));
  }
}

// The outcome is handed back through `out`, which callers check with placed(). Both `slot` and
// `out` are raw pointers, so they must outlive the routine; callers ensure this by awaiting it
// before using or leaving them.
engine::Routine ApplyExportSetting::placeTheme(std::shared_ptr<engine::TemplateObject> object,
                                               std::shared_ptr<engine::Bundle> bundle,
                                               std::string name, engine::Ref<engine::Object>* slot,
                                               orvel::Placement* out) {
  // The preview's template object when it is still whole; else the bundle it came from.
  orvel::PlacementRequest request;
  request.object = std::move(object);
  // A released bundle is treated as no bundle at all, so the check below can stop early instead of
  // trying to load from it.
  request.bundle = bundle && !bundle->released() ? bundle : nullptr;
  request.objectName = name;
  request.parent = _ThemeParent.get();
  if (ExportController* ec = ExportController::instance) request.aspect = ec->CurrentSize;
  if (!rootOf(request.object) && (!request.bundle || name.empty())) {
    out->error = "no template object and no open bundle";
    co_return;
  }
  engine::Routine place = orvel::placeTemplate(world(), request, {slot}, out);
  co_await place;
  // Logged here because the callers' own failure message doesn't include the detail.
  if (out->failure == orvel::Placement::Failure::Object)
    engine::log::error(engine::cat("Template '", name, "' not loaded: ", out->detail));
}

engine::Routine ApplyExportSetting::LoadFilter(std::shared_ptr<engine::TemplateObject> Filter) {
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  if (!ec) co_return;
  // With neither a template object nor a name, no filter was chosen: placement is skipped, but the
  // frame is still loaded and the stage still completes.
  if (Filter || !ec->_CurrentFilterPrefabName.empty()) {
    orvel::Placement placement;
    engine::Routine place = placeTheme(Filter, ec->_CurrentFilterBundle,
                                       ec->_CurrentFilterPrefabName, &_CurrentTheme, &placement);
    co_await place;
    if (!placement.placed()) {
      failExport(
          engine::cat("the filter template '", ec->_CurrentFilterPrefabName, "' is not available"));
      co_return;
    }
    if (!engine::guarded("Filter set-up failed: ",
                         [&] { setUpFilter(*placement.instance, *ec); })) {
      failExport("the filter template could not be placed");
      co_return;
    }
  }
  // Awaited before the flag is set, so the recording can't start until the frame is placed or
  // given up on.
  auto frame = LoadFrameIfSelected();
  co_await frame;
  IsFilterOrTransitionGenerated = true;
}

void ApplyExportSetting::setUpFilter(engine::Object& theme, ExportController& ec) {
  orvel::exportComposition().theme = &theme;
  auto* data = theme.getComponent<orvel::FilterData>();
  std::vector<orvel::UserImageList>* lists = data ? data->imageLists(ec.CurrentSize) : nullptr;
  if (!lists) return;
  for (auto& list : *lists)
    for (auto& ref : list._Images) {
      // Entries that are gone or aren't a UiImage are skipped. Without a user image the template
      // keeps its own sprite, though the light material may still be applied.
      auto* image = dynamic_cast<engine::UiImage*>(ref.get());
      if (!image) continue;
      if (ec._UserImage) image->sprite = ec._UserImage;
      if (data->AssignLight) image->material = ec._LightMaterial;
    }
}

engine::Routine ApplyExportSetting::LoadTransition(
    std::shared_ptr<engine::TemplateObject> Transition) {
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  if (!ec) co_return;
  // Unlike a filter, a transition is required here: with no object and no usable bundle, the
  // placement fails and so does the export.
  orvel::Placement placement;
  engine::Routine place =
      placeTheme(Transition, ec->_CurrentTransitionBundle, ec->_CurrentTransitionPrefabname,
                 &CurrentMultipleImageTemplate, &placement);
  co_await place;
  if (!placement.placed()) {
    failExport(engine::cat("the transition template '", ec->_CurrentTransitionPrefabname,
                           "' is not available"));
    co_return;
  }
  if (!engine::guarded("Transition set-up failed: ",
                       [&] { setUpTransition(*placement.instance, *ec); })) {
    failExport("the transition template could not be placed");
    co_return;
  }
  auto frame = LoadFrameIfSelected();
  co_await frame;
  IsFilterOrTransitionGenerated = true;
}

void ApplyExportSetting::setUpTransition(engine::Object& theme, ExportController& ec) {
  orvel::exportComposition().multiple = &theme;
  auto* manager = theme.getComponent<orvel::MultipleImageManager>();
  _manager = manager;
  if (manager) manager->showPhotos(ec.CurrentSize, ec._UserImages);
  // Set even when the template has no MultipleImageManager, so the flag means that set-up ran, not
  // that `_manager` is non-null.
  IsLoadedManager = true;
}

// ---- Frame ----

engine::Routine ApplyExportSetting::LoadFrameIfSelected() {
  ExportController* ec = ExportController::instance;
  if (!ec || !ec->_IsFrameSelected) co_return;
  auto frame = loadFrame(ec->_CurrentFrame, ec->_FramePrefabName);
  co_await frame;
}

engine::Routine ApplyExportSetting::loadFrame(std::shared_ptr<engine::Bundle> bundle,
                                              std::string name) {
  // A frame that cannot be rebuilt is logged; the composition records without it.
  if (!bundle || bundle->released()) {
    engine::log::error(engine::cat("Frame '", name, "': its bundle is not open"));
    // Returns normally without calling failExport, so the awaiting filter or transition routine
    // goes on to complete its stage.
    co_return;
  }
  orvel::PlacementRequest request;
  request.bundle = bundle;
  request.objectName = name;
  request.parent = FrameParent.get();
  orvel::Placement placement;
  engine::Routine place = orvel::placeTemplate(world(), request, {}, &placement);
  co_await place;
  if (!placement.placed())
    engine::log::error(engine::cat("Frame '", name, "' not loaded: ", placement.detail));
}

}  // namespace Lumo
