/*
 * Checks the arithmetic of the gradient, the tones and the line strip on plain values, with no
 * world or renderer. Gradient and tone cases are tables of settings with the colour expected at a
 * point or for an input. The line test builds its triangles into a draw list and reads the
 * vertices back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/effects/LineRenderer.h"
#include "engine/effects/UiGradient.h"
#include "engine/effects/UiTone.h"
#include "engine/scene/Object.h"

using namespace engine;

namespace {

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

// Compares alpha as well as the colours; `what` tells in a failure which table row it was.
void expectColor(Color got, Color want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
  EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
  EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
  EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

TEST(UiGradientTest, ColoursFollowRotationAndOffsets) {
  // The rectangle is centred on the origin, so the four side points are the middles of its edges.
  const Rect rect{-50, -50, 100, 100};
  const Vec2 left{-50, 0}, right{50, 0}, bottom{0, -50}, top{0, 50}, centre{0, 0};
  // An offset of 0.5 moves the blend by half its length: the right edge, at 1, then shows what was
  // at 0.5, the even mix of red and blue. offset2 does the same along y for the top edge.
  struct Case {
    const char* what;
    std::vector<Color> colors;
    float rotation, offset;
    Vec2 offset2, point;
    Color expected;
  } cases[] = {
      {"left at 0 degrees", {kRed, kBlue}, 0, 0, {}, left, kRed},
      {"right at 0 degrees", {kRed, kBlue}, 0, 0, {}, right, kBlue},
      {"centre is the blend", {kRed, kBlue}, 0, 0, {}, centre, {0.5f, 0, 0.5f, 1}},
      {"bottom at 90 degrees", {kRed, kBlue}, 90, 0, {}, bottom, kRed},
      {"top at 90 degrees", {kRed, kBlue}, 90, 0, {}, top, kBlue},
      {"reversed at 180 degrees", {kRed, kBlue}, 180, 0, {}, left, kBlue},
      {"three colours: the middle one", {kRed, kGreen, kBlue}, 0, 0, {}, centre, kGreen},
      {"offset slides it along", {kRed, kBlue}, 0, 0.5f, {}, right, {0.5f, 0, 0.5f, 1}},
      {"2-D offset moves the centre", {kRed, kBlue}, 90, 0, {0, 0.5f}, top, {0.5f, 0, 0.5f, 1}},
      {"one colour tints all", {kGreen}, 45, 0, {}, left, kGreen},
  };
  for (const Case& c : cases) {
    UiGradient g;
    g.colors = c.colors;
    g.rotation = c.rotation;
    g.offset = c.offset;
    g.offset2 = c.offset2;
    expectColor(g.colorAt(c.point, rect), c.expected, c.what);
  }
}

TEST(UiGradientTest, ModifiesVertexColoursOfTheMesh) {
  UiGradient g;
  g.colors = {kRed, kBlue};
  const Rect rect{0, 0, 10, 10};
  // The gradient multiplies the vertex colour: white takes the gradient's colour, and alpha 0.5 x
  // 1 stays 0.5.
  std::vector<UiVertex> quad = {{{0, 0}, {}, kWhite}, {{10, 0}, {}, {1, 1, 1, 0.5f}}};
  g.modifyMesh(quad, rect);
  expectColor(quad[0].color, kRed, "left");
  expectColor(quad[1].color, {0, 0, 1, 0.5f}, "right keeps its alpha");
}

TEST(UiToneTest, LevelBlendsTheTone) {
  const Color c{1, 0.5f, 0, 0.8f};
  // Comes to 0.5925. The blue part of the weights is left out because the blue of `c` is 0.
  const float y = 0.299f + 0.587f * 0.5f;
  // At level 0.5 each channel is halfway to the tone, so red is (1 + 0.5925) / 2, about 0.796.
  // Alpha stays 0.8 in every mode.
  struct Case {
    ToneMode mode;
    float level;
    Color expected;
  } cases[] = {
      {ToneMode::Grayscale, 0, c},
      {ToneMode::Grayscale, 1, {y, y, y, 0.8f}},
      {ToneMode::Grayscale, 0.5f, {(1 + y) / 2, (0.5f + y) / 2, y / 2, 0.8f}},
      {ToneMode::Grayscale, 7, {y, y, y, 0.8f}},  // clamped
      {ToneMode::Negative, 1, {0, 0.5f, 1, 0.8f}},
      {ToneMode::Sepia, 1, {std::min(1.0f, y * 1.07f), y * 0.74f, y * 0.43f, 0.8f}},
  };
  for (const Case& k : cases) {
    UiTone t;
    t.toneMode = k.mode;
    t.level = k.level;
    // The temporary string lives until the call returns, so the pointer from c_str() stays valid
    // for it.
    expectColor(t.toned(c), k.expected, std::string(enumName(k.mode)).c_str());
  }
}

TEST(LineRendererTest, StripTapersAndBlendsAlongThePoints) {
  Object o("Line");
  auto* line = o.addComponent<LineRenderer>();
  line->setPositionCount(3);
  line->setPosition(0, {0, 0, 0});
  line->setPosition(1, {5, 0, 0});
  line->setPosition(2, {10, 0, 0});
  line->setPosition(9, {1, 1, 1});  // out of range: ignored
  // The width runs from 2 to 0 along the line, so the middle point, halfway, is 1 wide.
  line->startWidth = 2;
  line->endWidth = 0;
  line->startColor = kRed;
  line->endColor = kBlue;
  DrawList list;
  // The line runs along x and the direction given is z, so the strip's width lies in y, where it
  // is measured below.
  line->buildStrip(list, {0, 0, 1});
  // Two vertices for each of 3 points make 6; two segments of two triangles each make 12 indices.
  ASSERT_EQ(list.vertices().size(), 6u);
  EXPECT_EQ(list.indexCount(), 12u);
  const auto& v = list.vertices();
  EXPECT_NEAR(std::abs(v[0].position.y - v[1].position.y), 2, 1e-5f);
  EXPECT_NEAR(std::abs(v[2].position.y - v[3].position.y), 1, 1e-5f);
  EXPECT_NEAR(std::abs(v[4].position.y - v[5].position.y), 0, 1e-5f);
  EXPECT_EQ(v[0].color, (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(v[4].color, (Rgba8{0, 0, 255, 255}));

  line->loop = true;
  // Emptied so that the count is that of the closed strip alone: 3 points and the first one again,
  // 4 x 2 = 8.
  list.clear();
  line->buildStrip(list, {0, 0, 1});
  EXPECT_EQ(list.vertices().size(), 8u);  // back to the first point
}

}  // namespace
