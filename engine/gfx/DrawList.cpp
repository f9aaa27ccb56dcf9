/*
 * Collects triangles into shared vertex and index arrays and cuts them into commands wherever the
 * render state changes. The setters only edit state_; addMesh validates its input, asks commandFor
 * for a command that matches state_, then appends to the arrays. Quads, rectangles and appended
 * lists all go through addMesh, so they follow the same merging and 16-bit rules. New indices go
 * to the last command alone, which keeps each command's index range contiguous.
 */
#include "engine/gfx/DrawList.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr std::size_t kMaxU16Vertices = 65536;
}

// Leaves out the offsets and the index count, which say where the triangles lie rather than how
// they are drawn.
bool DrawCommand::sameState(const DrawCommand& other) const {
  return texture == other.texture && material == other.material && blend == other.blend &&
         depth == other.depth && clip == other.clip;
}

// Entry 0 exists from the start because a fresh state_ refers to material 0.
DrawList::DrawList(IndexType type) : indexType_(type) { materials_.emplace_back(); }

void DrawList::setTexture(std::shared_ptr<GpuTexture> texture) {
  state_.texture = std::move(texture);
}

void DrawList::setMaterial(const Material& material) {
  // Set before the search so that both the reuse path and the new-entry path get the shader's
  // blend.
  state_.blend = defaultBlend(material.shader);
  // Lists usually switch between few materials; reuse an equal entry rather than growing.
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i] == material) {
      state_.material = static_cast<std::uint32_t>(i);
      return;
    }
  }
  materials_.push_back(material);
  state_.material = static_cast<std::uint32_t>(materials_.size() - 1);
}

void DrawList::setBlend(BlendMode blend) { state_.blend = blend; }
void DrawList::setDepth(DepthMode depth) { state_.depth = depth; }
void DrawList::setClip(std::optional<IntRect> clip) { state_.clip = clip; }

// Returns the command that the next vertexCount vertices belong to, extending the last one if
// state and index range allow. Must run before the vertices are inserted, since it measures from
// the current array size. In a 16-bit list with base 0 and 65000 vertices, a mesh of 536 still
// fits (highest index 65535), while one of 600 starts a new command with base 65000.
DrawCommand& DrawList::commandFor(std::size_t vertexCount) {
  const auto indexEnd = static_cast<std::uint32_t>(indexCount());
  if (!commands_.empty()) {
    DrawCommand& last = commands_.back();
    const bool fits = indexType_ == IndexType::U32 ||
                      vertices_.size() + vertexCount - last.vertexOffset <= kMaxU16Vertices;
    if (fits && last.sameState(state_)) return last;
  }
  // state_ may carry offsets copied from another list by append, so all three are overwritten
  // here. A 32-bit list keeps base 0 throughout.
  DrawCommand command = state_;
  command.indexOffset = indexEnd;
  command.indexCount = 0;
  command.vertexOffset = 0;
  if (indexType_ == IndexType::U16 && !commands_.empty()) {
    // Keep the previous base while the new triangles still reach it, so neighbouring commands
    // stay mergeable; start a new base only when 16 bits no longer span the range.
    const std::uint32_t base = commands_.back().vertexOffset;
    command.vertexOffset = vertices_.size() + vertexCount - base <= kMaxU16Vertices
                               ? base
                               : static_cast<std::uint32_t>(vertices_.size());
  }
  commands_.push_back(std::move(command));
  return commands_.back();
}

void DrawList::pushIndex(std::uint32_t value) {
  if (indexType_ == IndexType::U16)
    indices16_.push_back(static_cast<std::uint16_t>(value));
  else
    indices32_.push_back(value);
}

// All checks come before the first change, so a rejected mesh leaves the list as it was. Vertices
// without indices are dropped.
void DrawList::addMesh(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices) {
  if (indices.size() % 3 != 0)
    throw std::invalid_argument(
        cat("draw list: ", indices.size(), " indices is not whole triangles"));
  if (indexType_ == IndexType::U16 && vertices.size() > kMaxU16Vertices)
    throw std::invalid_argument(
        cat("draw list: a mesh of ", vertices.size(), " vertices does not fit 16-bit indices"));
  for (std::uint32_t i : indices)
    if (i >= vertices.size())
      throw std::invalid_argument(
          cat("draw list: index ", i, " past ", vertices.size(), " vertices"));
  if (indices.empty()) return;

  DrawCommand& command = commandFor(vertices.size());
  // Shifts the mesh's own indices to count from the command's base: 100 vertices stored and base 0
  // turn index 2 into 102. The command reference stays valid because only the vertex and index
  // arrays grow below.
  const auto base = static_cast<std::uint32_t>(vertices_.size()) - command.vertexOffset;
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  for (std::uint32_t i : indices) pushIndex(base + i);
  command.indexCount += static_cast<std::uint32_t>(indices.size());
}

void DrawList::addQuad(Vec3 topLeft, Vec3 topRight, Vec3 bottomRight, Vec3 bottomLeft, Rgba8 color,
                       Vec2 uvTopLeft, Vec2 uvBottomRight) {
  const Vertex quad[4] = {{topLeft, uvTopLeft, color},
                          {topRight, {uvBottomRight.x, uvTopLeft.y}, color},
                          {bottomRight, uvBottomRight, color},
                          {bottomLeft, {uvTopLeft.x, uvBottomRight.y}, color}};
  // Two triangles sharing the diagonal from top-left to bottom-right.
  static constexpr std::uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  addMesh(quad, kIndices);
}

void DrawList::addRect(float x, float y, float width, float height, Rgba8 color, Vec2 uvTopLeft,
                       Vec2 uvBottomRight, float z) {
  addQuad({x, y, z}, {x + width, y, z}, {x + width, y + height, z}, {x, y + height, z}, color,
          uvTopLeft, uvBottomRight);
}

void DrawList::append(const DrawList& other) {
  const DrawCommand saved = state_;
  for (const DrawCommand& source : other.commands()) {
    state_ = source;
    state_.material = 0;
    // Material indices differ between lists, so the material is looked up or added here. That also
    // resets the blend, hence the source's blend is put back afterwards.
    setMaterial(other.materials()[source.material]);
    state_.blend = source.blend;
    // Replay command by command so 16-bit bases are recomputed for this list.
    const std::size_t first = source.vertexOffset;
    // Finds the span of vertices this command uses, so that only that span is copied. With offset
    // 65000 and indices 600 to 603, vertices 65600 to 65603 are copied and the indices become 0 to
    // 3.
    std::uint32_t lo = UINT32_MAX, hi = 0;
    for (std::uint32_t k = 0; k < source.indexCount; ++k) {
      const std::uint32_t i = other.index(source.indexOffset + k);
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
    // Without indices lo is still UINT32_MAX, which must not reach the subspan below.
    if (source.indexCount == 0) continue;
    std::vector<std::uint32_t> indices;
    indices.reserve(source.indexCount);
    for (std::uint32_t k = 0; k < source.indexCount; ++k)
      indices.push_back(other.index(source.indexOffset + k) - lo);
    addMesh(std::span<const Vertex>(other.vertices()).subspan(first + lo, hi - lo + 1), indices);
  }
  state_ = saved;
}

void DrawList::clear() {
  vertices_.clear();
  indices16_.clear();
  indices32_.clear();
  commands_.clear();
  // Keeps entry 0, which the reset state_ refers to again.
  materials_.resize(1);
  materials_[0] = Material{};
  state_ = DrawCommand{};
}

std::size_t DrawList::indexCount() const {
  return indexType_ == IndexType::U16 ? indices16_.size() : indices32_.size();
}

// The value counts from its command's vertexOffset, not from the start of the vertices. i must be
// below indexCount().
std::uint32_t DrawList::index(std::size_t i) const {
  return indexType_ == IndexType::U16 ? indices16_[i] : indices32_[i];
}

}  // namespace engine
