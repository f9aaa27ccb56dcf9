/*
 * Records rectangles and meshes into draw lists, with no GPU, and checks the resulting commands,
 * vertices, indices and materials. Setters change only the current state; the next triangles
 * either extend the last command, if the state is the same, or start a new one. Indices are stored
 * relative to a command's vertexOffset, which lets 16-bit lists hold more vertices than 16 bits
 * can number. The last two tests cover the small helpers for rectangles, colours and enumeration
 * names.
 */
#include "engine/gfx/DrawList.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

// Distinct texture handles without a GPU: draw lists only compare them.
std::shared_ptr<GpuTexture> fakeTexture(int id) {
  // Eight addresses to point at, so id must be from 0 to 7. They stay fixed for the whole run, so
  // the same id gives an equal handle each time.
  static std::array<int, 8> storage{};
  static const auto owner = std::make_shared<int>(0);
  // The handle shares ownership of the dummy int but points into storage, so no GpuTexture is ever
  // deleted through it. There is no texture behind the pointer, and it must not be dereferenced.
  return std::shared_ptr<GpuTexture>(owner, reinterpret_cast<GpuTexture*>(&storage[id]));
}

// The values are relative to the command's vertexOffset, not absolute positions in the vertex
// array. Works for lists of either index width.
std::vector<std::uint32_t> indicesOf(const DrawList& list, const DrawCommand& command) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t k = 0; k < command.indexCount; ++k)
    out.push_back(list.index(command.indexOffset + k));
  return out;
}

const Rgba8 kWhite{255, 255, 255, 255};

TEST(DrawListTest, QuadsWithOneStateShareACommandAndStateChangesSplit) {
  DrawList list;
  list.setTexture(fakeTexture(0));
  list.addRect(0, 0, 10, 20, {1, 2, 3, 4}, {0.25f, 0}, {0.5f, 1});
  list.setTexture(fakeTexture(0));  // same value again: still the same command
  list.setBlend(BlendMode::Opaque);
  list.setBlend(BlendMode::Alpha);  // changed and back before any triangles: no command
  list.addRect(10, 0, 10, 20, kWhite);
  list.setTexture(fakeTexture(1));
  list.addRect(0, 0, 1, 1, kWhite);
  list.setClip(IntRect{1, 2, 3, 4});
  list.addRect(0, 0, 1, 1, kWhite);
  // Two state changes before the next rectangle still make only one new command.
  list.setClip(std::nullopt);
  list.setDepth(DepthMode::Test);
  list.addRect(0, 0, 1, 1, kWhite);

  // Five rectangles make four commands: the first two share one, then the texture, the clip and
  // the depth each split off another.
  ASSERT_EQ(list.commands().size(), 4u);
  const DrawCommand& first = list.commands()[0];
  EXPECT_EQ(first.texture, fakeTexture(0));
  EXPECT_EQ(first.indexOffset, 0u);
  EXPECT_EQ(first.indexCount, 12u);
  // Each quad is two triangles over four vertices, and the second quad's indices go on from 4
  // because both share one base.
  EXPECT_EQ(indicesOf(list, first),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(list.commands()[1].indexOffset, 12u);
  EXPECT_EQ(list.commands()[2].clip, (IntRect{1, 2, 3, 4}));
  EXPECT_EQ(list.commands()[3].depth, DepthMode::Test);
  EXPECT_FALSE(list.commands()[3].clip.has_value());

  // Corners clockwise from the top-left, with the texture rectangle spread over them.
  ASSERT_EQ(list.vertices().size(), 20u);
  // The top-right corner takes the right edge of the texture rectangle and its top, (0.5, 0); the
  // bottom-left takes (0.25, 1).
  const Vertex& topRight = list.vertices()[1];
  const Vertex& bottomLeft = list.vertices()[3];
  EXPECT_EQ(topRight.position, (Vec3{10, 0, 0}));
  EXPECT_EQ(topRight.uv, (Vec2{0.5f, 0}));
  EXPECT_EQ(bottomLeft.position, (Vec3{0, 20, 0}));
  EXPECT_EQ(bottomLeft.uv, (Vec2{0.25f, 1}));
  EXPECT_EQ(bottomLeft.color, (Rgba8{1, 2, 3, 4}));
}

TEST(DrawListTest, SixteenBitListsRebaseCommandsInsteadOfOverflowing) {
  DrawList list(IndexType::U16);
  std::vector<Vertex> mesh(30000);
  std::vector<std::uint32_t> indices = {0, 1, 29999};
  // Two meshes reach index 59999, which fits in 16 bits. The third would need 60000 + 29999 =
  // 89999, above 65535, so it gets a command of its own with base 60000 and indices that start
  // from 0 again.
  for (int i = 0; i < 3; ++i) list.addMesh(mesh, indices);

  ASSERT_EQ(list.commands().size(), 2u);
  EXPECT_EQ(list.commands()[0].vertexOffset, 0u);
  EXPECT_EQ(indicesOf(list, list.commands()[0]),
            (std::vector<std::uint32_t>{0, 1, 29999, 30000, 30001, 59999}));
  EXPECT_EQ(list.commands()[1].vertexOffset, 60000u);
  EXPECT_EQ(indicesOf(list, list.commands()[1]), (std::vector<std::uint32_t>{0, 1, 29999}));
  EXPECT_TRUE(list.indices32().empty());

  // The same in 32 bits stays one command with absolute indices.
  DrawList wide(IndexType::U32);
  for (int i = 0; i < 3; ++i) wide.addMesh(mesh, indices);
  ASSERT_EQ(wide.commands().size(), 1u);
  // Entry 8 is the last index of the third mesh, 60000 + 29999.
  EXPECT_EQ(wide.index(8), 89999u);
  EXPECT_TRUE(wide.indices16().empty());

  // A new state reuses the running base while it still spans the new triangles.
  DrawList shared(IndexType::U16);
  shared.addRect(0, 0, 1, 1, kWhite);
  shared.setTexture(fakeTexture(2));
  shared.addRect(0, 0, 1, 1, kWhite);
  // The new texture needs a new command, but the base stays at 0 and the second rectangle starts
  // at index 4.
  EXPECT_EQ(shared.commands()[1].vertexOffset, 0u);
  EXPECT_EQ(indicesOf(shared, shared.commands()[1]).front(), 4u);
}

TEST(DrawListTest, RejectsMeshesItCannotDraw) {
  struct Case {
    const char* name;
    IndexType type;
    std::size_t vertices;
    std::vector<std::uint32_t> indices;
  };
  // The last mesh is refused for its vertex count alone, as its indices are small enough.
  const Case cases[] = {
      {"index past the vertices", IndexType::U32, 3, {0, 1, 3}},
      {"partial triangle", IndexType::U32, 3, {0, 1}},
      {"mesh beyond 16 bits", IndexType::U16, 65537, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list(c.type);
    std::vector<Vertex> vertices(c.vertices);
    EXPECT_THROW(list.addMesh(vertices, c.indices), std::invalid_argument);
    // Meshes are checked before anything is stored, so a refused one leaves no vertices or
    // commands behind.
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.vertices().empty());
  }
  DrawList list;
  // The largest mesh 16 bits can number: 65536 vertices have 65535 as their highest index. One
  // vertex more is refused above.
  std::vector<Vertex> vertices(65536);
  EXPECT_NO_THROW(list.addMesh(vertices, std::vector<std::uint32_t>{0, 1, 65535}));
}

TEST(DrawListTest, MaterialsAreCopiedSharedWhenEqualAndSetTheirBlend) {
  DrawList list;
  Material additive;
  additive.shader = ShaderKind::Additive;
  additive.setColor(Material::kTint, {1, 0, 0, 1});
  // Setting a material also sets the blend mode that goes with its shader, here Additive, as the
  // first command shows.
  list.setMaterial(additive);
  list.addRect(0, 0, 1, 1, kWhite);
  additive.setColor(Material::kTint, {0, 1, 0, 1});  // the list keeps its own copy
  // Entry 0 is the default material, so the first one set by the caller is entry 1.
  EXPECT_EQ(list.materials()[1].color(Material::kTint), (Color{1, 0, 0, 1}));
  EXPECT_EQ(list.commands()[0].blend, BlendMode::Additive);

  Material light;
  light.shader = ShaderKind::Light;
  light.setFloat(Material::kLightIntensity, 2);
  list.setMaterial(light);
  // Has to come after setMaterial, which would otherwise replace this blend with the shader's own.
  list.setBlend(BlendMode::Opaque);
  list.addRect(0, 0, 1, 1, kWhite);
  // A default material maps back to entry 0 and brings the blend back from Opaque to Alpha.
  list.setMaterial(Material{});
  list.addRect(0, 0, 1, 1, kWhite);
  // A separate object with equal contents finds entry 2 again; materials are matched by value, not
  // by address.
  Material lightAgain = light;
  list.setMaterial(lightAgain);
  list.addRect(0, 0, 1, 1, kWhite);

  ASSERT_EQ(list.materials().size(), 3u);  // default, additive, light
  ASSERT_EQ(list.commands().size(), 4u);
  EXPECT_EQ(list.commands()[1].material, 2u);
  EXPECT_EQ(list.commands()[1].blend, BlendMode::Opaque);
  EXPECT_EQ(list.commands()[2].material, 0u);
  EXPECT_EQ(list.commands()[2].blend, BlendMode::Alpha);
  EXPECT_EQ(list.commands()[3].material, 2u);
  EXPECT_EQ(list.materials()[2].value(Material::kLightIntensity, 1), 2.0f);
  // The second argument is what comes back when the material has no value of that name.
  EXPECT_EQ(list.materials()[2].value("missing", 7), 7.0f);
}

TEST(DrawListTest, AppendCarriesCommandsMaterialsAndRebasedIndices) {
  DrawList target;
  target.setTexture(fakeTexture(3));
  target.addRect(0, 0, 1, 1, kWhite);

  DrawList source;
  Material light;
  light.shader = ShaderKind::Light;
  // This material is entry 1 in the source, and append has to translate that number to the
  // target's own list. The check below therefore looks the shader up through the appended command.
  source.setMaterial(light);
  source.setClip(IntRect{0, 0, 5, 5});
  source.addRect(0, 0, 2, 2, {9, 9, 9, 9});
  source.setDepth(DepthMode::TestWrite);
  source.addRect(0, 0, 3, 3, kWhite);

  target.append(source);
  target.addRect(0, 0, 1, 1, kWhite);  // the state from before the append still applies

  ASSERT_EQ(target.commands().size(), 4u);
  const DrawCommand& appended = target.commands()[1];
  EXPECT_EQ(target.materials()[appended.material].shader, ShaderKind::Light);
  EXPECT_EQ(appended.clip, (IntRect{0, 0, 5, 5}));
  // The target's current texture must not leak into commands from a source that had none.
  EXPECT_EQ(appended.texture, nullptr);
  // The target already held four vertices, so the source's indices 0 to 3 become 4 to 7.
  EXPECT_EQ(indicesOf(target, appended), (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(target.vertices()[4].color, (Rgba8{9, 9, 9, 9}));
  EXPECT_EQ(target.commands()[2].depth, DepthMode::TestWrite);
  EXPECT_EQ(target.commands()[3].texture, fakeTexture(3));
  // Four vertices from before the append, eight from the source and four from after it.
  EXPECT_EQ(target.vertices().size(), 16u);
}

TEST(DrawListTest, ClearEmptiesAndResetsTheState) {
  DrawList list;
  Material light;
  light.shader = ShaderKind::Light;
  list.setMaterial(light);
  list.setTexture(fakeTexture(4));
  list.addRect(0, 0, 1, 1, kWhite);
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.indexCount(), 0u);
  // The light material is gone and the default one stays, so entry 0 is valid right after a clear.
  ASSERT_EQ(list.materials().size(), 1u);
  // Drawn without setting anything first, so the command shows the state that clear left behind.
  list.addRect(0, 0, 1, 1, kWhite);
  EXPECT_EQ(list.commands()[0].texture, nullptr);
  EXPECT_EQ(list.commands()[0].material, 0u);
  EXPECT_EQ(list.commands()[0].blend, BlendMode::Alpha);
}

TEST(GfxTypesTest, RectIntersectionAndColourConversion) {
  // In x the overlap runs from 5 to 10, and in y from 0 to 5, as the second rectangle starts above
  // the first.
  EXPECT_EQ(intersect({0, 0, 10, 10}, {5, -5, 10, 10}), (IntRect{5, 0, 5, 5}));
  // Rectangles that merely share an edge do not overlap, and ones fully apart give an empty result
  // too.
  EXPECT_TRUE(intersect({0, 0, 10, 10}, {10, 0, 5, 5}).empty());
  EXPECT_TRUE(intersect({0, 0, 10, 10}, {20, 20, 5, 5}).empty());
  // Half of 255 is 127.5 and rounds up to 128. Values outside 0 to 1 are clamped, and NaN becomes
  // 0.
  EXPECT_EQ(toRgba8({0.5f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()}),
            (Rgba8{128, 0, 255, 0}));
  // Going from bytes to floats and back must give the same bytes, near both ends of the range as
  // well.
  EXPECT_EQ(toRgba8(toColor({1, 2, 254, 255})), (Rgba8{1, 2, 254, 255}));
}

TEST(GfxTypesTest, EnumerationNamesRoundTripAndUnknownNamesAreRefused) {
  // Each value goes to its name and back, so a name missing from either direction, or two values
  // sharing one, would fail here.
  for (ShaderKind k :
       {ShaderKind::Default, ShaderKind::Additive, ShaderKind::Light, ShaderKind::SdfText})
    EXPECT_EQ(parseShaderKind(shaderKindName(k)), k);
  for (BlendMode m :
       {BlendMode::Opaque, BlendMode::Alpha, BlendMode::Premultiplied, BlendMode::Additive})
    EXPECT_EQ(parseBlendMode(blendModeName(m)), m);
  for (ColorFormat f : {ColorFormat::Rgba8, ColorFormat::Rgb565})
    EXPECT_EQ(parseColorFormat(colorFormatName(f)), f);
  for (DepthFormat f : {DepthFormat::None, DepthFormat::Depth16, DepthFormat::Depth24})
    EXPECT_EQ(parseDepthFormat(depthFormatName(f)), f);
  EXPECT_EQ(parseShaderKind("additive"), std::nullopt);  // names are exact
  EXPECT_EQ(parseBlendMode(""), std::nullopt);
  EXPECT_EQ(shaderKindNames(), "Default, Additive, Light, SdfText");
  EXPECT_EQ(depthFormatNames(), "None, Depth16, Depth24");
  // These are the blends setMaterial applies when a shader is chosen; text has its own,
  // Premultiplied.
  EXPECT_EQ(defaultBlend(ShaderKind::Additive), BlendMode::Additive);
  EXPECT_EQ(defaultBlend(ShaderKind::Light), BlendMode::Alpha);
  EXPECT_EQ(defaultBlend(ShaderKind::SdfText), BlendMode::Premultiplied);
}

}  // namespace
}  // namespace engine
