/*
 * Renders small scenes with particles, lights, a lens flare, gradients and tones, and checks the
 * pixels read back. Each test builds its objects through the fixture, takes frames, and compares
 * single pixels or counts of lit ones with values worked out by hand. A reference image then
 * covers the rest of the picture. Changing one setting and taking another frame shows the effect
 * of that setting alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "LitPixels.h"
#include "ReferenceImage.h"
#include "engine/effects/EffectsTypes.h"
#include "engine/effects/LensFlare.h"
#include "engine/effects/Light.h"
#include "engine/effects/UiGradient.h"
#include "engine/effects/UiTone.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiImage.h"
#include "engine/scene/World.h"

namespace engine::test {
namespace {

// The screen is 96 x 96, so pixel 48, 48 is its centre. `render` is declared after `world`, which
// it refers to, and is therefore destroyed first.
struct EffectsRender : ::testing::Test {
  World world;
  std::unique_ptr<RenderSystem> render;

  void SetUp() override {
    registerParticleTypes();
    registerEffectsTypes();
    render = std::make_unique<RenderSystem>(world,
                                            RenderSettings{.screenWidth = 96, .screenHeight = 96});
  }
  // Swaps in an empty scene while the render system still exists, since `world` and what it holds
  // would otherwise outlive it.
  void TearDown() override { world.switchScene(std::make_unique<Scene>("")); }

  PixelImage frame() {
    world.step();
    return render->readScreen();
  }
  // Looks at the origin from 10 units in front, well within the clip planes of 0.1 and 100. The
  // black background lets litPixels count only what was drawn.
  Camera* camera() {
    Object* o = world.createObject("Camera");
    o->transform().setPosition({0, 0, -10});
    auto* c = o->addComponent<Camera>();
    c->setOrthographic(true);
    c->orthographicSize = 5;
    c->nearClipPlane = 0.1f;
    c->farClipPlane = 100;
    c->backgroundColor = {0, 0, 0, 1};
    return c;
  }
  // Both anchors are the canvas's lower left corner, so `position` is the image's centre counted
  // from there. At 40 wide, centres 24 and 72 cover 4 to 44 and 52 to 92 and don't overlap.
  UiImage* image(Object* canvas, Vec2 position, std::shared_ptr<MaterialAsset> material) {
    Object* o = world.createObject("Image", canvas);
    o->transform().setAnchorMin({0, 0});
    o->transform().setAnchorMax({0, 0});
    o->transform().setAnchoredPosition(position);
    o->transform().setSizeDelta({40, 40});
    auto* img = o->addComponent<UiImage>();
    img->color = {0.4f, 0.4f, 0.4f, 1};
    img->material = std::move(material);
    return img;
  }
};

TEST_F(EffectsRender, ParticleBurstAtAFixedFrame) {
  Camera* cam = camera();
  Object* o = world.createObject("Burst");
  o->setLayer(5);
  auto* ps = o->addComponent<ParticleSystem>();
  // Speed and size are drawn from ranges; the fixed seed makes them the same in each run, which
  // the reference image needs.
  ps->randomSeed = 5;
  ps->main.looping = false;
  ps->main.startLifetime = 5;
  ps->main.startSpeed = {1, 3};
  ps->main.startSize = {0.3f, 0.6f};
  ps->main.startColor = {1, 0.8f, 0.3f, 1};
  // With no steady rate the burst is the only source, so exactly 40 particles are expected.
  ps->emission.rateOverTime = 0;
  ps->emission.bursts = {{0, 40, 1, 0.01f}};
  ps->shape.shape = ShapeType::Circle;
  ps->shape.radius = 0.5f;
  ps->colorOverLifetime.enabled = true;
  ps->colorOverLifetime.color.keys = {{0, {1, 1, 1, 1}}, {1, {1, 0.2f, 0.2f, 1}}};
  ps->sharedMaterial = std::make_shared<MaterialAsset>();
  ps->sharedMaterial->setColor(ParticleSystem::kTintColor, {0.5f, 1, 1, 1});
  ps->play();
  PixelImage shot;
  for (int i = 0; i < 20; ++i) shot = frame();
  EXPECT_EQ(ps->particleCount(), 40u);
  // Spread round the centre, tinted: no pure-white pixels, red halved by the tint.
  EXPECT_GT(litPixels(shot), 300);
  const Rgba8 centre = shot.at(48, 48);
  // Red is 1 at the start and in both colour keys, so the tint of 0.5 leaves about 128 of 255,
  // below 140.
  EXPECT_LT(centre.r, 140);
  EXPECT_TRUE(matchesReference(shot, "effects/particle_burst"));

  // Drawn only by cameras that see its layer.
  cam->cullingMask = ~(1u << 5);
  EXPECT_EQ(litPixels(frame()), 0);
}

TEST_F(EffectsRender, LightRaisesTheBrightnessOfALitImage) {
  Object* canvas = world.createObject("Canvas");
  canvas->transform().setRect(true);
  canvas->addComponent<Canvas>();
  // One image has a lit material and the other has none, so the second shows that a light leaves
  // ordinary images alone. The test makes no camera; the canvas is drawn without one.
  image(canvas, {24, 48}, std::make_shared<MaterialAsset>(ShaderKind::Light));
  image(canvas, {72, 48}, nullptr);
  const PixelImage dark = frame();
  // 0.4 x 255 = 102: with no light in the scene, the lit material shows its plain colour.
  EXPECT_NEAR(dark.at(24, 48).r, 102, 2);
  EXPECT_NEAR(dark.at(72, 48).r, 102, 2);

  auto* light = world.createObject("Light")->addComponent<Light2D>();
  light->color = {1, 0.75f, 0.5f, 1};
  // Colour times intensity is (2, 1.5, 1), so blue comes out unchanged at 102.
  light->intensity = 2;
  const PixelImage lit = frame();
  EXPECT_NEAR(lit.at(24, 48).r, 204, 2);  // 0.4 x 2
  EXPECT_NEAR(lit.at(24, 48).g, 153, 2);  // 0.4 x 1.5
  EXPECT_NEAR(lit.at(24, 48).b, 102, 2);
  EXPECT_NEAR(lit.at(72, 48).r, 102, 2);  // not a lit material
  EXPECT_TRUE(matchesReference(lit, "effects/light_on_image"));

  light->setEnabled(false);
  EXPECT_NEAR(frame().at(24, 48).r, 102, 2);
}

TEST_F(EffectsRender, LensFlareGlowsWithItsBrightness) {
  camera();
  auto* flare = world.createObject("Flare")->addComponent<LensFlare>();
  flare->color = {1, 0.9f, 0.6f, 1};
  flare->radius = 1;
  flare->brightness = 0.5f;
  const PixelImage dim = frame();
  flare->brightness = 3;
  const PixelImage bright = frame();
  EXPECT_GT(litPixels(bright), litPixels(dim) * 4);  // the radius follows the brightness
  EXPECT_GT(bright.at(48, 48).r, dim.at(48, 48).r);
  EXPECT_TRUE(matchesReference(bright, "effects/lens_flare"));
}

TEST_F(EffectsRender, GradientAtTwoRotationsAndToneOnImages) {
  Object* canvas = world.createObject("Canvas");
  canvas->transform().setRect(true);
  canvas->addComponent<Canvas>();
  for (float rotation : {0.0f, 90.0f}) {
    // The unrotated gradient goes on the left and the one turned by 90 degrees on the right, at
    // the same height.
    UiImage* img = image(canvas, {rotation == 0 ? 24.0f : 72.0f, 72}, nullptr);
    img->color = {1, 1, 1, 1};
    auto* g = img->object().addComponent<UiGradient>();
    g->colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    g->rotation = rotation;
  }
  UiImage* toned = image(canvas, {24, 24}, nullptr);
  toned->color = {1, 0.5f, 0, 1};
  auto* tone = toned->object().addComponent<UiTone>();
  tone->level = 1;
  const PixelImage shot = frame();
  // Rows from the top: the gradients' row is y 24 (image centre 72 from the bottom).
  const Rgba8 left = shot.at(6, 24), right = shot.at(42, 24);
  // Columns 6 and 42 lie just inside the image's edges at 4 and 44. There the blend is about 5 %
  // from its end colours, which the bounds of 200 and 50 allow for.
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 50);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 50);
  // Rows count from the top, so 42 is near the lower edge. At 90 degrees the first colour, red, is
  // at the bottom.
  const Rgba8 bottom = shot.at(72, 42), top = shot.at(72, 6);
  EXPECT_GT(bottom.r, 200);
  EXPECT_GT(top.b, 200);
  // 0.299 x 1 + 0.587 x 0.5 = 0.5925, and times 255 that is 151. The image's centre is 24 from the
  // bottom, which is row 72.
  EXPECT_NEAR(shot.at(24, 72).r, 151, 2);  // grey of (1, 0.5, 0)
  EXPECT_NEAR(shot.at(24, 72).g, 151, 2);
  EXPECT_TRUE(matchesReference(shot, "effects/gradient_rotations_and_tone"));

  tone->level = 0;
  // Level 0 gives the image's own green back: 0.5 x 255, about 128.
  EXPECT_NEAR(frame().at(24, 72).g, 128, 2);
}

}  // namespace
}  // namespace engine::test
