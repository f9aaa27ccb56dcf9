// The grid theme's own component: six orientation and colour variants, one active; the running
// time is the sum of the active variant's clips, every slot shows a photo in turn, and the theme
// ends itself (StopGridTheme) when its animation is over.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class AnimationClip;
class Animator;
class Object;
class UiImage;
}  // namespace engine

namespace orvel {

struct ImageManager {
  std::vector<engine::Ref<engine::UiImage>> Images;
  static void reflect(engine::TypeBuilder<ImageManager>& t);
};

struct ThemeTextList {
  std::vector<engine::Ref<engine::Component>> _Text;  // UI texts
  static void reflect(engine::TypeBuilder<ThemeTextList>& t);
};

struct ThemeAnim {
  std::vector<std::shared_ptr<engine::AnimationClip>> AnimClip;
  engine::Ref<engine::Animator> Anim;
  static void reflect(engine::TypeBuilder<ThemeAnim>& t);
};

class BWThemeImageLoop : public engine::Component {
 public:
  static BWThemeImageLoop* instance;
  // Variant indices: 0 Square_White, 1 Portrait_White, 2 Landscape_White, then the same three
  // in black.
  static constexpr int kVariants = 6;

  bool isBlackTheme = false;
  std::vector<engine::Ref<engine::Object>> AllTheme;
  std::vector<ImageManager> ImageList;
  std::vector<ThemeTextList> ThemeText;
  std::vector<ThemeAnim> storyAnim;

  void awake() override;
  void onEnable() override;
  void onDestroy() override;

  void StartStoryTheme();
  void GridCardAnimPause();
  void themeComplate();

  // Only AllTheme[variant] active.
  void showVariant(int variant);
  // The running time of a variant, seconds (clips of an animator without a controller are left
  // out).
  double runningTime(int variant) const;

  static void reflect(engine::TypeBuilder<BWThemeImageLoop>& t);

 private:
  engine::Routine WaitforSliderComplete();
  bool started_ = false;
};

}  // namespace orvel
