/*
 * Keeps one shown instance of the slideshow theme, tracked in the preview state's showPreview. A
 * rebuild destroys the old instance, places a new one from the kept template and then picks the
 * grid variant. Without a preview state, both the rebuild and the destroy do nothing.
 */
#include "orvel/slideshow/SlideshowTheme.h"

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/slideshow/BWThemeImageLoop.h"

namespace orvel {

PlacementRequest themePlacement(engine::World& world) {
  PlacementRequest how;
  how.parent = world.find("PhotoslideshowTheme");
  return how;
}

PlacementSlot themeSlot() {
  PlacementSlot slot;
  if (ShowToast* state = ShowToast::instance) slot.instance = &state->showPreview;
  return slot;
}

void destroySlideshowTheme(engine::World& world) {
  ShowToast* state = ShowToast::instance;
  if (!state) return;
  engine::guarded("QRX Destro theme ex: ", [&] {
    if (engine::Object* old = state->showPreview.get()) world.destroy(old);
  });
  // Cleared outside the guard, so the state lets go of the old theme even when destroying it
  // fails.
  state->showPreview = nullptr;
}

engine::Object* rebuildSlideshowTheme(engine::World& world) {
  ShowToast* state = ShowToast::instance;
  if (!state) return nullptr;
  // The old theme goes before the template is checked, so a failed rebuild leaves no theme shown.
  destroySlideshowTheme(world);
  const engine::Object* root = state->SpamMovieTheme ? state->SpamMovieTheme->root() : nullptr;
  if (!root) {
    engine::log::error("Theme Load Error: no slideshow theme is kept");
    return nullptr;
  }
  engine::Object* theme = placeInstance(world, *root, themePlacement(world), themeSlot());
  if (!theme) {
    engine::log::error("Theme Load Error: the slideshow theme gave no object");
    return nullptr;
  }
  // Only grid themes have this component. A failure in choosing the variant is guarded and the
  // placed theme is still returned.
  if (auto* grid = theme->getComponentInChildren<BWThemeImageLoop>())
    engine::guarded("", [&] { grid->showVariant(state->videoSizeNumber); });
  return theme;
}

}  // namespace orvel
