/*
 * Runs an object's enabled mesh effects over its UI vertices in component order, each working on
 * the previous one's result.
 */
#include "engine/effects/UiMeshEffect.h"

#include "engine/scene/Object.h"

namespace engine {

void UiMeshEffect::applyAll(const Object& object, std::span<UiVertex> vertices, const Rect& rect) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (auto* e = dynamic_cast<const UiMeshEffect*>(object.component(i)); e && e->enabled())
      e->modifyMesh(vertices, rect);
}

}  // namespace engine
