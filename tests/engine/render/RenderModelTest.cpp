// The render module's CPU side: scaler, camera matrices, sprites, materials, canvases' drawing
// order and documents. No GPU needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/image/PngWriter.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/FontAsset.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

TEST(CanvasScalerTest, ScaleForEachModeAndMatch) {
  struct Case {
    CanvasScaleMode mode;
    ScreenMatchMode match;
    float matchValue;
    Vec2 screen;
    float expected;
  };
  const Case cases[] = {
      {CanvasScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, {1080, 1920}, 2},
      {CanvasScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0,
       {1080, 1000},
       1.5f},
      {CanvasScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       1,
       {1080, 1000},
       1000 / 1280.0f},
      // Geometric blend: sqrt(0.5 * 2).
      {CanvasScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0.5f,
       {360, 2560},
       1},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, {360, 2560}, 0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, {360, 2560}, 2},
      // Out-of-range match is clamped; a zero-size target or reference falls back to 1.
      {CanvasScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       7,
       {1080, 640},
       0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, {0, 640}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cat(c.screen.x, " x ", c.screen.y, " match ", c.matchValue));
    CanvasScaler s;
    s.uiScaleMode = c.mode;
    // Set for every case, though only ConstantPixelSize may use it: if it leaked into
    // ScaleWithScreenSize, the second case would give 3 instead of 1.5.
    s.scaleFactor = 2;
    s.referenceResolution = {720, 1280};
    s.screenMatchMode = c.match;
    s.matchWidthOrHeight = c.matchValue;
    EXPECT_NEAR(s.scaleFor(c.screen), c.expected, 1e-5);
  }
  // A zero reference would mean dividing 100 by 0. The comparison is exact because the fallback is
  // a plain 1, not a computed ratio.
  CanvasScaler zero;
  zero.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  zero.referenceResolution = {0, 0};
  EXPECT_EQ(zero.scaleFor({100, 100}), 1.0f);
}

// Treats the matrix as column-major, so element (row, column) is a[column * 4 + row] and the
// translation sits in a[12] to a[14]. The final division by w turns clip space into the -1 to 1
// range that the camera tests compare against, so p must not give w = 0.
Vec3 project(const Mat4& m, Vec3 p) {
  const float* a = m.m;
  float x = a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12];
  float y = a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13];
  float z = a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14];
  float w = a[3] * p.x + a[7] * p.y + a[11] * p.z + a[15];
  return {x / w, y / w, z / w};
}

TEST(CameraTest, ProjectsWhatItLooksAtAlongItsForwardAxis) {
  World world;
  Object* o = world.createObject("Camera");
  auto* cam = o->addComponent<Camera>();
  o->transform().setPosition({0, 0, -10});
  cam->setOrthographic(true);
  cam->orthographicSize = 2;
  // The view matrix stands on the right because project() multiplies column vectors: a point goes
  // to camera space first and is projected second. The product is a snapshot, so it is built again
  // after each change to the camera or its transform.
  Mat4 vp = cam->projectionMatrix(2) * cam->viewMatrix();
  // Size 2 gives a half height of 2, and aspect 2 gives a half width of 4, so this point is
  // exactly the top right corner of the view. It lies 10 units ahead of the camera, between the
  // clip planes.
  Vec3 corner = project(vp, {4, 2, 0});
  EXPECT_NEAR(corner.x, 1, 1e-5);
  EXPECT_NEAR(corner.y, 1, 1e-5);
  EXPECT_GT(corner.z, -1);
  EXPECT_LT(corner.z, 1);

  cam->setOrthographic(false);
  cam->fieldOfView = 60;
  vp = cam->projectionMatrix(1) * cam->viewMatrix();
  // Half of the 60 degree field is 30 degrees, and tan(30) * 10 is about 5.77, the height of the
  // view's top edge at the point's distance of 10. It must therefore land on y = 1.
  Vec3 top = project(vp, {0, std::tan(30 * 3.14159265f / 180) * 10, 0});
  EXPECT_NEAR(top.x, 0, 1e-5);
  EXPECT_NEAR(top.y, 1, 1e-4);
  // Behind the near plane is outside; farther points have larger depth.
  EXPECT_LT(project(vp, {0, 0, -5}).z, project(vp, {0, 0, 50}).z);

  // Turned 90 degrees about y, the camera looks along +x with +z to its left.
  o->transform().setPosition({0, 0, 0});
  o->transform().setRotation(Quat::fromEuler({0, 90, 0}));
  vp = cam->projectionMatrix(1) * cam->viewMatrix();
  Vec3 ahead = project(vp, {10, 0, 0});
  EXPECT_NEAR(ahead.x, 0, 1e-5);
  EXPECT_NEAR(ahead.y, 0, 1e-5);
  // One unit along +z has to appear left of centre. A mirrored view matrix would still pass the
  // two checks on the point straight ahead, but not this one.
  EXPECT_LT(project(vp, {10, 0, 1}).x, 0);
}

TEST(CameraTest, CullingMaskBits) {
  Camera c;
  // Bits 0 and 31 are set on purpose. Shifting a 32-bit value by -1 or 32 is undefined in C++, and
  // where the count wraps it would read bit 31 or bit 0, so a seesLayer() without a range check
  // would tend to answer true for those layers.
  c.cullingMask = (1u << 0) | (1u << 31);
  EXPECT_TRUE(c.seesLayer(0));
  EXPECT_TRUE(c.seesLayer(31));
  EXPECT_FALSE(c.seesLayer(5));
  EXPECT_FALSE(c.seesLayer(-1));
  EXPECT_FALSE(c.seesLayer(32));
}

// The rect is 100 x 25 pixels at (50, 0) in a 200 x 100 texture. Across, u runs from 50 / 200 =
// 0.25 to 150 / 200 = 0.75. Its top edge is 25 pixels above the bottom, so v runs from 1 - 25 /
// 100 = 0.75 down to 1. At 50 pixels per unit the size is 2 x 0.5.
TEST(SpriteTest, RectCountsFromTheBottomLeftAndUvFromTheTop) {
  auto t = std::make_shared<Texture>(200, 100);
  Sprite s(t, Rect{50, 0, 100, 25}, {0.5f, 0}, 50);
  EXPECT_NEAR(s.uvTopLeft().x, 0.25f, 1e-6);
  EXPECT_NEAR(s.uvTopLeft().y, 0.75f, 1e-6);
  EXPECT_NEAR(s.uvBottomRight().x, 0.75f, 1e-6);
  EXPECT_NEAR(s.uvBottomRight().y, 1.0f, 1e-6);
  EXPECT_EQ(s.size(), (Vec2{2, 0.5f}));
  Sprite whole(t);
  EXPECT_EQ(whole.rect(), (Rect{0, 0, 200, 100}));
  EXPECT_THROW(Sprite(nullptr), std::invalid_argument);
  EXPECT_THROW(Sprite(t, {}, {}, 0), std::invalid_argument);
}

TEST(MaterialTest, ParsesItsJsonAndRefusesWhatItDoesNotKnow) {
  auto white = std::make_shared<Texture>(2, 2);
  // Stands in for the asset loader and returns null for a path it does not have, which is how the
  // missing.png case below becomes a parse error.
  auto loadTexture = [&](const std::string& path) { return path == "w.png" ? white : nullptr; };
  auto m = MaterialAsset::fromJson(
      R"({"shader": "Light", "colors": {"lightColor": "#FF8000"}, "floats": {"lightIntensity": 2},
          "textures": {"mainTexture": "w.png"}})",
      "m.json", loadTexture);
  EXPECT_EQ(m->shader, ShaderKind::Light);
  // The green byte of #FF8000 is 0x80, which is 128 of 255.
  EXPECT_NEAR(m->color("lightColor").g, 128 / 255.0f, 1e-6);
  EXPECT_EQ(m->value("lightIntensity"), 2);
  // A float the material does not set reads as 1 instead of failing.
  EXPECT_EQ(m->value("other"), 1);
  EXPECT_EQ(m->texture("mainTexture"), white);

  struct Bad {
    const char* json;
    const char* expected;
  };
  // Each text must be refused with a message that names both the problem and the file.
  // EXPECT_THROW would not show the message, hence the try block. The expected text is matched as
  // a substring, so the list of shader names may go on after Additive.
  for (Bad b : {Bad{R"({"shader": "Glow"})", "shader must be one of Default, Additive"},
                Bad{R"({"shade": "Default"})", "unknown key 'shade'"},
                Bad{R"({"floats": {"x": "big"}})", "floats.x: expected a number"},
                Bad{R"({"textures": {"mainTexture": "missing.png"}})", "textures.mainTexture"},
                Bad{R"([1])", "a material is a JSON object"}}) {
    try {
      MaterialAsset::fromJson(b.json, "m.json", loadTexture);
      ADD_FAILURE() << b.json << " parsed";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(b.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("m.json"), std::string::npos) << e.what();
    }
  }
}

// A renderer draws with sharedMaterial until material() is first called; that call gives it a copy
// of its own, which activeMaterial() returns from then on. Edits to the copy must not reach the
// shared asset or another renderer's copy.
TEST(MaterialTest, OwnMaterialsAreCopiesAndStayOwnThroughInstantiate) {
  registerRenderTypes();
  World world;
  auto shared = std::make_shared<MaterialAsset>(ShaderKind::Additive);
  shared->setColor("tint", {1, 0, 0, 1});
  Object* a = world.createObject("A");
  auto* ra = a->addComponent<SpriteRenderer>();
  ra->sharedMaterial = shared;
  EXPECT_EQ(ra->activeMaterial(), shared.get());

  // Turns the tint green in the new copy only. The shared material keeps its red of 1, and the
  // copy keeps the Additive shader.
  ra->material().setColor("tint", {0, 1, 0, 1});
  EXPECT_EQ(shared->color("tint").r, 1);
  EXPECT_EQ(ra->material().shader, ShaderKind::Additive);
  EXPECT_NE(ra->activeMaterial(), shared.get());

  // The clone must have its own material already, separate from the one on a: painting it blue
  // leaves green at 1 on a. Both still point to the same sharedMaterial.
  Object* b = world.instantiate(*a);
  auto* rb = b->getComponent<SpriteRenderer>();
  ASSERT_TRUE(rb->hasOwnMaterial());
  rb->material().setColor("tint", {0, 0, 1, 1});
  EXPECT_EQ(ra->material().color("tint").g, 1);
  EXPECT_EQ(rb->sharedMaterial, shared);

  auto copy = shared->copy();
  copy->setFloat("x", 3);
  EXPECT_EQ(shared->floats.count("x"), 0u);
}

TEST(TextureTest, SizesAndPixelsAreCheckedAndABadImageLeavesTheTextureAsItWas) {
  EXPECT_THROW(Texture(0, 4), std::invalid_argument);
  EXPECT_THROW(Texture(4, 20000), std::invalid_argument);
  Texture t(128, 128);
  // 2 x 2 pixels of four bytes need 16 bytes, so 10 are too few.
  std::vector<std::uint8_t> short_(10);
  EXPECT_THROW(t.setPixels(2, 2, short_), std::invalid_argument);

  // Starts with the first four bytes of the PNG signature and then breaks off, so checking just
  // those would not be enough to refuse it. The failed load reports an error and leaves the size
  // at 128.
  std::vector<std::uint8_t> junk{0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(t.loadImage(junk));
  EXPECT_FALSE(t.error().empty());
  EXPECT_EQ(t.width(), 128);

  Image small(3, 2);
  // Marks the last column of the last row in an image that is not square, so swapped axes or a
  // flip would move the value away from (2, 1).
  small.at(2, 1)[0] = 200;
  auto png = encodePng(small);
  ASSERT_TRUE(png.ok());
  EXPECT_TRUE(t.loadImage(png.value())) << t.error();
  EXPECT_TRUE(t.error().empty());
  EXPECT_EQ(t.width(), 3);
  EXPECT_EQ(t.height(), 2);
  EXPECT_EQ(t.pendingPixels().at(2, 1).r, 200);

  // A real PNG cut in half begins correctly and fails later than the junk does. The 3 x 2 image
  // loaded before must survive it.
  std::vector<std::uint8_t> truncated(png.value().begin(),
                                      png.value().begin() + png.value().size() / 2);
  EXPECT_FALSE(t.loadImage(truncated));
  EXPECT_EQ(t.width(), 3);

  EXPECT_THROW(RenderTexture(0, 10), std::invalid_argument);
  EXPECT_THROW(RenderTexture(10, limits::kRenderTextureMaxSide + 1), std::invalid_argument);
}

// Graphics come out depth first, parent before child. Nested and Low override sorting, so they
// leave the hierarchy order and follow at the end by sortingOrder, 1 before 2, even though Nested
// is the earlier sibling. Each brings its own children along.
TEST(CanvasTest, GraphicsInHierarchyOrderWithOverridingNestedCanvasesLast) {
  World world;
  Object* root = world.createObject("Canvas");
  root->addComponent<Canvas>();
  auto image = [&](const char* name, Object* parent) {
    Object* o = world.createObject(name, parent);
    o->addComponent<UiImage>();
    return o;
  };
  Object* a = image("A", root);
  image("A1", a);
  Object* nested = image("Nested", root);
  auto* nc = nested->addComponent<Canvas>();
  nc->overrideSorting = true;
  nc->sortingOrder = 2;
  image("N1", nested);
  Object* low = image("Low", root);
  auto* lc = low->addComponent<Canvas>();
  lc->overrideSorting = true;
  lc->sortingOrder = 1;
  image("B", root);
  // Two separate ways to drop out of the list: this object is inactive, while the next one is
  // active but has its graphic disabled.
  image("Hidden", root)->setActive(false);
  image("Off", root)->getComponent<UiImage>()->setEnabled(false);
  // A nested canvas without overrideSorting does not move its graphics, so P1 stays in hierarchy
  // order, ahead of Low. Plain has no graphic of its own and is not listed.
  Object* plain = world.createObject("Plain", root);
  plain->addComponent<Canvas>();
  image("P1", plain);

  std::vector<std::string> names;
  for (Graphic* g : root->getComponent<Canvas>()->graphicsInOrder())
    names.push_back(g->object().name());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "B", "P1", "Low", "Nested", "N1"}));
  EXPECT_EQ(nested->getComponent<Canvas>()->rootCanvas(), root->getComponent<Canvas>());
  EXPECT_FALSE(nc->isRootCanvas());
}

// The scale is 1440 / 720 = 2, so the root measures 1440 / 2 = 720 by 2000 / 2 = 1000 canvas
// units. The child's anchors span the full width, giving 720 - 20 = 700; vertically they coincide,
// so the height is the size delta, 100.
TEST(CanvasTest, LayoutGivesRectSizesInCanvasUnits) {
  World world;
  Object* root = world.createObject("Canvas");
  root->addComponent<Canvas>();
  auto* scaler = root->addComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {720, 1280};
  Object* child = world.createObject("Child", root);
  child->transform().setAnchorMin({0, 0.5f});
  child->transform().setAnchorMax({1, 0.5f});
  child->transform().setSizeDelta({-20, 100});
  root->getComponent<Canvas>()->layout(1440, 2000);
  EXPECT_EQ(root->getComponent<Canvas>()->scaleFactor(), 2);
  EXPECT_EQ(root->transform().rectSize(), (Vec2{720, 1000}));
  EXPECT_EQ(child->transform().rectSize(), (Vec2{700, 100}));
  // The canvas's world space is the target's pixels, origin bottom-left.
  Vec3 centre = child->transform().position();
  EXPECT_NEAR(centre.x, 720, 1e-3);
  EXPECT_NEAR(centre.y, 1000, 1e-3);
  // Canvas coordinates start at the centre: the top right pixel becomes (720, 1000) after dividing
  // by the scale, less half the canvas size, which gives (360, 500).
  Vec2 p = root->getComponent<Canvas>()->pixelToCanvas({1440, 2000});
  EXPECT_NEAR(p.x, 360, 1e-3);
  EXPECT_NEAR(p.y, 500, 1e-3);
}

TEST(RenderDocumentTest, ComponentsAndAssetsLoadFromADocument) {
  registerRenderTypes();
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / cat("orvel-render-doc-", ::getpid());
  fs::create_directories(dir);
  Image pixels(4, 2);
  ASSERT_TRUE(writePng(dir / "pic.png", pixels).ok());
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete before anything loads it.
  std::ofstream(dir / "preview.rt.json")
      << R"({"width": 270, "height": 480, "color": "RGB565", "depth": "Depth16"})";
  std::ofstream(dir / "huge.rt.json") << R"({"width": 100000, "height": 480})";
  std::ofstream(dir / "glow.mat.json")
      << R"({"shader": "Additive", "textures": {"mainTexture": "pic.png"}})";
  DirectoryAssetSource assets(dir);
  const std::string doc = R"({"objects": [
    {"name": "Cam", "components": [{"id": "cam", "type": "Camera", "fields": {
        "projection": "Orthographic", "clearFlags": "Depth", "cullingMask": 5, "depth": 2,
        "targetTexture": {"asset": "preview.rt.json"}}}]},
    {"name": "Canvas", "rect": {}, "components": [
        {"type": "Canvas", "fields": {"renderMode": "ScreenSpaceCamera", "worldCamera": {"ref": "cam"}}},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [720, 1280]}}],
     "children": [
        {"name": "Img", "components": [{"type": "Image", "fields": {"sprite": {"asset": "pic.png"},
            "type": "Filled", "fillMethod": "Radial360", "fillAmount": 0.5, "color": "#FF000080",
            "material": {"asset": "glow.mat.json"}}}]},
        {"name": "Raw", "components": [{"type": "RawImage", "fields": {"texture": {"asset": "pic.png"},
            "uvRect": [0, 0, 0.5, 1]}}]}]}]})";
  auto roots = DocumentLoader::buildFromText(doc, "render.json", &assets);
  // The checks below index roots and follow pointers, so these steps use ASSERT, which leaves the
  // test instead of running on into a crash.
  ASSERT_EQ(roots.size(), 2u);
  auto* cam = roots[0]->getComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->clearFlags, CameraClear::Depth);
  EXPECT_EQ(cam->cullingMask, 5u);
  ASSERT_NE(cam->targetTexture, nullptr);
  EXPECT_EQ(cam->targetTexture->desc().color, ColorFormat::Rgb565);
  EXPECT_EQ(cam->targetTexture->desc().depth, DepthFormat::Depth16);
  // The document names the camera by its local id "cam"; loading must turn that into the entity id
  // of the camera object actually built.
  EXPECT_EQ(roots[1]->getComponent<Canvas>()->worldCamera.id(), cam->entityId());
  auto* img = roots[1]->findChild("Img")->getComponent<UiImage>();
  ASSERT_NE(img->sprite, nullptr);
  EXPECT_EQ(img->sprite->texture()->width(), 4);
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_NEAR(img->color.a, 128 / 255.0f, 1e-6);
  ASSERT_NE(img->material, nullptr);
  // One texture per path: the sprite, the material and the raw image share it.
  EXPECT_EQ(img->material->texture("mainTexture"), img->sprite->texture());
  EXPECT_EQ(roots[1]->findChild("Raw")->getComponent<UiRawImage>()->texture,
            img->sprite->texture());

  struct Bad {
    std::string fields;
    const char* expected;
  };
  for (const Bad& b :
       {Bad{R"({"fillMethod": "Radial90"})", "is not one of Horizontal, Vertical, Radial360"},
        Bad{R"({"sprite": {"asset": "nope.png"}})", "nope.png"}}) {
    // The wrapper is valid and the same for both cases, so a failure can come only from the fields
    // put into it.
    std::string bad = R"({"objects": [{"name": "I", "components": [{"type": "Image", "fields": )" +
                      b.fields + "}]}]}";
    try {
      DocumentLoader::buildFromText(bad, "bad.json", &assets);
      ADD_FAILURE() << b.fields;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(b.expected), std::string::npos) << e.what();
    }
  }
  // The height of 480 already loaded in preview.rt.json, so it is the width of 100000 that is
  // refused. No document refers to this file, which is why it is loaded directly.
  EXPECT_THROW(assets.load("huge.rt.json", RenderTexture::kAssetType), std::runtime_error);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine

namespace {

// A UI text given a font file lays out with it (the Noto fonts stay behind it for other scripts).
TEST(UiTextFont, AFontFileIsUsedBeforeTheFallbacks) {
  engine::registerRenderTypes();
  const char* path = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
  // The test needs a real font from the system, so it is skipped, not failed, on machines without
  // it.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-noto-core is not installed";
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument stop the compiler from reading this line as a
  // function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto serif = engine::FontAsset::fromBytes(std::move(bytes), path);
  engine::Object holderA("a"), holderB("b");
  auto& plain = *holderA.addComponent<engine::UiText>();
  auto& withFont = *holderB.addComponent<engine::UiText>();
  // Text and size are the same on both sides, so a difference in width can come only from the
  // font.
  plain.text = withFont.text = "Wide Words Wander";
  plain.fontSize = withFont.fontSize = 40;
  withFont.font = serif;
  engine::Vec2 a = plain.preferredSize(), b = withFont.preferredSize();
  // Without this check, a plain text that failed to lay out and measured 0 would still differ from
  // the other and pass.
  EXPECT_GT(a.x, 0);
  EXPECT_NE(a.x, b.x);
  EXPECT_THROW(engine::FontAsset::fromBytes({1, 2, 3}, "junk.ttf"), std::runtime_error);
}

}  // namespace
