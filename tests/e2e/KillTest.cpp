// orvel render killed at random moments, the save and the sound-track join included. A kill never
// leaves a file under the output's name; SIGKILL may leave temporary files, which the next run
// sweeps; SIGINT and SIGTERM leave nothing at all. Moments are drawn from a seed that a failure
// prints, so a failing run can be replayed with ORVEL_KILL_SEED.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Command.h"
#include "Wait.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvel-kill-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    // 2 s of the song: long enough to be hit while recording, saving and joining.
    std::ofstream(dir_ / "request.json")
        << R"({"template": {"imagesPath": [], "SongPath": "songs/beat_20s.wav", "AudioStartTime": "5",
                "AudioEndTime": "7", "CurrentSize": "0", "IsVideo": "0"}})";
    const char* given = std::getenv("ORVEL_KILL_SEED");
    seed_ =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    random_.seed(seed_);
  }
  void TearDown() override {
    if (!std::getenv("KEEP")) fs::remove_all(dir_);
  }

  fs::path out() const { return dir_ / "out" / "video.mp4"; }

  // orvel render in the content folder; api 23 has the host join the song, 24 only move the file.
  pid_t start(int api) const {
    const std::string request = (dir_ / "request.json").string(), output = out().string(),
                      data = (dir_ / "data").string(), level = std::to_string(api);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(kContent.c_str()) != 0) _exit(127);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execl(ORVEL_EXE, ORVEL_EXE, "render", request.c_str(), "-o", output.c_str(), "--quality",
            "360", "--api-level", level.c_str(), "--data-dir", data.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // A failed fork gives -1, and a signal to -1 goes to every process the test may signal.
    if (child < 0) throw std::runtime_error("fork failed");
    return child;
  }

  // Files that are neither the request nor the core's preferences.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (e.is_directory() || name == "request.json" || name == "preferences.json") continue;
      found.push_back(e.path());
    }
    return found;
  }

  static bool anyPart(const fs::path& folder) {
    std::error_code err;
    for (fs::directory_iterator it(folder, err), end; !err && it != end; it.increment(err))
      if (it->path().filename().string().ends_with(".part")) return true;
    return false;
  }

  // Waits for `ready` (or the end of the run), then `delay` more, then sends `signal`. The wait
  // status, or -1 when the run completed before the signal.
  int killWhen(pid_t child, const std::function<bool()>& ready, std::chrono::microseconds delay,
               int signal) {
    const auto deadline = Clock::now() + engine::test::waitLimit(std::chrono::seconds(120));
    int status = 0;
    while (!ready()) {
      if (waitpid(child, &status, WNOHANG) == child) return -1;
      if (Clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::this_thread::sleep_for(delay);
    if (waitpid(child, &status, WNOHANG) == child) return -1;
    if (child <= 0) throw std::runtime_error("no child to signal");
    kill(child, signal);
    waitpid(child, &status, 0);
    // Done before the signal came (it reached the process at its exit): as good as a whole run.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? -1 : status;
  }

  // One run killed at a drawn moment: any time in the run, once it records, or once it saves
  // (the output's temporary file is there: the join, the check, the rename).
  int runAndKill(int i, int signal, double runSeconds) {
    const int api = i % 2 ? 23 : 24;
    const pid_t child = start(api);
    const auto began = Clock::now();
    std::uniform_real_distribution<double> anyTime(0, runSeconds * 1.1), soon(0, 0.15);
    switch (i % 3) {
      case 0: {
        const auto at = began + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(anyTime(random_)));
        return killWhen(
            child, [&] { return Clock::now() >= at; }, {}, signal);
      }
      case 1:
        return killWhen(
            child, [&] { return anyPart(dir_ / "data"); },
            std::chrono::microseconds(static_cast<long>(anyTime(random_) * 0.5e6)), signal);
      default:
        return killWhen(
            child, [&] { return anyPart(dir_ / "out"); },
            std::chrono::microseconds(static_cast<long>(soon(random_) * 1e6)), signal);
    }
  }

  // A kill after the rename onto the output (the process was ending) finds the finished video
  // there, which is right; anything else under that name is not. Clears it for the next round.
  bool finishedVideoAtOutput() const {
    if (!fs::exists(out())) return false;
    const std::string info =
        engine::test::runCommand(
            "ffprobe -v error -show_entries stream=codec_type,duration -of compact '" +
            out().string() + "'")
            .out;
    EXPECT_NE(info.find("codec_type=video|duration=2.0"), std::string::npos) << info;
    EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
    fs::remove(out());
    return true;
  }

  double timeOneRun() {
    const auto began = Clock::now();
    int status = 0;
    waitpid(start(23), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a whole run failed";
    fs::remove(out());
    return std::chrono::duration<double>(Clock::now() - began).count();
  }

  fs::path dir_;
  unsigned seed_ = 0;
  std::mt19937 random_;
};

TEST_F(KillTest, SigkillNeverLeavesTheOutputAndTheNextRunSweepsWhatItLeft) {
  SCOPED_TRACE(::testing::Message() << "ORVEL_KILL_SEED=" << seed_);
  const double runSeconds = timeOneRun();
  int killed = 0, inRecording = 0, inSave = 0;
  for (int i = 0; killed < 22 && i < 120; ++i) {
    SCOPED_TRACE(i);
    const int status = runAndKill(i, SIGKILL, runSeconds);
    if (status == -1) {  // finished first: a whole video, cleared for the next round
      EXPECT_TRUE(fs::exists(out()));
      fs::remove(out());
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    if (finishedVideoAtOutput()) continue;
    ++killed;
    inRecording += anyPart(dir_ / "data");
    inSave += anyPart(dir_ / "out");
  }
  EXPECT_GE(killed, 20);
  // The kills did reach files in flight, in the recording and in the save.
  std::cout << killed << " kills, " << inRecording << " left a recording, " << inSave
            << " a save\n";
  EXPECT_GT(inRecording, 0);
  EXPECT_GT(inSave, 0);
  // What the killed runs left is theirs to sweep: a whole run afterwards leaves its video alone.
  timeOneRun();
  ASSERT_TRUE(!fs::exists(out()));
  int status = 0;
  waitpid(start(23), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<fs::path> left = leftovers();
  ASSERT_EQ(left.size(), 1u) << (left.size() > 1 ? left[1].string() : "");
  EXPECT_EQ(left[0], out());
}

TEST_F(KillTest, SigintAndSigtermLeaveNothingAtAll) {
  SCOPED_TRACE(::testing::Message() << "ORVEL_KILL_SEED=" << seed_);
  const double runSeconds = timeOneRun();
  for (int signal : {SIGINT, SIGTERM}) {
    int ended = 0;
    for (int i = 0; ended < 10 && i < 60; ++i) {
      SCOPED_TRACE(::testing::Message() << "signal " << signal << " round " << i);
      const int status = runAndKill(i, signal, runSeconds);
      if (status == -1) {
        fs::remove(out());
        continue;
      }
      if (finishedVideoAtOutput()) continue;
      ++ended;
      // 128 + the signal from the handler, or the signal itself before there was anything to
      // remove.
      EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) ||
                  (WIFSIGNALED(status) && WTERMSIG(status) == signal))
          << status;
      for (const fs::path& p : leftovers()) ADD_FAILURE() << "left behind: " << p;
    }
    EXPECT_GE(ended, 8);
  }
}

}  // namespace
