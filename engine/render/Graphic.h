// The base of UI graphics under a canvas (images, raw images, text). A canvas draws its graphics
// in hierarchy order, parents before children, each through populate(); consecutive graphics
// with the same texture and material batch into one draw call. Positions given to the context
// are in the graphic's own rect space (the units of Transform::rect(), y up).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/DrawList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Canvas;
class GpuTexture;
class Graphic;
class GraphicMeshModifier;
class MaterialAsset;
class RenderContext;
class Texture;
template <typename T>
class TypeBuilder;

// One UI vertex in the graphic's rect space; uv (0, 0) is the texture's top-left.
struct UiVertex {
  Vec2 position;
  Vec2 uv;
  Color color;
};

// Handed to Graphic::populate: turns rect-space geometry into the canvas pass's triangles.
class GraphicContext {
 public:
  GraphicContext(RenderContext& render, const Mat4& toPass, float alpha, float scaleFactor);
  // The canvas pass reuses one context for all its graphics: the next graphic, where its rect
  // space lands in the pass, and the alpha its colours are multiplied by.
  void beginGraphic(const Graphic& graphic, const Mat4& toPass, float alpha);

  // Texture for the next triangles: an asset (uploaded if changed), a GPU texture (e.g. a glyph
  // atlas), or null for white.
  void setTexture(Texture* texture);
  void setTexture(std::shared_ptr<GpuTexture> texture);
  // Null: the UI default material.
  void setMaterial(const MaterialAsset* material);
  // An axis-aligned rectangle of rect space from (x0, y0) bottom-left to (x1, y1) top-right,
  // showing the texture rectangle uvTopLeft .. uvBottomRight.
  void addRect(Vec2 bottomLeft, Vec2 topRight, Color color, Vec2 uvTopLeft = {0, 0},
               Vec2 uvBottomRight = {1, 1});
  // Triangles; indices count from the first vertex. Colours are multiplied by the canvas alpha.
  void addMesh(std::span<const UiVertex> vertices, std::span<const std::uint32_t> indices);

  // The canvas scale (target pixels per canvas unit), for text that rasterises at pixel size.
  float scaleFactor() const { return scaleFactor_; }
  RenderContext& render() { return *render_; }
  DrawList& list();

 private:
  RenderContext* render_;
  Mat4 toPass_;
  float alpha_;
  float scaleFactor_;
  std::vector<Vertex> scratch_;
  std::vector<UiVertex> modified_;
  std::vector<const GraphicMeshModifier*> modifiers_;
  std::vector<std::uint8_t> inMaterial_;  // per modifier: its change is in the current material
  Rect rect_;
};

// Changes the vertices of every UI graphic on the same object (gradients, tone levels): each
// mesh a graphic adds goes through the enabled modifiers of its object, in component order, in
// the graphic's rect space (rect = its Transform::rect()) before it is placed in the pass.
// A modifier may instead change the material the graphic draws with (a tone applied to the
// texture's pixels, which vertex colours cannot do): when modifyMaterial returns true, that
// graphic's meshes skip its modifyMesh until the graphic sets another material.
class GraphicMeshModifier : public Component {
 public:
  virtual void modifyMesh(std::span<UiVertex> vertices, const Rect& rect) const = 0;
  virtual bool modifyMaterial(Material& /*material*/) const { return false; }
};

class Graphic : public Component {
 public:
  // Multiplies the graphic's colours; alpha 0 draws nothing.
  Color color{1, 1, 1, 1};
  // Whether pointer events may hit it (read by the UI module).
  bool raycastTarget = true;
  // Null: the UI default shader.
  std::shared_ptr<MaterialAsset> material;

  // Appends this graphic's geometry. Called once per pass that draws its canvas, on the main
  // thread; not called when the colour's alpha is 0 or the rect is empty.
  virtual void populate(GraphicContext& ctx) = 0;

  // The nearest canvas at or above this object; null when there is none.
  Canvas* canvas() const;
  // Whether a point on the screen (pixels, origin bottom-left) falls in this graphic's rect, as
  // its canvas is drawn on the screen now. False for world-space canvases' graphics without a
  // camera, and when the graphic is not under an active canvas.
  bool containsScreenPoint(Vec2 screenPixel) const;

  static void reflect(TypeBuilder<Graphic>& b);
};

}  // namespace engine
