/*
 * Carries the beat and simulation settings from the preview's sliders into the export state, and
 * from there into the synchronizers of the current templates. The apply methods read the stored
 * value rather than the beat slider, so `BeatsController` has to store before it applies, and a
 * scene without sliders can still use a value set earlier. Beats reach the particle, single-image
 * and multiple-image templates, the simulation value only the particle template. Only
 * synchronizers flagged as affected by the user's setting are written. `applyBeatSettingsSoon`
 * applies both settings to one particle template after a short wait.
 */
#include "orvel/preview/BeatApplier.h"

#include <cmath>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Register.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Slider.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/audio/SynchronizeVibration.h"
#include "orvel/beats/AddInSynchronizeColor.h"
#include "orvel/beats/AddInSynchronizeFlare.h"
#include "orvel/beats/AddInSynchronizeImageFill.h"
#include "orvel/beats/AddInSynchronizeLight.h"
#include "orvel/beats/AddInSynchronizeParticle.h"
#include "orvel/beats/AddInSynchronizeParticleNoice.h"
#include "orvel/beats/AddInSynchronizeParticleSize.h"
#include "orvel/beats/AddInSynchronizePosition.h"
#include "orvel/beats/AddInSynchronizeRotation.h"
#include "orvel/beats/AddInSynchronizeScale.h"
#include "orvel/beats/AddInSynchronizeUIGradient.h"
#include "orvel/beats/AddInSynchronizeUiEffectToneMode.h"
#include "orvel/beats/AddInSynchronizeVibration.h"
#include "orvel/core/ExportComposition.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

BeatApplier* BeatApplier::instance = nullptr;

namespace {

// Takes a pointer to member so that one lookup serves both sliders. The result is null without a
// SettingController, with an unset reference, or when the component is not a Slider.
engine::Slider* slider(engine::Ref<engine::Component> SettingController::*which) {
  SettingController* settings = SettingController::instance;
  return settings ? dynamic_cast<engine::Slider*>((settings->*which).get()) : nullptr;
}

// The preview's current template of a kind, or the export scene's while an export records.
engine::Object* currentTemplate(engine::Ref<engine::Object> SettingController::*preview,
                                engine::Ref<engine::Object> ExportComposition::*exported) {
  ExportController* ec = ExportController::instance;
  // While exporting, the composition's reference is the answer even when it is null; there is no
  // fall back to the preview's template.
  if (ec && ec->IsExport) return (exportComposition().*exported).get();
  SettingController* settings = SettingController::instance;
  return settings ? (settings->*preview).get() : nullptr;
}

// Writes `beats` into the affected entries of one list. A dead entry ends the whole pass: the
// caller stops at the first false, and entries already written keep their value.
template <typename S>
bool setThresholds(const std::vector<engine::Ref<S>>& list, float beats) {
  // With entries A, dead, C, A gets the new value, C keeps its old one, and the false result keeps
  // the later lists from being visited.
  for (const auto& ref : list) {
    S* s = ref.get();
    if (!s) return false;
    // An unaffected entry is skipped without ending the pass.
    if (s->_IsAffectedToUserSetting) s->Beats = beats;
  }
  // An empty list ends here too, so it doesn't hold up the lists after it.
  return true;
}

// The lists in the order given, up to the first dead entry.
template <typename... Lists>
void setThresholdsInOrder(float beats, const Lists&... lists) {
  (setThresholds(lists, beats) && ...);
}

// The seven lists photo templates share with the beat slider, in their order.
void applyToPhotoTemplate(const ThemeSynchronizers& t, float beats) {
  setThresholdsInOrder(beats, t._SynchronizeColor, t._SynchronizeImageFill, t._SynchronizeLight,
                       t._SynchronizeScales, t._SynchronizeVibration, t._SynchroniseFlare,
                       t._SynchronizeUiEffectToneMode);
}

// The magnitude is taken again on reading, so a negative stored value such as -0.4 is applied as
// 0.4. Without an export state the result is 0, which the callers still write to the affected
// entries.
float storedBeats() {
  ExportController* ec = ExportController::instance;
  return ec ? std::fabs(ec->_beatsValue) : 0;
}

}  // namespace

void BeatApplier::reflect(engine::TypeBuilder<BeatApplier>& t) {
  t.method("BeatsController", &BeatApplier::BeatsController)
      .method("SimulationControl", &BeatApplier::SimulationControl);
}

// The latest one awake takes the slot, even from one that is still alive.
void BeatApplier::awake() { instance = this; }

void BeatApplier::onDestroy() {
  // An older applier destroyed after a newer one woke must not clear the newer one's slot.
  if (instance == this) instance = nullptr;
}

void BeatApplier::BeatsController() {
  engine::guarded("Beat setting failed: ", [] {
    ExportController* ec = ExportController::instance;
    // The export scene has no slider: the value carried in the export state stays.
    if (engine::Slider* s = slider(&SettingController::Beats); s && ec)
      ec->_beatsValue = std::fabs(s->value);
  });
  engine::guarded("Beat setting failed: ", [this] {
    // An object without ParticleData passes null on, which the called method accepts.
    if (engine::Object* o =
            currentTemplate(&SettingController::_CurrentParticle, &ExportComposition::particle))
      ApplyBeatSettingForParticles(o->getComponent<ParticleData>());
  });
  engine::guarded("Beat setting failed: ", [this] {
    if (engine::Object* o =
            currentTemplate(&SettingController::_CurrentTheme, &ExportComposition::theme))
      if (auto* data = o->getComponent<FilterData>()) ApplyingBeatSettingForTheme(data);
  });
  engine::guarded("Beat setting failed: ", [this] {
    if (engine::Object* o = currentTemplate(&SettingController::_CurrentMultipleTransaction,
                                            &ExportComposition::multiple))
      if (auto* data = o->getComponent<MultipleImageManager>())
        ApplyingBeatSettingForMultipleTheme(data);
  });
}

// The list order decides what a dead entry costs: one in `_SynchronizeLight` leaves the particle,
// noise, colour and image fill lists updated, but everything from the scale list on unchanged.
void BeatApplier::ApplyBeatSettingForParticles(ParticleData* _ParticleData) {
  engine::log::info("APPLYING BEAT for Particle");
  engine::guarded("Beat setting failed: ", [&] {
    if (!_ParticleData) return;
    const Lumo::SynchronizablePlugins& p = _ParticleData->_SynchronizablePlugins;
    const float beats = storedBeats();
    // The spawned-size list is not part of the user's setting.
    setThresholdsInOrder(
        beats, p._SynchronizeParticle, p._SynchronizeParticleNoice, p._SynchronizeColors,
        p._SynchronizeImageFill, p._SynchronizeLight, p._SynchronizeScale, p._SynchronizeVibration,
        p._SynchronizeUiEffectToneMode, p._SynchronizeFlare, p._SynchronizeRotation,
        p._SynchronizePosition, p._SynchronizeParticleSize, p._SynchronizeUIGradient);
  });
}

// Uses the stored value, so a slider change has to be stored before this is called. Null is
// ignored.
void BeatApplier::ApplyingBeatSettingForTheme(FilterData* _ThemeData) {
  if (_ThemeData) applyToPhotoTemplate(*_ThemeData, storedBeats());
}

void BeatApplier::ApplyingBeatSettingForMultipleTheme(MultipleImageManager* _MultipleThemeData) {
  if (_MultipleThemeData) applyToPhotoTemplate(*_MultipleThemeData, storedBeats());
}

// Looks only at the preview's particle template, never at the export composition. Without one, the
// slider is not even read and the stored value stays.
void BeatApplier::SimulationControl() {
  engine::guarded("Simulation setting failed: ", [this] {
    SettingController* settings = SettingController::instance;
    engine::Object* particle = settings ? settings->_CurrentParticle.get() : nullptr;
    if (particle) SimulationController(particle->getComponent<ParticleData>());
  });
}

// Stores first and applies second, so a null `_ParticleData` still updates the export state. The
// slider's sign is kept in the stored value and dropped on applying: -2 is stored as -2 and
// written as 2.
void BeatApplier::SimulationController(ParticleData* _ParticleData) {
  ExportController* ec = ExportController::instance;
  if (engine::Slider* s = slider(&SettingController::Simmulation)) {
    if (ec) ec->_sumulationValue = s->value;
  } else {
    engine::log::warning(
        "Simulation slider not readable: no simulation slider in this scene; the stored value "
        "stays");
  }
  engine::guarded("Simulation setting failed: ", [&] {
    // Without an export state there is no value to apply, and the synchronizers keep what they
    // have.
    if (!_ParticleData || !ec) return;
    const float v = std::fabs(ec->_sumulationValue);
    const Lumo::SynchronizablePlugins& p = _ParticleData->_SynchronizablePlugins;
    for (const auto& ref : p._SynchronizeParticle) {
      SynchronizeParticle* s = ref.get();
      // This leaves the whole lambda, so a dead entry here also skips the noise list below.
      if (!s) return;
      if (s->_IsAffectedToUserSetting) s->beatSimulation = v;
    }
    for (const auto& ref : p._SynchronizeParticleNoice) {
      SynchronizeParticleNoice* s = ref.get();
      if (!s) return;
      // Noise takes the value twice, as a single number and as a vector equal on all three axes:
      // 1.5 gives 1.5 and {1.5, 1.5, 1.5}.
      if (s->_IsAffectedToUserSetting) {
        s->beatNoice = v;
        s->_beatNoice = engine::Vec3{v, v, v};
      }
    }
  });
}

// The template is held as a Ref and resolved only after the wait, as is the applier, because
// either may be gone by then; in that case nothing is applied.
engine::Routine applyBeatSettingsSoon(engine::Ref<ParticleData> particle) {
  co_await engine::seconds(0.01);
  BeatApplier* applier = BeatApplier::instance;
  ParticleData* data = particle.get();
  if (!applier || !data) co_return;
  applier->ApplyBeatSettingForParticles(data);
  // This call also picks up the simulation slider if there is one, whereas the beat call above
  // uses only the stored value.
  applier->SimulationController(data);
}

// The strings are the names the types are registered under, independent of the C++ names:
// ThemeData is entered without its namespace.
void registerBeatsTypes() {
  engine::registerComponent<BeatApplier>("BeatApplier");
  engine::registerComponent<AddInSynchronizeColor>("AddInSynchronizeColor");
  engine::registerComponent<AddInSynchronizeFlare>("AddInSynchronizeFlare");
  engine::registerComponent<AddInSynchronizeImageFill>("AddInSynchronizeImageFill");
  engine::registerComponent<AddInSynchronizeLight>("AddInSynchronizeLight");
  engine::registerComponent<AddInSynchronizeParticle>("AddInSynchronizeParticle");
  engine::registerComponent<AddInSynchronizeParticleNoice>("AddInSynchronizeParticleNoice");
  engine::registerComponent<AddInSynchronizeParticleSize>("AddInSynchronizeParticleSize");
  engine::registerComponent<AddInSynchronizePosition>("AddInSynchronizePosition");
  engine::registerComponent<AddInSynchronizeRotation>("AddInSynchronizeRotation");
  engine::registerComponent<AddInSynchronizeScale>("AddInSynchronizeScale");
  engine::registerComponent<AddInSynchronizeUIGradient>("AddInSynchronizeUIGradient");
  engine::registerComponent<AddInSynchronizeUiEffectToneMode>("AddInSynchronizeUiEffectToneMode");
  engine::registerComponent<AddInSynchronizeVibration>("AddInSynchronizeVibration");
  engine::registerComponent<LumoMusic::ThemeData>("ThemeData");
}

}  // namespace orvel
