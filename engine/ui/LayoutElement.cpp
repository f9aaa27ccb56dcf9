/*
 * Registers the component's size requests and its opt-out flag with reflection under their own
 * names; it holds no layout logic, only the link between names and fields.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

void LayoutElement::reflect(TypeBuilder<LayoutElement>& b) {
  b.field("ignoreLayout", &LayoutElement::ignoreLayout)
      .field("minWidth", &LayoutElement::minWidth)
      .field("minHeight", &LayoutElement::minHeight)
      .field("preferredWidth", &LayoutElement::preferredWidth)
      .field("preferredHeight", &LayoutElement::preferredHeight)
      .field("flexibleWidth", &LayoutElement::flexibleWidth)
      .field("flexibleHeight", &LayoutElement::flexibleHeight);
}

}  // namespace engine
