/*
 * Checks encodePng and writePng by decoding what they produce and comparing it with the source
 * image. The file tests also count the folder's entries after successful and failed writes, so a
 * leftover temporary file would be noticed.
 */
#include "engine/image/PngWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ImageFixtures.h"
#include "engine/image/ImageDecoder.h"

namespace engine {
namespace {

// Varies all four channels, with alpha from 255 down to 147. Blue wraps past 255: the last pixel
// has 36 * 18 = 648, stored as 136. The odd sides make swapped dimensions or a wrong stride
// visible.
Image translucentGradient() {
  Image image(37, 19);
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    for (std::uint32_t x = 0; x < image.width(); ++x) {
      std::uint8_t* p = image.at(x, y);
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 13);
      p[2] = static_cast<std::uint8_t>(x * y);
      p[3] = static_cast<std::uint8_t>(255 - x * 3);
    }
  }
  return image;
}

TEST(PngWriter, EncodesLosslesslyAndRefusesEmptyImages) {
  const Image image = translucentGradient();
  const ImageResult<std::vector<std::uint8_t>> bytes = encodePng(image);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(ImageDecoder::sniff(bytes.value()), ImageFormat::Png);
  const ImageResult<Image> back = ImageDecoder().decode(bytes.value());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), image);

  EXPECT_FALSE(encodePng(Image()).ok());
}

class PngWriterFiles : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest runs the tests of this file in parallel processes.
    dir_ = std::filesystem::path(ORVEL_BINARY_DIR) / "test-output" / "png-writer" /
           testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left, which would upset the entry counts.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // Counts files and folders directly inside dir_, without descending.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::filesystem::path dir_;
};

TEST_F(PngWriterFiles, ReplacesTheFileWholeAndLeavesNoTemporaryBehind) {
  const std::filesystem::path path = dir_ / "frame.png";
  // Puts a file in place first, so the next write has to replace one. The two images differ in
  // size as well as content.
  ASSERT_TRUE(writePng(path, test::markedImage()).ok());
  const Image second = translucentGradient();
  const ImageResult<void> written = writePng(path, second);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(entries(), 1u);
  const ImageResult<Image> back = ImageDecoder().decodeFile(path);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), second);
}

TEST_F(PngWriterFiles, FailuresLeaveTheDestinationUntouched) {
  const std::filesystem::path path = dir_ / "kept.png";
  ASSERT_TRUE(writePng(path, test::markedImage()).ok());
  // Three ways to fail: an empty image, a missing parent folder and a destination that cannot be
  // replaced. The count below shows that none of them leaves a file behind.
  EXPECT_FALSE(writePng(path, Image()).ok());
  const ImageResult<void> noFolder = writePng(dir_ / "missing" / "x.png", test::markedImage());
  ASSERT_FALSE(noFolder.ok());
  EXPECT_NE(noFolder.error().find("x.png"), std::string::npos) << noFolder.error();
  std::filesystem::create_directory(dir_ / "busy.png");  // rename onto a folder fails
  EXPECT_FALSE(writePng(dir_ / "busy.png", test::markedImage()).ok());

  EXPECT_EQ(entries(), 2u) << "only kept.png and the busy folder";
  // Decoding again shows that kept.png still holds the first image, not merely that it exists.
  const ImageResult<Image> back = ImageDecoder().decodeFile(path);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), test::markedImage());
}

}  // namespace
}  // namespace engine
