// The sample text styles as they look: each style bundle's text object with its own words (Latin,
// Devanagari and Arabic shaped), over a dark band. Reference image:
// tests/reference/editor/text_styles.png (regenerate on purpose with ORVEL_UPDATE_REFERENCES=1,
// then look at it).
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "engine/bundle/Bundle.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/UiImage.h"
#include "orvel/app/Core.h"
#include "orvel/editor/LoadText.h"

namespace {

TEST(TextStyles, EachSampleStyleDrawsItsOwnLook) {
  orvel::Core::registerTypes();
  const std::filesystem::path bundles = std::filesystem::path(ORVEL_CONTENT_DIR) / "bundles";
  engine::test::RenderWorld w(720, 1000);
  engine::Object* canvas = w.canvas("Canvas");
  engine::Object* back = w.rect(canvas, "Back", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  back->addComponent<engine::UiImage>()->color = {0.18f, 0.2f, 0.3f, 1};
  std::vector<std::shared_ptr<engine::Bundle>> kept;
  float y = 400;
  for (const char* style :
       {"style_sunset", "style_headline", "style_starry", "style_devanagari", "style_arabic"}) {
    SCOPED_TRACE(style);
    auto bundle = engine::Bundle::open(bundles / (std::string(style) + ".bundle"));
    kept.push_back(bundle);
    std::shared_ptr<engine::TemplateObject> object = bundle->loadObject("");
    ASSERT_TRUE(object && object->root());
    engine::Object* text = w.world().instantiate(*object->root(), canvas, false);
    text->transform().setAnchoredPosition({0, y});
    ASSERT_NE(sticker::EditText::styleTextOf(text), nullptr);
    y -= 200;
  }
  EXPECT_TRUE(engine::test::matchesReference(w.frame(), "editor/text_styles"));
}

}  // namespace
