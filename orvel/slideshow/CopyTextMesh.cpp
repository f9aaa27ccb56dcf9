/*
 * Finds a text mesh of either kind on its own object late in the frame and brings its text into
 * line with the source.
 */
#include "orvel/slideshow/CopyTextMesh.h"

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/textrender/TextMesh.h"
#include "engine/textrender/UiTextMesh.h"
#include "orvel/core/TextAccess.h"

namespace orvel {

void CopyTextMesh::reflect(engine::TypeBuilder<CopyTextMesh>& t) {
  t.field("simpleText", &CopyTextMesh::simpleText);
}

void CopyTextMesh::lateUpdate() {
  if (!simpleText) return;
  engine::Component* mesh = object().getComponent<engine::TextMesh>();
  if (!mesh) mesh = object().getComponent<engine::UiTextMesh>();
  if (!mesh) return;
  const std::string text = getText(simpleText.get());
  // Writing only on a difference spares the mesh a needless update.
  if (getText(mesh) != text) setText(mesh, text);
}

}  // namespace orvel
