// Text meshes without drawing: shaping as laid out, re-layout on field writes through
// reflection, materials and their copies, font and material assets from a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Limits.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/World.h"
#include "engine/text/Font.h"
#include "engine/text/NotoFonts.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/TextMesh.h"
#include "engine/textrender/TextRenderTypes.h"

namespace engine {
namespace {

// Checks what a TextMesh computes without a camera or a frame. The fixture tests write fields on
// one component, call refreshLayout() and read glyphs, lines, quads or sizes back; its return
// value is under test too, true when the layout was rebuilt and false when the kept one still
// fits. SetUp registers the types first, because one test looks the component up by name in the
// registry. The material test goes on to compare shared, own and instantiated copies. The last two
// tests use no fixture: they parse material JSON and load assets and a document from a temporary
// folder.
struct TextMeshModel : ::testing::Test {
  void SetUp() override {
    registerTextRenderTypes();
    object = world.createObject("Text");
    mesh = object->addComponent<TextMesh>();
    mesh->fontSize = 40;
  }
  // Right only while mesh->font is unset, as in the tests that call it: a glyph's font is an index
  // into the chain that laid it out, and a mesh with its own font puts that font at index 0.
  const Font& fontOf(const LaidOutGlyph& g) { return FontAsset::fallbacks().at(g.font); }
  World world;
  Object* object = nullptr;
  TextMesh* mesh = nullptr;
};

TEST_F(TextMeshModel, DevanagariReordersAndJoinsAndArabicJoinsRightToLeft) {
  // "कि": the vowel sign i is drawn before (left of) the consonant it follows.
  mesh->text = "कि";
  mesh->refreshLayout();
  const auto& deva = mesh->layout().glyphs();
  ASSERT_EQ(deva.size(), 2u);
  // glyphIndex() is the font's direct character lookup, with no shaping. Index 1 matches the plain
  // consonant and index 0 does not, so index 0 is the vowel sign, and its smaller x shows it drawn
  // on the left.
  EXPECT_EQ(deva[1].glyphId, fontOf(deva[1]).glyphIndex(U'क'));
  EXPECT_NE(deva[0].glyphId, fontOf(deva[0]).glyphIndex(U'क'));
  EXPECT_LT(deva[0].origin.x, deva[1].origin.x);

  // "क्ष" is one conjunct glyph, not three.
  mesh->text = "क्ष";
  mesh->refreshLayout();
  EXPECT_EQ(mesh->layout().glyphs().size(), 1u);

  // Marathi asks for its own forms of la and sha where Hindi keeps the common ones.
  mesh->text = "ल श";
  mesh->refreshLayout();
  // A copy, not a reference: the glyphs laid out without a language must survive the next
  // refreshLayout() to be compared with the Marathi ones.
  const std::vector<LaidOutGlyph> hindi = mesh->layout().glyphs();
  mesh->language = "mr";
  // The text stays the same here, so true shows that a change of language alone is enough to
  // rebuild the layout.
  EXPECT_TRUE(mesh->refreshLayout());
  ASSERT_EQ(mesh->layout().glyphs().size(), hindi.size());
  EXPECT_NE(mesh->layout().glyphs()[0].glyphId, hindi[0].glyphId);
  mesh->language.clear();

  // Two behs join: neither takes the isolated form, and the first letter is the rightmost.
  mesh->text = "بب";
  mesh->refreshLayout();
  const auto& arab = mesh->layout().glyphs();
  ASSERT_EQ(arab.size(), 2u);
  for (const LaidOutGlyph& g : arab) EXPECT_NE(g.glyphId, fontOf(g).glyphIndex(U'ب'));
  EXPECT_NE(arab[0].glyphId, arab[1].glyphId);  // final and initial forms
  // Glyphs are stored from left to right, so index 0 is the second letter typed. Clusters count
  // characters, not bytes: each beh takes two bytes in UTF-8, so a byte offset would be 2 here.
  EXPECT_EQ(arab[0].cluster, 1u);
  EXPECT_GT(arab[1].origin.x, arab[0].origin.x);
}

TEST_F(TextMeshModel, FieldWritesThroughReflectionReLayOutAndNothingElseDoes) {
  const TypeInfo* type = TypeRegistry::global().find("TextMesh");
  ASSERT_NE(type, nullptr);
  // address() gives an untyped pointer into this mesh, so each cast must name the field's exact
  // type. The references stay bound to the live fields and writing through them calls no setter;
  // refreshLayout() has to notice the change by itself.
  auto& text = *static_cast<std::string*>(type->findField("text")->address(mesh));
  auto& size = *static_cast<float*>(type->findField("fontSize")->address(mesh));

  text = "Hi";
  EXPECT_TRUE(mesh->refreshLayout());
  const float two = mesh->preferredSize().x;
  EXPECT_FALSE(mesh->refreshLayout());  // unchanged: kept
  text = "HiHi";
  EXPECT_TRUE(mesh->refreshLayout());
  // Both widths get a tolerance of a tenth of the expected value, as spacing between letters need
  // not scale exactly. If "Hi" were 40 wide, "HiHi" may be 80 ± 8, and at double the font size 160
  // ± 16.
  EXPECT_NEAR(mesh->preferredSize().x, 2 * two, two * 0.2f);
  size = 80;
  EXPECT_TRUE(mesh->refreshLayout());
  EXPECT_NEAR(mesh->preferredSize().x, 4 * two, two * 0.4f);
  mesh->fontMaterial().outlineWidth = 0.5f;  // the look is not layout
  mesh->color = {1, 0, 0, 1};
  EXPECT_FALSE(mesh->refreshLayout());

  // The box: lines wrap to the preferred width; the block is centred on the object.
  size = 40;
  text = "Hi Hi";
  // The box holds one and a half times "Hi", while "Hi Hi" needs more than twice that width, so
  // the line must break at the space. The width in two was measured at size 40, which is why the
  // size is set back first.
  mesh->preferredWidth = two * 1.5f;
  mesh->preferredHeight = 300;
  EXPECT_TRUE(mesh->refreshLayout());
  EXPECT_EQ(mesh->layout().lines().size(), 2u);
  // The box reports the preferred size itself, not the extent of the wrapped lines, so an exact
  // comparison holds.
  EXPECT_EQ(mesh->boxSize().x, two * 1.5f);
  EXPECT_EQ(mesh->boxSize().y, 300);
}

TEST_F(TextMeshModel, TextTooLongToShapeLaysOutAsNothing) {
  // One codepoint over the limit; 'a' takes a single byte, so the string length equals the
  // codepoint count.
  mesh->text.assign(limits::kTextMaxCodepoints + 1, 'a');
  EXPECT_NO_THROW(mesh->refreshLayout());
  EXPECT_TRUE(mesh->layout().quads().empty());
  EXPECT_FALSE(mesh->refreshLayout());  // not retried every frame
  mesh->text = "ok";
  // The refused text leaves no lasting state behind: a shorter one counts as a change and produces
  // quads again.
  EXPECT_TRUE(mesh->refreshLayout());
  EXPECT_FALSE(mesh->layout().quads().empty());
}

TEST_F(TextMeshModel, MaterialCopiesCarryEveryValueAndStayApart) {
  // The last argument turns the path under faceTexture into a texture, so the test needs no image
  // file.
  auto shared = TextMaterial::fromJson(R"({
    "faceColor": [1, 0, 0, 1], "faceDilate": 0.2, "faceTextureTiling": [2, 3], "faceTextureOffset": [0.1, 0.2],
    "outlineColor": [0, 0, 1, 1], "outlineWidth": 0.3, "outlineSoftness": 0.1,
    "underlayOn": true, "underlayColor": [0, 0, 0, 0.7], "underlayOffset": [0.1, -0.2],
    "underlayDilate": 0.4, "underlaySoftness": 0.5,
    "glowOn": true, "glowColor": [0, 1, 0, 0.5], "glowOffset": -0.1, "glowInner": 0.2, "glowOuter": 0.6,
    "glowPower": 2, "faceTexture": "face.png"})",
                                       "look.json", [](const std::string& path) {
                                         EXPECT_EQ(path, "face.png");
                                         return std::make_shared<Texture>(2, 2);
                                       });
  mesh->fontSharedMaterial = shared;
  // Gives the mesh a material of its own, filled from the shared one, so the shared material has
  // to be assigned before this call. From then on activeTextMaterial() returns the own copy.
  TextMaterial& own = mesh->fontMaterial();
  ASSERT_NE(&own, shared.get());
  // Compares field by field. A field added to TextMaterial must be added here and to the JSON
  // above, or a copy that drops it goes unnoticed. Textures compare by pointer, so copies are
  // expected to share the picture.
  auto same = [](const TextMaterial& a, const TextMaterial& b) {
    return a.faceColor == b.faceColor && a.faceTexture == b.faceTexture &&
           a.faceTextureTiling == b.faceTextureTiling &&
           a.faceTextureOffset == b.faceTextureOffset && a.faceDilate == b.faceDilate &&
           a.outlineColor == b.outlineColor && a.outlineWidth == b.outlineWidth &&
           a.outlineSoftness == b.outlineSoftness && a.underlayOn == b.underlayOn &&
           a.underlayColor == b.underlayColor && a.underlayOffset == b.underlayOffset &&
           a.underlayDilate == b.underlayDilate && a.underlaySoftness == b.underlaySoftness &&
           a.glowOn == b.glowOn && a.glowColor == b.glowColor && a.glowOffset == b.glowOffset &&
           a.glowInner == b.glowInner && a.glowOuter == b.glowOuter && a.glowPower == b.glowPower;
  };
  EXPECT_TRUE(same(own, *shared));
  EXPECT_FALSE(same(own, TextMaterial{}));  // every key above was read
  EXPECT_EQ(shared->glowPower, 2);
  EXPECT_EQ(shared->underlayOffset, (Vec2{0.1f, -0.2f}));
  own.outlineWidth = 0.9f;
  EXPECT_EQ(shared->outlineWidth, 0.3f);
  EXPECT_EQ(mesh->activeTextMaterial(), &own);

  // An instantiated copy of the text gets its own copy of the own material.
  Object* twin = world.instantiate(*object);
  TextMesh* twinMesh = twin->getComponent<TextMesh>();
  ASSERT_NE(twinMesh, nullptr);
  EXPECT_NE(twinMesh->activeTextMaterial(), &own);
  // The own material already has outlineWidth 0.9, so equality shows that the twin copied the
  // edited material and not the shared one, which still has 0.3.
  EXPECT_TRUE(same(*twinMesh->activeTextMaterial(), own));
}

TEST(TextMaterialJson, BadDocumentsNameTheKey) {
  // A loader that finds nothing, which is what makes the "gone.png" case an error.
  auto none = [](const std::string&) { return std::shared_ptr<Texture>(); };
  struct Case {
    const char* json;
    const char* says;
  };
  for (Case c :
       {Case{R"({"outlineWdth": 1})", "unknown key 'outlineWdth' (expected one of faceDilate"},
        Case{R"({"faceColor": [1, 0, 0]})", "faceColor must be a list of 4 numbers"},
        Case{R"({"glowOn": 1})", "glowOn must be true or false"},
        Case{R"({"glowPower": "big"})", "glowPower must be a number"},
        Case{R"({"faceTexture": "gone.png"})", "faceTexture 'gone.png' is not a texture"},
        Case{R"([1])", "a text material is a JSON object"}}) {
    try {
      TextMaterial::fromJson(c.json, "look.json", none);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // Searching backwards from position 0 can match only at the very start, so the message must
      // begin with the document's name.
      EXPECT_EQ(std::string(e.what()).rfind("look.json", 0), 0u) << e.what();
    }
  }
}

TEST(FontAssetTest, LoadsFromAFolderWithFallbacksAndRefusesNonFonts) {
  registerTextRenderTypes();
  auto latin = NotoFonts().find(TextScript::Latin);
  ASSERT_TRUE(latin) << "fonts-noto-core is needed";
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's folder.
  const fs::path dir =
      fs::temp_directory_path() / ("orvel_fontasset_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(latin->path, dir / "title.ttf", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "broken.ttf") << "not a font at all";
  {
    // The inner block destroys the source, the font and the document's objects before remove_all()
    // deletes the folder they were loaded from.
    DirectoryAssetSource source(dir);
    auto font =
        std::dynamic_pointer_cast<FontAsset>(source.load("title.ttf", FontAsset::kAssetType));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->chain().font(0), font->font());
    EXPECT_GT(font->chain().size(), 1u);  // the Noto fallbacks follow
    // A Devanagari letter the Latin face lacks comes from a fallback.
    EXPECT_GT(font->chain().pick(U'क'), 0u);
    EXPECT_THROW(source.load("broken.ttf", FontAsset::kAssetType), std::runtime_error);

    // A document names both assets by path; the text then lays out with that font first.
    std::ofstream(dir / "look.json") << R"({"outlineWidth": 0.4, "underlayOn": true})";
    auto roots = DocumentLoader::buildFromText(
        R"({"objects": [{"name": "Title", "components": [{"type": "TextMesh",
        "fields": {"text": "Hi", "alignment": "Left", "font": {"asset": "title.ttf"},
                   "fontSharedMaterial": {"asset": "look.json"}}}]}]})",
        "title.json", &source);
    ASSERT_EQ(roots.size(), 1u);
    auto* mesh = roots[0]->getComponent<TextMesh>();
    ASSERT_NE(mesh, nullptr);
    // Pointers are compared: loading the path a second time into a new FontAsset would fail here,
    // even with the same contents.
    EXPECT_EQ(mesh->font, font);  // the cached asset
    ASSERT_NE(mesh->fontSharedMaterial, nullptr);
    EXPECT_EQ(mesh->fontSharedMaterial->outlineWidth, 0.4f);
    EXPECT_TRUE(mesh->fontSharedMaterial->underlayOn);
    EXPECT_EQ(mesh->alignment, TextMeshAlign::Left);
    // The loaded roots are never adopted by a World; layout needs only the component and its
    // assets.
    mesh->refreshLayout();
    ASSERT_EQ(mesh->layout().glyphs().size(), 2u);
    EXPECT_EQ(mesh->layout().glyphs()[0].font, 0u);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
