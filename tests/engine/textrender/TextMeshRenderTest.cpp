// Text drawn by cameras and canvases, compared with reference images under tests/reference/
// textrender/ (tolerance: RenderFixture.h). Regenerate on purpose only, and look at each image:
//   ORVEL_UPDATE_REFERENCES=1 ctest --test-dir BUILD -R TextMeshRender
#include <gtest/gtest.h>

#include <string>

#include "RenderFixture.h"
#include "engine/render/FontAsset.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/text/Font.h"
#include "engine/text/NotoFonts.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/TextMesh.h"
#include "engine/textrender/TextRenderTypes.h"
#include "engine/textrender/UiTextMesh.h"

namespace engine::test {
namespace {

struct TextWorld : RenderWorld {
  TextWorld(int w, int h) : RenderWorld(w, h) {
    registerTextRenderTypes();
    // One world unit per pixel: the camera sees the target's pixels around the origin.
    camera("Camera", {0, 0, -10}, static_cast<float>(h) / 2);
  }
  TextMesh* mesh(const std::string& text, float size) {
    Object* o = world().createObject("Text");
    auto* t = o->addComponent<TextMesh>();
    t->text = text;
    t->fontSize = size;
    return t;
  }
};

// Pixels whose channel `c` (0 r, 1 g, 2 b) is over 128 while the others are under 100.
int countPure(const PixelImage& img, int c) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Rgba8 p = img.at(x, y);
      int v[3] = {p.r, p.g, p.b};
      if (v[c] > 128 && v[(c + 1) % 3] < 100 && v[(c + 2) % 3] < 100) ++n;
    }
  return n;
}

int litPixels(const PixelImage& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += img.at(x, y).r > 100 ? 1 : 0;
  return n;
}

TEST(TextMeshRender, OutlineShadowGlowFaceTextureAndGradient) {
  TextWorld w(320, 120);
  TextMesh* t = w.mesh("Glow", 72);
  t->bold = true;
  TextMaterial& m = t->fontMaterial();
  m.faceTexture = quadrantTexture();  // red, green / blue, white quadrants over the box
  m.outlineColor = {1, 1, 0, 1};
  m.outlineWidth = 0.3f;
  m.underlayOn = true;
  m.underlayColor = {1, 0, 1, 1};
  m.underlayOffset = {0.08f, -0.08f};
  m.underlaySoftness = 0.3f;
  m.glowOn = true;
  m.glowColor = {0, 0.6f, 1, 1};
  m.glowOuter = 0.8f;
  m.glowPower = 1.5f;
  PixelImage plainLook = w.frame();
  EXPECT_TRUE(matchesReference(plainLook, "textrender/mesh_styled"));

  // The gradient multiplies each character's corners: a green bottom row turns the blue
  // quarter of the face black.
  t->enableVertexGradient = true;
  t->topLeftColor = t->topRightColor = {1, 1, 1, 1};
  t->bottomLeftColor = t->bottomRightColor = {0, 1, 0, 1};
  PixelImage graded = w.frame();
  EXPECT_TRUE(matchesReference(graded, "textrender/mesh_styled_gradient"));

  // Each pass shows: yellow outline, blue glow, magenta shadow, the picture's red quarter.
  auto count = [](const PixelImage& img, auto pred) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += pred(img.at(x, y)) ? 1 : 0;
    return n;
  };
  auto yellow = [](Rgba8 p) { return p.r > 200 && p.g > 200 && p.b < 80; };
  auto blue = [](Rgba8 p) { return p.b > 120 && p.r < 60; };
  auto magenta = [](Rgba8 p) { return p.r > 120 && p.b > 120 && p.g < 60; };
  EXPECT_GT(count(plainLook, yellow), 100);
  EXPECT_GT(count(plainLook, blue), 100);
  EXPECT_GT(count(plainLook, magenta), 30);
  EXPECT_GT(countPure(plainLook, 0), 50);
  EXPECT_LT(countPure(graded, 2), countPure(plainLook, 2) / 4);

  // Switched off, the underlay and glow passes leave no magenta and no blue.
  m.underlayOn = false;
  m.glowOn = false;
  m.faceTexture = nullptr;
  PixelImage bare = w.frame();
  EXPECT_GT(count(bare, yellow), 100);
  EXPECT_EQ(count(bare, blue), 0);
  EXPECT_EQ(count(bare, magenta), 0);
}

TEST(TextMeshRender, ComplexScriptsShapeAndMatchReferences) {
  struct Case {
    const char* name;
    const char* text;
  };
  for (Case c : {Case{"mesh_devanagari", "क्षत्रिय हिन्दी"}, Case{"mesh_arabic", "مرحبا بالعالم"},
                 Case{"mesh_gujarati_punjabi", "ગુજરાતી ਪੰਜਾਬੀ"},
                 Case{"mesh_korean_chinese_vietnamese", "한국어 中文 Tiếng Việt"}}) {
    SCOPED_TRACE(c.name);
    TextWorld w(360, 80);
    TextMesh* t = w.mesh(c.text, 30);
    PixelImage shot = w.frame();
    EXPECT_TRUE(matchesReference(shot, std::string("textrender/") + c.name));
    // Every character found a font: no missing-glyph boxes.
    for (const LaidOutGlyph& g : t->layout().glyphs())
      EXPECT_NE(g.glyphId, 0u) << "cluster " << g.cluster;
  }
}

TEST(TextMeshRender, UiTextInLatinDevanagariAndArabic) {
  struct Case {
    const char* name;
    const char* text;
  };
  for (Case c : {Case{"ui_latin", "Happy birthday"}, Case{"ui_devanagari", "जन्मदिन मुबारक"},
                 Case{"ui_arabic", "عيد ميلاد سعيد"}}) {
    SCOPED_TRACE(c.name);
    TextWorld w(320, 80);
    Object* o = w.rect(w.canvas("Canvas"), "Label", {0, 0}, {1, 1}, {0, 0}, {-20, -20});
    auto* label = o->addComponent<UiText>();
    label->text = c.text;
    label->fontSize = 36;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = {1, 0.9f, 0.2f, 1};
    PixelImage before = w.frame();
    EXPECT_TRUE(matchesReference(before, std::string("textrender/") + c.name));
    // The product writes the string through reflection; the next frame shows it.
    const TypeInfo* type = TypeRegistry::global().find("Text");
    ASSERT_NE(type, nullptr);
    *static_cast<std::string*>(type->findField("text")->address(label)) =
        c.text + std::string(" ") + c.text;
    EXPECT_GT(litPixels(w.frame()), litPixels(before) * 3 / 2);
  }
}

TEST(TextMeshRender, UnderACanvasWithItsOwnFontAndAFacePicture) {
  auto serif = NotoFonts().find(TextScript::Latin);
  ASSERT_TRUE(serif);
  TextWorld w(320, 100);
  Object* o = w.rect(w.canvas("Canvas"), "Title", {0, 0}, {1, 1}, {0, 0}, {-20, -20});
  auto* t = o->addComponent<UiTextMesh>();
  t->font = std::make_shared<FontAsset>(Font::fromFile(serif->path));
  t->text = "Party नमस्ते";
  t->fontSize = 40;
  t->italic = true;
  t->underline = true;
  TextMaterial& m = t->fontMaterial();
  m.faceTexture = quadrantTexture();
  m.outlineColor = {1, 1, 1, 1};
  m.outlineWidth = 0.25f;
  PixelImage shot = w.frame();
  EXPECT_TRUE(matchesReference(shot, "textrender/canvas_text_mesh"));
  // The picture follows the rect: red only in the left half, blue only in the lower half.
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      Rgba8 p = shot.at(x, y);
      if (p.r > 200 && p.g < 60 && p.b < 60) {
        EXPECT_LT(x, 170);
      }
      if (p.b > 200 && p.r < 60 && p.g < 60) {
        EXPECT_GT(y, 45);
      }
    }
  EXPECT_GT(countPure(shot, 0), 30);
  EXPECT_GT(countPure(shot, 2), 30);
}

}  // namespace
}  // namespace engine::test
