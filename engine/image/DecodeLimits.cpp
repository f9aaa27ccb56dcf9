/*
 * Judges declared image dimensions against the engine's limits and words the refusal.
 */
#include "engine/image/DecodeLimits.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine::image_detail {

std::string checkDimensions(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return cat("image has no pixels (", width, " x ", height, ")");
  if (width > limits::kImageMaxSide || height > limits::kImageMaxSide) {
    return cat("image is ", width, " x ", height, ", a side exceeds the limit of ",
               limits::kImageMaxSide);
  }
  // Must follow the side check: unbounded sides such as 2^32 x 2^32 would wrap this 64-bit product
  // to 0.
  if (width * height > limits::kImageMaxPixels) {
    return cat("image is ", width, " x ", height, ", more than the limit of ",
               limits::kImageMaxPixels, " pixels");
  }
  return {};
}

}  // namespace engine::image_detail
