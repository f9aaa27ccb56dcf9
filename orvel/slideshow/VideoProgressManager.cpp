/*
 * Shows the slideshow export's progress by counting the theme's length down with frame time, not
 * by measuring the recording. begin sets the length and raises startCalculate; each update then
 * advances the countdown, writes one whole percentage to the three displays, and at 100 sets
 * VideoReadyNow and stops counting until the next begin.
 */
#include "orvel/slideshow/VideoProgressManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/UiImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/TextAccess.h"

namespace Lumo {

VideoProgressManager* VideoProgressManager::instance = nullptr;

void VideoProgressManager::reflect(engine::TypeBuilder<VideoProgressManager>& t) {
  t.field("startCalculate", &VideoProgressManager::startCalculate)
      .field("TotalLength", &VideoProgressManager::TotalLength)
      .field("CurrentTime", &VideoProgressManager::CurrentTime)
      .field("PercentageViewPortrait", &VideoProgressManager::PercentageViewPortrait)
      .field("PercentageViewSquare", &VideoProgressManager::PercentageViewSquare)
      .field("PercentageViewLandscape", &VideoProgressManager::PercentageViewLandscape)
      .field("PortraitLoader", &VideoProgressManager::PortraitLoader)
      .field("SquareLoader", &VideoProgressManager::SquareLoader)
      .field("LandscapeLoader", &VideoProgressManager::LandscapeLoader)
      .field("VideoReadyNow", &VideoProgressManager::VideoReadyNow);
}

// The component that woke last is the instance.
void VideoProgressManager::awake() { instance = this; }

void VideoProgressManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void VideoProgressManager::begin(float seconds) {
  TotalLength = CurrentTime = seconds;
  countdown_.start(seconds);
  VideoReadyNow = false;
  startCalculate = true;
}

void VideoProgressManager::update() {
  if (!startCalculate) return;
  countdown_.advance(world()->clock().deltaTime());
  CurrentTime = static_cast<float>(countdown_.remaining());
  // A length of zero or less counts as done, which also keeps the division below from dividing by
  // zero. With 10 s in all and 2.5 s elapsed, p is 25 and the rings fill to 0.25.
  const bool done = TotalLength <= 0 || countdown_.done();
  // The allowance keeps the double sum of frame times from truncating a whole percent away.
  const int p =
      done ? 100 : static_cast<int>(std::floor(countdown_.elapsed() * 100 / TotalLength + 1e-7));
  const std::string text = engine::cat(p, "%");
  for (auto* label : {&PercentageViewPortrait, &PercentageViewSquare, &PercentageViewLandscape})
    orvel::setText(label->get(), text);
  for (auto* ring : {&PortraitLoader, &SquareLoader, &LandscapeLoader})
    if (engine::UiImage* image = ring->get()) image->fillAmount = p / 100.0f;
  if (p >= 100) {
    VideoReadyNow = true;
    startCalculate = false;
  }
}

}  // namespace Lumo
