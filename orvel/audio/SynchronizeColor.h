// Beats a colour: of the UI image, UI text, particle material ("_TintColor"), light or 2D light
// on its own object (the first found, in that order), or with `UseWithoutSelf` of every listed
// target. The beat colour is a random entry of `beatColors` (white when empty). Its own start
// step replaces the base one, so OnStart is never called.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/effects/Light.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Ref.h"
#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SyncRandom.h"

namespace orvel {

class SynchronizeColor : public SoundSyncer {
 public:
  bool UseWithoutSelf = false;
  std::vector<engine::Color> beatColors;
  engine::Color restColor{0, 0, 0, 0};
  int m_randomIndx = 0;
  engine::Ref<engine::UiImage> m_img;
  engine::Ref<engine::UiText> m_txt;
  engine::Ref<engine::ParticleSystem> m_ParticleSystem;
  // The own particle system's material; valid while m_ParticleSystem lives.
  engine::MaterialAsset* m_ParticleMaterial = nullptr;
  engine::Ref<engine::Light> m_Light;
  engine::Ref<engine::Light2D> m_Light2D;
  // Materials of `_ParticleSystem`, entry i valid while system i lives.
  std::vector<engine::MaterialAsset*> _m_particleMaterial;
  std::vector<engine::Ref<engine::UiImage>> _ImageList;
  std::vector<engine::Ref<engine::UiText>> _TextList;
  std::vector<engine::Ref<engine::ParticleSystem>> _ParticleSystem;
  std::vector<engine::Ref<engine::Light>> _Lights;
  std::vector<engine::Ref<engine::Light2D>> _light2D;
  std::uint32_t randomSeed = 1;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it
  // Finds the own target (and, with UseWithoutSelf, the listed systems' materials) afresh.
  void start() override;

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeColor>& t);

 private:
  engine::Routine MoveToColor(engine::Color target);
  ;
  SyncRandom random_;
};

}  // namespace orvel
