/*
 * Leads a slideshow through its photos when there are more of them than image slots. Each
 * CheckImageCount call counts one photo; when a pass has used up the slots, the next photos are
 * loaded into them, and at the end of the set an animator flag selects the fade or the finish. The
 * counters here work together with remImage in VideoImageLoop, which this code lowers after
 * refilling all the slots with photos still left over.
 */
#include "orvel/slideshow/Anim_event.h"

#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/slideshow/VideoImageLoop.h"
#include "orvel/slideshow/VideoMakerData.h"

namespace orvel {

namespace {

std::vector<std::shared_ptr<engine::Sprite>>& photos() { return VideoMakerData::Card_GetImages; }

}  // namespace

void Anim_event::reflect(engine::TypeBuilder<Anim_event>& t) {
  t.field("cntImageCount", &Anim_event::cntImageCount)
      .field("totalImage", &Anim_event::totalImage)
      .field("isAnimationFinish", &Anim_event::isAnimationFinish);
  t.method("falseValue", &Anim_event::falseValue)
      .method("DefaultImagePreview", &Anim_event::DefaultImagePreview)
      .method("CheckImageCount", &Anim_event::CheckImageCount)
      .method("BGChange", &Anim_event::BGChange)
      .method("isVideoFinish", &Anim_event::isVideoFinish);
}

engine::Animator* Anim_event::ownAnimator() { return object().getComponent<engine::Animator>(); }

void Anim_event::falseValue() {
  VideoImageLoop* loop = VideoImageLoop::instance;
  if (loop)
    if (auto* a = loop->MainpreviewAnim.get())
      for (const char* p : {"isLoop", "isFade", "isFinish"}) a->setBool(p, false);
  isAnimationFinish = false;
  totalImage = 1;
  if (loop)
    if (auto* bg = loop->bgImage.get()) {
      bg->color = engine::Color{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
      if (!photos().empty()) VideoImageLoop::showSprite(bg, photos()[0]);
    }
}

void Anim_event::DefaultImagePreview() {
  // With no photos CheckImageCount returns before it can set a flag, so the finish has to be
  // raised here.
  if (photos().empty())
    if (auto* a = ownAnimator()) a->setBool("isFinish", true);
}

void Anim_event::BGChange() {
  VideoImageLoop* loop = VideoImageLoop::instance;
  const int n = static_cast<int>(photos().size());
  // totalImage may already have run past the last photo. With 3 photos, the values 1 to 3 pick
  // indices 0 to 2 and other values leave the background alone.
  if (loop && totalImage >= 1 && totalImage <= n)
    VideoImageLoop::showSprite(loop->bgImage.get(),
                               photos()[static_cast<std::size_t>(totalImage - 1)]);
}

void Anim_event::isVideoFinish() {
  if (auto* a = ownAnimator()) a->setBool("isFinish", true);
}

void Anim_event::CheckImageCount() {
  VideoImageLoop* loop = VideoImageLoop::instance;
  if (!loop) return;
  auto& list = photos();
  const int n = static_cast<int>(list.size());
  const int V = static_cast<int>(loop->VideoImg.size());
  if (n < 1) return;
  // totalImage is the 1-based number of the next photo, so the refill starts at index
  // totalImage - 1: every photo is shown once, in order.
  auto show = [&](int slot, int photo) {
    if (photo < 0 || photo >= n) throw std::out_of_range("the photo past the end of the set");
    VideoImageLoop::showSprite(loop->VideoImg.at(static_cast<std::size_t>(slot)).get(),
                               list[static_cast<std::size_t>(photo)]);
  };
  // Example from fresh counters with 4 slots, 10 photos and remImage 6: the fifth call loads
  // photos 5 to 8 and lowers remImage to 2; the ninth loads photos 9 and 10 into the first two
  // slots and sets isAnimationFinish, which stops further refills.
  if (n > V && !isAnimationFinish && cntImageCount == V) {
    const int r = loop->remImage;
    if (r > V) {
      for (int i = 0; i < V; ++i) show(i, totalImage - 1 + i);
      loop->remImage -= V;
    } else {
      for (int i = 0; i < r; ++i) {
        show(i, totalImage - 1 + i);
        isAnimationFinish = true;
      }
      if (r >= 1)
        if (auto* slot = loop->VideoImg.at(static_cast<std::size_t>(r - 1)).get())
          VideoImageLoop::showSprite(loop->fadeImg.get(), slot->sprite);
    }
    cntImageCount = 0;
  }
  int c = cntImageCount;
  auto end = [&] {
    if (auto* a = ownAnimator()) a->setBool(c == V ? "isFinish" : "isFade", true);
    c = 0;
    cntImageCount = 0;
  };
  if (c == n) end();
  // After the last refill remImage still holds the size of that pass. With 2 photos in 4 slots the
  // flag is raised once two have been counted, and it is isFade; a pass that fills all the slots
  // ends with isFinish.
  if (isAnimationFinish && c == loop->remImage) end();
  cntImageCount = c + 1;
  ++totalImage;
}

}  // namespace orvel
