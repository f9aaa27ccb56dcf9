/*
 * Turns a graphic's rect-space geometry into pass-space triangles and hit-tests screen points
 * against graphics. For each graphic, beginGraphic() has to come first, because it gathers the
 * modifiers, matrix, alpha and rect that later calls use. setMaterial() then decides which
 * modifiers act through the material, and addMesh() runs the remaining ones over the vertices
 * before transforming them.
 */
#include "engine/render/Graphic.h"

#include "engine/gfx/GpuTexture.h"
#include "engine/render/Canvas.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GraphicContext::GraphicContext(RenderContext& render, const Mat4& toPass, float alpha,
                               float scaleFactor)
    : render_(&render), toPass_(toPass), alpha_(alpha), scaleFactor_(scaleFactor) {}

void GraphicContext::beginGraphic(const Graphic& graphic, const Mat4& toPass, float alpha) {
  toPass_ = toPass;
  alpha_ = alpha;
  modifiers_.clear();
  const Object& o = graphic.object();
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (auto* m = dynamic_cast<const GraphicMeshModifier*>(o.component(i)); m && m->enabled())
      modifiers_.push_back(m);
  // Kept the same length as modifiers_, since both are indexed together. Zero means that a
  // modifier works on vertices until setMaterial() says otherwise.
  inMaterial_.assign(modifiers_.size(), 0);
  rect_ = graphic.transform().rect();
}

DrawList& GraphicContext::list() { return render_->list(); }

void GraphicContext::setTexture(Texture* texture) {
  render_->list().setTexture(render_->texture(texture));
}

void GraphicContext::setTexture(std::shared_ptr<GpuTexture> texture) {
  render_->list().setTexture(std::move(texture));
}

void GraphicContext::setMaterial(const MaterialAsset* material) {
  // A material by value, so modifiers can change it without touching the shared asset. Each sees
  // the changes of those before it.
  Material m = render_->material(material);
  for (std::size_t i = 0; i < modifiers_.size(); ++i)
    inMaterial_[i] = modifiers_[i]->modifyMaterial(m);
  render_->list().setMaterial(m);
}

void GraphicContext::addRect(Vec2 bl, Vec2 tr, Color color, Vec2 uvTopLeft, Vec2 uvBottomRight) {
  // Modifiers work on vertices, so a rectangle has to go through addMesh() when there are any.
  // Colours are passed on without alpha_, which addMesh() applies; multiplying here too would turn
  // an alpha of 0.5 into 0.25.
  if (!modifiers_.empty()) {
    // Clockwise from the top left. Positions have y up while v grows downwards, so the upper
    // corners take uvTopLeft.y.
    const UiVertex v[4] = {{{bl.x, tr.y}, uvTopLeft, color},
                           {{tr.x, tr.y}, {uvBottomRight.x, uvTopLeft.y}, color},
                           {{tr.x, bl.y}, uvBottomRight, color},
                           {{bl.x, bl.y}, {uvTopLeft.x, uvBottomRight.y}, color}};
    static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    addMesh(v, kQuad);
    return;
  }
  Rgba8 c = toRgba8(Color{color.r, color.g, color.b, color.a * alpha_});
  Vec3 topLeft = toPass_.transformPoint({bl.x, tr.y, 0});
  Vec3 topRight = toPass_.transformPoint({tr.x, tr.y, 0});
  Vec3 bottomRight = toPass_.transformPoint({tr.x, bl.y, 0});
  Vec3 bottomLeft = toPass_.transformPoint({bl.x, bl.y, 0});
  render_->list().addQuad(topLeft, topRight, bottomRight, bottomLeft, c, uvTopLeft, uvBottomRight);
}

void GraphicContext::addMesh(std::span<const UiVertex> vertices,
                             std::span<const std::uint32_t> indices) {
  if (!modifiers_.empty()) {
    // The caller's vertices are const, so modifiers edit a copy. They get a span and cannot change
    // the vertex count, which keeps the indices valid.
    modified_.assign(vertices.begin(), vertices.end());
    for (std::size_t i = 0; i < modifiers_.size(); ++i)
      if (!inMaterial_[i]) modifiers_[i]->modifyMesh(modified_, rect_);
    vertices = modified_;
  }
  scratch_.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const UiVertex& v = vertices[i];
    scratch_[i].position = toPass_.transformPoint({v.position.x, v.position.y, 0});
    scratch_[i].uv = v.uv;
    // Canvas alpha comes in after the modifiers, so they work on the graphic's own colours.
    scratch_[i].color = toRgba8(Color{v.color.r, v.color.g, v.color.b, v.color.a * alpha_});
  }
  render_->list().addMesh(scratch_, indices);
}

// The search starts at the graphic's own object and does not look at whether the canvas is
// enabled.
Canvas* Graphic::canvas() const {
  for (Object* o = &object(); o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) return c;
  return nullptr;
}

bool Graphic::containsScreenPoint(Vec2 screenPixel) const {
  Canvas* c = canvas();
  if (!c || !object().activeInHierarchy()) return false;
  Canvas* root = c->rootCanvas();
  auto screenFromCanvas = root->screenFromCanvas();
  if (!screenFromCanvas) return false;
  // Read right to left: graphic to world, world to root canvas, canvas to screen. The root's
  // inverse cancels its own world placement, which screenFromCanvas already replaces.
  Mat4 toScreen =
      *screenFromCanvas * root->transform().worldMatrix().inverse() * transform().worldMatrix();
  // Taking the point back into rect space lets a rotated or scaled graphic be tested against a
  // plain axis-aligned rect.
  Vec3 local = toScreen.inverse().transformPoint({screenPixel.x, screenPixel.y, 0});
  Rect r = transform().rect();
  // All four edges count as inside, so a point on the border shared by two graphics hits both.
  return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

void Graphic::reflect(TypeBuilder<Graphic>& b) {
  b.field("color", &Graphic::color)
      .field("raycastTarget", &Graphic::raycastTarget)
      .field("material", &Graphic::material);
}

}  // namespace engine
