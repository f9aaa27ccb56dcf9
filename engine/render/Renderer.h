// The base of everything a camera draws in the world (sprites, meshes, particles, lines, text
// meshes). A camera draws the enabled renderers on active objects whose layer is in its culling
// mask: opaque queues first, then transparent ones by sorting order and distance, far to near.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class MaterialAsset;
class RenderContext;
template <typename T>
class TypeBuilder;

class Renderer : public Component {
 public:
  // Render queues: lower draws first. Opaque renderers are not sorted by distance.
  static constexpr int kOpaqueQueue = 2000;
  static constexpr int kTransparentQueue = 3000;

  Renderer() = default;
  // A copy (instantiate) gets its own copy of an own material, never a share of it.
  Renderer(const Renderer& other);

  // Appends this renderer's triangles to ctx.list() in world units. Called on the main thread
  // once per camera that sees it, each frame; may be called several times a frame.
  virtual void draw(RenderContext& ctx) = 0;

  virtual int renderQueue() const { return kTransparentQueue; }
  // The point whose distance from the camera orders transparent renderers; the object's
  // position unless a renderer knows better (the centre of its bounds).
  virtual Vec3 sortPoint() const;

  // Higher draws later (on top) among transparent renderers of one queue.
  int sortingOrder = 0;

  // The shared material: changing it changes every renderer that holds it.
  std::shared_ptr<MaterialAsset> sharedMaterial;
  // This renderer's own material: a copy of the shared one made at the first call (a default
  // material when there is none), then kept, so changes affect this renderer only.
  MaterialAsset& material();
  bool hasOwnMaterial() const { return ownMaterial_ != nullptr; }
  // What draw() should use: the own copy if made, else the shared one (may be null).
  const MaterialAsset* activeMaterial() const;

  static void reflect(TypeBuilder<Renderer>& b);

 private:
  std::shared_ptr<MaterialAsset> ownMaterial_;
};

}  // namespace engine
