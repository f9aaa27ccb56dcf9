// Comparison of rendered frames with reference images: tests/reference/<name>.png (a name may
// hold a folder, as "effects/light_on_image"). Regenerate references only on purpose, and look at
// each one before committing:
//   ORVEL_UPDATE_REFERENCES=1 ctest --test-dir BUILD -L render
// On AArch64 a reference under tests/reference/aarch64/ takes the place of the shared one.
// Tolerance: every channel within kReferenceTolerance, except at most kReferenceOutlierShare of
// the pixels (edge coverage of sloped triangle edges may round differently across rasteriser
// versions).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/GfxTypes.h"

namespace engine::test {

inline constexpr int kReferenceTolerance = 3;
inline constexpr double kReferenceOutlierShare = 0.005;

// How far a picture may stray from its reference: every channel within `channel`, except at
// most `outlierShare` of the pixels.
struct ReferenceTolerance {
  int channel = kReferenceTolerance;
  double outlierShare = kReferenceOutlierShare;
};

// A frame read back from a video: the encoder's loss on sharp edges (text) and its colour
// subsampling stray further than a rasteriser does, but a text changed by one letter strays more.
inline constexpr ReferenceTolerance kVideoFrameTolerance{32, 0.015};

// Writes the reference instead when ORVEL_UPDATE_REFERENCES=1.
::testing::AssertionResult matchesReference(const PixelImage& image, const std::string& name,
                                            ReferenceTolerance tolerance = {});

}  // namespace engine::test
