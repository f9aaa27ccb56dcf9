/*
 * End-to-end tests that run the built program through a shell in a scratch folder and judge it by
 * exit status, captured standard output and the files it leaves. A test first writes its inputs
 * (scripts, manifests, source folders), passes their paths on the command line, then compares what
 * came back. The statuses expected here follow one scheme: 0 for success, 1 for a well-formed
 * request that cannot be carried out, 2 for a command line that is itself wrong. Some checks call
 * ffprobe to look inside a finished video, so that tool has to be installed.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "Command.h"
#include "tests/engine/archive/ZipFixtures.h"
#include "tests/support/ScratchDir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Result = engine::test::CommandResult;

// The arguments are pasted unquoted into a shell command, so a caller may add a redirection of its
// own, as the streaming check does with "> file". Standard error is dropped, which keeps log lines
// out of the exact comparisons of `out`.
Result run(const std::string& args) {
  return engine::test::runCommand(std::string(ORVEL_EXE) + " " + args + " 2>/dev/null");
}

std::filesystem::path tempDir() { return orvel::test::scratchDir("orvel-e2e"); }

TEST(RunCommand, DemoLoadsTheNextSceneInTheBackgroundAndAnswersScriptedMessages) {
  // The 0.5 s before the load spans 15 frames, so the run plays 30 frames per second. The messages
  // at 1.0 s therefore fall near frame 30, after the scene switch and inside the 40 frames asked
  // for. The one for "Nobody" has no receiver at all and must neither fail the run nor print
  // anything.
  auto dir = tempDir();
  std::ofstream(dir / "script.jsonl")
      << "# pings before and after the scene switch\n"
      << R"({"frame": 5, "object": "Responder", "method": "Ping", "arg": "early"})"
         "\n"
      << R"({"time": 1.0, "object": "Responder", "method": "Ping", "arg": "a?b"})"
         "\n"
      << R"({"time": 1.0, "object": "Nobody", "method": "Ping", "arg": "x"})"
         "\n";
  Result r = run("run --scene demo --frames 40 --script " + (dir / "script.jsonl").string() +
                 " --data-dir " + (dir / "data").string());
  ASSERT_EQ(r.status, 0) << r.out;
  // Frame 1 starts the launcher; 0.5 s later (frame 16) the load begins and is activated at 90 %;
  // the responder starts on the frame after the switch. The early ping found no receiver.
  const std::string expected =
      R"({"args":["currentActivity","1"],"class":"org.orvel.DemoHost","method":"demoStarted"})"
      "\n"
      R"({"args":["currentActivity","demo_next","19"],"class":"org.orvel.DemoHost","method":"demoSceneLoaded"})"
      "\n"
      R"({"args":["currentActivity","a?b","1"],"class":"org.orvel.DemoHost","method":"Pong"})"
      "\n";
  // Compared whole rather than searched, so one extra, missing or reordered host call fails the
  // test.
  EXPECT_EQ(r.out, expected);
  // Same inputs, same output: the run is deterministic.
  Result again = run("run --scene demo --frames 40 --script " + (dir / "script.jsonl").string() +
                     " --data-dir " + (dir / "data").string());
  // The second run reuses the data folder, so anything the first one stored there must not change
  // the output either.
  EXPECT_EQ(again.out, r.out);
}

TEST(RunCommand, StdinThatKeepsComingAfterTheLastFrameEndsTheRunCleanly) {
  // The reader must be gone before the core it posts to: a flood still arriving when the frames
  // end used to crash the exit (posting into a destroyed host bridge) most times.
  auto dir = tempDir();
  // Counts runs that printed at least one Pong, not the Pongs themselves: each pass adds 0 or 1.
  int answered = 0;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // A shell pipeline reports the status of its last command, so `status` is the program's own,
    // and `yes` dying on the closed pipe does not matter.
    Result r = engine::test::runCommand(
        R"(yes '{"object":"Responder","method":"Ping","arg":"x"}' | )" + std::string(ORVEL_EXE) +
        " run --scene demo --stdin --frames 30 --data-dir " + (dir / "data").string() +
        " 2>/dev/null");
    ASSERT_EQ(r.status, 0);
    answered += r.out.find(R"("method":"Pong")") != std::string::npos;
  }
  // Delivered too, once the responder's scene is up (whether a line arrives within the last
  // frames of one run is up to the scheduler).
  EXPECT_GT(answered, 0);
}

// snapshot and record keep the output rules of render: an existing file only with -y, never a
// link or an input, the result renamed into place only once complete, no temporary file left.
TEST(OutputFile, SnapshotAndRecordReplaceOnlyWithYesAndNeverALinkOrAnInput) {
  namespace fs = std::filesystem;
  auto dir = tempDir();
  const std::string data = " --data-dir " + (dir / "data").string();
  // One row per command that writes a file. An empty `magic` means the start of the file is not
  // compared and ffprobe has to find a video stream instead.
  struct Command {
    std::string name, run;
    std::string magic;  // how the finished file starts
    std::string extension;
  };
  for (const Command& c :
       {Command{"snapshot", "snapshot --scene demo --screen --width 64 --height 64", "\x89PNG",
                ".png"},
        Command{"record", "record --scene demo --seconds 0.5 --size 64x64", "", ".mp4"}}) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / (c.name + c.extension),
                   link = dir / (c.name + "-link" + c.extension);
    // The old content is a marker: as long as it reads "kept", no refused run has touched the
    // file. The link points at that same file, so writing through it would show as well.
    std::ofstream(out) << "kept";
    fs::create_symlink(out, link);
    auto contents = [](const fs::path& f) {
      std::ifstream in(f, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Three refusals in a row: an existing file without -y, a link even with -y, and -y together
    // with -n, which contradict each other and so count as a wrong command line (2). The content
    // check must come before the successful run below, which replaces the marker.
    EXPECT_EQ(run(c.run + " -o " + out.string() + data).status, 1);
    EXPECT_EQ(run(c.run + " -o " + link.string() + " -y" + data).status, 1);
    EXPECT_EQ(run(c.run + " -o " + out.string() + " -y -n" + data).status, 2);
    EXPECT_EQ(contents(out), "kept");
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(run(c.run + " -o " + out.string() + " -y" + data).status, 0);
    if (!c.magic.empty()) {
      EXPECT_EQ(contents(out).substr(0, c.magic.size()), c.magic);
    } else {
      EXPECT_NE(engine::test::runCommand("ffprobe -v error -show_streams " + out.string())
                    .out.find("codec_type=video"),
                std::string::npos);
    }
    // Walks the data folder too, since it lies below the scratch folder, and covers the refused
    // runs as well as the successful one.
    for (const auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_FALSE(e.path().filename().string().ends_with(".part")) << e.path();
  }
  // record reads its song: it cannot be the output; "-" streams a fragmented MP4.
  const fs::path songCopy = dir / "song.wav";
  fs::copy_file(std::string(ORVEL_CONTENT_DIR) + "/songs/beat_20s.wav", songCopy);
  EXPECT_EQ(run("record --scene demo --seconds 0.5 --size 64x64 --song " + songCopy.string() +
                " -o " + songCopy.string() + " -y" + data)
                .status,
            1);
  EXPECT_EQ(fs::file_size(songCopy),
            fs::file_size(std::string(ORVEL_CONTENT_DIR) + "/songs/beat_20s.wav"));
  // The redirection inside the arguments sends the video to a file, so nothing is captured in
  // `out`. It works because run() drops standard error separately and log text cannot mix with the
  // video bytes.
  ASSERT_EQ(run("record --scene demo --seconds 0.5 --size 64x64 -o - " + data + " > " +
                (dir / "streamed.mp4").string())
                .status,
            0);
  // 0.5 s at 30 frames per second makes 15 packets. With -count_packets, ffprobe reads the stream
  // to its end to count them, so a cut-off stream fails here.
  EXPECT_NE(engine::test::runCommand("ffprobe -v error -count_packets -show_streams " +
                                     (dir / "streamed.mp4").string())
                .out.find("nb_read_packets=15"),
            std::string::npos);
}

TEST(RunCommand, BadInputGivesAClearErrorAndANonZeroExit) {
  auto dir = tempDir();
  // The line says neither when to send the message nor what argument to pass, unlike the valid
  // script lines in the first test.
  std::ofstream(dir / "bad.jsonl") << R"({"object": "Responder", "method": "Ping"})"
                                      "\n";
  // An unknown scene is a valid request that fails (1), while a missing --scene, a frame count
  // that is no number or an unknown command is a usage error (2).
  EXPECT_EQ(run("run --scene no_such_scene --frames 2").status, 1);
  EXPECT_EQ(run("run --frames 2").status, 2);
  EXPECT_EQ(run("run --scene demo --frames x").status, 2);
  EXPECT_EQ(run("run --scene demo --script " + (dir / "bad.jsonl").string()).status, 1);
  EXPECT_EQ(run("frobnicate").status, 2);
}

TEST(RunCommand, ATouchScriptTapsAButtonBoundToAMethod) {
  auto dir = tempDir();
  Result r = run("run --scene demo_ui --frames 8 --touches " + std::string(ORVEL_SOURCE_DIR) +
                 "/content/scripts/demo-tap.touches --data-dir " + (dir / "data").string());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(
      r.out.find(
          R"({"args":["currentActivity","clicked","1"],"class":"org.orvel.DemoHost","method":"Pong"})"),
      std::string::npos)
      << r.out;
}

TEST(BundleCommand, PackInspectAndCheckAFolder) {
  auto dir = tempDir();
  auto src = dir / "src";
  std::filesystem::create_directories(src / "objects");
  std::ofstream(src / "manifest.json")
      << R"({"format": "orvel.bundle", "version": 1, "name": "Demo", "kind": "demo", "main": "Root",
            "objects": {"Root": "objects/Root.json", "Broken": "objects/Broken.json"}})";
  std::ofstream(src / "objects" / "Root.json")
      << R"({"objects": [{"name": "Root", "children": [{"name": "A"}, {"name": "B"}]}]})";
  // Valid JSON with a component type that does not exist. Packing accepts it, and only `bundle
  // check`, which looks at the objects themselves, reports it.
  std::ofstream(src / "objects" / "Broken.json")
      << R"({"objects": [{"name": "Broken", "components": [{"type": "NoSuchType"}]}]})";
  auto file = (dir / "demo.bundle").string();
  Result packed = run("bundle pack " + src.string() + " -o " + file);
  ASSERT_EQ(packed.status, 0) << packed.out;
  Result info = run("bundle inspect " + file);
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Root  (objects/Root.json)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("manifest.json"), std::string::npos);
  // One broken object fails the whole check, yet the good one is still reported. Its count of 3 is
  // Root plus the children A and B.
  Result checked = run("bundle check " + file);
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("ok: Root (3 objects)"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("unknown component type 'NoSuchType'"), std::string::npos)
      << checked.out;
  EXPECT_EQ(run("bundle pack " + (dir / "nothing").string() + " -o " + file).status, 1);
}

// An entry no object references is checked too: a false size or CRC fails the check by name.
TEST(BundleCommand, CheckFailsAnEntryWithAFalseSizeOrCrcThatNothingReferences) {
  using engine::test::Field;
  auto dir = tempDir();
  auto src = dir / "src";
  std::filesystem::create_directories(src / "objects");
  std::ofstream(src / "manifest.json")
      << R"({"format": "orvel.bundle", "version": 1, "name": "Demo", "kind": "demo", "main": "Root",
            "objects": {"Root": "objects/Root.json"}})";
  std::ofstream(src / "objects" / "Root.json") << R"({"objects": [{"name": "Root"}]})";
  // Packed with the folder but absent from the manifest's "objects", so checking the listed
  // objects alone would never reach it.
  std::ofstream(src / "notes.txt") << std::string(5000, 'n') << "end";
  const std::string packed = (dir / "packed.bundle").string();
  ASSERT_EQ(run("bundle pack " + src.string() + " -o " + packed).status, 0);
  std::vector<std::uint8_t> good;
  {
    std::ifstream in(packed, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::uint32_t crc = engine::test::readField(good, "notes.txt", Field::Crc);
  const std::uint32_t size = engine::test::readField(good, "notes.txt", Field::Size);
  struct Case {
    const char* name;
    Field field;
    std::uint32_t value;
  };
  // Each value is derived from the true one, so it is certain to be wrong: flipping one bit of the
  // CRC, or moving the size by one either way.
  for (const Case& c :
       {Case{"crc", Field::Crc, crc ^ 1}, Case{"size smaller", Field::Size, size - 1},
        Case{"size larger", Field::Size, size + 1}}) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps exactly one field false at a time.
    auto bytes = good;
    engine::test::patchField(bytes, "notes.txt", c.field, c.value);
    const auto file = dir / "bad.bundle";
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before the check opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Result checked = run("bundle check " + file.string());
    EXPECT_EQ(checked.status, 1) << checked.out;
    EXPECT_NE(checked.out.find("notes.txt"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("ok: Root"), std::string::npos) << checked.out;
  }
  // The unpatched bundle passes, which ties the failures above to the patched fields.
  EXPECT_EQ(run("bundle check " + packed).status, 0);
}

}  // namespace
