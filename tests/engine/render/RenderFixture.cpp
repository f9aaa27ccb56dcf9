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
      std::uint8_t* p = &rgba[(y * n + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  auto t = std::make_shared<Texture>(n, n);
  t->setPixels(n, n, rgba);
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
  return ::testing::AssertionFailure()
         << "pixel (" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << ", " << int(a.a)
         << ") expected (" << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ", " << int(e.a)
         << ")";
}

::testing::AssertionResult matchesReference(const PixelImage& image, const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(ORVEL_SOURCE_DIR) / "tests" / "reference" / (name + ".png");
  const char* update = std::getenv("ORVEL_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    Image out(static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height));
    std::copy(image.rgba.begin(), image.rgba.end(), out.pixels().begin());
    auto r = writePng(path, out);
    if (!r) return ::testing::AssertionFailure() << "writing " << path << ": " << r.error();
    log::info(cat("reference image written: ", path.string()));
    return ::testing::AssertionSuccess();
  }
  auto ref = ImageDecoder().decodeFile(path);
  if (!ref)
    return ::testing::AssertionFailure()
           << "reference " << path << ": " << ref.error()
           << " (make it with ORVEL_UPDATE_REFERENCES=1 and look at it)";
  const Image& r = ref.value();
  if (static_cast<int>(r.width()) != image.width || static_cast<int>(r.height()) != image.height)
    return ::testing::AssertionFailure() << "size " << image.width << " x " << image.height
                                         << ", reference " << r.width() << " x " << r.height();
  std::size_t outliers = 0, worst = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      Rgba8 a = image.at(x, y);
      const std::uint8_t* b = r.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      int d = std::max(
          {std::abs(a.r - b[0]), std::abs(a.g - b[1]), std::abs(a.b - b[2]), std::abs(a.a - b[3])});
      worst = std::max<std::size_t>(worst, static_cast<std::size_t>(d));
      if (d > kReferenceTolerance) ++outliers;
    }
  std::size_t allowed =
      static_cast<std::size_t>(kReferenceOutlierShare * image.width * image.height);
  if (outliers > allowed)
    return ::testing::AssertionFailure()
           << outliers << " pixels differ from " << path << " by more than " << kReferenceTolerance
           << " (worst " << worst << ", " << allowed << " allowed)";
  return ::testing::AssertionSuccess();
}

}  // namespace engine::test
