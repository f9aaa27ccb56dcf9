/*
 * Holds what the drawn components share: copying, the sort point, and the choice between a shared
 * material and one of the renderer's own. Once material() has made the own copy, activeMaterial()
 * returns it in place of the shared one, so replacing sharedMaterial later does not change what is
 * drawn.
 */
#include "engine/render/Renderer.h"

#include "engine/render/MaterialAsset.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      sharedMaterial(other.sharedMaterial),
      ownMaterial_(other.ownMaterial_ ? other.ownMaterial_->copy() : nullptr) {}

Vec3 Renderer::sortPoint() const { return transform().position(); }

MaterialAsset& Renderer::material() {
  // A call that merely reads also detaches the renderer from sharedMaterial; activeMaterial()
  // reads without that effect.
  if (!ownMaterial_)
    ownMaterial_ = sharedMaterial ? sharedMaterial->copy() : std::make_shared<MaterialAsset>();
  return *ownMaterial_;
}

const MaterialAsset* Renderer::activeMaterial() const {
  return ownMaterial_ ? ownMaterial_.get() : sharedMaterial.get();
}

void Renderer::reflect(TypeBuilder<Renderer>& b) {
  b.field("sortingOrder", &Renderer::sortingOrder).field("material", &Renderer::sharedMaterial);
}

}  // namespace engine
