// The root components a fast-transition template carries: per aspect a variant object with its
// animator, and on each variant the photo slots in slot order. The loaders fill the slots and
// read the running time; nothing here runs by itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/audio/SynchronizablePlugins.h"
#include "orvel/core/Aspect.h"

namespace engine {
class Animator;
class Object;
class Sprite;
}  // namespace engine

namespace Trelvo {

// One photo slot: every UI image of it shows the same photo.
struct ImageManager {
  std::vector<engine::Ref<engine::Component>> ImageList;
  static void reflect(engine::TypeBuilder<ImageManager>& t);
};

// On each aspect variant.
class TransitionData : public engine::Component {
 public:
  std::vector<ImageManager> ImageList;
  engine::Ref<engine::Component> _Animator;

  // Slot k shows photo (k + 1) mod n: the first slot the second photo, and the last photo every
  // n-th slot from slot n - 2. Without photos the slots keep the template's own images.
  void distribute(const std::vector<std::shared_ptr<engine::Sprite>>& photos);

  static void reflect(engine::TypeBuilder<TransitionData>& t);
};

// On the template's root.
class TemplateData : public engine::Component {
 public:
  Lumo::SynchronizablePlugins _SynchronizablePlugins;
  Lumo::SynchronizablePlugins AllUsedSynchronizablePlugins;
  engine::Ref<engine::Object> PortraitTemplate, InstaPortraitTemplate, SquareTemplate,
      LandscapeTemplate;
  engine::Ref<engine::Component> PortraitAnimator, InstaPortraitAnimator, SquareAnimator,
      LandscapeAnimator;

  // The variant of an aspect with template variants; null for 16:9.
  engine::Object* variant(orvel::Aspect aspect) const;
  // Shows only the variant of `aspect`; 16:9 leaves the variants as they are.
  void showOnly(orvel::Aspect aspect);
  // The slots of the variant of `aspect`; null when it has none.
  TransitionData* slots(orvel::Aspect aspect) const;
  // Seconds: the length of SquareAnimator's first clip, whatever the aspect (every variant runs
  // the same timing); 0 without one.
  float runningTime() const;

  static void reflect(engine::TypeBuilder<TemplateData>& t);
};

}  // namespace Trelvo
