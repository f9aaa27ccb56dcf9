/*
 * Runs a photo theme that exists in several variants, with ShowToast's videoSizeNumber as the
 * index into the lists of images, texts and animations. The first enable adds up the clip lengths,
 * publishes the total and fills the texts; StartStoryTheme then deals the photos to the image
 * slots and starts the seek bar with that total. The end goes through themeComplate, which either
 * freezes the preview with the replay button showing or stops the recording. VideoMakerData
 * supplies photos and texts, so it has to be filled before the first enable.
 */
#include "orvel/slideshow/BWThemeImageLoop.h"

#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/VideoImageLoop.h"
#include "orvel/slideshow/VideoMakerData.h"

namespace orvel {

BWThemeImageLoop* BWThemeImageLoop::instance = nullptr;

void ImageManager::reflect(engine::TypeBuilder<ImageManager>& t) {
  t.field("Images", &ImageManager::Images);
}

void ThemeTextList::reflect(engine::TypeBuilder<ThemeTextList>& t) {
  t.field("_Text", &ThemeTextList::_Text);
}

void ThemeAnim::reflect(engine::TypeBuilder<ThemeAnim>& t) {
  t.field("AnimClip", &ThemeAnim::AnimClip).field("Anim", &ThemeAnim::Anim);
}

void BWThemeImageLoop::reflect(engine::TypeBuilder<BWThemeImageLoop>& t) {
  t.field("isBlackTheme", &BWThemeImageLoop::isBlackTheme)
      .field("AllTheme", &BWThemeImageLoop::AllTheme)
      .field("ImageList", &BWThemeImageLoop::ImageList)
      .field("ThemeText", &BWThemeImageLoop::ThemeText)
      .field("storyAnim", &BWThemeImageLoop::storyAnim);
  t.method("StartStoryTheme", &BWThemeImageLoop::StartStoryTheme)
      .method("GridCardAnimPause", &BWThemeImageLoop::GridCardAnimPause)
      .method("themeComplate", &BWThemeImageLoop::themeComplate);
}

namespace {
// Without a ShowToast the first variant is used. The number is not range-checked here, so each
// user checks it against its own list.
int currentVariant() { return ShowToast::instance ? ShowToast::instance->videoSizeNumber : 0; }
}  // namespace

void BWThemeImageLoop::awake() {
  instance = this;
  if (engine::World* w = world()) w->clock().setTimeScale(1);
}

void BWThemeImageLoop::onDestroy() {
  if (instance == this) instance = nullptr;
}

// A number outside the list switches every variant off, since no index matches it.
void BWThemeImageLoop::showVariant(int variant) {
  for (std::size_t i = 0; i < AllTheme.size(); ++i)
    if (auto* o = AllTheme[i].get()) o->setActive(static_cast<int>(i) == variant);
}

double BWThemeImageLoop::runningTime(int v) const {
  if (v < 0 || static_cast<std::size_t>(v) >= storyAnim.size()) return 0;
  const ThemeAnim& a = storyAnim[static_cast<std::size_t>(v)];
  double T = 0;
  for (const auto& clip : a.AnimClip) {
    if (!clip) continue;
    const engine::Animator* animator = a.Anim.get();
    if (!animator || !animator->controller) {
      engine::log::warning(engine::cat("Anim Clip Ex : ", a.AnimClip.size()));
      continue;
    }
    T += clip->length();
  }
  return T;
}

void BWThemeImageLoop::onEnable() {
  if (started_) return;
  started_ = true;
  const int v = currentVariant();
  const double T = runningTime(v);
  if (ShowToast* state = ShowToast::instance) {
    // Whole seconds are kept and the fraction is dropped: a sum of 75.6 gives totalThemeTime 75,
    // VideoMinutes 1 and VideoSeconds 15.
    state->totalThemeTime = static_cast<int>(T);
    state->VideoMinutes = static_cast<int>(std::floor(T / 60));
    state->VideoSeconds = static_cast<int>(std::fmod(T, 60));
  }
  if (ExportController* ec = ExportController::instance)
    ec->TotalVideoLength = static_cast<float>(static_cast<int>(T));
  engine::guarded("CardImageLoop s1 ex: ", [&] {
    const auto& record = VideoMakerData::moviedata;
    if (!record || !record->data || record->data->empty()) return;
    if (v < 0 || static_cast<std::size_t>(v) >= ThemeText.size()) return;
    auto& texts = ThemeText[static_cast<std::size_t>(v)]._Text;
    // The shorter list sets the limit: with 3 texts and 2 entries the third text keeps what it
    // had.
    for (std::size_t i = 0; i < std::min(texts.size(), record->data->size()); ++i)
      setText(texts[i].get(), (*record->data)[i]);
  });
  // Has to come after totalThemeTime is stored, because the seek bar is started with that value.
  StartStoryTheme();
}

void BWThemeImageLoop::StartStoryTheme() {
  const int v = currentVariant();
  engine::guarded("StartStoryTheme ex: ", [&] {
    const std::size_t n = VideoMakerData::Card_GetImages.size();
    if (n >= 1 && v >= 0 && static_cast<std::size_t>(v) < ImageList.size()) {
      auto& images = ImageList[static_cast<std::size_t>(v)].Images;
      // Photos repeat when there are more slots than photos: 3 photos over 5 slots give indices 0,
      // 1, 2, 0, 1. The n >= 1 test above also keeps the remainder from dividing by zero.
      for (std::size_t i = 0; i < images.size(); ++i)
        VideoImageLoop::showSprite(images[i].get(), VideoMakerData::Card_GetImages[i % n]);
    }
  });
  if (SeekbarManager* bar = SeekbarManager::instance)
    bar->StartSeekBaars(
        static_cast<float>(ShowToast::instance ? ShowToast::instance->totalThemeTime : 0));
}

// Disables the animator of the current variant only; no method of this class enables it again.
void BWThemeImageLoop::GridCardAnimPause() {
  const int v = currentVariant();
  if (v >= 0 && static_cast<std::size_t>(v) < storyAnim.size())
    if (auto* a = storyAnim[static_cast<std::size_t>(v)].Anim.get()) a->setEnabled(false);
}

void BWThemeImageLoop::themeComplate() {
  engine::World* w = world();
  if (!w) return;
  // The scene name decides what the end means: in the preview the sound stops and the seek bar is
  // completed, in any other scene the recording is stopped and given the song's path.
  if (w->activeScene().name() == "_PreviewScreen") {
    if (MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance) {
      music->isSoundPlaying = true;
      music->CurrentSoundTime = 0;
      music->stopPlayer();
    }
    if (engine::AudioSource* song = SelectMusic::songPlayer()) song->stop();
    if (SettingController* s = SettingController::instance) s->isThemeComplate = true;
    startRoutine("WaitforSliderComplete", WaitforSliderComplete());
    return;
  }
  engine::guarded("QRX Stop video recording Ex :", [] {
    VarnexLumo::ReplayCam* cam = VarnexLumo::ReplayCam::instance;
    if (!cam) throw std::runtime_error("no recording driver in the scene");
    ShowToast* state = ShowToast::instance;
    cam->StopRecording(state ? state->AudioPath : "", VarnexLumo::ReplayCam::persistentDataPath(),
                       cam->CurrentFileName);
  });
}

engine::Routine BWThemeImageLoop::WaitforSliderComplete() {
  co_await engine::nextFrame();
  if (SeekbarManager* bar = SeekbarManager::instance) {
    bar->startTimeCalculation = false;
    // The total in seconds is clamped to a fill between 0 and 1, so a theme of 1 second or more
    // fills the bar and a total of 0 leaves it empty.
    if (auto* fill = bar->VideoBar.get())
      fill->fillAmount = std::clamp(
          static_cast<float>(ShowToast::instance ? ShowToast::instance->totalThemeTime : 0), 0.0f,
          1.0f);
    setText(bar->_CurrentTime.get(), getText(bar->_TotalTime.get()));
  }
  if (SettingController* s = SettingController::instance)
    if (auto* replay = s->ReplayButton_MainPreview.get()) replay->setActive(true);
  // Scaled time in the world stands still from here until something sets the scale again, as awake
  // does with 1.
  world()->clock().setTimeScale(0);
}

}  // namespace orvel
