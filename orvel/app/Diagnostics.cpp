/*
 * Finds the editor surface's place on the screen by mapping two screen pixels into the surface's
 * local units and inverting the result, and reads the sticker count from the manager.
 */
#include "orvel/app/Diagnostics.h"

#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerGeometry.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/editor/TextControll.h"

namespace orvel::diagnostics {

std::optional<EditorOnScreen> editorSurfaceOnScreen() {
  auto* control = sticker::EditText::TextControll::instance;
  engine::UiRawImage* surface = control ? control->_RawImage.get() : nullptr;
  if (!surface) return std::nullopt;
  auto a = engine::PointerGeometry::screenToLocal(surface->object(), {0, 0});
  auto b = engine::PointerGeometry::screenToLocal(surface->object(), {100, 100});
  if (!a || !b || b->x == a->x || b->y == a->y) return std::nullopt;
  // If pixels 0 and 100 map to local x -180 and -130, perUnit.x is 100 / 50 = 2 and the origin
  // 360.
  const engine::Vec2 perUnit{100 / (b->x - a->x), 100 / (b->y - a->y)};
  return EditorOnScreen{{-a->x * perUnit.x, -a->y * perUnit.y}, perUnit};
}

std::size_t stickerCount() {
  auto* manager = sticker::EditText::StickerManager::instance;
  return manager ? manager->count() : 0;
}

}  // namespace orvel::diagnostics
