/*
 * Plays a clip on a parent object and checks that its curves reach the colour and fill amount of
 * an image on a child. The path runs from the JSON controller through the Animator to the fields
 * of the UiImage, found by object path and component name.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/UiImage.h"
#include "engine/scene/World.h"

using namespace engine;

// The product's clips animate images' colour, alpha and fill amount; texts share the colour of
// their Graphic base.
TEST(AnimatorGraphicTest, CurvesDriveImageColourAlphaAndFill) {
  registerRenderTypes();
  registerAnimTypes();
  World world;
  world.clock().setFixedStep(0.25);
  auto root = std::make_unique<Object>("Theme");
  auto photo = std::make_unique<Object>("Photo");
  // The raw pointer stays valid after the moves below, because only ownership of the object
  // changes hands.
  auto* image = photo->addComponent<UiImage>();
  root->addDetachedChild(std::move(photo));
  auto* animator = root->addComponent<Animator>();
  animator->controller =
      AnimatorController::fromJson(nlohmann::json::parse(R"({"states": [{"name": "Show",
      "clip": {"length": 1, "curves": [
        {"path": "Photo", "component": "Image", "property": "color.a", "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 1]]},
        {"path": "Photo", "component": "Graphic", "property": "color.g", "keys": [{"time": 0, "value": 1, "interpolation": "linear"}, [1, 0]]},
        {"path": "Photo", "component": "Image", "property": "fillAmount", "keys": [{"time": 0, "value": 1, "interpolation": "linear"}, [1, 0.5]]}]}}]})"),
                                   "test", nullptr);
  world.adopt(std::move(root));
  // The first step has no elapsed time, so the clip stands at 0 until the second.
  world.step();
  world.step();  // 0.25 s
  EXPECT_NEAR(image->color.a, 0.25f, 1e-5f);
  // "Graphic" names the base type, yet its curve reaches the same UiImage as "Image" does. Green
  // falls from 1 to 0, so a quarter of the way it is 0.75; red has no curve and keeps its 1.
  EXPECT_NEAR(image->color.g, 0.75f, 1e-5f);
  EXPECT_EQ(image->color.r, 1);
  EXPECT_NEAR(image->fillAmount, 0.875f, 1e-5f);
}
