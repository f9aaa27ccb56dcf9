#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "GpuFixture.h"
#include "engine/gfx/DrawList.h"

namespace engine {
namespace {

TEST(GpuContextTest, HeadlessContextIsGles3OnTheSurfacelessPlatform) {
  auto context = GpuContext::createHeadless();
  EXPECT_EQ(context->info().backend, "EGL surfaceless");
  EXPECT_EQ(context->info().version.rfind("OpenGL ES 3", 0), 0u) << context->info().version;
  EXPECT_EQ(context->screen().width(), 720);
  EXPECT_EQ(context->screen().height(), 1280);
  context->resizeScreen(360, 640);
  EXPECT_EQ(context->screen().readPixels().width, 360);
}

TEST(GpuContextTest, FailsWithAClearErrorWhenNoDriverIsThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: EGL reads its drivers once
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json", 1);
        setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
        try {
          GpuContext::createHeadless();
        } catch (const GpuError& e) {
          std::cerr << e.what() << std::endl;
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "no GPU context");
}

// Resources are released in their own context even when another one is current, and skip
// their deletes once their context is gone.
TEST(GpuContextTest, ResourcesReleaseInTheirOwnContext) {
  auto first = GpuContext::createHeadless({8, 8});
  auto doomed = first->createTexture(1, 1);
  auto orphan = first->createRenderTarget({4, 4});

  auto second = GpuContext::createHeadless({8, 8});
  const std::uint8_t red[4] = {255, 0, 0, 255};
  auto kept = second->createTexture(1, 1, red);
  ASSERT_EQ(GpuContext::current(), second.get());
  doomed.reset();  // its GL name may equal kept's; deleting it in `second` would lose kept
  EXPECT_EQ(GpuContext::current(), second.get());

  GlRenderer renderer(*second);
  DrawList list;
  list.setTexture(kept);
  list.addRect(0, 0, 8, 8, {255, 255, 255, 255});
  renderer.setTarget(second->screen());
  renderer.clear({0, 0, 0, 1});
  renderer.submit(list, Mat4::ortho(0, 8, 8, 0, -1, 1));
  EXPECT_EQ(second->screen().readPixels().at(4, 4), (Rgba8{255, 0, 0, 255}));

  first.reset();
  orphan.reset();  // after its context: must not touch GL
  second->makeCurrent();
  EXPECT_EQ(second->screen().readPixels().at(4, 4), (Rgba8{255, 0, 0, 255}));
}

}  // namespace
}  // namespace engine
