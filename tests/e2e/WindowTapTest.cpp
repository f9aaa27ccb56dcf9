// The preview window as a user meets it: its buttons tapped by real pointer events of the X
// server (xdotool), each seen by what it makes the core ask of the host, and the window's own
// picture of its labelled controls. Runs under xvfb-run (the _xvfb test entry).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Command.h"
#include "ReferenceImage.h"
#include "Wait.h"
#include "engine/image/ImageDecoder.h"

namespace {

namespace fs = std::filesystem;
using engine::test::runCommand;

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// `orvel run --window` as a child whose standard input the test holds; ended by SIGTERM, which
// the window treats as its close (the screenshot is written then).
struct WindowRun {
  pid_t pid = -1;
  int input = -1;

  WindowRun(const fs::path& dir, const std::string& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 exec ") + ORVEL_EXE +
                            " run --window " + args + " --data-dir " + (dir / "data").string() +
                            " > " + (dir / "calls.jsonl").string() + " 2> " +
                            (dir / "log.txt").string();
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    input = fds[1];
  }
  void send(const std::string& line) {
    const std::string l = line + "\n";
    ASSERT_EQ(::write(input, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  // The exit status after a close.
  int close() {
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  ~WindowRun() {
    if (input >= 0) ::close(input);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

TEST(PreviewWindow, TappedButtonsReachTheHostAndItsControlsAreLabelled) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (the _xvfb test entry gives one)";
  ASSERT_TRUE(engine::test::onPath("xdotool")) << "xdotool is missing (scripts/packages.txt)";
  const fs::path dir =
      fs::temp_directory_path() / ("orvel-window-tap-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  WindowRun run(dir,
                "--scene _PreviewScreen --stdin --screenshot " + (dir / "window.png").string());
  ASSERT_GT(run.pid, 0);
  auto found = runCommand("xdotool search --sync --pid " + std::to_string(run.pid) + " | head -1");
  ASSERT_EQ(found.status, 0);
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(window.empty()) << readAll(dir / "log.txt");

  auto callsNamed = [&](const std::string& method) {
    return occurrences(readAll(dir / "calls.jsonl"), "\"method\":\"" + method + "\"");
  };
  auto waitFor = [&](const std::string& method, std::size_t count) {
    return engine::test::stepUntil(
        [&] { return callsNamed(method) >= count; },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
        std::chrono::seconds(30));
  };
  // The same panel asked for by a host message first: once it answers, the preview runs and
  // takes pointer events.
  run.send(R"({"object": "SettingController", "method": "ShowTextPanel", "arg": ""})");
  ASSERT_TRUE(waitFor("NoEditableTextPanel", 1)) << readAll(dir / "log.txt");

  // Canvas points (720 x 1280, origin at the bottom left) of each button's middle, and the host
  // call a tap makes. The window is 405 x 720: the canvas scaled by 0.5625.
  struct Case {
    const char* button;
    int x, y;
    const char* call;
    std::size_t count;
  } cases[] = {
      {"Text", 120, 190, "NoEditableTextPanel", 2},  // no template: no text to edit
      {"Save", 360, 95, "ExportVideo", 1},
      {"Back", 70, 1180, "mShowBackFromPreviewDailog", 1},
  };
  for (const Case& c : cases) {
    const int px = c.x * 405 / 720, py = (1280 - c.y) * 720 / 1280;
    // Press and release in one go, as a quick tap does: both land in one frame.
    auto tap = runCommand("xdotool mousemove --window " + window + " " + std::to_string(px) + " " +
                          std::to_string(py) + " click 1");
    ASSERT_EQ(tap.status, 0) << c.button;
    EXPECT_TRUE(waitFor(c.call, c.count)) << c.button << "\n" << readAll(dir / "calls.jsonl");
  }
  ASSERT_EQ(run.close(), 0) << readAll(dir / "log.txt");
  const std::string calls = readAll(dir / "calls.jsonl");
  EXPECT_NE(calls.find(R"("args":["currentActivity","particle"],)"
                       R"("class":"com.root.bridge.AndroidPluginClass","method":"ExportVideo")"),
            std::string::npos)
      << calls;
  // Nothing else: a tap reaches its own button only.
  EXPECT_EQ(occurrences(calls, "\n"), 4u) << calls;

  // The window's picture: every button labelled, no inert squares beside the preview.
  auto shot = engine::ImageDecoder().decodeFile(dir / "window.png");
  ASSERT_TRUE(shot) << shot.error();
  engine::PixelImage image;
  image.width = static_cast<int>(shot.value().width());
  image.height = static_cast<int>(shot.value().height());
  image.rgba.assign(shot.value().pixels().begin(), shot.value().pixels().end());
  EXPECT_TRUE(engine::test::matchesReference(image, "preview_window_controls"));
  fs::remove_all(dir);
}

}  // namespace
