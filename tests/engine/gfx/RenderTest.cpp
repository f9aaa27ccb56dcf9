/*
 * Renders small scenes into offscreen targets and compares chosen pixels with values worked out by
 * hand. A typical test fills a DrawList with state and rectangles, points the renderer at a
 * target, clears it, submits the list under a pixel projection and reads the target back. State
 * set on a list applies to the rectangles added after it, and setTarget() must precede the clear
 * or submit it is meant for. Where draws may be merged, skipped or turned into fills, the
 * renderer's counters, reset just before submit, tell which path was taken.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GpuFixture.h"
#include "engine/gfx/DrawList.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/GpuTexture.h"
#include "engine/gfx/Material.h"

namespace engine {
namespace {

// Tolerances: RGBA8 targets are exact up to rounding (1 step). RGB565 stores 5 or 6 bits per
// channel, so a value may land up to half a 5-bit step (255 / 31 / 2, about 4) away, plus
// rounding in the expansion back to 8 bits: 5.
constexpr int kRgba8Tolerance = 1;
constexpr int kRgb565Tolerance = 5;

int toleranceFor(ColorFormat format) {
  return format == ColorFormat::Rgb565 ? kRgb565Tolerance : kRgba8Tolerance;
}

// RGB565 has no alpha: it reads back as opaque whatever was written.
Rgba8 stored(Rgba8 c, ColorFormat format) {
  if (format == ColorFormat::Rgb565) c.a = 255;
  return c;
}

using RenderTest = GpuTest;

TEST_F(RenderTest, ClearFillsTheTargetAndAViewportClearStaysInside) {
  struct Case {
    ColorFormat color;
    DepthFormat depth;
  };
  for (Case c :
       {Case{ColorFormat::Rgba8, DepthFormat::None}, Case{ColorFormat::Rgba8, DepthFormat::Depth24},
        Case{ColorFormat::Rgb565, DepthFormat::Depth16},
        Case{ColorFormat::Rgb565, DepthFormat::Depth24}}) {
    SCOPED_TRACE(cat(colorFormatName(c.color), " + ", depthFormatName(c.depth)));
    auto target = gpu().createRenderTarget({40, 30, c.color, c.depth});
    renderer().setTarget(*target);
    renderer().clear({0.2f, 0.4f, 0.6f, 0.5f});
    // The rectangle is x, y, width, height: it covers columns 10 to 29 and rows 5 to 14. The
    // second clear must leave the first one's colour standing everywhere else.
    renderer().setTarget(*target, IntRect{10, 5, 20, 10});
    renderer().clear({1, 0, 0, 1});

    const PixelImage image = target->readPixels();
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 30);
    // The first clear in 8-bit steps: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, and the alpha
    // of 0.5 rounds to 128. In RGB565 the expected alpha becomes 255 through stored().
    const Rgba8 background = stored({51, 102, 153, 128}, c.color), red{255, 0, 0, 255};
    const int tolerance = toleranceFor(c.color);
    EXPECT_TRUE(pixelNear(image.at(0, 0), background, tolerance));
    EXPECT_TRUE(pixelNear(image.at(39, 29), background, tolerance));
    // The viewport's corners are inside, the pixels just past them are not; y counts from the top.
    EXPECT_TRUE(pixelNear(image.at(10, 5), red, tolerance));
    EXPECT_TRUE(pixelNear(image.at(29, 14), red, tolerance));
    EXPECT_TRUE(pixelNear(image.at(9, 5), background, tolerance));
    EXPECT_TRUE(pixelNear(image.at(10, 4), background, tolerance));
    EXPECT_TRUE(pixelNear(image.at(30, 14), background, tolerance));
    EXPECT_TRUE(pixelNear(image.at(29, 15), background, tolerance));
  }
}

TEST_F(RenderTest, TexturedQuadTimesVertexColourKeepsTheTextureUpright) {
  // 2 x 2 texels, rows top first: red, green / blue, white.
  const std::vector<std::uint8_t> texels = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 255};
  auto texture = gpu().createTexture(2, 2, texels, TextureFilter::Nearest);
  // Only green is reduced, so the product with the texel shows in the green and white quarters:
  // 255 * 128 / 255 = 128. Red and blue texels come through unchanged.
  const Rgba8 vertexColor{255, 128, 255, 255};

  for (ColorFormat format : {ColorFormat::Rgba8, ColorFormat::Rgb565}) {
    SCOPED_TRACE(colorFormatName(format));
    auto target = gpu().createRenderTarget({64, 64, format, DepthFormat::Depth16});
    DrawList list;
    list.setTexture(texture);
    list.addRect(0, 0, 64, 64, vertexColor);
    renderer().setTarget(*target);
    renderer().clear({0, 0, 0, 1});
    renderer().submit(list, pixels(*target));

    const PixelImage image = target->readPixels();
    const int tolerance = toleranceFor(format);
    // Each texel covers 32 x 32 pixels, so 16 and 48 lie in the middle of a texel, far from its
    // borders. A vertical flip would put blue here instead of red.
    EXPECT_TRUE(pixelNear(image.at(16, 16), {255, 0, 0, 255}, tolerance));
    EXPECT_TRUE(pixelNear(image.at(48, 16), {0, 128, 0, 255}, tolerance));
    EXPECT_TRUE(pixelNear(image.at(16, 48), {0, 0, 255, 255}, tolerance));
    EXPECT_TRUE(pixelNear(image.at(48, 48), {255, 128, 255, 255}, tolerance));
  }
}

TEST_F(RenderTest, SamplingFollowsFilterAndWrap) {
  // One black and one white texel, drawn over 8 pixels with u running 0 .. 2: repeat shows the
  // pair twice, clamp stretches the white edge; linear blends where nearest steps.
  const std::vector<std::uint8_t> texels = {0, 0, 0, 255, 255, 255, 255, 255};
  struct Case {
    TextureFilter filter;
    TextureWrap wrap;
    std::array<std::uint8_t, 8> row;  // red channel of pixels 0 .. 7
    int tolerance;
  };
  // Two texels per unit of u over 8 pixels make each texel 2 pixels wide. Pixel 1 has its centre
  // at 0.75 texels, a quarter of the way from the black centre at 0.5 to the white one at 1.5,
  // hence 64. Pixel 0 sits at 0.25: clamp finds black on both sides and gives 0, while repeat
  // blends in a quarter of the white texel from the other end and gives 64.
  const Case cases[] = {
      {TextureFilter::Nearest, TextureWrap::Repeat, {0, 0, 255, 255, 0, 0, 255, 255}, 0},
      {TextureFilter::Nearest, TextureWrap::Clamp, {0, 0, 255, 255, 255, 255, 255, 255}, 0},
      // Pixel centres fall 1/4 or 3/4 of the way between texel centres; repeat wraps the
      // neighbour of the first and last texel around, clamp repeats the edge texel.
      {TextureFilter::Linear, TextureWrap::Clamp, {0, 64, 191, 255, 255, 255, 255, 255}, 2},
      {TextureFilter::Linear, TextureWrap::Repeat, {64, 64, 191, 191, 64, 64, 191, 191}, 2},
  };
  auto texture = gpu().createTexture(2, 1, texels);
  auto target = gpu().createRenderTarget({8, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(cat(c.filter == TextureFilter::Linear ? "linear" : "nearest",
                     c.wrap == TextureWrap::Repeat ? " repeat" : " clamp"));
    // Filter and wrap belong to the texture rather than the list, so they can be changed between
    // draws without uploading the texels again.
    texture->setFilter(c.filter);
    texture->setWrap(c.wrap);
    DrawList list;
    list.setTexture(texture);
    list.setBlend(BlendMode::Opaque);
    // No clear is needed before this draw: the quad is opaque and covers all 8 pixels, so nothing
    // of the previous case can remain.
    list.addRect(0, 0, 8, 1, {255, 255, 255, 255}, {0, 0}, {2, 1});
    renderer().setTarget(*target);
    renderer().submit(list, pixels(*target));
    const PixelImage image = target->readPixels();
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t v = c.row[std::size_t(x)];
      EXPECT_TRUE(pixelNear(image.at(x, 0), {v, v, v, 255}, c.tolerance)) << "pixel " << x;
    }
  }

  // Linear filtering of a quad placed texel for pixel shows the texels as they are; half a pixel
  // off or scaled it still blends.
  struct Placement {
    // Left edge and width of the quad in target pixels, the pixel to look at, and the grey level
    // expected there.
    float x, width;
    int pixel;
    std::uint8_t value;
  };
  texture->setFilter(TextureFilter::Linear);
  texture->setWrap(TextureWrap::Clamp);
  // At x = 2.5 the centre of pixel 3 lies 1.0 texels into the quad, midway between the texel
  // centres, which gives 128. Stretched to width 4, pixels 1 and 2 fall at 0.75 and 1.25 texels,
  // which gives 64 and 191.
  for (Placement p : {Placement{2, 2, 2, 0}, Placement{2, 2, 3, 255}, Placement{2.5f, 2, 3, 128},
                      Placement{0, 4, 1, 64}, Placement{0, 4, 2, 191}}) {
    SCOPED_TRACE(cat("at ", p.x, " width ", p.width, " pixel ", p.pixel));
    DrawList list;
    list.setTexture(texture);
    list.addRect(p.x, 0, p.width, 1, {255, 255, 255, 255});
    renderer().setTarget(*target);
    renderer().clear({0.4f, 0.4f, 0.4f, 1});
    renderer().submit(list, pixels(*target));
    const PixelImage image = target->readPixels();
    EXPECT_TRUE(pixelNear(image.at(p.pixel, 0), {p.value, p.value, p.value, 255}, 2));
    // The quads end at x = 4.5 or before, so pixel 7 keeps the clear colour, 0.4 * 255 = 102.
    EXPECT_TRUE(pixelNear(image.at(7, 0), {102, 102, 102, 255}, 1));
  }
}

TEST_F(RenderTest, ARenderTargetDrawnAsATextureKeepsItsTopAtTheTop) {
  auto source = gpu().createRenderTarget({32, 32});
  DrawList top;
  // Only the top quarter is green, which makes the picture asymmetric: if the copy came out upside
  // down, the two rows read at the end would swap colours.
  top.addRect(0, 0, 32, 8, {0, 255, 0, 255});
  renderer().setTarget(*source);
  renderer().clear({0, 0, 1, 1});
  renderer().submit(top, pixels(*source));

  auto target = gpu().createRenderTarget({32, 32, ColorFormat::Rgb565});
  DrawList copy;
  copy.setTexture(source->colorTexture());
  copy.addRect(0, 0, 32, 32, {255, 255, 255, 255});
  renderer().setTarget(*target);
  // The target is not cleared first. The source is opaque throughout and the quad covers the whole
  // target, so the earlier contents have no influence.
  renderer().submit(copy, pixels(*target));

  const PixelImage image = target->readPixels();
  EXPECT_TRUE(pixelNear(image.at(16, 2), {0, 255, 0, 255}, kRgb565Tolerance));
  EXPECT_TRUE(pixelNear(image.at(16, 28), {0, 0, 255, 255}, kRgb565Tolerance));
}

TEST_F(RenderTest, ClipRectangleLimitsDrawingToItsPixels) {
  auto target = gpu().createRenderTarget({64, 48});
  DrawList list;
  // Covers columns 8 to 27 and rows 16 to 25. The checks below read two opposite corners and the
  // pixels directly outside them, so a clip that is off by one or counted from the bottom fails.
  list.setClip(IntRect{8, 16, 20, 10});
  list.addRect(0, 0, 64, 48, {255, 255, 0, 255});
  list.setClip(IntRect{100, 100, 5, 5});  // entirely outside: draws nothing
  list.addRect(0, 0, 64, 48, {255, 0, 255, 255});
  renderer().setTarget(*target);
  renderer().clear({0, 0, 0, 1});
  renderer().submit(list, pixels(*target));

  const PixelImage image = target->readPixels();
  const Rgba8 yellow{255, 255, 0, 255}, black{0, 0, 0, 255};
  EXPECT_EQ(image.at(8, 16), yellow);
  EXPECT_EQ(image.at(27, 25), yellow);
  EXPECT_EQ(image.at(7, 16), black);
  EXPECT_EQ(image.at(8, 15), black);
  EXPECT_EQ(image.at(28, 25), black);
  EXPECT_EQ(image.at(27, 26), black);
}

TEST_F(RenderTest, ShadersAndBlendModesCombineAsDocumented) {
  Material tinted;
  tinted.setColor(Material::kTint, {1, 0.5f, 1, 1});
  Material light;
  light.shader = ShaderKind::Light;
  // Colour times intensity: (1, 0.5, 0) * 0.5 gives 0.5, 0.25 and 0, so a white vertex ends up as
  // 128, 64, 0.
  light.setColor(Material::kLightColor, {1, 0.5f, 0, 1}).setFloat(Material::kLightIntensity, 0.5f);
  Material additive;
  additive.shader = ShaderKind::Additive;
  Material halfTint;
  halfTint.setColor(Material::kTint, {1, 1, 1, 0.5f});

  struct Case {
    const char* name;
    Material material;
    BlendMode blend;
    Color clear;
    Rgba8 vertex;
    Rgba8 expected;
  };
  // An alpha of 128 is 0.502, so alpha blending leaves 255 * 0.498 = 127 of the blue clear and
  // adds 128 of red. The premultiplied case reaches the same result because its red of 128 is
  // added unscaled. In the additive case red is 51 + 102 * 0.502 = 102 and green 51 + 255 * 0.502
  // = 179.
  const Case cases[] = {
      {"default with tint",
       tinted,
       BlendMode::Opaque,
       {0, 0, 0, 1},
       {200, 200, 100, 255},
       {200, 100, 100, 255}},
      {"light", light, BlendMode::Opaque, {0, 0, 0, 1}, {255, 255, 255, 255}, {128, 64, 0, 255}},
      {"alpha over",
       Material{},
       BlendMode::Alpha,
       {0, 0, 1, 1},
       {255, 0, 0, 128},
       {128, 0, 127, 255}},
      // An opaque texture still blends through a translucent tint.
      {"alpha over, tinted",
       halfTint,
       BlendMode::Alpha,
       {0, 0, 1, 1},
       {255, 0, 0, 255},
       {128, 0, 127, 255}},
      {"alpha, all opaque",
       Material{},
       BlendMode::Alpha,
       {0, 0, 1, 1},
       {255, 0, 0, 255},
       {255, 0, 0, 255}},
      {"premultiplied",
       Material{},
       BlendMode::Premultiplied,
       {0, 0, 1, 1},
       {128, 0, 0, 128},
       {128, 0, 127, 255}},
      // Adds colour times alpha; the target's alpha is left as it was.
      {"additive",
       additive,
       BlendMode::Additive,
       {0.2f, 0.2f, 0, 0.5f},
       {102, 255, 0, 128},
       {102, 179, 0, 128}},
  };
  auto target = gpu().createRenderTarget({8, 8});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    list.setMaterial(c.material);
    list.setBlend(c.blend);
    list.addRect(0, 0, 8, 8, c.vertex);
    renderer().setTarget(*target);
    renderer().clear(c.clear);
    renderer().submit(list, pixels(*target));
    // The quad covers the whole target with one colour, so a single pixel stands for the result.
    // The tolerance of 2 leaves room for rounding in the tint and again in the blend.
    EXPECT_TRUE(pixelNear(target->readPixels().at(4, 4), c.expected, 2));
  }
}

TEST_F(RenderTest, TexturesKnowWhenEveryAlphaIsOne) {
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
  auto texture = gpu().createTexture(4, 4, pixels);
  EXPECT_TRUE(texture->opaque());
  // A single texel with alpha 128 among 16 is enough to end the opaque state.
  texture->uploadRegion({1, 1, 1, 1}, std::vector<std::uint8_t>{10, 20, 30, 128});
  EXPECT_FALSE(texture->opaque());
  texture->uploadRegion({0, 0, 1, 1}, std::vector<std::uint8_t>{10, 20, 30, 255});
  EXPECT_FALSE(texture->opaque());  // the translucent texel is still there
  texture->upload(pixels);
  EXPECT_TRUE(texture->opaque());
  EXPECT_FALSE(gpu().createTexture(4, 4)->opaque());  // transparent black
  // RGB565 stores no alpha, so such a target counts as opaque even before anything is drawn to it.
  EXPECT_TRUE(gpu().createRenderTarget({4, 4, ColorFormat::Rgb565})->colorTexture()->opaque());

  // A target's alpha as drawn: blends keep an alpha of 1, an unblended translucent draw does not.
  auto target = gpu().createRenderTarget({8, 8});
  // The reference stays bound to the target's texture, so the checks below follow its state from
  // one draw to the next.
  const auto& color = *target->colorTexture();
  EXPECT_FALSE(color.opaque());
  renderer().setTarget(*target);
  renderer().clear({0, 0, 1, 1});
  EXPECT_TRUE(color.opaque());
  // A clear limited to 4 of the 64 pixels already makes the target translucent. Only the clear of
  // the whole target further down makes it opaque again.
  renderer().setTarget(*target, IntRect{0, 0, 2, 2});
  renderer().clear({0, 0, 0, 0.5f});
  EXPECT_FALSE(color.opaque());
  renderer().setTarget(*target);
  renderer().clear({0, 0, 1, 1});
  struct Case {
    BlendMode blend;
    std::uint8_t alpha;
    bool opaqueAfter;
  };
  // The cases build on each other with no clear in between. The unblended translucent draw must
  // stay last, because it leaves an alpha of 128 behind and the others expect to start from an
  // opaque target.
  for (Case c : {Case{BlendMode::Alpha, 128, true}, Case{BlendMode::Additive, 128, true},
                 Case{BlendMode::Opaque, 255, true}, Case{BlendMode::Opaque, 128, false}}) {
    SCOPED_TRACE(cat(int(c.blend), " ", int(c.alpha)));
    DrawList list;
    list.setBlend(c.blend);
    list.addRect(0, 0, 8, 8, {255, 0, 0, c.alpha});
    // The local vector named pixels hides the fixture's function of that name, so the call has to
    // go through this.
    renderer().submit(list, this->pixels(*target));
    EXPECT_EQ(color.opaque(), c.opaqueAfter);
    // Compares the tracked state with the alpha really stored, so that the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(target->readPixels().at(3, 3).a == 255, c.opaqueAfter);
  }
}

// A texture with no visible texel changes nothing where it is blended by its alpha (or, through
// the additive shader, scaled by it), so it is not drawn at all; drawn unblended, or with
// premultiplied colour it may carry, it is.
TEST_F(RenderTest, ATextureWithNothingVisibleIsSkippedOnlyWhereItWouldChangeNothing) {
  Material additive;
  additive.shader = ShaderKind::Additive;
  // The flag drawn says whether the quad must reach the GPU. It is checked twice, by the draw call
  // count and by whether the blue background changed.
  struct Case {
    const char* name;
    Material material;
    BlendMode blend;
    bool drawn;
  };
  const Case cases[] = {{"alpha", Material{}, BlendMode::Alpha, false},
                        {"additive shader", additive, BlendMode::Additive, false},
                        {"unblended", Material{}, BlendMode::Opaque, true},
                        {"premultiplied", Material{}, BlendMode::Premultiplied, true}};
  // Colour under an alpha of 0: premultiplied blending adds it.
  std::vector<std::uint8_t> clear(4 * 4 * 4, 0);
  // Four bytes per texel, so this sets red and leaves alpha at 0. Premultiplied blending then
  // turns the blue background into (200, 0, 255), and the unblended draw replaces it with (200, 0,
  // 0, 0); either way the pixel is no longer blue.
  for (std::size_t i = 0; i < clear.size(); i += 4) clear[i] = 200;
  auto texture = gpu().createTexture(4, 4, clear);
  // Here clear() is a question about the texels: it holds when each alpha is 0, even though the
  // red bytes are not.
  EXPECT_TRUE(texture->clear());
  auto target = gpu().createRenderTarget({8, 8});
  const Rgba8 blue{0, 0, 255, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    list.setTexture(texture);
    list.setMaterial(c.material);
    list.setBlend(c.blend);
    list.addRect(0, 0, 8, 8, {255, 255, 255, 255});
    renderer().setTarget(*target);
    renderer().clear({0, 0, 1, 1});
    renderer().resetStats();
    renderer().submit(list, pixels(*target));
    EXPECT_EQ(renderer().stats().drawCalls, c.drawn ? 1u : 0u);
    EXPECT_EQ(target->readPixels().at(4, 4) == blue, !c.drawn);
  }
  // The knowledge follows uploads: one visible texel and the texture is drawn again.
  texture->uploadRegion({2, 2, 1, 1}, std::vector<std::uint8_t>{255, 0, 0, 255});
  EXPECT_FALSE(texture->clear());
  texture->uploadRegion({2, 2, 1, 1}, std::vector<std::uint8_t>{0, 0, 0, 0});
  EXPECT_FALSE(texture->clear());  // only a whole upload can tell it is all clear again
  texture->upload(clear);
  EXPECT_TRUE(texture->clear());
  EXPECT_TRUE(gpu().createTexture(4, 4)->clear());  // transparent black
  // The texture of a fresh RGBA8 target is not reported as clear, unlike a plain texture created
  // without texels, so drawing from it is not skipped.
  EXPECT_FALSE(gpu().createRenderTarget({4, 4})->colorTexture()->clear());
}

// A quad of one colour over the whole viewport is done as a clear, which must store exactly what
// drawing it stores, level by level, in both target formats; anything else is drawn.
TEST_F(RenderTest, AQuadOfOneColourOverTheViewportStoresWhatDrawingItStores) {
  const std::vector<std::uint8_t> white(4, 255);
  auto solid = gpu().createTexture(1, 1, white);
  // Both texels are white, yet this texture must not take the fill path: its size, not its
  // contents, is what rules it out.
  auto twoTexels = gpu().createTexture(2, 1, std::vector<std::uint8_t>(8, 255));
  for (ColorFormat format : {ColorFormat::Rgba8, ColorFormat::Rgb565}) {
    SCOPED_TRACE(colorFormatName(format));
    auto target = gpu().createRenderTarget({8, 8, format});
    // An inset of 0 covers the viewport and allows the fill. An inset of 1 leaves a 6 x 6 quad
    // that has to be drawn but still covers pixel (4, 4), so both paths can be compared there. The
    // counters are reset after the clear and can be read once the call returns.
    auto draw = [&](float inset, Rgba8 colour, const std::shared_ptr<GpuTexture>& texture) {
      DrawList list;
      list.setTexture(texture);
      list.setBlend(BlendMode::Opaque);
      list.addRect(inset, inset, 8 - 2 * inset, 8 - 2 * inset, colour);
      renderer().setTarget(*target);
      renderer().clear({0, 0, 0, 1});
      renderer().resetStats();
      renderer().submit(list, pixels(*target));
      return target->readPixels().at(4, 4);
    };
    for (int level = 0; level < 256; ++level) {
      const auto l = static_cast<std::uint8_t>(level);
      // The channels run through different values at the same time: level 100 gives red 100, green
      // 155 and blue 50. A mix-up of channels therefore shows as well as a rounding difference.
      const Rgba8 colour{l, static_cast<std::uint8_t>(255 - l), static_cast<std::uint8_t>(l / 2),
                         static_cast<std::uint8_t>(format == ColorFormat::Rgba8 ? l : 255)};
      const Rgba8 filled = draw(0, colour, solid);
      // Checked at each level, since the comparison below would prove nothing if both calls took
      // the same path.
      ASSERT_EQ(renderer().stats().fills, 1u);
      const Rgba8 drawn = draw(1, colour, solid);
      ASSERT_EQ(renderer().stats().fills, 0u);
      // Equality without tolerance: a fill that rounded differently from a draw would show as a
      // seam between neighbouring quads of the same colour.
      ASSERT_EQ(filled, drawn) << "level " << level;
    }
    draw(0, {255, 255, 255, 255}, twoTexels);
    EXPECT_EQ(renderer().stats().fills, 0u) << "texels that may differ";
  }
}

TEST_F(RenderTest, AdditiveQuadsAccumulateWhereTheyOverlap) {
  Material additive;
  additive.shader = ShaderKind::Additive;
  auto target = gpu().createRenderTarget({32, 8});
  DrawList list;
  list.setMaterial(additive);
  // The quads overlap in columns 12 to 19, where 64 + 64 = 128 is expected at pixel 16. Pixels 4
  // and 28 are covered once each. The list sets no blend mode, so the additive shader has to
  // accumulate under the default one.
  list.addRect(0, 0, 20, 8, {64, 0, 0, 255});
  list.addRect(12, 0, 20, 8, {64, 0, 0, 255});
  renderer().setTarget(*target);
  renderer().clear({0, 0, 0, 1});
  renderer().submit(list, pixels(*target));
  const PixelImage image = target->readPixels();
  EXPECT_TRUE(pixelNear(image.at(4, 4), {64, 0, 0, 255}, 1));
  EXPECT_TRUE(pixelNear(image.at(16, 4), {128, 0, 0, 255}, 1));
  EXPECT_TRUE(pixelNear(image.at(28, 4), {64, 0, 0, 255}, 1));
}

// Under the fixture's projection a larger z is nearer. The red quad at 0.5 writes depth, so the
// green one at -0.5 is rejected although it is drawn later; without a depth test green would win.
TEST_F(RenderTest, DepthTestKeepsTheNearerQuad) {
  for (DepthFormat depth : {DepthFormat::Depth16, DepthFormat::Depth24}) {
    SCOPED_TRACE(depthFormatName(depth));
    auto target = gpu().createRenderTarget({16, 16, ColorFormat::Rgb565, depth});
    DrawList list;
    list.setDepth(DepthMode::TestWrite);
    list.addRect(0, 0, 16, 16, {255, 0, 0, 255}, {0, 0}, {1, 1}, 0.5f);  // nearer
    list.setDepth(DepthMode::Test);
    list.addRect(0, 0, 8, 16, {0, 255, 0, 255}, {0, 0}, {1, 1}, -0.5f);
    renderer().setTarget(*target);
    renderer().clear({0, 0, 0, 1});
    renderer().submit(list, pixels(*target));
    EXPECT_TRUE(pixelNear(target->readPixels().at(4, 8), {255, 0, 0, 255}, kRgb565Tolerance));

    // With depth cleared the far quad passes again.
    DrawList far;
    far.setDepth(DepthMode::Test);
    far.addRect(0, 0, 8, 16, {0, 255, 0, 255}, {0, 0}, {1, 1}, -0.5f);
    // Removes the depth but keeps the red picture, so green can appear at (4, 8) only if the far
    // quad now passes the test.
    renderer().clearDepth();
    renderer().submit(far, pixels(*target));
    EXPECT_TRUE(pixelNear(target->readPixels().at(4, 8), {0, 255, 0, 255}, kRgb565Tolerance));
  }
}

TEST_F(RenderTest, CommandsSharingStateAreDrawnInOneCall) {
  // Visible texels: a texture with none is not drawn at all.
  const std::vector<std::uint8_t> white(4, 255);
  auto a = gpu().createTexture(1, 1, white);
  // Same contents as the first texture but a separate object. Commands are merged by the texture
  // they refer to, not by how it looks.
  auto b = gpu().createTexture(1, 1, white);
  auto target = gpu().createRenderTarget({64, 64});
  renderer().setTarget(*target);

  DrawList one;
  one.setTexture(a);
  // 16 columns of 4 pixels and 19 rows of 3 fit into the 64 x 64 target. 300 quads of two
  // triangles give the 600 expected below.
  for (int i = 0; i < 300; ++i)
    one.addRect(float(i % 16) * 4, float(i / 16) * 3, 4, 3, {255, 255, 255, 255});
  renderer().resetStats();
  renderer().submit(one, pixels(*target));
  EXPECT_EQ(renderer().stats().drawCalls, 1u);
  EXPECT_EQ(renderer().stats().triangles, 600u);

  DrawList alternating;
  // The quads lie on top of each other and the textures alternate, so grouping them by texture
  // would change the drawing order. Six separate calls are therefore the right count.
  for (int i = 0; i < 6; ++i) {
    alternating.setTexture(i % 2 ? b : a);
    alternating.addRect(0, 0, 4, 4, {255, 255, 255, 255});
  }
  renderer().resetStats();
  renderer().submit(alternating, pixels(*target));
  EXPECT_EQ(renderer().stats().drawCalls, 6u);

  // Lists built apart and appended: their equal-state commands are merged when drawn.
  DrawList first, second;
  first.setTexture(a);
  first.addRect(0, 0, 4, 4, {255, 255, 255, 255});
  second.setTexture(a);
  second.addRect(4, 0, 4, 4, {255, 255, 255, 255});
  // The appended vertices follow those already in the first list, so the indices of the second
  // list have to be shifted for the merged call to draw both quads.
  first.append(second);
  renderer().resetStats();
  renderer().submit(first, pixels(*target));
  EXPECT_EQ(renderer().stats().drawCalls, 1u);
}

TEST_F(RenderTest, SixteenBitListsDrawPastSixtyFiveThousandVertices) {
  auto target = gpu().createRenderTarget({200, 100});
  DrawList list(IndexType::U16);
  // 17000 quads = 68000 vertices; each pixel column of the top rows gets one quad's colour.
  for (int i = 0; i < 17000; ++i) {
    // Every 200th quad, the one in the last column, is bright. The final quad, 16999, lands in
    // column 199 of row 84 and can be told from its neighbour in column 198.
    const auto shade = static_cast<std::uint8_t>(i % 200 == 199 ? 255 : 10);
    list.addRect(float(i % 200), float(i / 200), 1, 1, {shade, 0, 0, 255});
  }
  // A 16-bit index reaches 65535, which is 16384 quads of four vertices. The list has to begin
  // another command beyond that, although the state never changes.
  ASSERT_GT(list.commands().size(), 1u);
  renderer().setTarget(*target);
  renderer().clear({0, 0, 0, 1});
  renderer().submit(list, pixels(*target));
  const PixelImage image = target->readPixels();
  EXPECT_EQ(image.at(199, 84), (Rgba8{255, 0, 0, 255}));  // quad 16999, past the 16-bit range
  EXPECT_EQ(image.at(198, 84), (Rgba8{10, 0, 0, 255}));
  // 17000 quads fill exactly 85 rows of 200, so row 85 is the first one that must stay black.
  EXPECT_EQ(image.at(0, 85), (Rgba8{0, 0, 0, 255}));
}

TEST_F(RenderTest, TextureUploadsRegionsAndResizes) {
  auto texture =
      gpu().createTexture(4, 1, std::vector<std::uint8_t>(16, 255), TextureFilter::Nearest);
  const std::vector<std::uint8_t> green(8, 0);
  std::vector<std::uint8_t> region = green;
  // Two RGBA texels: bytes 1 and 5 are their green, bytes 3 and 7 their alpha.
  region[1] = region[5] = 255;
  region[3] = region[7] = 255;
  // Replaces texels 2 and 3 only. Each texel is drawn 2 pixels wide, so pixel 1 still shows texel
  // 0 in white and pixel 6 shows texel 3 in green.
  texture->uploadRegion({2, 0, 2, 1}, region);

  auto target = gpu().createRenderTarget({8, 2});
  DrawList list;
  list.setTexture(texture);
  list.addRect(0, 0, 8, 2, {255, 255, 255, 255});
  renderer().setTarget(*target);
  renderer().clear({0, 0, 0, 1});
  renderer().submit(list, pixels(*target));
  PixelImage image = target->readPixels();
  EXPECT_EQ(image.at(1, 1), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(image.at(6, 1), (Rgba8{0, 255, 0, 255}));

  texture->resize(2, 2);  // transparent black, drawn over blue with alpha: blue stays
  EXPECT_EQ(texture->width(), 2);
  renderer().clear({0, 0, 1, 1});
  // The list from before the resize is submitted again unchanged: it refers to the texture object,
  // which now has new storage.
  renderer().submit(list, pixels(*target));
  EXPECT_EQ(target->readPixels().at(6, 1), (Rgba8{0, 0, 255, 255}));

  // The texture is 2 x 2 by now and needs 16 bytes, so 15 are refused.
  EXPECT_THROW(texture->upload(std::vector<std::uint8_t>(15)), std::invalid_argument);
  // The byte count suits a 2 x 1 region, so what is refused is the rectangle: columns 1 and 2
  // reach past a width of 2.
  EXPECT_THROW(texture->uploadRegion({1, 1, 2, 1}, std::vector<std::uint8_t>(8)),
               std::invalid_argument);
  EXPECT_THROW(texture->uploadRegion({-1, 0, 1, 1}, std::vector<std::uint8_t>(4)),
               std::invalid_argument);
  EXPECT_THROW(gpu().createTexture(2, 2, std::vector<std::uint8_t>(4)), std::invalid_argument);
  const int tooBig = gpu().info().maxTextureSize + 1;
  // Sizes that cannot be created raise GpuError, whereas data that does not match a valid size
  // raises std::invalid_argument.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{tooBig, 1}}) {
    EXPECT_THROW(gpu().createTexture(w, h), GpuError) << w << " x " << h;
    EXPECT_THROW(gpu().createRenderTarget({w, h}), GpuError) << w << " x " << h;
  }
  // 64 bytes are just right for 8 x 2 texels, so the refusal is about uploading into a target's
  // texture. With a wrong size the test could pass for the wrong reason, because
  // std::invalid_argument derives from std::logic_error.
  EXPECT_THROW(target->colorTexture()->upload(std::vector<std::uint8_t>(64)), std::logic_error);
}

TEST_F(RenderTest, ResizedRenderTargetKeepsItsTextureObject) {
  auto target = gpu().createRenderTarget({16, 16, ColorFormat::Rgb565, DepthFormat::Depth16});
  // Whoever holds the colour texture, a draw list for instance, must be able to keep using it
  // after a resize, so the address is compared as well as the new size.
  const GpuTexture* color = target->colorTexture().get();
  target->resize(48, 20);
  EXPECT_EQ(target->colorTexture().get(), color);
  EXPECT_EQ(color->width(), 48);
  renderer().setTarget(*target);
  renderer().clear({0, 1, 0, 1});
  const PixelImage image = target->readPixels();
  ASSERT_EQ(image.width, 48);
  ASSERT_EQ(image.height, 20);
  // The last pixel of the new size shows that the storage grew with the reported dimensions. Full
  // green is exact in RGB565, so no tolerance is needed.
  EXPECT_EQ(image.at(47, 19), (Rgba8{0, 255, 0, 255}));
  EXPECT_THROW(target->resize(0, 20), GpuError);
  EXPECT_THROW(target->resize(48, gpu().info().maxTextureSize + 1), GpuError);
  // A resize that throws must leave the old width in place.
  EXPECT_EQ(target->width(), 48);
}

TEST_F(RenderTest, HeadlessScreenIsAnOffscreenTargetOfTheAskedSize) {
  EXPECT_TRUE(gpu().headless());
  // 256 x 256 is the size the fixture passes to createHeadless().
  EXPECT_EQ(gpu().screen().width(), 256);
  EXPECT_EQ(gpu().screen().height(), 256);
  EXPECT_FALSE(gpu().screen().isWindow());
  renderer().setTarget(gpu().screen());
  renderer().clear({1, 1, 0, 1});
  // Presenting without a window must keep the picture, which is read back only afterwards.
  gpu().present();
  EXPECT_EQ(gpu().screen().readPixels().at(255, 255), (Rgba8{255, 255, 0, 255}));
}

}  // namespace
}  // namespace engine
