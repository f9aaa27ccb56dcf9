// The user's beat settings: the beat slider is a sensitivity (the threshold of every synchronizer
// a template marks as affected), the simulation slider how fast affected particle systems run and
// how strong their noise is on a beat. Both values live in the export state, so the export scene
// applies the same settings to its own template instances.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"

namespace orvel {

class FilterData;
class MultipleImageManager;
class ParticleData;

class BeatApplier : public engine::Component {
 public:
  // The live applier of the current scene (the preview's or the export scene's).
  static BeatApplier* instance;

  void awake() override;
  void onDestroy() override;

  // The beat slider changed (or the export scene is about to record): stores the slider's
  // absolute value where there is a slider, then writes it into the current particle,
  // single-image and multiple-image templates, each on its own so a missing one skips only itself.
  void BeatsController();
  // Every affected synchronizer of the particle template, except the spawned-size ones, gets the
  // stored threshold. A null root only logs the pass's start.
  void ApplyBeatSettingForParticles(ParticleData* _ParticleData);
  // The colour, fill, light, scale, vibration, flare and tone lists of a photo template; its
  // particle, noise, rotation, position, size and gradient lists are left alone.
  void ApplyingBeatSettingForTheme(FilterData* _ThemeData);
  void ApplyingBeatSettingForMultipleTheme(MultipleImageManager* _MultipleThemeData);
  // The simulation slider changed: applies it to the preview's current particle template.
  void SimulationControl();
  // Stores the slider's signed value where there is a slider, then gives affected particle
  // synchronizers its absolute value as their beat simulation and affected noise synchronizers
  // as their beat noise (all three axes).
  void SimulationController(ParticleData* _ParticleData);

  static void reflect(engine::TypeBuilder<BeatApplier>& t);
};

// The routine a particle loader starts when it has instantiated a particle template: 0.01 s
// later (scaled time) the live applier writes the beat, then the simulation settings into it.
// Nothing happens if the template or the applier is gone by then.
engine::Routine applyBeatSettingsSoon(engine::Ref<ParticleData> particle);

// The beat applier, the thirteen synchronizer adders and the older photo-theme root.
void registerBeatsTypes();

}  // namespace orvel
