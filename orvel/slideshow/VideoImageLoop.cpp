/*
 * Prepares a photo theme the first time it is enabled and lets its animation be paused and
 * resumed. Setup first trims the shared photo list for special themes, then works out the running
 * time from clips, slot lengths and photo count, then puts the photos into the slots, and last
 * fills the name, day and month texts. The running time is shared with the preview state, the
 * export controller and the seek bar. SlideshowClock supplies the date for records without one,
 * and showSprite also serves the drip theme.
 */
#include "orvel/slideshow/VideoImageLoop.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/VideoMakerData.h"

namespace orvel {

VideoImageLoop* VideoImageLoop::instance = nullptr;
const std::array<const char*, 12> VideoImageLoop::FullMonth = {
    "January", "February", "March",     "April",   "May",       "June",
    "July",    "August",   "September", "October", "November ", "December"};

namespace {

// Zero means not fixed, so the real date is used. The month counts from 1.
int fixedDay = 0, fixedMonth = 0;

std::tm today() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

int SlideshowClock::day() { return fixedDay ? fixedDay : today().tm_mday; }
// Both branches count from 0: a fixed month of 3 gives 2, which is March in FullMonth, and tm_mon
// already starts at 0.
int SlideshowClock::monthIndex() { return fixedMonth ? fixedMonth - 1 : today().tm_mon; }
void SlideshowClock::fix(int day, int month) {
  fixedDay = day;
  fixedMonth = month;
}

void VideoImageLoop::reflect(engine::TypeBuilder<VideoImageLoop>& t) {
  t.field("VideoImg", &VideoImageLoop::VideoImg)
      .field("MainpreviewAnim", &VideoImageLoop::MainpreviewAnim)
      .field("YourName_BDay_video", &VideoImageLoop::YourName_BDay_video)
      .field("Date_Bday_video", &VideoImageLoop::Date_Bday_video)
      .field("Month_Bday_video", &VideoImageLoop::Month_Bday_video)
      .field("remImage", &VideoImageLoop::remImage)
      .field("isSpecialTheme", &VideoImageLoop::isSpecialTheme)
      .field("fadeImg", &VideoImageLoop::fadeImg)
      .field("bgImage", &VideoImageLoop::bgImage)
      .field("anim", &VideoImageLoop::anim)
      .field("imgLength", &VideoImageLoop::imgLength)
      .field("TotalTime", &VideoImageLoop::TotalTime)
      .field("initilizeIndex", &VideoImageLoop::initilizeIndex);
  t.method("MovieAnimPause", &VideoImageLoop::MovieAnimPause)
      .method("ResumeMovieAnim", &VideoImageLoop::ResumeMovieAnim);
}

void VideoImageLoop::awake() {
  instance = this;
  if (SettingController* s = SettingController::instance)
    engine::guarded("", [s] { s->currentThemeType("photo_story"); });
}

void VideoImageLoop::onDestroy() {
  if (instance == this) instance = nullptr;
}

void VideoImageLoop::showSprite(engine::UiImage* slot,
                                const std::shared_ptr<engine::Sprite>& sprite) {
  // An unset slot is skipped. Below, the sprite also goes to images on direct children, but not to
  // deeper ones.
  if (!slot) return;
  slot->sprite = sprite;
  engine::Object& o = slot->object();
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (auto* child = o.child(i)->getComponent<engine::UiImage>()) child->sprite = sprite;
}

void VideoImageLoop::onEnable() {
  if (started_) return;
  started_ = true;
  ShowToast* state = ShowToast::instance;
  if (state) {
    // Zeroed first, so if the running time cannot be worked out the state shows 0 and not the
    // previous theme's length.
    state->VideoMinutes = 0;
    state->VideoSeconds = 0;
    state->totalThemeTime = 0;
  }
  if (isSpecialTheme) {
    auto& photos = VideoMakerData::Card_GetImages;
    // Walks back from the end and drops one entry per pass until the theme's limit is met: with 8
    // photos and a limit of 5, i takes 7, 6 and 5. The index is signed so that it can fall below 0
    // and end the loop.
    for (int i = static_cast<int>(photos.size()) - 1;
         i >= VideoMakerData::slideshowThemeNoOfImages && i >= 0; --i) {
      if (static_cast<std::size_t>(i) >= photos.size()) continue;
      auto sprite = photos[static_cast<std::size_t>(i)];
      for (auto it = photos.begin(); it != photos.end(); ++it)
        if (*it == sprite) {
          photos.erase(it);
          break;
        }
    }
  }
  // This call and the next both count the shared photo list, so the trimming above has to be
  // finished by now.
  UpdateAnimClipTimes();
  loadImage1();
  if (engine::World* w = world()) w->clock().setTimeScale(1);

  const std::optional<moviedetails>& record = VideoMakerData::moviedata;
  engine::guarded("QRX VideoImageLoop s1 ex: ", [&] {
    if (YourName_BDay_video.empty() || !record || !record->data || record->data->empty()) return;
    for (std::size_t i = 0; i < YourName_BDay_video.size(); ++i)
      setText(YourName_BDay_video[i].get(), record->data->at(i));
  });
  engine::guarded("QRX VideoImageLoop s2 ex: ", [&] {
    const std::string day =
        record && !record->Bdate.empty() ? record->Bdate : engine::cat(SlideshowClock::day());
    for (auto& t : Date_Bday_video) setText(t.get(), day);
  });
  engine::guarded("QRX VideoImageLoop s3 ex: ", [&] {
    const std::string month =
        record && !record->Bmonth.empty()
            ? record->Bmonth
            : FullMonth[static_cast<std::size_t>(SlideshowClock::monthIndex())];
    for (auto& t : Month_Bday_video) setText(t.get(), month);
  });
}

void VideoImageLoop::MovieAnimPause() {
  // Pausing disables the animator itself and leaves the world's clock alone.
  engine::guarded("MovieAnimPause ex: ", [this] {
    if (auto* a = MainpreviewAnim.get()) a->setEnabled(false);
  });
}

void VideoImageLoop::ResumeMovieAnim() {
  engine::guarded("ResumeMovieAnim ex: ", [this] {
    if (auto* a = MainpreviewAnim.get()) a->setEnabled(true);
  });
}

// Computes the length in seconds for n photos without changing the component; a new slot index
// goes out only through the pointer. It throws when the clips or slot lengths are too few, and
// UpdateAnimClipTimes guards the call.
double VideoImageLoop::runningTime(std::size_t n, int* index) const {
  const engine::Animator* animator = MainpreviewAnim.get();
  double C = 0;
  for (const auto& clip : anim) {
    if (!clip) continue;
    if (!animator || !animator->controller) {
      engine::log::warning(" UpdateAnimClipTimes: the theme's animator has no controller");
      continue;
    }
    C += clip->length();
  }
  // A clip that is listed but unset counts as 0 seconds, while an index past the list is an error.
  auto len = [&](std::size_t k) -> double {
    if (k >= anim.size()) throw std::runtime_error("the theme has too few clips");
    return anim[k] ? anim[k]->length() : 0;
  };
  const std::size_t V = VideoImg.size(), L = imgLength.size();
  if (anim.size() < 3) throw std::runtime_error("the theme has fewer than three clips");
  if (L == 0) throw std::runtime_error("the theme has no slot lengths");
  // Slot lengths repeat when there are more photos than lengths: lengths of 1 and 2 seconds over 5
  // steps give 1+2+1+2+1 = 7.
  auto lengths = [&](std::size_t steps) {
    double sum = 0;
    for (std::size_t k = 0; k < steps; ++k) sum += imgLength[k % L];
    return sum;
  };
  const double T0 = TotalTime;
  // Without photos only clips 1 and 3 and one pass over the slots count. This needs a fourth clip
  // and a length for each slot, or it throws.
  if (n == 0) {
    double slots = 0;
    for (std::size_t k = 0; k < V; ++k) slots += imgLength.at(k);
    return len(1) + slots + len(3);
  }
  // Up to V photos take the base time plus all clips. Beyond that, clips 0 and 1 give way to one
  // slot length per photo: with base 0, clips of 2, 3 and 4 seconds and 7 seconds of slots, the
  // result is 9-2-3+7 = 11.
  if (isSpecialTheme) return n <= V ? T0 + C : T0 + C - len(0) - len(1) + lengths(n);
  if (n == V) return T0 + C - len(0) - len(2) + lengths(n);
  // local starts at the saved index but j starts at 0, and both return to 0 when local reaches the
  // last slot. With three lengths and a start of 1, four photos add lengths 0, 1, 0, 1 and leave
  // local at 2. The start must lie between 0 and L-1, or j can run past the end, where at()
  // throws.
  int local = index ? *index : initilizeIndex;
  std::size_t j = 0;
  double sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sum += imgLength.at(j);
    if (local == static_cast<int>(L) - 1) {
      local = 0;
      j = 0;
    } else {
      ++local;
      ++j;
    }
  }
  if (index) *index = local;
  return T0 + C - len(0) - len(1) + sum;
}

void VideoImageLoop::UpdateAnimClipTimes() {
  const std::size_t n = VideoMakerData::Card_GetImages.size();
  engine::guarded(" UpdateAnimClipTimes Ex : ", [&] {
    // Works on a copy, so a throw in runningTime leaves both the saved index and TotalTime as they
    // were.
    int index = initilizeIndex;
    const double T = runningTime(n, &index);
    initilizeIndex = index;
    // TotalTime goes in as the base time and comes out as the result, so with photos present
    // another call would add to the earlier total.
    TotalTime = static_cast<float>(T);
    // The state keeps whole seconds, 11.7 becoming 11; the export controller and the seek bar get
    // the fraction too.
    if (ShowToast* state = ShowToast::instance) state->totalThemeTime = static_cast<int>(T);
    if (ExportController* ec = ExportController::instance)
      ec->TotalVideoLength = static_cast<float>(T);
    if (SeekbarManager* bar = SeekbarManager::instance) bar->StartSeekBaars(static_cast<float>(T));
  });
}

void VideoImageLoop::loadImage1() {
  auto& photos = VideoMakerData::Card_GetImages;
  const std::size_t V = VideoImg.size();
  engine::guarded("VIdeoLoop : ", [&] {
    if (photos.empty()) return;
    // Fills the shared list up to the slot count by repeating it from the start. Reading from the
    // growing list keeps the order: photos a and b with five slots become a, b, a, b, a.
    if (isSpecialTheme && photos.size() < V)
      for (std::size_t i = 0; photos.size() < V; ++i) photos.push_back(photos[i]);
    const std::size_t n = photos.size();
    remImage = static_cast<int>(n);
    if (n > V) {
      for (std::size_t i = 0; i < V; ++i) showSprite(VideoImg[i].get(), photos[i]);
      // Photos still without a slot: 8 photos and 5 slots leave 3.
      remImage = static_cast<int>(n - V);
    } else {
      // Slots beyond the last photo keep the sprite they came with. The fade image then takes the
      // sprite of the last filled slot, unless that slot is unset.
      for (std::size_t i = 0; i < n; ++i) showSprite(VideoImg.at(i).get(), photos[i]);
      if (n >= 1 && n - 1 < V)
        if (auto* slot = VideoImg[n - 1].get()) showSprite(fadeImg.get(), slot->sprite);
      remImage = 0;
    }
  });
}

}  // namespace orvel
