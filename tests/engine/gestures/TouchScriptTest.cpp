/*
 * Checks that touch scripts, one JSON object per line, are parsed, refused with useful messages
 * and played into a World. Playback feeds the events due by the coming frame and then steps the
 * world, so a gesture sees them in the frame the script names. The failure tests look for parts of
 * the error text: the source name, the line and the key at fault. The file test writes small files
 * in a temporary directory, loads them and removes the directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Limits.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/gestures/PinchRecognizer.h"
#include "engine/gestures/TouchScript.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

TEST(TouchScriptTest, PlaysFrameByFrameIntoAGesture) {
  // A pinch out over three frames, with a blank line and a frame with no events.
  auto script = TouchScript::parse(R"({"frame": 1, "id": 1, "phase": "began", "x": 100, "y": 100}
{"frame": 1, "id": 2, "phase": "began", "x": 200, "y": 100}

{"frame": 3, "id": 1, "phase": "moved", "x": 50, "y": 100}
{"frame": 3, "id": 2, "phase": "moved", "x": 250.5, "y": 100}
{"frame": 4, "id": 1, "phase": "ended", "x": 50, "y": 100}
{"frame": 4, "id": 2, "phase": "canceled", "x": 250.5, "y": 100})");
  ASSERT_EQ(script.events().size(), 6u);
  EXPECT_EQ(script.lastFrame(), 4u);
  // 250.5 has an exact float value, so plain equality is enough.
  EXPECT_EQ(script.events()[3].position.x, 250.5f);
  EXPECT_EQ(script.events()[5].phase, TouchPhase::Canceled);

  World world;
  TouchInput touches(world);
  GestureSystem gestures(world);
  auto pinch = std::make_shared<PinchRecognizer>();
  gestures.add(pinch);
  std::vector<std::pair<std::uint64_t, float>> seen;
  pinch->onRecognized([&](GestureRecognizer&) {
    seen.push_back({world.frameCount(), pinch->deltaScale()});
  });
  int completed = 0;
  pinch->onCompleted([&](GestureRecognizer&) { ++completed; });
  std::vector<std::size_t> fed;
  while (!script.finished()) {
    // Events must be fed before the step that uses them. frameCount is still that of the last
    // finished frame, hence the + 1.
    fed.push_back(script.feedUpTo(touches, world.frameCount() + 1));
    world.step();
  }
  // Frame 2 has no events and still gets its own step; otherwise the events of frame 3 would come
  // too early.
  EXPECT_EQ(fed, (std::vector<std::size_t>{2, 0, 2, 2}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 3u);
  // The distance grows from 100 to 200.5, a scale of 2.005, so the delta from 1 is 1.005.
  EXPECT_NEAR(seen[0].second, 1.005f, 1e-4);
  // One finger ends and the other is canceled in the same frame, yet the gesture completes just
  // once.
  EXPECT_EQ(completed, 1);
}

TEST(TouchScriptTest, BadLinesNameTheLineAndWhatIsWrong) {
  struct Bad {
    const char* text;
    // A part of the expected message, not the whole of it.
    const char* says;
  };
  const std::string ok = R"({"frame": 2, "id": 1, "phase": "began", "x": 1, "y": 1})";
  // Some values are refused for how they are written: 1e3 is a whole number but not accepted as an
  // id, and "1" in quotes is not accepted as a coordinate. Frame 1000001 is one past the limit.
  // The cut-off object at the end shows that a JSON syntax error gets a line number as well.
  for (const Bad& b : {
           Bad{"[1, 2]", "line 1: expected an object"},
           Bad{"{\"frame\": 1, \"id\": 1, \"phase\": \"began\", \"x\": 1}",
               "line 1: missing \"y\""},
           Bad{"{\"frame\": 1, \"id\": 1, \"phase\": \"began\", \"x\": 1, \"y\": 1, \"z\": 0}",
               "unknown key 'z'"},
           Bad{"{\"frame\": -1, \"id\": 1, \"phase\": \"began\", \"x\": 1, \"y\": 1}",
               "\"frame\" must be"},
           Bad{"{\"frame\": 1000001, \"id\": 1, \"phase\": \"began\", \"x\": 1, \"y\": 1}",
               "\"frame\" must be at most 1000000"},
           Bad{"{\"frame\": 1.5, \"id\": 1, \"phase\": \"began\", \"x\": 1, \"y\": 1}",
               "\"frame\" must be"},
           Bad{"{\"frame\": 1, \"id\": 1, \"phase\": \"stationary\", \"x\": 1, \"y\": 1}",
               "\"phase\" must be"},
           Bad{"{\"frame\": 1, \"id\": 1e3, \"phase\": \"began\", \"x\": 1, \"y\": 1}",
               "\"id\" must be"},
           Bad{"{\"frame\": 1, \"id\": 1, \"phase\": \"began\", \"x\": 1e7, \"y\": 1}",
               "\"x\" must be"},
           Bad{"{\"frame\": 1, \"id\": 1, \"phase\": \"began\", \"x\": \"1\", \"y\": 1}",
               "\"x\" must be"},
           Bad{"{\"frame\": 1, \"id\": 1,", "line 1:"},
       }) {
    SCOPED_TRACE(b.text);
    try {
      TouchScript::parse(b.text, "t.jsonl");
      // Reached only if no exception came; it records a failure and lets the remaining cases run.
      ADD_FAILURE() << "parsed";
    } catch (const TouchScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("t.jsonl"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
  try {
    TouchScript::parse(ok + "\n\n" + R"({"frame": 1, "id": 1, "phase": "ended", "x": 1, "y": 1})");
    ADD_FAILURE() << "parsed";
  } catch (const TouchScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("line 3: frame 1 comes after frame 2"), std::string::npos)
        << e.what();
  }
}

TEST(TouchScriptTest, FilesAreBoundedAndMissingOnesFailClearly) {
  auto dir = std::filesystem::temp_directory_path() / "orvel-touch-script-test";
  std::filesystem::create_directories(dir);
  auto big = dir / "big.jsonl";
  {
    // The stream closes at the end of this block, so the file has its full size before load sees
    // it.
    std::ofstream out(big, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(limits::kTouchScriptMaxBytes));  // sparse: one byte past
    out.put('\n');
  }
  EXPECT_THROW(
      {
        try {
          TouchScript::load(big);
        } catch (const TouchScriptError& e) {
          EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
          // Thrown again so that EXPECT_THROW can check the type after the message has been
          // checked here.
          throw;
        }
      },
      TouchScriptError);
  EXPECT_THROW(TouchScript::load(dir / "missing.jsonl"), TouchScriptError);
  auto good = dir / "good.jsonl";
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before it is loaded.
  std::ofstream(good) << R"({"frame": 1, "id": 7, "phase": "began", "x": 3, "y": 4})"
                      << "\n";
  EXPECT_EQ(TouchScript::load(good).events().at(0).id, 7);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
