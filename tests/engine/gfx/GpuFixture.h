// One headless context for every render test in a binary (making one costs more than most
// tests), plus pixel comparisons that state their tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "engine/core/Log.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/GpuContext.h"

namespace engine {

inline std::ostream& operator<<(std::ostream& out, Rgba8 c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

inline ::testing::AssertionResult pixelNear(Rgba8 actual, Rgba8 expected, int tolerance) {
  auto off = [&](std::uint8_t a, std::uint8_t e) { return std::abs(int(a) - int(e)) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
      off(actual.a, expected.a))
    return ::testing::AssertionFailure()
           << actual << " is not within " << tolerance << " of " << expected;
  return ::testing::AssertionSuccess();
}

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!context_) context_ = GpuContext::createHeadless({256, 256});
  }
  static void TearDownTestSuite() { context_.reset(); }

  GpuContext& gpu() { return *context_; }
  GlRenderer& renderer() {
    if (!renderer_) renderer_ = std::make_unique<GlRenderer>(*context_);
    return *renderer_;
  }
  // A projection in target pixels, origin top-left, for the whole target.
  static Mat4 pixels(const GpuRenderTarget& target) {
    return Mat4::ortho(0, float(target.width()), float(target.height()), 0, -1, 1);
  }

  static inline std::unique_ptr<GpuContext> context_;
  std::unique_ptr<GlRenderer> renderer_;
};

}  // namespace engine
