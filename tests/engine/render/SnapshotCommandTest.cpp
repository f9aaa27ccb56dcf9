// The desktop command's pictures: `orvel snapshot` of the screen and of one camera, and the
// preview window's last frame, which must match the headless snapshot of the same scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/image/ImageDecoder.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// The process id and the running test's name are both in the path, so test processes running side
// by side never share a directory. A failed ASSERT returns from the test body, and the destructor
// still removes the tree. An instance has to be made inside a running test, because
// current_test_info() is null outside one.
struct TempDir {
  fs::path path = fs::temp_directory_path() /
                  cat("orvel-snapshot-", ::getpid(), "-",
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// Runs the command through the shell and gives back its exit code. env is pasted directly in front
// of the executable, so a non-empty one must end with a space, as "ASAN_OPTIONS=detect_leaks=0 "
// does. The redirection truncates log.txt, so after several calls in one test the log holds just
// the last one's output.
int orvel(const std::string& args, const fs::path& dir, const std::string& env = "") {
  std::string cmd = cat(env, ORVEL_EXE, " ", args, " --data-dir ", (dir / "data").string(), " > ",
                        (dir / "log.txt").string(), " 2>&1");
  int st = std::system(cmd.c_str());
  // A run killed by a signal has no exit code. The -1 given for it cannot equal the 0, 1 or 2 the
  // tests expect, so a crash never passes for an ordinary refusal.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Decodes a picture into the form the comparisons take. A failure is recorded without ending the
// test, and the empty image that comes back makes the caller's size checks fail next. The JPEG
// test reads its .JPG through this as well.
PixelImage readPng(const fs::path& path) {
  auto r = ImageDecoder().decodeFile(path);
  PixelImage out;
  if (!r) {
    ADD_FAILURE() << path << ": " << r.error();
    return out;
  }
  out.width = static_cast<int>(r.value().width());
  out.height = static_cast<int>(r.value().height());
  out.rgba.assign(r.value().pixels().begin(), r.value().pixels().end());
  return out;
}

// Both sides of each comparison use this same scene and size, so their pictures can be compared
// pixel by pixel.
constexpr const char* kScene = "--scene render_demo --width 270 --height 480";

TEST(SnapshotCommand, ScreenAndCameraPictures) {
  TempDir dir;
  ASSERT_EQ(orvel(cat("snapshot ", kScene, " --frames 2 --screen -o ",
                      (dir.path / "screen.png").string()),
                  dir.path),
            0);
  PixelImage screen = readPng(dir.path / "screen.png");
  ASSERT_EQ(screen.width, 270);
  ASSERT_EQ(screen.height, 480);
  EXPECT_TRUE(matchesReference(screen, "render_demo_270x480"));

  // The camera alone: no overlay bar at the top, its background there instead.
  ASSERT_EQ(orvel(cat("snapshot ", kScene, " --camera 'Main Camera' -o ",
                      (dir.path / "camera.png").string()),
                  dir.path),
            0);
  PixelImage camera = readPng(dir.path / "camera.png");
  ASSERT_EQ(camera.width, 270);
  EXPECT_TRUE(near(camera.at(135, 10), {0x1E, 0x2A, 0x44, 255}));
  EXPECT_FALSE(near(screen.at(135, 10), {0x1E, 0x2A, 0x44, 255}));

  // Two kinds of refusal are told apart: options that contradict each other end with 2, while a
  // well-formed command naming a camera or a scene that does not exist ends with 1.
  EXPECT_EQ(orvel(cat("snapshot ", kScene, " --screen --camera X -o x.png"), dir.path), 2);
  EXPECT_EQ(orvel(cat("snapshot ", kScene, " --camera Nobody -o ", (dir.path / "x.png").string()),
                  dir.path),
            1);
  EXPECT_EQ(orvel(cat("snapshot --scene no_such_scene --screen -o ", (dir.path / "x.png").string()),
                  dir.path),
            1);
  // Both runs that were given this path failed, and neither may leave a picture behind.
  EXPECT_FALSE(fs::exists(dir.path / "x.png"));
}

TEST(SnapshotCommand, TheNameChoosesPngOrJpegAndAnyOtherIsRefused) {
  TempDir dir;
  ASSERT_EQ(orvel(cat("snapshot ", kScene, " --frames 2 --screen -o ",
                      (dir.path / "screen.png").string()),
                  dir.path),
            0);
  // The extension is in capitals here, so the choice of format has to ignore case.
  ASSERT_EQ(orvel(cat("snapshot ", kScene, " --frames 2 --screen -o ",
                      (dir.path / "screen.JPG").string()),
                  dir.path),
            0);
  auto info = ImageDecoder::probeFile(dir.path / "screen.JPG");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info.value().format, ImageFormat::Jpeg);
  // The same picture, within what JPEG's loss allows on flat and edged areas alike.
  PixelImage png = readPng(dir.path / "screen.png"), jpeg = readPng(dir.path / "screen.JPG");
  ASSERT_EQ(jpeg.width, png.width);
  ASSERT_EQ(jpeg.height, png.height);
  double sum = 0;
  // Every fourth byte is alpha and is left out, which is why the mean below divides by three
  // channels per pixel. At 270x480 that is 388800 samples, so the summed difference has to stay
  // under 1166400.
  for (std::size_t i = 0; i < png.rgba.size(); ++i)
    if (i % 4 != 3) sum += std::abs(int(png.rgba[i]) - int(jpeg.rgba[i]));
  EXPECT_LT(sum / (png.width * png.height * 3.0), 3.0);
  // An unknown extension ends with 2, like contradictory options, and no file appears.
  EXPECT_EQ(orvel(cat("snapshot ", kScene, " --screen -o ", (dir.path / "screen.gif").string()),
                  dir.path),
            2);
  EXPECT_FALSE(fs::exists(dir.path / "screen.gif"));
}

TEST(SnapshotCommand, PreviewWindowMatchesTheHeadlessSnapshot) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (the _xvfb test entry gives one)";
  TempDir dir;
  // Three frames are asked for here and again in the window run, so both pictures show the scene
  // at the same point.
  ASSERT_EQ(orvel(cat("snapshot ", kScene, " --frames 3 --screen -o ",
                      (dir.path / "headless.png").string()),
                  dir.path),
            0);
  // The display's client libraries keep a few allocations to the end of the process, which a
  // leak-checking build would report as the command's failure.
  ASSERT_EQ(orvel(cat("run --window ", kScene, " --frames 3 --screenshot ",
                      (dir.path / "window.png").string()),
                  dir.path, "ASAN_OPTIONS=detect_leaks=0 "),
            0)
      << "see " << (dir.path / "log.txt");
  PixelImage headless = readPng(dir.path / "headless.png"),
             window = readPng(dir.path / "window.png");
  ASSERT_EQ(window.width, headless.width);
  ASSERT_EQ(window.height, headless.height);
  // Counts pixels, not channels: one that differs beyond the tolerance adds one, however far off
  // it is. The sizes were asserted equal first, so the same x and y are valid in both images.
  int differing = 0;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x)
      if (!near(window.at(x, y), headless.at(x, y), kReferenceTolerance)) ++differing;
  // A small share of outlying pixels is let through. The product is cut down to a whole number, so
  // the limit never rounds up.
  EXPECT_LE(differing, static_cast<int>(kReferenceOutlierShare * window.width * window.height));
}

TEST(SnapshotCommand,
     PreviewWindowTakesHostMessagesFromStandardInputAndWritesItsScreenshotAsNamed) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (the _xvfb test entry gives one)";
  TempDir dir;
  {
    // The inner block closes the stream, so the line is flushed to disk before the command opens
    // the file as its input.
    std::ofstream in(dir.path / "in.jsonl");
    in << R"({"object": "Responder", "method": "Ping", "arg": "from stdin"})"
       << "\n";
  }
  // The input redirection travels inside args, ahead of the --data-dir that orvel() appends. The
  // shell takes redirections anywhere in a command, so the options after it still reach the
  // program.
  ASSERT_EQ(orvel(cat("run --window --scene demo_next --frames 20 --stdin --screenshot ",
                      (dir.path / "window.jpg").string(), " < ", (dir.path / "in.jsonl").string()),
                  dir.path, "ASAN_OPTIONS=detect_leaks=0 "),
            0)
      << "see " << (dir.path / "log.txt");
  std::ifstream log(dir.path / "log.txt");
  const std::string printed((std::istreambuf_iterator<char>(log)),
                            std::istreambuf_iterator<char>());
  // The message's argument has to come back as the second entry of the printed args, which shows
  // that the line was read from standard input and delivered. log.txt holds standard output and
  // standard error together.
  EXPECT_NE(printed.find(R"("args":["currentActivity","from stdin","1"])"), std::string::npos)
      << printed;
  auto info = ImageDecoder::probeFile(dir.path / "window.jpg");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info.value().format, ImageFormat::Jpeg);
}

}  // namespace
}  // namespace engine::test
