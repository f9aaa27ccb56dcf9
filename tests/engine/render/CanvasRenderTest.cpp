#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"

namespace engine::test {
namespace {

constexpr Rgba8 kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
    kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

TEST(CanvasRender, FillMethodsAtNoneHalfAndFull) {
  RenderWorld w(240, 240);
  Object* canvas = w.canvas("Canvas");
  const FillMethod methods[] = {FillMethod::Horizontal, FillMethod::Vertical,
                                FillMethod::Radial360};
  const float amounts[] = {0, 0.5f, 1};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      Object* o =
          w.rect(canvas, "Fill", {0, 0}, {0, 0}, {40.0f + 80 * col, 200.0f - 80 * row}, {64, 64});
      auto* image = o->addComponent<UiImage>();
      image->sprite = quadrantSprite();
      image->type = ImageType::Filled;
      image->fillMethod = methods[row];
      image->fillAmount = amounts[col];
    }
  PixelImage shot = w.frame();
  // Centres of the cells, y from the top: columns x = 40, 120, 200; rows y = 40, 120, 200.
  // Nothing of an empty fill shows.
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(near(px(shot, 30, 30 + 80 * row), kBlack));
    EXPECT_TRUE(near(px(shot, 50, 50 + 80 * row), kBlack));
  }
  // Half: horizontal from the left, vertical from the bottom, radial clockwise from the bottom
  // (which sweeps the left half first).
  EXPECT_TRUE(near(px(shot, 104, 28), kRed));
  EXPECT_TRUE(near(px(shot, 104, 52), kBlue));
  EXPECT_TRUE(near(px(shot, 136, 28), kBlack));
  EXPECT_TRUE(near(px(shot, 104, 136), kBlue));
  EXPECT_TRUE(near(px(shot, 136, 136), kWhite));
  EXPECT_TRUE(near(px(shot, 104, 104), kBlack));
  EXPECT_TRUE(near(px(shot, 104, 184), kRed));
  EXPECT_TRUE(near(px(shot, 104, 216), kBlue));
  EXPECT_TRUE(near(px(shot, 136, 184), kBlack));
  EXPECT_TRUE(near(px(shot, 136, 216), kBlack));
  // Full: every quadrant in place, the texture upright.
  for (int row = 0; row < 3; ++row) {
    int y = 40 + 80 * row;
    EXPECT_TRUE(near(px(shot, 184, y - 16), kRed));
    EXPECT_TRUE(near(px(shot, 216, y - 16), kGreen));
    EXPECT_TRUE(near(px(shot, 184, y + 16), kBlue));
    EXPECT_TRUE(near(px(shot, 216, y + 16), kWhite));
  }
  EXPECT_TRUE(matchesReference(shot, "fill_methods"));
}

TEST(CanvasRender, RadialFillFromEachOriginAndDirection) {
  // A quarter sweep lands in one quadrant, which shows the start and the direction.
  struct Case {
    int origin;
    bool clockwise;
    int quadrantX, quadrantY;  // the filled quadrant: 0 left / top, 1 right / bottom
  };
  const Case cases[] = {{0, true, 0, 1}, {0, false, 1, 1}, {1, true, 1, 1}, {1, false, 1, 0},
                        {2, true, 1, 0}, {2, false, 0, 0}, {3, true, 0, 0}, {3, false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(cat("origin ", c.origin, c.clockwise ? " clockwise" : " counter-clockwise"));
    RenderWorld w(64, 64);
    Object* o = w.rect(w.canvas("Canvas"), "Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* image = o->addComponent<UiImage>();
    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Radial360;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->fillAmount = 0.25f;
    PixelImage shot = w.frame();
    for (int qy = 0; qy < 2; ++qy)
      for (int qx = 0; qx < 2; ++qx) {
        bool filled = qx == c.quadrantX && qy == c.quadrantY;
        EXPECT_TRUE(near(px(shot, 16 + 32 * qx, 16 + 32 * qy), filled ? kWhite : kBlack))
            << qx << ", " << qy;
      }
  }
}

TEST(CanvasRender, PreserveAspectFitsTheSpriteInsideTheRect) {
  RenderWorld w(64, 64);
  auto wide = std::make_shared<Sprite>(quadrantTexture(),
                                       Rect{0, 32, 64, 32});  // the top half: red | green
  auto* image =
      w.rect(w.canvas("Canvas"), "Wide", {0, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiImage>();
  image->sprite = wide;
  image->preserveAspect = true;
  PixelImage shot = w.frame();
  // 2:1 in a square: a 64 x 32 band in the middle, left red, right green.
  EXPECT_TRUE(near(px(shot, 16, 10), kBlack));
  EXPECT_TRUE(near(px(shot, 16, 20), kRed));
  EXPECT_TRUE(near(px(shot, 48, 43), kGreen));
  EXPECT_TRUE(near(px(shot, 48, 54), kBlack));
}

TEST(CanvasRender, GraphicsKnowWhetherAScreenPointHitsThem) {
  RenderWorld w(200, 400);
  Object* root = w.canvas("Canvas");
  auto* scaler = root->addComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {400, 800};
  // 100 x 50 canvas units at the canvas's bottom-left corner, 20 units in: pixels 10..60, 10..35.
  Object* button = w.rect(root, "Button", {0, 0}, {0, 0}, {70, 45}, {100, 50});
  auto* image = button->addComponent<UiImage>();
  // On a camera canvas in the right half of the screen (a 100 x 400 viewport).
  Camera* camera = w.camera("Camera", {0, 0, -10}, 1);
  camera->viewportRect = {0.5f, 0, 0.5f, 1};
  Object* side = w.canvas("Side", CanvasRenderMode::ScreenSpaceCamera);
  side->getComponent<Canvas>()->worldCamera = camera;
  auto* corner =
      w.rect(side, "Corner", {0, 0}, {0, 0}, {10, 10}, {20, 20})->addComponent<UiImage>();
  EXPECT_FALSE(image->containsScreenPoint({20, 20}));  // not drawn yet
  w.frame();
  EXPECT_TRUE(image->containsScreenPoint({11, 11}));
  EXPECT_TRUE(image->containsScreenPoint({59, 34}));
  EXPECT_FALSE(image->containsScreenPoint({61, 20}));
  EXPECT_FALSE(image->containsScreenPoint({20, 36}));
  EXPECT_TRUE(corner->containsScreenPoint({105, 5}));
  EXPECT_FALSE(corner->containsScreenPoint({5, 5}));
  button->setActive(false);
  EXPECT_FALSE(image->containsScreenPoint({20, 20}));
}

TEST(CanvasRender, RawImageShowsItsUvRectangle) {
  RenderWorld w(128, 128);
  Object* canvas = w.canvas("Canvas");
  auto texture = quadrantTexture();
  // Left half: the top-right quarter of the texture. Right half: its bottom half.
  auto* a = w.rect(canvas, "A", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0})->addComponent<UiRawImage>();
  a->texture = texture;
  a->uvRect = {0.5f, 0.5f, 0.5f, 0.5f};
  auto* b = w.rect(canvas, "B", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiRawImage>();
  b->texture = texture;
  b->uvRect = {0, 0, 1, 0.5f};
  b->color = {1, 1, 1, 0.5f};
  PixelImage shot = w.frame();
  EXPECT_TRUE(near(px(shot, 10, 10), kGreen));
  EXPECT_TRUE(near(px(shot, 54, 118), kGreen));
  // Half alpha over black.
  EXPECT_TRUE(near(px(shot, 70, 64), {0, 0, 128, 255}, 2));
  EXPECT_TRUE(near(px(shot, 120, 64), {128, 128, 128, 255}, 2));
  EXPECT_TRUE(matchesReference(shot, "raw_image_uv_rect"));
}

TEST(CanvasRender, NestedCanvasesFollowTheScalerAtThreeScreenSizes) {
  struct Case {
    int width, height;
  };
  for (Case c : {Case{200, 400}, Case{320, 320}, Case{400, 240}}) {
    SCOPED_TRACE(cat(c.width, " x ", c.height));
    RenderWorld w(c.width, c.height);
    Object* root = w.canvas("Canvas");
    auto* scaler = root->addComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {400, 800};
    scaler->matchWidthOrHeight = 0.5f;
    // A panel 20 units inside the canvas; a bar 200 x 100 at the top centre of the panel in a
    // nested canvas that sorts above a cover drawn after it in the hierarchy.
    Object* panel = w.rect(root, "Panel", {0, 0}, {1, 1}, {0, 0}, {-40, -40});
    panel->addComponent<UiImage>()->color = {0.5f, 0.5f, 0.5f, 1};
    Object* nested = w.rect(panel, "Nested", {0.5f, 1}, {0.5f, 1}, {0, -60}, {200, 100});
    auto* nestedCanvas = nested->addComponent<Canvas>();
    nestedCanvas->overrideSorting = true;
    nestedCanvas->sortingOrder = 1;
    w.rect(nested, "Bar", {0, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiImage>()->color = {1, 0,
                                                                                             0, 1};
    Object* cover = w.rect(panel, "Cover", {0.5f, 1}, {0.5f, 1}, {50, -60}, {200, 100});
    cover->addComponent<UiImage>()->color = {0, 0, 1, 1};

    PixelImage shot = w.frame();
    auto* canvas = root->getComponent<Canvas>();
    const float scale = std::sqrt(c.width / 400.0f * (c.height / 800.0f));
    EXPECT_NEAR(canvas->scaleFactor(), scale, 1e-4);
    Vec2 size = root->transform().rectSize();
    EXPECT_NEAR(size.x, c.width / scale, 1e-2);
    EXPECT_NEAR(size.y, c.height / scale, 1e-2);
    EXPECT_NEAR(panel->transform().rectSize().x, c.width / scale - 40, 1e-2);
    EXPECT_NEAR(nested->transform().localPosition().y, (c.height / scale - 40) / 2 - 60, 1e-2);

    // The bar's left part (not under the cover) and its overlap with the cover are red: the
    // nested canvas draws last. Right of the bar, the cover shows.
    const float barTop = 20 + 10;  // canvas units from the top: margin + (60 - 100 / 2)
    const int y = static_cast<int>(std::lround((barTop + 50) * scale));
    const float cx = c.width / 2.0f;
    EXPECT_TRUE(near(px(shot, static_cast<int>(cx - 80 * scale), y), kRed));
    EXPECT_TRUE(near(px(shot, static_cast<int>(cx + 40 * scale), y), kRed));
    EXPECT_TRUE(near(px(shot, static_cast<int>(cx + 130 * scale), y), kBlue));
    EXPECT_TRUE(near(px(shot, static_cast<int>(10 * scale), c.height / 2), kBlack));
    EXPECT_TRUE(
        near(px(shot, static_cast<int>(30 * scale), c.height / 2), {128, 128, 128, 255}, 2));
    EXPECT_TRUE(matchesReference(shot, cat("nested_canvases_", c.width, "x", c.height)));
  }
}

// Top vertices red, bottom ones blue, judged against the graphic's own rect.
struct TopDownGradient : GraphicMeshModifier {
  void modifyMesh(std::span<UiVertex> vertices, const Rect& rect) const override {
    for (UiVertex& v : vertices) {
      float t = (v.position.y - rect.y) / rect.height;
      v.color = Color{t, 0, 1 - t, 1} * v.color;
    }
  }
};

TEST(CanvasRender, MeshModifiersOnTheObjectChangeItsGraphicsVertices) {
  RenderWorld w(64, 64);
  Object* canvas = w.canvas("Canvas");
  Object* a = w.rect(canvas, "A", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0});
  a->addComponent<UiImage>();
  a->addComponent<TopDownGradient>();
  Object* b = w.rect(canvas, "B", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0});
  b->addComponent<UiImage>();
  b->addComponent<TopDownGradient>()->setEnabled(false);
  PixelImage shot = w.frame();
  EXPECT_TRUE(near(px(shot, 16, 0), kRed, 6));
  EXPECT_TRUE(near(px(shot, 16, 63), kBlue, 6));
  EXPECT_TRUE(near(px(shot, 16, 32), {128, 0, 128, 255}, 6));
  EXPECT_TRUE(near(px(shot, 48, 0), kWhite));
  EXPECT_TRUE(near(px(shot, 48, 63), kWhite));
}

TEST(CanvasRender, CameraIntoRgb565TextureShownByARawImageOnAnOverlay) {
  RenderWorld w(128, 128);
  Object* spriteObject = w.world().createObject("Sprite");
  auto* sprite = spriteObject->addComponent<SpriteRenderer>();
  sprite->sprite = std::make_shared<Sprite>(quadrantTexture(), Rect{}, Vec2{0.5f, 0.5f}, 64.0f);
  Camera* camera = w.camera("Camera", {0, 0, -10}, 1);
  camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
  auto target = std::make_shared<RenderTexture>(64, 64, ColorFormat::Rgb565, DepthFormat::Depth16);
  camera->targetTexture = target;
  auto* raw = w.rect(w.canvas("Canvas"), "Preview", {0, 0}, {1, 1}, {0, 0}, {0, 0})
                  ->addComponent<UiRawImage>();
  raw->renderTexture = target;

  PixelImage shot = w.frame();
  // The sprite is one unit of the camera's two: the middle half of the picture, upright.
  const Rgba8 background{51, 102, 153, 255};
  const int tolerance = 5;  // half a 5-bit step plus rounding
  EXPECT_TRUE(near(px(shot, 10, 10), background, tolerance));
  EXPECT_TRUE(near(px(shot, 48, 48), kRed, tolerance));
  EXPECT_TRUE(near(px(shot, 80, 48), kGreen, tolerance));
  EXPECT_TRUE(near(px(shot, 48, 80), kBlue, tolerance));
  EXPECT_TRUE(near(px(shot, 80, 80), kWhite, tolerance));
  PixelImage texture = w.render().readTexture(*target);
  ASSERT_EQ(texture.width, 64);
  EXPECT_TRUE(near(texture.at(24, 24), kRed, tolerance));
  EXPECT_TRUE(near(texture.at(2, 2), background, tolerance));
  EXPECT_TRUE(matchesReference(shot, "camera_rgb565_on_overlay"));

  // With the screen off (a render nobody watches) the screen keeps its last picture and a camera
  // texture is drawn only once something reads it: a read, or a camera drawn with it, as a
  // recording draws its camera after the frame.
  w.render().setScreenDrawn(false);
  camera->backgroundColor = {1, 1, 0, 1};
  PixelImage unwatched = w.frame();
  EXPECT_TRUE(near(px(unwatched, 10, 10), background, tolerance));
  EXPECT_EQ(w.render().lastFrameStats().drawCalls, 0u);
  EXPECT_TRUE(near(w.render().readTexture(*target).at(2, 2), {255, 255, 0, 255}, tolerance));
  camera->backgroundColor = {1, 0, 1, 1};
  w.frame();
  GpuRenderTarget& direct = target->target(w.render().gpu());
  w.render().prepareRead(direct);  // as a recording of the target itself does
  EXPECT_TRUE(near(direct.readPixels().at(2, 2), {255, 0, 255, 255}, tolerance));

  Camera* recorded = w.camera("Recorded", {0, 0, -10}, 1);
  recorded->cullingMask = 0;
  recorded->targetTexture = std::make_shared<RenderTexture>(64, 64);
  Object* shown = w.canvas("Shown", CanvasRenderMode::ScreenSpaceCamera);
  shown->getComponent<Canvas>()->worldCamera = recorded;
  auto* picture =
      w.rect(shown, "Picture", {0, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiRawImage>();
  picture->renderTexture = target;
  camera->backgroundColor = {0, 1, 1, 1};
  w.frame();
  auto recording = w.render().gpu().createRenderTarget({32, 32});
  w.render().renderCamera(*recorded, *recording);
  EXPECT_TRUE(near(recording->readPixels().at(1, 1), {0, 255, 255, 255}, tolerance));

  // A pass left undrawn keeps its target even when the texture's owners let it go before the
  // next read.
  w.frame();
  camera->targetTexture.reset();
  raw->renderTexture.reset();
  picture->renderTexture.reset();
  picture->texture = quadrantTexture();  // something else to sample
  target.reset();
  w.render().renderCamera(*recorded, *recording);
}

// A recording camera whose canvas only shows the composition texel for pixel need not draw it
// again: the composition's own target holds the same pixels. Anything that changes a pixel
// (a tint, another size, a mirrored or shifted picture, a visible overlay) is drawn.
TEST(CanvasRender, ARecordingThatOnlyShowsTheCompositionReadsItInsteadOfDrawingIt) {
  RenderWorld w(64, 64);
  w.render().setScreenDrawn(false);
  Object* spriteObject = w.world().createObject("Sprite");
  spriteObject->addComponent<SpriteRenderer>()->sprite =
      std::make_shared<Sprite>(quadrantTexture(), Rect{}, Vec2{0.5f, 0.5f}, 40.0f);
  Camera* composition = w.camera("Composition", {0, 0, -10}, 1);
  composition->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
  auto texture = std::make_shared<RenderTexture>(48, 64, ColorFormat::Rgb565, DepthFormat::Depth24);
  composition->targetTexture = texture;
  Camera* recorded = w.camera("Recorded", {0, 0, -10}, 1);
  recorded->cullingMask = 0;
  recorded->targetTexture = std::make_shared<RenderTexture>(48, 64);
  Object* shown = w.canvas("Shown", CanvasRenderMode::ScreenSpaceCamera);
  shown->getComponent<Canvas>()->worldCamera = recorded;
  auto* picture =
      w.rect(shown, "Picture", {0, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiRawImage>();
  picture->renderTexture = texture;
  auto* overlay =
      w.rect(shown, "Overlay", {0, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiRawImage>();
  auto clearTexture = std::make_shared<Texture>(8, 8);  // transparent black until set
  overlay->texture = clearTexture;
  std::vector<std::uint8_t> dot(8 * 8 * 4, 0);
  dot[4 * 8 * 4 + 4 * 4 + 3] = 255;  // one opaque black texel

  struct Case {
    const char* what;
    int width;
    Color tint;
    Vec4 uv;
    bool visibleOverlay;
    bool read;
  };
  const Vec4 whole{0, 0, 1, 1};
  for (const Case& c : {Case{"plain, under a clear overlay", 48, {}, whole, false, true},
                        Case{"another size", 40, {}, whole, false, false},
                        Case{"tinted", 48, {1, 1, 1, 0.5f}, whole, false, false},
                        Case{"mirrored", 48, {}, {1, 0, -1, 1}, false, false},
                        Case{"shifted by a texel", 48, {}, {1.0f / 48, 0, 1, 1}, false, false},
                        Case{"a visible overlay", 48, {}, whole, true, false}}) {
    SCOPED_TRACE(c.what);
    picture->color = c.tint;
    picture->uvRect = c.uv;
    clearTexture->setPixels(8, 8, c.visibleOverlay ? dot : std::vector<std::uint8_t>(8 * 8 * 4, 0));
    w.frame();
    auto recording = w.render().gpu().createRenderTarget({c.width, 64});
    GpuRenderTarget& read = w.render().renderCameraForRead(*recorded, *recording);
    EXPECT_EQ(&read != recording.get(), c.read);
    const PixelImage got = read.readPixels();
    w.render().renderCamera(*recorded, *recording);
    const PixelImage drawn = recording->readPixels();
    if (c.read) {
      EXPECT_EQ(got.rgba, drawn.rgba) << "the composition's pixels are the recording's, exactly";
      EXPECT_TRUE(near(got.at(24, 32), kWhite, 5));  // the sprite's bottom-right quadrant
    }
  }
}

TEST(CanvasRender, CullingMasksAndDepthOrder) {
  RenderWorld w(128, 64);
  auto white = std::make_shared<Texture>(1, 1);
  std::vector<std::uint8_t> one{255, 255, 255, 255};
  white->setPixels(1, 1, one);
  auto square = std::make_shared<Sprite>(white, Rect{}, Vec2{0.5f, 0.5f}, 1.0f);
  auto add = [&](const char* name, float x, int layer, Color color) {
    Object* o = w.world().createObject(name);
    o->transform().setPosition({x, 0, 0});
    o->setLayer(layer);
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = square;
    r->color = color;
  };
  add("A", -1, 0, {1, 0, 0, 1});  // layer 0, red
  add("B", 2, 5, {0, 1, 0, 1});   // layer 5, green, right of the centre
  add("C", -3, 5, {0, 1, 0, 1});  // layer 5, green, far left
  // Camera 1 sees layer 0 over the whole screen; camera 2 sees layer 5 in the left half only,
  // drawing over camera 1 without clearing colour. Created in the opposite order of depth.
  Camera* second = w.camera("Second", {0, 0, -10}, 2);
  second->depth = 1;
  second->cullingMask = 1u << 5;
  second->clearFlags = CameraClear::Depth;
  second->viewportRect = {0, 0, 0.5f, 1};
  Camera* first = w.camera("First", {0, 0, -10}, 2);
  first->cullingMask = 1u << 0;
  first->backgroundColor = {0, 0, 1, 1};

  PixelImage shot = w.frame();
  // Screen: 8 x 4 units at 16 pixels per unit for camera 1; camera 2 squeezes 4 x 4 units
  // (aspect 1) into the left 64 pixels.
  EXPECT_TRUE(near(px(shot, 48, 32), kRed));   // A, x = -1
  EXPECT_TRUE(near(px(shot, 96, 32), kBlue));  // B is not on camera 1's layers
  EXPECT_TRUE(near(px(shot, 120, 32), kBlue));
  EXPECT_TRUE(near(px(shot, 4, 32), kBlue));  // C at x = -3 is outside camera 2's 4 units
  EXPECT_TRUE(near(px(shot, 52, 32), kRed));
  w.world().find("C")->transform().setPosition({-1.5f, 0, 0});
  shot = w.frame();
  EXPECT_TRUE(near(px(shot, 12, 32), kGreen));  // x = -1.5 on camera 2: 16 pixels per unit
  EXPECT_TRUE(near(px(shot, 48, 32), kRed));    // camera 2 left camera 1's colour
  EXPECT_TRUE(matchesReference(shot, "culling_layers"));
}

}  // namespace
}  // namespace engine::test
