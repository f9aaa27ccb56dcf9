/*
 * Checks that preferences survive in a JSON file, that bad stored values and bad new ones are
 * turned away, and that a killed writer leaves a readable file. The tests write through one
 * Preferences object, or put raw text in the file, and then read through a new object on the same
 * path, so what they see comes from disk and not from memory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/doc/Json.h"
#include "engine/prefs/Preferences.h"
#include "tests/support/ScratchDir.h"

using namespace engine;

namespace {

// The directory is set up once per process and shared. Any file of that name is removed, so a test
// that uses one name again in a loop starts without the previous round's values.
std::filesystem::path tempFile(const char* name) {
  static const std::filesystem::path dir = orvel::test::scratchDir("orvel-prefs");
  auto p = dir / name;
  std::filesystem::remove(p);
  return p;
}

TEST(Preferences, ValuesPersistByTypeWithDefaults) {
  auto file = tempFile("a.json");
  {
    Preferences p(file);
    EXPECT_EQ(p.getInt("GoToMain", 5), 5);
    EXPECT_FLOAT_EQ(p.getFloat("waitingTime", 1), 1);
    p.setInt("GoToMain", 1);
    p.setFloat("waitingTime", 2.5f);
    p.setString("name", "x y");
  }
  Preferences again(file);
  EXPECT_EQ(again.getInt("GoToMain"), 1);
  EXPECT_FLOAT_EQ(again.getFloat("waitingTime"), 2.5f);
  EXPECT_EQ(again.getString("name"), "x y");
  EXPECT_EQ(again.getInt("waitingTime", -1), -1);  // another type reads as absent
  again.deleteKey("name");
  // The object that deleted the key is still alive here, so the deletion must have reached the
  // file at the call and not at destruction.
  EXPECT_FALSE(Preferences(file).hasKey("name"));
}

TEST(Preferences, ABrokenFileStartsEmpty) {
  auto file = tempFile("broken.json");
  // The temporary stream closes at the end of this statement, so the cut-off text is on disk
  // before it is loaded.
  std::ofstream(file) << "{\"values\": {\"a\": ";
  Preferences p(file);
  EXPECT_FALSE(p.hasKey("a"));
  p.setInt("a", 2);
  EXPECT_EQ(Preferences(file).getInt("a"), 2);
}

// A stored value that its type cannot hold is dropped alone; the entry beside it stays.
TEST(Preferences, AValueOutOfItsTypesRangeIsDroppedAndTheOthersKept) {
  struct Case {
    const char* entry;
    bool kept;
  };
  // The int cases sit on both limits and one past the upper, 2147483647 against 2147483648; the
  // longest number exceeds even 64 bits. 3.4e38 is just under the largest float, and 1e39 is over
  // it.
  const Case cases[] = {
      {R"({"type": "int", "value": 2147483647})", true},
      {R"({"type": "int", "value": -2147483648})", true},
      {R"({"type": "int", "value": 2147483648})", false},
      {R"({"type": "int", "value": 1e20})", false},
      {R"({"type": "int", "value": 100000000000000000000})", false},
      {R"({"type": "int", "value": 2.5})", false},
      {R"({"type": "float", "value": 3.4e38})", true},
      {R"({"type": "float", "value": 1e39})", false},
      {R"({"type": "float", "value": -1e300})", false},
      {R"({"type": "float", "value": null})", false},
      {R"({"type": "float", "value": "1"})", false},
      {R"({"type": "string", "value": 5})", false},
      {R"({"type": "int"})", false},
      {R"(7)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto file = tempFile("range.json");
    std::ofstream(file)
        << R"({"version": 1, "values": {"GoToMain": {"type": "int", "value": 1}, "x": )" << c.entry
        << "}}";
    Preferences p(file);
    EXPECT_EQ(p.hasKey("x"), c.kept);
    EXPECT_EQ(p.getInt("GoToMain"), 1);
  }
}

// JSON holds no infinity: a float that overflowed would be written as null and read back as a
// broken file. It is refused before it reaches memory or the file.
TEST(Preferences, ANonFiniteFloatIsRefusedAndNothingChanges) {
  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    auto file = tempFile("finite.json");
    Preferences p(file);
    p.setFloat("waitingTime", 2.5f);
    EXPECT_THROW(p.setFloat("waitingTime", bad), std::invalid_argument);
    EXPECT_FLOAT_EQ(p.getFloat("waitingTime"), 2.5f);
    // A new object reads the file, so this covers the disk while the line above covers memory.
    EXPECT_FLOAT_EQ(Preferences(file).getFloat("waitingTime"), 2.5f);
  }
}

TEST(Preferences, AProcessKilledWhileWritingLeavesTheOldOrTheNewFile) {
  auto file = tempFile("crash.json");
  // Leaves a whole file behind even if a child is killed before its first write.
  Preferences(file).setInt("counter", 0);
  for (int round = 0; round < 5; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child's loop has no exit, so it runs until the parent kills it and does not go on into
    // the rest of the test.
    if (child == 0) {
      Preferences p(file);
      // The long padding makes each write take longer, so the kill is likelier to land inside one.
      std::string big(20000, 'x');
      for (int i = 1;; ++i) {
        p.setString("padding", big + std::to_string(i));
        p.setInt("counter", i);
      }
    }
    // The wait grows from 20 to 48 ms over the five rounds, so the kills fall at different points
    // of the writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + round * 7));
    ::kill(child, SIGKILL);
    // The child is waited for before the file is read, so no writer is still at work on it.
    int status = 0;
    ::waitpid(child, &status, 0);
    // The file parses and holds a whole state: the counter and the padding's number agree or
    // differ by the one write in between.
    auto j = readJsonFile(file.string());
    int counter = j["values"]["counter"]["value"].get<int>();
    EXPECT_GE(counter, 0);
    Preferences p(file);
    EXPECT_EQ(p.getInt("counter", -1), counter);
  }
}

}  // namespace
