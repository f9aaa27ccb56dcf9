/*
 * Sets up a drip theme and feeds photos to its animation. Waking resets the clock and selects the
 * drip theme type; the first enable then publishes the running time and fills the texts from the
 * user's record, or from the clock where the record has no date. After that the animation drives
 * the work by calling SetImageOnAnimation, which takes photos from the lists shared through
 * VideoMakerData and LoadSlideshow.
 */
#include "orvel/slideshow/SlideshowHandler.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/core/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/LoadSlideshow.h"
#include "orvel/slideshow/VideoImageLoop.h"
#include "orvel/slideshow/VideoMakerData.h"

namespace orvel {

SlideshowHandler* SlideshowHandler::instance = nullptr;
// The source array holds only string literals, so it is constant-initialised before this copy
// runs, whatever the order of the source files.
const std::array<const char*, 12> SlideshowHandler::FullMonth = VideoImageLoop::FullMonth;

void PictureGroup::reflect(engine::TypeBuilder<PictureGroup>& t) {
  t.field("images", &PictureGroup::images);
}

void DripOriginal::reflect(engine::TypeBuilder<DripOriginal>& t) {
  t.field("DripOriginal_images", &DripOriginal::DripOriginal_images);
}

void SlideshowHandler::reflect(engine::TypeBuilder<SlideshowHandler>& t) {
  t.field("Image_Portrait", &SlideshowHandler::Image_Portrait)
      .field("Image_Drip", &SlideshowHandler::Image_Drip)
      .field("AnimDuration", &SlideshowHandler::AnimDuration)
      .field("isDefaultIMG", &SlideshowHandler::isDefaultIMG)
      .field("UserText", &SlideshowHandler::UserText)
      .field("CurrentDate", &SlideshowHandler::CurrentDate)
      .field("CurrentMonth", &SlideshowHandler::CurrentMonth)
      .field("imageCounter", &SlideshowHandler::imageCounter)
      .field("imageWidth", &SlideshowHandler::imageWidth)
      .field("imageHeight", &SlideshowHandler::imageHeight)
      .field("ThemeObject", &SlideshowHandler::ThemeObject)
      .field("ThemeAnim", &SlideshowHandler::ThemeAnim)
      .field("_themeRes", &SlideshowHandler::_themeRes)
      .field("_Cameras", &SlideshowHandler::_Cameras)
      .field("_LensFlares", &SlideshowHandler::_LensFlares);
  t.method("SetImageOnAnimation", &SlideshowHandler::SetImageOnAnimation);
}

void SlideshowHandler::awake() {
  instance = this;
  // A finished preview leaves the time scale at 0 (see StopCapturing::stopCaptur), and a new theme
  // would stand still without this reset.
  if (engine::World* w = world()) w->clock().setTimeScale(1);
  if (SettingController* s = SettingController::instance)
    engine::guarded("", [s] { s->currentThemeType("drip"); });
  // True later only if the very first slot already carries a sprite; both emptiness checks must
  // come before the indexing.
  const engine::UiImage* first = !Image_Portrait.empty() && !Image_Portrait[0].images.empty()
                                     ? Image_Portrait[0].images[0].get()
                                     : nullptr;
  isDefaultIMG = first && first->sprite;
}

void SlideshowHandler::onDestroy() {
  // A newer handler may already have taken the pointer, and it must keep it.
  if (instance == this) instance = nullptr;
}

void SlideshowHandler::onEnable() {
  // Enabling the object again must not refill the texts or restart the seek bar.
  if (started_) return;
  started_ = true;
  if (ShowToast* state = ShowToast::instance) {
    // An AnimDuration of 75.5 gives 1 minute, 15 seconds and a total of 75; the export controller
    // and the seek bar get the full 75.5.
    state->VideoMinutes = static_cast<int>(std::floor(AnimDuration / 60));
    state->VideoSeconds = static_cast<int>(std::fmod(AnimDuration, 60));
    state->totalThemeTime = static_cast<int>(AnimDuration);
  }
  if (ExportController* ec = ExportController::instance) ec->TotalVideoLength = AnimDuration;
  const std::optional<moviedetails>& record = VideoMakerData::moviedata;
  // Text i takes value i. With three texts and two values, at() throws on the third and the first
  // two stay set; the day and month have guards of their own and are still filled.
  engine::guarded("QRX VideoImageLoop s1 ex: ", [&] {
    if (UserText.empty() || !record || !record->data || record->data->empty()) return;
    for (std::size_t i = 0; i < UserText.size(); ++i)
      setText(UserText[i].get(), record->data->at(i));
  });
  engine::guarded("QRX VideoImageLoop s2 ex: ", [&] {
    const std::string day =
        record && !record->Bdate.empty() ? record->Bdate : engine::cat(SlideshowClock::day());
    for (auto& t : CurrentDate) setText(t.get(), day);
  });
  engine::guarded("QRX VideoImageLoop s3 ex: ", [&] {
    // monthIndex() counts from 0, as the array does, so 0 gives January.
    const std::string month =
        record && !record->Bmonth.empty()
            ? record->Bmonth
            : FullMonth[static_cast<std::size_t>(SlideshowClock::monthIndex())];
    for (auto& t : CurrentMonth) setText(t.get(), month);
  });
  if (engine::World* w = world(); w && w->activeScene().name() == "_PreviewScreen")
    if (SeekbarManager* bar = SeekbarManager::instance) bar->StartSeekBaars(AnimDuration);
}

void SlideshowHandler::SetImageOnAnimation() {
  const std::size_t n = VideoMakerData::MovieSplitPath ? VideoMakerData::MovieSplitPath->size() : 0;
  if (n > 0 && !VideoMakerData::Card_GetImages.empty())
    for (auto& group : Image_Portrait) {
      // The counter is kept between calls, so the photos rotate. With three photos, two groups and
      // the counter at 0, one call shows photos 0 and 1 and the next shows 2 and 0. The n > 0 test
      // above also keeps the modulo from dividing by zero.
      const auto& photo =
          VideoMakerData::Card_GetImages.at(static_cast<std::size_t>(imageCounter) % n);
      for (auto& image : group.images) VideoImageLoop::showSprite(image.get(), photo);
      ++imageCounter;
    }
  if (!LoadSlideshow::DripSpriteImage.empty())
    for (std::size_t i = 0; i < Image_Drip.size(); ++i) {
      // Drip originals are matched to groups by index and do not rotate. There must be at least as
      // many originals as groups, since at() throws past the end.
      const auto& photo = LoadSlideshow::DripSpriteImage.at(i);
      for (auto& image : Image_Drip[i].DripOriginal_images)
        VideoImageLoop::showSprite(image.get(), photo);
    }
}

}  // namespace orvel
