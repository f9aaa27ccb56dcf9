// Draw data as plain CPU structures: vertices, indices and commands that each carry their full
// render state. Scene code (canvases, cameras, particles, text) fills a list; GlRenderer submits
// it. Nothing here needs a GPU, so lists are built and checked in unit tests and can be replayed
// to any target, on screen or off.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Material.h"

namespace engine {

class GpuTexture;

// 24 bytes, the layout the renderer streams as is.
struct Vertex {
  Vec3 position;  // in the units of the view-projection the list is submitted with
  Vec2 uv;        // (0, 0) is the top-left of a texture
  Rgba8 color;
};

enum class IndexType { U16, U32 };

// One run of triangles drawn with one state. Indices count from vertexOffset, so a 16-bit list
// can hold more than 65536 vertices in total.
struct DrawCommand {
  std::shared_ptr<GpuTexture> texture;  // null: the material's mainTexture, else white
  std::uint32_t material = 0;           // index into DrawList::materials()
  BlendMode blend = BlendMode::Alpha;
  DepthMode depth = DepthMode::Off;
  std::optional<IntRect> clip;  // target pixels; none: the whole viewport
  std::uint32_t vertexOffset = 0;
  std::uint32_t indexOffset = 0;  // into DrawList's index array
  std::uint32_t indexCount = 0;   // a multiple of 3

  // Same texture, material, blend, depth and clip: drawable in one call when contiguous.
  bool sameState(const DrawCommand& other) const;
};

class DrawList {
 public:
  explicit DrawList(IndexType type = IndexType::U16);

  // State for the triangles added next. Setting state adds no command by itself; a command
  // starts when triangles arrive with a state different from the last command's.
  void setTexture(std::shared_ptr<GpuTexture> texture);
  // Copies the material and switches the blend to the shader's default (setBlend overrides).
  void setMaterial(const Material& material);
  void setBlend(BlendMode blend);
  void setDepth(DepthMode depth);
  void setClip(std::optional<IntRect> clip);

  // Appends triangles; indices count from the first of vertices. Throws std::invalid_argument
  // when an index is out of range, the index count is not a multiple of 3, or (16-bit) the mesh
  // alone has more than 65536 vertices.
  void addMesh(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices);
  // A quad from its corners, clockwise from the top-left as seen on screen, with the texture
  // rectangle uvTopLeft .. uvBottomRight.
  void addQuad(Vec3 topLeft, Vec3 topRight, Vec3 bottomRight, Vec3 bottomLeft, Rgba8 color,
               Vec2 uvTopLeft = {0, 0}, Vec2 uvBottomRight = {1, 1});
  // An axis-aligned rectangle at depth z; y grows downwards with a top-left-origin projection.
  void addRect(float x, float y, float width, float height, Rgba8 color, Vec2 uvTopLeft = {0, 0},
               Vec2 uvBottomRight = {1, 1}, float z = 0);

  // Appends another list's triangles and commands after this one's. The current state is kept.
  void append(const DrawList& other);

  // Empties the list and resets the state; keeps the allocations for the next frame.
  void clear();

  IndexType indexType() const { return indexType_; }
  bool empty() const { return commands_.empty(); }
  const std::vector<Vertex>& vertices() const { return vertices_; }
  // Only the array of the list's index type is filled.
  const std::vector<std::uint16_t>& indices16() const { return indices16_; }
  const std::vector<std::uint32_t>& indices32() const { return indices32_; }
  std::size_t indexCount() const;
  std::uint32_t index(std::size_t i) const;
  const std::vector<DrawCommand>& commands() const { return commands_; }
  // Entry 0 is the default material; commands refer to entries by index.
  const std::vector<Material>& materials() const { return materials_; }

 private:
  DrawCommand& commandFor(std::size_t vertexCount);
  void pushIndex(std::uint32_t value);

  IndexType indexType_;
  std::vector<Vertex> vertices_;
  std::vector<std::uint16_t> indices16_;
  std::vector<std::uint32_t> indices32_;
  std::vector<DrawCommand> commands_;
  std::vector<Material> materials_;
  DrawCommand state_;
};

}  // namespace engine
