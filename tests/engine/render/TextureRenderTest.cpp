// Textures from image files on workers, decoded into an existing texture, and readback of what
// cameras drew without stalling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuTexture.h"
#include "engine/image/PngWriter.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextureRequest.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/WorkerOperation.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// The path depends on the process id alone, so two instances alive at once in one process would
// share the directory, and the first to go would delete it for both.
struct TempDir {
  fs::path path = fs::temp_directory_path() / cat("orvel-render-tex-", ::getpid());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// Encodes a picture of one solid colour, so a test can check any pixel of it without caring about
// position or scaling.
std::vector<std::uint8_t> pngBytes(std::uint32_t w, std::uint32_t h, Rgba8 c) {
  Image image(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image.at(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return encodePng(image).value();
}

// The stream is a temporary that closes at the end of the statement, so the whole file is on disk
// before a request opens it.
void writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(TextureRequestTest, FilesDecodeOnWorkersAndBadOnesGiveAnErrorAndNoTexture) {
  RenderWorld w(32, 32);
  // Declared after the world it refers to, so it is destroyed before that world.
  OperationPump pump(w.world(), true);
  TempDir dir;
  auto good = pngBytes(6, 4, {10, 20, 30, 255});
  writeBytes(dir.path / "good.png", good);
  // Half a PNG still begins like a real one and fails partway through, unlike text.png, which is
  // no image from its first byte.
  writeBytes(dir.path / "cut.png", std::span(good).first(good.size() / 2));
  writeBytes(dir.path / "text.png", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});

  auto ok = TextureRequest::get("file://" + (dir.path / "good.png").string());
  auto cut = TextureRequest::get((dir.path / "cut.png").string());
  auto text = TextureRequest::get((dir.path / "text.png").string());
  auto missing = TextureRequest::get((dir.path / "none.png").string());
  auto scheme = TextureRequest::get("http://example.invalid/a.png");
  // One step is enough for all five requests to be done, the failed ones included.
  w.world().step();

  ASSERT_TRUE(ok->isDone());
  ASSERT_TRUE(ok->ok()) << ok->error();
  ASSERT_NE(ok->texture(), nullptr);
  EXPECT_EQ(ok->texture()->width(), 6);
  EXPECT_EQ(ok->texture()->height(), 4);
  // The raw pointers are borrowed from the handles above, which stay in scope for the whole loop.
  for (auto* bad : {cut.get(), text.get(), missing.get(), scheme.get()}) {
    ASSERT_TRUE(bad->isDone());
    EXPECT_FALSE(bad->ok());
    EXPECT_FALSE(bad->error().empty());
    EXPECT_EQ(bad->texture(), nullptr);
  }
  // The message names the file, so a failure can be traced to its source.
  EXPECT_NE(cut->error().find("cut.png"), std::string::npos) << cut->error();
}

TEST(TextureRequestTest, BytesDecodeIntoAnExistingTextureThatOthersKeepShowing) {
  RenderWorld w(32, 32);
  OperationPump pump(w.world(), true);
  auto texture = std::make_shared<Texture>(128, 128);
  auto* raw =
      w.rect(w.canvas("Canvas"), "Raw", {0, 0}, {1, 1}, {0, 0}, {0, 0})->addComponent<UiRawImage>();
  raw->texture = texture;
  PixelImage before = w.frame();
  EXPECT_TRUE(near(before.at(16, 16), {0, 0, 0, 255}));  // transparent black over black
  // Kept as a bare address to compare identity later; the texture holds the object.
  auto gpuBefore = texture->gpu(w.render().gpu()).get();

  auto op = TextureRequest::decode(pngBytes(40, 30, {0, 200, 0, 255}), texture);
  // Until the operation is published the texture keeps its size and pixels.
  EXPECT_EQ(texture->width(), 128);
  // This frame both publishes the decoded picture and draws it, so the green already shows in the
  // image it returns.
  PixelImage after = w.frame();
  ASSERT_TRUE(op->ok()) << op->error();
  EXPECT_EQ(op->texture(), texture);
  EXPECT_EQ(texture->width(), 40);
  EXPECT_EQ(texture->height(), 30);
  EXPECT_TRUE(near(after.at(16, 16), {0, 200, 0, 255}));
  // The same GPU texture object, resized: whoever held it sees the new picture.
  EXPECT_EQ(texture->gpu(w.render().gpu()).get(), gpuBefore);
  EXPECT_EQ(gpuBefore->width(), 40);

  // Three bytes are no image. The operation fails and the target keeps the 40-pixel width from the
  // decode before.
  auto bad = TextureRequest::decode({1, 2, 3}, texture);
  w.frame();
  EXPECT_FALSE(bad->ok());
  EXPECT_EQ(bad->texture(), nullptr);
  EXPECT_EQ(texture->width(), 40);
}

TEST(ReadbackTest, CameraTexturesReadBackInOrderWithoutStalling) {
  RenderWorld w(16, 16);
  // The target is 24 wide and the screen 16, so a readback of width 24 can't have come from the
  // screen.
  auto target = std::make_shared<RenderTexture>(24, 16, ColorFormat::Rgb565, DepthFormat::None);
  Camera* camera = w.camera("Camera", {0, 0, -10}, 1);
  camera->targetTexture = target;
  std::vector<ReadbackFrame> frames;
  ReadbackFrame f;
  for (int i = 0; i < 5; ++i) {
    // Each frame gets its own red, so a picture delivered out of order or twice would show the
    // wrong colour. For i = 0 to 4 the expected bytes are 0, 64, 128, 191 and 255.
    camera->backgroundColor = {i * 0.25f, 0, 1, 1};
    w.world().step();
    // The loop index goes in as the tag and comes back as ReadbackFrame::frame, which ties each
    // picture to its request.
    w.render().requestCameraReadback(*camera, static_cast<std::uint64_t>(i));
    while (w.render().takeReadback(f)) frames.push_back(f);
  }
  // Pictures that were not ready inside the loop are completed here and collected by the second
  // drain.
  w.render().finishReadbacks();
  while (w.render().takeReadback(f)) frames.push_back(f);
  ASSERT_EQ(frames.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].frame, static_cast<std::uint64_t>(i));
    ASSERT_EQ(frames[i].image.width, 24);
    // Rgb565 keeps five bits of red, steps of about 8 in 255, so rounding alone can move a value
    // by about 4. The tolerance of 5 covers that.
    EXPECT_TRUE(near(frames[i].image.at(3, 3),
                     {static_cast<std::uint8_t>(std::lround(i * 63.75)), 0, 255, 255}, 5));
  }
}

}  // namespace
}  // namespace engine::test
