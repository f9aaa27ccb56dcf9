/*
 * Checks a rendered picture pixel by pixel against a stored PNG, or writes that PNG when the
 * environment asks for it. The path is settled first, then either the write branch returns early
 * or the reference is decoded, its size compared and its differing pixels counted. A mismatch
 * comes back as an assertion failure whose text carries the numbers.
 */
#include "ReferenceImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/PngWriter.h"

namespace engine::test {

::testing::AssertionResult matchesReference(const PixelImage& image, const std::string& name,
                                            ReferenceTolerance tolerance) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(ORVEL_SOURCE_DIR) / "tests" / "reference";
  fs::path path = root / (name + ".png");
  const char* update = std::getenv("ORVEL_UPDATE_REFERENCES");
#if defined(__aarch64__)
  // llvmpipe draws a few pictures differently on AArch64 (docs/platform.md); those have their
  // own reference there, made with ORVEL_UPDATE_REFERENCES=aarch64.
  const fs::path own = root / "aarch64" / (name + ".png");
  // An existing AArch64 picture is chosen for updates as well, so ORVEL_UPDATE_REFERENCES=1
  // rewrites that one and leaves the shared one alone.
  if (fs::exists(own) || (update && std::string(update) == "aarch64")) path = own;
  // Turned into "1" to enter the write branch below; on other processors the value "aarch64" leads
  // to an ordinary comparison.
  if (update && std::string(update) == "aarch64") update = "1";
#endif
  if (update && std::string(update) == "1") {
    Image out(static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height));
    std::copy(image.rgba.begin(), image.rgba.end(), out.pixels().begin());
    fs::create_directories(path.parent_path());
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
  // The loop below reads the reference at the image's coordinates, so the sizes must agree first.
  if (static_cast<int>(r.width()) != image.width || static_cast<int>(r.height()) != image.height)
    return ::testing::AssertionFailure() << "size " << image.width << " x " << image.height
                                         << ", reference " << r.width() << " x " << r.height();
  std::size_t outliers = 0;
  int worst = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      Rgba8 a = image.at(x, y);
      const std::uint8_t* b = r.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      // A pixel counts by its worst channel, alpha included: differences of 2, 0, 5 and 0 give 5,
      // one outlier at a tolerance of 3.
      int d = std::max(
          {std::abs(a.r - b[0]), std::abs(a.g - b[1]), std::abs(a.b - b[2]), std::abs(a.a - b[3])});
      worst = std::max(worst, d);
      if (d > tolerance.channel) ++outliers;
    }
  // The cast rounds down: 101 x 101 pixels at a share of 0.005 give 51.005, so 51 outliers pass
  // and 52 fail.
  auto allowed = static_cast<std::size_t>(tolerance.outlierShare * image.width * image.height);
  if (outliers > allowed)
    return ::testing::AssertionFailure()
           << outliers << " pixels differ from " << path << " by more than " << tolerance.channel
           << " (worst " << worst << ", " << allowed << " allowed)";
  return ::testing::AssertionSuccess();
}

}  // namespace engine::test
