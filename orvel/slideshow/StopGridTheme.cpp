/*
 * Passes the end of a grid animation on to the current BWThemeImageLoop, and does nothing when
 * there is none.
 */
#include "orvel/slideshow/StopGridTheme.h"

#include "engine/scene/TypeBuilder.h"
#include "orvel/slideshow/BWThemeImageLoop.h"

namespace orvel {

StopGridTheme* StopGridTheme::instance = nullptr;

void StopGridTheme::reflect(engine::TypeBuilder<StopGridTheme>& t) {
  t.method("StoryStop", &StopGridTheme::StoryStop);
}

void StopGridTheme::onEnable() {
  // The first one enabled keeps the pointer until it is destroyed.
  if (!instance) instance = this;
}

void StopGridTheme::onDestroy() {
  if (instance == this) instance = nullptr;
}

void StopGridTheme::StoryStop() {
  if (BWThemeImageLoop* grid = BWThemeImageLoop::instance) grid->themeComplate();
}

}  // namespace orvel
