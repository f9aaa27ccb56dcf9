// The slideshow theme's own component, inside its template object: fits the theme's running time
// to the number of photos from its clips and slot lengths, puts the photos in its slots and
// fills its name, day and month texts. The animation's events (Anim_event) do the passes.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class AnimationClip;
class Animator;
class Sprite;
class UiImage;
}  // namespace engine

namespace orvel {

class VideoImageLoop : public engine::Component {
 public:
  static VideoImageLoop* instance;

  std::vector<engine::Ref<engine::UiImage>> VideoImg;  // the photo slots, in order
  engine::Ref<engine::Animator> MainpreviewAnim;
  std::vector<engine::Ref<engine::Component>> YourName_BDay_video, Date_Bday_video,
      Month_Bday_video;  // UI texts
  int remImage = 0;
  bool isSpecialTheme = false;
  engine::Ref<engine::UiImage> fadeImg, bgImage;
  // The theme's clips; the first four have fixed roles in the timing: [0] the pass over the
  // slots (its length is replaced by the photos' own), [1] the end of a full pass, [2] the fade
  // after a partial pass, [3] the outro.
  std::vector<std::shared_ptr<engine::AnimationClip>> anim;
  std::vector<float> imgLength;  // seconds each slot shows its photo
  float TotalTime = 0;           // the theme's extra length; the timing adds to it
  int initilizeIndex = 0;

  static const std::array<const char*, 12> FullMonth;

  void awake() override;
  void onEnable() override;
  void onDestroy() override;

  void MovieAnimPause();
  void ResumeMovieAnim();
  // The running time for the current photo set (also stored and started on the seek bar).
  void UpdateAnimClipTimes();
  void loadImage1();

  // The running time with `photos` photos, seconds: the computation UpdateAnimClipTimes makes,
  // without storing it. Throws std::runtime_error when the theme has too few clips or lengths.
  double runningTime(std::size_t photos, int* index = nullptr) const;

  // A slot shows `sprite`, and so does every direct child with an image of its own.
  static void showSprite(engine::UiImage* slot, const std::shared_ptr<engine::Sprite>& sprite);

  static void reflect(engine::TypeBuilder<VideoImageLoop>& t);

 private:
  bool started_ = false;
};

// Today's day of the month without a leading zero, and the month's index 0..11; a fixed clock
// can be set for tests of the date texts.
struct SlideshowClock {
  static int day();
  static int monthIndex();
  // Fixes the date the texts read (day 1..31, month 1..12); 0, 0 goes back to the real clock.
  static void fix(int day, int month);
};

}  // namespace orvel
