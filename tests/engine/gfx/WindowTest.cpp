#include <gtest/gtest.h>

#include <cstdlib>

#include "GpuFixture.h"
#include "engine/gfx/DrawList.h"
#include "engine/gfx/GpuReadback.h"

// SDL's video start-up opens a D-Bus connection that lives until the process ends; the leak
// checker of sanitizer builds would report it as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace engine {
namespace {

// The default display is the X server here, so this is the path EGL stacks without the
// surfaceless platform take.
TEST(GpuContextTest, PbufferFallbackDrawsTheSameWay) {
  std::unique_ptr<GpuContext> context;
  try {
    context = GpuContext::createHeadless({32, 32, /*forcePbuffer=*/true});
  } catch (const GpuError& e) {
    GTEST_SKIP() << "this EGL stack has no default display: " << e.what();
  }
  EXPECT_EQ(context->info().backend, "EGL pbuffer");
  GlRenderer renderer(*context);
  renderer.setTarget(context->screen());
  renderer.clear({0, 1, 0, 1});
  EXPECT_EQ(context->screen().readPixels().at(31, 0), (Rgba8{0, 255, 0, 255}));
}

// Runs under Xvfb in CI (see CMakeLists.txt); skipped where no display can be opened.
TEST(WindowedContextTest, DrawsIntoTheWindowTheSameWayUp) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    GTEST_SKIP() << "no display";
  std::unique_ptr<GpuContext> context;
  try {
    context = GpuContext::createWindowed({"gfx test", 64, 48, false, false, false});
  } catch (const GpuError& e) {
    GTEST_SKIP() << e.what();
  }
  EXPECT_FALSE(context->headless());
  EXPECT_EQ(context->info().backend, "SDL window");
  EXPECT_EQ(context->info().version.rfind("OpenGL ES 3", 0), 0u) << context->info().version;
  GpuRenderTarget& screen = context->screen();
  ASSERT_TRUE(screen.isWindow());
  ASSERT_GT(screen.width(), 0);

  GlRenderer renderer(*context);
  DrawList list;
  const float w = float(screen.width()), h = float(screen.height());
  list.addRect(0, 0, w, h / 4, {0, 255, 0, 255});  // a band along the top
  list.setClip(IntRect{0, screen.height() - 4, 4, 4});
  list.addRect(0, 0, w, h, {0, 0, 255, 255});  // the bottom-left corner, through the clip
  renderer.setTarget(screen);
  renderer.clear({1, 0, 0, 1});
  renderer.submit(list, Mat4::ortho(0, w, h, 0, -1, 1));

  const PixelImage image = screen.readPixels();
  EXPECT_EQ(image.at(image.width / 2, 1), (Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(image.at(image.width / 2, image.height - 1), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(image.at(1, image.height - 1), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(image.at(5, image.height - 1), (Rgba8{255, 0, 0, 255}));

  // The asynchronous path turns the window's rows the same way.
  GpuReadback readback(*context, 2);
  readback.request(screen, 7);
  readback.finish();
  ReadbackFrame frame;
  ASSERT_TRUE(readback.take(frame));
  EXPECT_EQ(frame.frame, 7u);
  EXPECT_EQ(frame.image.rgba, image.rgba);
  context->present();
}

}  // namespace
}  // namespace engine
