// Layout groups and size fitters: where children end up (edges measured from the group's
// top-left corner, in the group's units) for the settings that change the arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "engine/render/UiText.h"
#include "engine/scene/World.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/PointerGeometry.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

namespace {

// Edges as the layout tests state them: top counts downwards from the group's top edge, while the
// rects it is worked out from have y pointing up.
struct Box {
  float left, top, width, height;
};

// Converts the child's lower-left and upper-right corners into the group's space, then flips y.
// Two corners are enough only while the child is not turned against the group. In a group 100
// high, a child whose upper edge lies 35 above the group's bottom gets top = 100 - 35 = 65.
Box boxIn(const Object& child, const Object& group) {
  Rect r = child.transform().rect();
  Vec2 lo = PointerGeometry::localToLocal(child, group, {r.x, r.y});
  Vec2 hi = PointerGeometry::localToLocal(child, group, {r.x + r.width, r.y + r.height});
  Rect g = group.transform().rect();
  return {lo.x - g.x, g.y + g.height - hi.y, hi.x - lo.x, hi.y - lo.y};
}

// Widths left unset are passed on as -1, and a child with none of the three set gets no
// LayoutElement at all, so both ways of saying nothing about width are covered.
struct ChildSetup {
  std::optional<float> minWidth, preferredWidth, flexibleWidth;
  Vec2 size{40, 30};
};

struct LayoutTest : ::testing::Test {
  World world;
  // Parent of the groups under test. Its 1000 x 1000 size also gives the stretched column of the
  // nested test its width.
  Object* root = nullptr;
  void SetUp() override {
    root = world.createObject("Root");
    root->transform().setSizeDelta({1000, 1000});
  }
  // Returns the layout component and hands its object back through `out`, because the tests need
  // both. Nothing is laid out here: the caller changes the settings first and then runs
  // LayoutRebuilder.
  template <typename G>
  G* group(Vec2 size, const std::vector<ChildSetup>& children, Object** out) {
    Object* g = world.createObject("Group", root);
    g->transform().setSizeDelta(size);
    for (const auto& setup : children) {
      Object* c = world.createObject("Child", g);
      c->transform().setSizeDelta(setup.size);
      if (setup.minWidth || setup.preferredWidth || setup.flexibleWidth) {
        auto* e = c->addComponent<LayoutElement>();
        e->minWidth = setup.minWidth.value_or(-1);
        e->preferredWidth = setup.preferredWidth.value_or(-1);
        e->flexibleWidth = setup.flexibleWidth.value_or(-1);
      }
    }
    *out = g;
    return g->addComponent<G>();
  }
  std::vector<Box> boxes(const Object& g) {
    std::vector<Box> out;
    for (std::size_t i = 0; i < g.childCount(); ++i) out.push_back(boxIn(*g.child(i), g));
    return out;
  }
};

// The tolerance of 1e-3 absorbs float rounding, as with widths of 350 / 3.
void expectBoxes(const std::vector<Box>& got, const std::vector<Box>& want,
                 const std::string& label) {
  // A failed ASSERT leaves only this helper, not the calling test. It has to come first, since the
  // loop indexes `want` by the size of `got`.
  ASSERT_EQ(got.size(), want.size()) << label;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].left, want[i].left, 1e-3) << label << " child " << i << " left";
    EXPECT_NEAR(got[i].top, want[i].top, 1e-3) << label << " child " << i << " top";
    EXPECT_NEAR(got[i].width, want[i].width, 1e-3) << label << " child " << i << " width";
    EXPECT_NEAR(got[i].height, want[i].height, 1e-3) << label << " child " << i << " height";
  }
}

TEST_F(LayoutTest, HorizontalGroupSettings) {
  // Width left for each of three children: 400 - 10 - 20 padding - 2 * 10 spacing = 350, shared by
  // three.
  const float third = 350.0f / 3;
  struct Case {
    std::string label;
    bool control, expand;
    ChildAlignment align;
    Vec2 size;
    std::vector<ChildSetup> children;
    // For the lower right case, three children of 40 and two gaps of 10 take 140. The right
    // padding ends the row at 380, so it starts at 240, and the top is 100 - 5 - 30 = 65. With
    // weights 1 and 3, the 360 left after padding and one gap splits into 90 and 270.
    std::vector<Box> want;
  };
  // Padding left 10, right 20, top 5, bottom 5; spacing 10.
  const std::vector<Case> cases = {
      {"control and expand share the width",
       true,
       true,
       ChildAlignment::UpperLeft,
       {400, 100},
       {{}, {}, {}},
       {{10, 5, third, 90}, {20 + third, 5, third, 90}, {30 + 2 * third, 5, third, 90}}},
      {"preferred widths, centred",
       true,
       false,
       ChildAlignment::MiddleCenter,
       {400, 100},
       {{{}, 50.f, {}}, {{}, 60.f, {}}, {{}, 70.f, {}}},
       // 200 of children and spacing in 370 of room; heights not expanded stay at preferred 0
       {{95, 50, 50, 0}, {155, 50, 60, 0}, {225, 50, 70, 0}}},
      {"sizes kept, cells expanded",
       false,
       true,
       ChildAlignment::UpperLeft,
       {400, 100},
       {{}, {}, {}},
       {{10, 5, 40, 30}, {20 + third, 5, 40, 30}, {30 + 2 * third, 5, 40, 30}}},
      {"sizes kept, aligned to the lower right",
       false,
       false,
       ChildAlignment::LowerRight,
       {400, 100},
       {{}, {}, {}},
       {{240, 65, 40, 30}, {290, 65, 40, 30}, {340, 65, 40, 30}}},
      {"flexible weights share what is left",
       true,
       false,
       ChildAlignment::UpperLeft,
       {400, 100},
       {{{}, {}, 1.f}, {{}, {}, 3.f}},
       {{10, 5, 90, 0}, {110, 5, 270, 0}}},
      {"too narrow: between minimum and preferred",
       true,
       false,
       ChildAlignment::UpperLeft,
       {140, 100},
       // room 110 - 10 spacing = 100 for min 40+40, preferred 100+100: one sixth of the way
       {{40.f, 100.f, {}}, {40.f, 100.f, {}}},
       {{10, 5, 50, 0}, {70, 5, 50, 0}}},
  };
  for (const auto& k : cases) {
    Object* g = nullptr;
    auto* h = group<HorizontalLayoutGroup>(k.size, k.children, &g);
    h->padding = {10, 20, 5, 5};
    h->spacing = 10;
    // Both axes get the same setting, so each case shows its effect on heights too: controlled and
    // expanded children are 90 high, which is 100 less the padding.
    h->childControlWidth = h->childControlHeight = k.control;
    h->childForceExpandWidth = h->childForceExpandHeight = k.expand;
    h->childAlignment = k.align;
    LayoutRebuilder::layoutAll(world);
    expectBoxes(boxes(*g), k.want, k.label);
    // Removed so that the groups of earlier cases do not pile up under the root while later ones
    // are laid out.
    world.destroy(g);
  }
}

TEST_F(LayoutTest, VerticalGroupSkipsInactiveAndIgnoredChildrenAndCanReverse) {
  Object* g = nullptr;
  auto* v = group<VerticalLayoutGroup>({100, 300}, {{}, {}, {}, {}}, &g);
  // Children keep their own 30 units of height, which the expected positions below rest on.
  v->childControlWidth = v->childControlHeight = false;
  v->childForceExpandWidth = v->childForceExpandHeight = false;
  v->spacing = 5;
  g->child(1)->setActive(false);
  g->child(2)->addComponent<LayoutElement>()->ignoreLayout = true;
  // A position the group would not choose itself, so any attempt to place this child shows up in
  // the check below.
  g->child(2)->transform().setAnchoredPosition({7, 7});
  LayoutRebuilder::layoutAll(world);
  EXPECT_NEAR(boxIn(*g->child(0), *g).top, 0, 1e-3);
  // Skipped children take neither room nor spacing: 30 + 5 = 35. Had they counted, the last child
  // would start at 3 * 35 = 105.
  EXPECT_NEAR(boxIn(*g->child(3), *g).top, 35, 1e-3);
  EXPECT_EQ(g->child(2)->transform().anchoredPosition(), (Vec2{7, 7}));  // left alone

  // Only the placing order turns round: the last child now starts at 0 and the first follows at
  // 35.
  v->reverseArrangement = true;
  LayoutRebuilder::layoutAll(world);
  EXPECT_NEAR(boxIn(*g->child(3), *g).top, 0, 1e-3);
  EXPECT_NEAR(boxIn(*g->child(0), *g).top, 35, 1e-3);
}

TEST_F(LayoutTest, NestedGroupsReportTheirSizesAndAFitterGrowsFromItsPivot) {
  // A column (fitted to its content, anchored at the top) of two rows of fixed-size items.
  Object* column = world.createObject("Column", root);
  // Anchors spanning the root's top edge with a zero size delta make the column as wide as the
  // root, and the fitter below changes only its height.
  column->transform().setAnchorMin({0, 1});
  column->transform().setAnchorMax({1, 1});
  column->transform().setPivot({0.5f, 1});
  column->transform().setSizeDelta({0, 0});
  auto* v = column->addComponent<VerticalLayoutGroup>();
  v->padding = {0, 0, 10, 10};
  v->spacing = 4;
  v->childForceExpandHeight = false;
  column->addComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
  for (int r = 0; r < 2; ++r) {
    Object* row = world.createObject("Row", column);
    // The row is given no size here. Its height has to come from its items, and its width from the
    // column.
    row->transform().setRect(true);
    auto* h = row->addComponent<HorizontalLayoutGroup>();
    h->childControlWidth = h->childControlHeight = false;
    h->padding = {0, 0, 2, 2};
    for (int i = 0; i < 3; ++i)
      world.createObject("Item", row)->transform().setSizeDelta({50, 20.0f + 10 * r});
  }
  // One pass has to settle both levels: the column's height depends on the row heights, which
  // depend on the items.
  LayoutRebuilder::layoutTree(*column);
  // Rows: 24 and 34 high (items plus padding); column: 10 + 24 + 4 + 34 + 10.
  EXPECT_NEAR(column->transform().rectSize().y, 82, 1e-3);
  EXPECT_NEAR(column->transform().rectSize().x, 1000, 1e-3);  // width left to its anchors
  Box top = boxIn(*column, *root);
  EXPECT_NEAR(top.top, 0, 1e-3);  // grew downwards from the top pivot
  Box row1 = boxIn(*column->child(1), *column);
  // Top padding 10, first row 24 and spacing 4 put the second row at 38.
  EXPECT_NEAR(row1.top, 38, 1e-3);
  EXPECT_NEAR(row1.height, 34, 1e-3);
  EXPECT_NEAR(row1.width, 1000, 1e-3);  // rows expanded across the column

  // A new item in a row changes nothing until the next pass, then everything follows.
  world.createObject("Item", column->child(0))->transform().setSizeDelta({50, 60});
  LayoutRebuilder::layoutAll(world);
  // The tallest item sets the row's height: 60 + 4 padding = 64 instead of 24, which makes the
  // column 122 high.
  EXPECT_NEAR(column->transform().rectSize().y, 10 + 64 + 4 + 34 + 10, 1e-3);
}

TEST_F(LayoutTest, TextsAskForTheirUnwrappedSize) {
  Object* g = nullptr;
  auto* h = group<HorizontalLayoutGroup>({1000, 100}, {}, &g);
  // With expansion on, spare room of the 1000 units would be shared out and the labels would end
  // up wider than their text.
  h->childForceExpandWidth = false;
  h->spacing = 10;
  for (const char* text : {"OK", "A much longer label"}) {
    Object* label = world.createObject("Label", g);
    // No size is set on the label, so the width checked below comes from the text.
    label->transform().setRect(true);
    auto* t = label->addComponent<UiText>();
    t->text = text;
    t->fontSize = 20;
  }
  LayoutRebuilder::layoutAll(world);
  float shortWidth = boxIn(*g->child(0), *g).width, longWidth = boxIn(*g->child(1), *g).width;
  EXPECT_GT(shortWidth, 10);
  // The texts have 19 and 2 characters. A factor of 4 leaves room for glyphs of different widths.
  EXPECT_GT(longWidth, 4 * shortWidth);
  EXPECT_NEAR(boxIn(*g->child(1), *g).left, shortWidth + 10, 1e-3);
  EXPECT_NEAR(longWidth, g->child(1)->getComponent<UiText>()->preferredSize().x, 1e-3);
}

}  // namespace
