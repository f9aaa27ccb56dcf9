#include "orvel/slideshow/CopyText.h"

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/core/TextAccess.h"

namespace orvel {

void CopyText::reflect(engine::TypeBuilder<CopyText>& t) {
  t.field("originaltext", &CopyText::originaltext);
}

void CopyText::onEnable() {
  if (copied_) return;
  copied_ = true;
  // The first text component on this object that is not the original.
  for (std::size_t i = 0; i < object().componentCount(); ++i) {
    engine::Component* c = object().component(i);
    if (c != this && c != originaltext.get() && setText(c, getText(originaltext.get()))) return;
  }
}

}  // namespace orvel
