// Temporary names, the files an interrupt removes, and the sweep of what a killed process left:
// the sweep must take exactly the stale files of its own form and nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/core/TempFile.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, removed again at the end, so a sweep can meet only files
// the test put there.
class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs at the same time apart, and the test's name keeps the tests of
    // one run apart.
    dir_ = fs::temp_directory_path() /
           ("orvel-tempfile-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an earlier run that never reached TearDown
    // is emptied first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a one-byte file and then sets its write time back by `age`. The order matters: the
  // stream is a temporary that closes at the end of its statement, and a later write would make
  // the file new again.
  fs::path touch(const std::string& name, std::chrono::seconds age = std::chrono::seconds(0)) {
    const fs::path p = dir_ / name;
    std::ofstream(p) << "x";
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    return p;
  }

  // The id of a process that has ended.
  static long deadPid() {
    // The child leaves through _exit, so it runs none of the exit handlers it inherited from the
    // test program. waitpid then reaps it; until that, the id would still belong to a zombie and
    // could look alive.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

  fs::path dir_;
};

TEST_F(TempFileTest, NamesAreUniqueBesideTheFinalAndFitTheNameLimit) {
  std::set<fs::path> seen;
  for (int i = 0; i < 100; ++i) {
    const fs::path t = engine::temporaryNameFor(dir_ / "out.mp4");
    EXPECT_EQ(t.parent_path(), dir_);
    EXPECT_TRUE(t.filename().string().starts_with(".out.mp4." + std::to_string(getpid()) + "-"))
        << t;
    // insert gives false in `second` for a name already in the set, so a repeat fails here.
    EXPECT_TRUE(seen.insert(t).second) << t;
  }
  // 255 characters already fill the usual limit for one name, so the added process id and number
  // fit only if the name itself is shortened.
  const fs::path longest = engine::temporaryNameFor(dir_ / std::string(255, 'a'));
  EXPECT_LE(longest.filename().string().size(), 255u);
  std::ofstream(longest) << "x";  // the file system takes it
  EXPECT_TRUE(fs::exists(longest));
}

TEST_F(TempFileTest, TheSweepTakesOnlyStaleFilesOfItsOwnFormWhoseWriterIsGone) {
  const auto old = std::chrono::seconds(60);
  // The parent's id serves as a writer that is still running and is not this process.
  const std::string dead = std::to_string(deadPid()), live = std::to_string(getppid());
  const fs::path stale = touch(".a.mp4." + dead + "-1.part", old);
  // A temporary name made for a file that was itself temporary: the inner name is that of `stale`,
  // so a sweep for a.mp4 has to take both.
  const fs::path nested =
      touch("..a.mp4." + dead + "-1.part." + dead + "-2.part", old);  // a step's own
  const fs::path longName = touch("." + std::string(200, 'b') + "." + dead + "-7.part", old);
  const fs::path kept[] = {
      touch(".a.mp4." + live + "-1.part", old),  // its writer still runs
      touch(".a.mp4." + dead + "-2.part"),       // written after the sweep's start
      touch("a.mp4", old),                       // a finished file
      touch(".a.mp4.part", old),                 // not a name of this form
      touch(".a.mp4." + dead + "-x.part", old),
      touch("preferences.json", old),
  };
  fs::create_directory(dir_ / (".c.mp4." + dead + "-3.part"));  // a folder of that name
  fs::create_symlink(stale, dir_ / (".d.mp4." + dead + "-4.part"));
  // The start lies between the two ages: files set back 60 seconds are older than it, those
  // touched just now are newer.
  const auto start = fs::file_time_type::clock::now() - std::chrono::seconds(10);

  EXPECT_EQ(engine::sweepStaleTemporaries(dir_, start, "other.mp4"), 0);  // only that output's
  // Two are `stale` and `nested`. `longName` is just as old but belongs to another output, so it
  // stays until the sweep that names none.
  EXPECT_EQ(engine::sweepStaleTemporaries(dir_, start, "a.mp4"), 2);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_TRUE(fs::exists(longName));
  EXPECT_EQ(engine::sweepStaleTemporaries(dir_, start), 1);
  EXPECT_FALSE(fs::exists(longName));
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(dir_ / (".c.mp4." + dead + "-3.part")));
  // The link's target went with the second sweep. is_symlink looks at the link itself, so it still
  // holds for a dangling one.
  EXPECT_TRUE(fs::is_symlink(dir_ / (".d.mp4." + dead + "-4.part")));
  EXPECT_EQ(engine::sweepStaleTemporaries(dir_ / "none", start), 0);
}

TEST_F(TempFileTest, FilesInFlightAreRemovedUntilReleased) {
  const fs::path a = touch("a"), b = touch("b"), c = touch("c");
  engine::FileInFlight fa(a), fb(b);
  {
    engine::FileInFlight fc(c);  // gone out of scope: no longer covered
  }
  // The move hands the cover of b on: b must still be removed, though `fb` no longer stands for
  // it.
  engine::FileInFlight moved = std::move(fb);
  fa.release();
  engine::removeFilesInFlight();
  EXPECT_TRUE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(c));
}

TEST_F(TempFileTest, RenameNoReplaceKeepsWhatIsThere) {
  const fs::path from = touch("from"), to = touch("to");
  // Opening for writing drops the "x" from touch, so the text tells this file from `from` if the
  // rename replaced it.
  std::ofstream(to) << "kept";
  EXPECT_EQ(engine::renameNoReplace(from, to), std::errc::file_exists);
  EXPECT_TRUE(fs::exists(from));
  std::ifstream in(to);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  // The result converts to false when there is no error, so this expects the rename to succeed.
  EXPECT_FALSE(engine::renameNoReplace(from, dir_ / "new"));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::exists(dir_ / "new"));
}

}  // namespace
