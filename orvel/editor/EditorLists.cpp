/*
 * Hands objects to their world for destruction and lays a selection button over its holder; a 200
 * x 50 button on a holder with x scale 1.5 becomes 300 x 75.
 */
#include "orvel/editor/EditorLists.h"

#include "engine/scene/Object.h"
#include "engine/scene/World.h"

namespace sticker::EditText {

void destroyLater(engine::Object* o) {
  if (o && o->world()) o->world()->destroy(o);
}

void followHolder(engine::Object& button, const engine::Object& holder, float width, float height) {
  engine::Transform& t = button.transform();
  const engine::Transform& h = holder.transform();
  t.setLocalPosition(h.localPosition());
  t.setLocalRotation(h.localRotation());
  const float s = h.localScale().x;
  t.setRectSize({width * s, height * s});
}

}  // namespace sticker::EditText
