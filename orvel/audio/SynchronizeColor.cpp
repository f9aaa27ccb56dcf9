/*
 * Moves colours to a randomly picked beat colour and eases them back to restColor between beats.
 * OnBeat picks the target and restarts the "MoveToColor" routine; OnUpdate does the easing and
 * stays out while m_isBeat is set. Small accessor structs let the shared routine read and write
 * images, texts and material tints alike, whereas lights are set in one step. start must run
 * before the listed particle systems can ease back, because it collects their materials.
 */
#include "orvel/audio/SynchronizeColor.h"

#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
constexpr std::string_view kTint = engine::ParticleSystem::kTintColor;

struct ImageColor {
  engine::Color get(SoundSyncer& s) const {
    return sync::need<engine::UiImage>(s, "UI image").color;
  }
  void set(SoundSyncer& s, engine::Color c) const {
    sync::need<engine::UiImage>(s, "UI image").color = c;
  }
};
struct TextColor {
  engine::Color get(SoundSyncer& s) const { return sync::need<engine::UiText>(s, "UI text").color; }
  void set(SoundSyncer& s, engine::Color c) const {
    sync::need<engine::UiText>(s, "UI text").color = c;
  }
};
// The tint of a particle system's own material, while the system lives.
struct MaterialColor {
  // Held as a weak reference and resolved again at each access, so a system destroyed in the
  // middle of a routine is noticed before its material is touched. The dereference after the check
  // relies on sync::missing not returning.
  engine::Ref<engine::ParticleSystem> system;
  engine::MaterialAsset& material(SoundSyncer& s) const {
    engine::ParticleSystem* p = system.get();
    if (!p) sync::missing(s, "particle system any more");
    return p->material();
  }
  engine::Color get(SoundSyncer& s) const { return material(s).color(kTint); }
  void set(SoundSyncer& s, engine::Color c) const { material(s).setColor(kTint, c); }
};

void easeMaterial(engine::MaterialAsset& m, engine::Color rest, float t) {
  m.setColor(kTint, sync::ease(m.color(kTint), rest, t));
}

// UseWithoutSelf: images and texts at once, the particle systems one after another, lights at once.
engine::Routine moveListed(SynchronizeColor* s, engine::Color target) {
  for (auto& image : s->_ImageList)
    if (image) image->color = target;
  for (auto& text : s->_TextList)
    if (text) text->color = target;
  // Indexed rather than iterated, because the co_await lets other code run between entries: the
  // size is read again each round, and no iterator is held across the wait. The lights below
  // change only after the last system's step has ended.
  for (std::size_t i = 0; i < s->_ParticleSystem.size(); ++i) {
    if (!s->_ParticleSystem[i]) continue;
    auto step = sync::moveToTarget(s, MaterialColor{s->_ParticleSystem[i]}, target, false);
    co_await step;
  }
  for (auto& light : s->_Lights)
    if (light) light->color = target;
  for (auto& light : s->_light2D)
    if (light) light->color = target;
  // Cleared once for the whole sequence, so OnUpdate does not start easing the early targets back
  // while later particle systems are still moving.
  s->m_isBeat = false;
}
}  // namespace

// The picked index, the found targets and the collected materials are left out, since start and
// OnBeat work them out at run time.
void SynchronizeColor::reflect(engine::TypeBuilder<SynchronizeColor>& t) {
  t.field("UseWithoutSelf", &SynchronizeColor::UseWithoutSelf)
      .field("beatColors", &SynchronizeColor::beatColors)
      .field("restColor", &SynchronizeColor::restColor)
      .field("_ImageList", &SynchronizeColor::_ImageList)
      .field("_TextList", &SynchronizeColor::_TextList)
      .field("_ParticleSystem", &SynchronizeColor::_ParticleSystem)
      .field("_Lights", &SynchronizeColor::_Lights)
      .field("_light2D", &SynchronizeColor::_light2D)
      .field("randomSeed", &SynchronizeColor::randomSeed)
      .field("_IsAffectedToUserSetting", &SynchronizeColor::_IsAffectedToUserSetting);
}

void SynchronizeColor::start() {
  random_.reseed(sync::seedFor(*this, randomSeed));
  // A copy of a started synchronizer starts afresh: the original's targets are not ours.
  m_img = nullptr, m_txt = nullptr, m_ParticleSystem = nullptr, m_Light = nullptr,
  m_Light2D = nullptr;
  // A raw pointer, so it has to be reset together with the reference that tells whether it is
  // still valid.
  m_ParticleMaterial = nullptr;
  // The first match wins. OnUpdate and MoveToColor repeat this order, and all three must agree, or
  // an object with both an image and a light would beat one and ease the other.
  if (auto* image = getComponent<engine::UiImage>()) {
    m_img = image;
  } else if (auto* text = getComponent<engine::UiText>()) {
    m_txt = text;
  } else if (auto* system = getComponent<engine::ParticleSystem>()) {
    m_ParticleSystem = system;
    m_ParticleMaterial = &system->material();
  } else if (auto* light = getComponent<engine::Light>()) {
    m_Light = light;
  } else if (auto* light2D = getComponent<engine::Light2D>()) {
    m_Light2D = light2D;
  }
  // Emptied first so that a second start does not append. Empty entries still push a null, which
  // keeps material i paired with system i.
  _m_particleMaterial.clear();
  if (UseWithoutSelf)
    for (auto& system : _ParticleSystem)
      _m_particleMaterial.push_back(system ? &system->material() : nullptr);
}

void SynchronizeColor::OnBeat() {
  SoundSyncer::OnBeat();
  engine::Color target{1, 1, 1, 1};
  // With four colours the index falls in 0 to 3. An empty list keeps the white target and leaves
  // m_randomIndx as it was.
  if (!beatColors.empty()) {
    m_randomIndx = random_.index(static_cast<int>(beatColors.size()));
    target = beatColors[static_cast<std::size_t>(m_randomIndx)];
  }
  // The earlier beat's routine has to go first, or two routines would write different targets to
  // the same colour.
  stopRoutine("MoveToColor");
  startRoutine("MoveToColor", MoveToColor(target));
}

void SynchronizeColor::OnUpdate() {
  sync::frameStep("Colour synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    // A restSmoothTime of 2 and a frame of 0.02 give 0.04. Each step starts from the current
    // colour, not from a remembered one.
    const float t = restSmoothTime * frameTime();
    if (!UseWithoutSelf) {
      if (auto* image = getComponent<engine::UiImage>()) {
        image->color = sync::ease(image->color, restColor, t);
      } else if (auto* text = getComponent<engine::UiText>()) {
        text->color = sync::ease(text->color, restColor, t);
      } else if (auto* system = getComponent<engine::ParticleSystem>()) {
        easeMaterial(system->material(), restColor, t);
      } else if (auto* light = getComponent<engine::Light>()) {
        light->color = sync::ease(light->color, restColor, t);
      } else if (auto* light2D = getComponent<engine::Light2D>()) {
        light2D->color = sync::ease(light2D->color, restColor, t);
      }
      return;
    }
    for (auto& image : _ImageList)
      if (image) image->color = sync::ease(image->color, restColor, t);
    for (auto& text : _TextList)
      if (text) text->color = sync::ease(text->color, restColor, t);
    // The list may have grown since start, so both sizes bound the loop. The reference is tested
    // before the raw material pointer, which is valid only while its system lives.
    for (std::size_t i = 0; i < _ParticleSystem.size() && i < _m_particleMaterial.size(); ++i)
      if (_ParticleSystem[i] && _m_particleMaterial[i])
        easeMaterial(*_m_particleMaterial[i], restColor, t);
    for (auto& light : _Lights)
      if (light) light->color = sync::ease(light->color, restColor, t);
    for (auto& light : _light2D)
      if (light) light->color = sync::ease(light->color, restColor, t);
  });
}

engine::Routine SynchronizeColor::MoveToColor(engine::Color target) {
  if (UseWithoutSelf) return moveListed(this, target);
  if (getComponent<engine::UiImage>()) return sync::moveToTarget(this, ImageColor{}, target);
  if (getComponent<engine::UiText>()) return sync::moveToTarget(this, TextColor{}, target);
  if (auto* system = getComponent<engine::ParticleSystem>())
    return sync::moveToTarget(this, MaterialColor{system}, target);
  // Lights take the colour during this call, before any routine is started. endBeat then supplies
  // the routine the caller expects, also when no target was found.
  if (auto* light = getComponent<engine::Light>()) {
    light->color = target;
  } else if (auto* light2D = getComponent<engine::Light2D>()) {
    light2D->color = target;
  }
  return sync::endBeat(this);
}

}  // namespace orvel
