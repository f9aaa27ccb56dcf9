/*
 * Checks the light that reaches materials, without drawing anything. A world step sums the lights
 * that reach an object's layer and writes the result into its lit material, so the tests step and
 * then read the material's values. When the lights are gone, the next step gives the material back
 * what it held before. The last test asks the lights directly how they fade with distance.
 */
#include <gtest/gtest.h>

#include "engine/effects/EffectsTypes.h"
#include "engine/effects/Light.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UiImage.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

struct LightTest : ::testing::Test {
  World world;
  std::shared_ptr<MaterialAsset> lit = std::make_shared<MaterialAsset>(ShaderKind::Light);
  std::shared_ptr<MaterialAsset> unlit = std::make_shared<MaterialAsset>(ShaderKind::Default);

  void SetUp() override { registerEffectsTypes(); }

  UiImage* image(const char* name, std::shared_ptr<MaterialAsset> m, Vec3 at = {}, int layer = 0) {
    Object* o = world.createObject(name);
    o->setLayer(layer);
    o->transform().setLocalPosition(at);
    auto* img = o->addComponent<UiImage>();
    img->material = std::move(m);
    return img;
  }
  Color lightOf(const MaterialAsset& m) { return m.color(Material::kLightColor); }
};

TEST_F(LightTest, LightsBrightenLitMaterialsOfTheLayersTheyReach) {
  image("Photo", lit);
  image("Plain", unlit);
  auto onOther = std::make_shared<MaterialAsset>(ShaderKind::Light);
  image("Other", onOther, {}, 3);
  Object* lamp = world.createObject("Lamp");
  auto* light = lamp->addComponent<Light2D>();
  light->color = {1, 0.5f, 0.25f, 1};
  light->intensity = 2;
  // Only bit 0 is set, so the lamp reaches layer 0 and not layer 3, where "Other" is.
  light->cullingMask = 1u << 0;
  world.step();
  // (1, 0.5, 0.25) x 2 = (2, 1, 0.5), and alpha stays 1. The intensity is already in the colour,
  // so the material's own intensity is set to 1 and doesn't count twice.
  EXPECT_EQ(lightOf(*lit), (Color{2, 1, 0.5f, 1}));
  EXPECT_FLOAT_EQ(lit->value(Material::kLightIntensity), 1);
  // Empty, not merely unlit: a material that no light reaches gets no entries.
  EXPECT_TRUE(unlit->colors.empty());
  EXPECT_TRUE(onOther->colors.empty());

  // A second light adds to the first; an intensity change shows in the next frame.
  auto* sun = world.createObject("Sun")->addComponent<Light>();
  sun->intensity = 0.5f;
  light->intensity = 1;
  world.step();
  // The lamp now gives (1, 0.5, 0.25) and the sun 0.5 in each channel. The sun reaches layer 3 as
  // well, so the other material holds its 0.5 alone.
  EXPECT_EQ(lightOf(*lit), (Color{1.5f, 1, 0.75f, 1}));
  EXPECT_EQ(lightOf(*onOther), (Color{0.5f, 0.5f, 0.5f, 1}));

  // Without lights, materials get their own values back.
  lit->setColor("tint", {1, 0, 0, 1});
  light->setEnabled(false);
  // The lamp's component is disabled, while the sun's whole object is made inactive; either way
  // the light must stop counting.
  sun->object().setActive(false);
  world.step();
  EXPECT_FALSE(lit->colors.count(std::string(Material::kLightColor)));
  EXPECT_FALSE(lit->floats.count(std::string(Material::kLightIntensity)));
  EXPECT_EQ(lit->color("tint"), (Color{1, 0, 0, 1}));
}

TEST_F(LightTest, ARenderersOwnMaterialIsLitAndGivenBackAlone) {
  auto* sprite = world.createObject("Sprite")->addComponent<SpriteRenderer>();
  sprite->sharedMaterial = lit;
  MaterialAsset& own = sprite->material();  // a copy: the shared one must stay as it was
  // A light colour of the material's own. Light replaces it, giving 3 and not 0.5 x 3, and it
  // returns once the light is off.
  own.setColor(Material::kLightColor, {0.5f, 0.5f, 0.5f, 1});
  auto* light = world.createObject("Lamp")->addComponent<Light>();
  light->intensity = 3;
  world.step();
  EXPECT_EQ(lightOf(own), (Color{3, 3, 3, 1}));
  EXPECT_TRUE(lit->colors.empty());
  light->setEnabled(false);
  world.step();
  EXPECT_EQ(lightOf(own), (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(LightTest, PointLightsFadeFromTheInnerToTheOuterRadius) {
  // Full up to the inner radius 1, nothing from the outer radius 3. At distance 2 that is (3 - 2)
  // / (3 - 1) = 0.5.
  struct Case {
    float distance, expected;
  } cases[] = {{0, 1}, {1, 1}, {2, 0.5f}, {3, 0}, {10, 0}};
  auto* light = world.createObject("Lamp")->addComponent<Light2D>();
  light->lightType = Light2DKind::Point;
  light->pointInnerRadius = 1;
  light->pointOuterRadius = 3;
  // Away from the origin, so the distance must be taken from the light. The points are at depth 7
  // and the light at 0, which the 2-D light ignores.
  light->object().transform().setLocalPosition({5, 5, 0});
  for (const Case& c : cases)
    EXPECT_NEAR(light->contributionAt({5 + c.distance, 5, 7}).r, c.expected, 1e-5f) << c.distance;

  auto* spot = world.createObject("Bulb")->addComponent<Light>();
  spot->type = LightKind::Point;
  spot->range = 4;
  // This light does count depth: 2 of a range of 4 leaves 1 - 2 / 4 = 0.5, and 5 is out of range.
  EXPECT_NEAR(spot->contributionAt({0, 0, 2}).g, 0.5f, 1e-5f);
  EXPECT_EQ(spot->contributionAt({0, 0, 5}).g, 0);
}

}  // namespace
