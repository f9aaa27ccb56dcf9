/*
 * Gives render tests a world with its own render system, helpers that add canvases, rects and
 * orthographic cameras to it, and a way to check the drawn pixels. A test builds its objects
 * first, then calls frame(), which steps the world and reads the screen back, and passes pixels
 * from px() to near(). The four-colour texture gives those pixels known values.
 */
#include "RenderFixture.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/PngWriter.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Object.h"

namespace engine::test {

RenderWorld::RenderWorld(int width, int height) {
  registerRenderTypes();
  render_ = std::make_unique<RenderSystem>(
      world_, RenderSettings{.screenWidth = width, .screenHeight = height});
}

// Members are destroyed in reverse order of declaration, so render_ would go before world_ and the
// objects in it. This body runs while both are still alive.
RenderWorld::~RenderWorld() {
  // Scene objects go first: their destroy calls may still reach the render system.
  world_.switchScene(std::make_unique<Scene>(""));
}

PixelImage RenderWorld::frame() {
  world_.step();
  return render_->readScreen();
}

Object* RenderWorld::canvas(const std::string& name, CanvasRenderMode mode, Object* parent) {
  Object* o = world_.createObject(name, parent);
  o->transform().setRect(true);
  o->addComponent<Canvas>()->renderMode = mode;
  return o;
}

Object* RenderWorld::rect(Object* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                          Vec2 position, Vec2 size) {
  Object* o = world_.createObject(name, parent);
  Transform& t = o->transform();
  t.setAnchorMin(anchorMin);
  t.setAnchorMax(anchorMax);
  t.setAnchoredPosition(position);
  t.setSizeDelta(size);
  return o;
}

// orthographicSize is half the view height, so a size of 5 shows 10 units from top to bottom.
Camera* RenderWorld::camera(const std::string& name, Vec3 position, float orthographicSize) {
  Object* o = world_.createObject(name);
  o->transform().setPosition(position);
  auto* c = o->addComponent<Camera>();
  c->setOrthographic(true);
  c->orthographicSize = orthographicSize;
  c->nearClipPlane = 0.1f;
  c->farClipPlane = 100;
  c->backgroundColor = {0, 0, 0, 1};
  return c;
}

std::shared_ptr<Texture> quadrantTexture() {
  constexpr int n = 64;
  std::vector<std::uint8_t> rgba(n * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool right = x >= n / 2, bottom = y >= n / 2;
      Rgba8 c = !bottom ? (right ? Rgba8{0, 255, 0, 255} : Rgba8{255, 0, 0, 255})
                        : (right ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 255, 255});
      // Rows run from the top with four bytes a pixel: x = 40, y = 10 is green and starts at byte
      // (10 * 64 + 40) * 4 = 2720.
      std::uint8_t* p = &rgba[(y * n + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  auto t = std::make_shared<Texture>(n, n);
  t->setPixels(n, n, rgba);
  // Linear filtering would blend neighbouring quadrants into colours the texture does not hold.
  t->setFilter(TextureFilter::Nearest);
  return t;
}

std::shared_ptr<Sprite> quadrantSprite() { return std::make_shared<Sprite>(quadrantTexture()); }

Rgba8 px(const PixelImage& image, int x, int yFromTop) { return image.at(x, yFromTop); }

::testing::AssertionResult near(Rgba8 a, Rgba8 e, int tolerance) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  if (d(a.r, e.r) <= tolerance && d(a.g, e.g) <= tolerance && d(a.b, e.b) <= tolerance &&
      d(a.a, e.a) <= tolerance)
    return ::testing::AssertionSuccess();
  // The casts print channels as numbers; a bare 8-bit value would stream as a character.
  return ::testing::AssertionFailure()
         << "pixel (" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << ", " << int(a.a)
         << ") expected (" << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ", " << int(e.a)
         << ")";
}

}  // namespace engine::test
