// Shared set-up for the render tests: a world with a headless render system of a chosen screen
// size, helpers that build UI and world objects, and comparison with reference images.
//
// Reference images live in tests/reference/<name>.png. Regenerate them only on purpose, and look
// at each one before committing:
//   ORVEL_UPDATE_REFERENCES=1 ctest --test-dir BUILD -R engine_render
// Tolerance: every channel within kReferenceTolerance, except at most kReferenceOutlierShare of
// the pixels (edge coverage of sloped triangle edges may round differently across rasteriser
// versions).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ReferenceImage.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"

namespace engine::test {

class RenderWorld {
 public:
  RenderWorld(int width, int height);
  ~RenderWorld();
  World& world() { return world_; }
  RenderSystem& render() { return *render_; }
  // Runs one frame (the render stage draws it) and reads the screen back.
  PixelImage frame();

  // A root canvas object with a Canvas of the given mode.
  Object* canvas(const std::string& name,
                 CanvasRenderMode mode = CanvasRenderMode::ScreenSpaceOverlay,
                 Object* parent = nullptr);
  // A rect object under parent with the given anchors, anchored position and size delta.
  Object* rect(Object* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
               Vec2 position, Vec2 size);
  Camera* camera(const std::string& name, Vec3 position, float orthographicSize);

 private:
  World world_;
  std::unique_ptr<RenderSystem> render_;
};

// 64 x 64: red top-left, green top-right, blue bottom-left, white bottom-right, so any flip,
// turn or wrong texture rectangle shows.
std::shared_ptr<Texture> quadrantTexture();
std::shared_ptr<Sprite> quadrantSprite();

Rgba8 px(const PixelImage& image, int x, int yFromTop);
::testing::AssertionResult near(Rgba8 actual, Rgba8 expected, int tolerance = 3);

}  // namespace engine::test
