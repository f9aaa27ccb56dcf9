// UI text drawn from the shared glyph atlas: placed and aligned in its rect, upright.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Limits.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"

namespace engine::test {
namespace {

// The ink's bounding box (pixels brighter than half), y from the top; empty when none.
IntRect inkBox(const PixelImage& image) {
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.at(x, y).g > 128) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? IntRect{} : IntRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(TextRender, AlignedInItsRectAndUpright) {
  struct Case {
    TextAnchor anchor;
    const char* reference;
  };
  for (Case c : {Case{TextAnchor::MiddleCenter, "ui_text_middle_center"},
                 Case{TextAnchor::UpperLeft, nullptr}, Case{TextAnchor::LowerRight, nullptr}}) {
    SCOPED_TRACE(enumName(c.anchor));
    RenderWorld w(240, 80);
    Object* o = w.rect(w.canvas("Canvas"), "Label", {0, 0}, {1, 1}, {0, 0}, {-20, -20});
    auto* label = o->addComponent<UiText>();
    label->text = "Hxg";
    label->fontSize = 40;
    label->alignment = c.anchor;
    PixelImage shot = w.frame();
    IntRect ink = inkBox(shot);
    ASSERT_FALSE(ink.empty());
    // Inside the rect (10 pixels of margin), and where the alignment puts it.
    EXPECT_GE(ink.x, 10);
    EXPECT_GE(ink.y, 10);
    EXPECT_LE(ink.x + ink.width, 230);
    EXPECT_LE(ink.y + ink.height, 70);
    EXPECT_GT(ink.width, 40);
    EXPECT_LT(ink.width, 120);
    const int centreX = ink.x + ink.width / 2;
    if (c.anchor == TextAnchor::MiddleCenter) {
      EXPECT_NEAR(centreX, 120, 6);
    } else if (c.anchor == TextAnchor::UpperLeft) {
      EXPECT_LT(ink.x, 16);
      EXPECT_LT(ink.y, 30);  // the line's ascender sits at the rect's top
    } else {
      EXPECT_GT(ink.x + ink.width, 222);
      EXPECT_GT(ink.y + ink.height, 56);
    }
    // Upright: the descender of "g" hangs below the foot of "H", at the right of the word.
    int lowestLeft = -1, lowestRight = -1;
    for (int y = 0; y < shot.height; ++y)
      for (int x = ink.x; x < ink.x + ink.width; ++x)
        if (shot.at(x, y).g > 128) (x < centreX - ink.width / 6 ? lowestLeft : lowestRight) = y;
    EXPECT_GT(lowestRight, lowestLeft + 4);
    if (c.reference) {
      EXPECT_TRUE(matchesReference(shot, c.reference));
    }
  }
}

TEST(TextRender, PreferredSizeFollowsTheTextAndEmptyTextDrawsNothing) {
  RenderWorld w(100, 100);
  Object* o = w.rect(w.canvas("Canvas"), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* label = o->addComponent<UiText>();
  label->fontSize = 20;
  label->text = "ab";
  Vec2 two = label->preferredSize();
  label->setText("abab");
  Vec2 four = label->preferredSize();
  EXPECT_GT(two.x, 0);
  EXPECT_NEAR(four.x, 2 * two.x, two.x * 0.25f);
  EXPECT_NEAR(four.y, two.y, 1e-3);
  label->text.clear();
  EXPECT_TRUE(inkBox(w.frame()).empty());
  // A text over the layout's bound draws nothing and costs one error, not a failure per frame.
  label->text = std::string(limits::kTextMaxCodepoints + 1, 'a');
  EXPECT_EQ(label->preferredSize(), (Vec2{0, 0}));
  EXPECT_TRUE(inkBox(w.frame()).empty());
  label->text = "ok";
  EXPECT_FALSE(inkBox(w.frame()).empty());
}

}  // namespace
}  // namespace engine::test
