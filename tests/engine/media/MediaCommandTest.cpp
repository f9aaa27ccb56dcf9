// The media commands of the desktop tool, run as a user runs them.
#include <gtest/gtest.h>

#include "Command.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "../video/VideoFixtures.h"
#include "MediaFixtures.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;

namespace {

using Outcome = engine::test::CommandResult;  // standard output and errors together

// The arguments go to the shell as they are, so callers quote each path themselves. Because the
// two streams are merged, tests can look for error messages in the same text as the results.
Outcome orvel(const std::string& arguments) {
  return engine::test::runCommand(std::string("'") + ORVEL_EXE + "' " + arguments + " 2>&1");
}

// Single quotes keep spaces and shell characters literal; the path itself must not contain a
// single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

TEST(MediaCommandTest, InfoDescribesSongsAndVideos) {
  Outcome song = orvel("media info " + quoted(mediatest::song(1.5)));
  ASSERT_EQ(song.status, 0) << song.out;
  for (const char* line :
       {"kind: audio\n", "duration: 1.5\n", "channels: 2\n", "sample rate: 44100\n"})
    EXPECT_NE(song.out.find(line), std::string::npos) << line << " in\n" << song.out;

  // The rotated video is listed as a portrait 160x284 together with its rotation, while the
  // landscape one below is 284x160.
  Outcome video = orvel("media info " + quoted(videotest::rotated(90)));
  ASSERT_EQ(video.status, 0) << video.out;
  for (const char* line :
       {"kind: video\n", "duration: 2\n", "size: 160x284\n", "rotation: 90\n", "frame rate: 30\n"})
    EXPECT_NE(video.out.find(line), std::string::npos) << line << " in\n" << video.out;

  Outcome withSound = orvel("media info " + quoted(videotest::landscapeWithSound()));
  ASSERT_EQ(withSound.status, 0) << withSound.out;
  EXPECT_NE(withSound.out.find("size: 284x160\n"), std::string::npos) << withSound.out;
  // Only a count of zero is ruled out here; the test does not fix the number of channels.
  EXPECT_EQ(withSound.out.find("channels: 0\n"), std::string::npos) << withSound.out;
}

TEST(MediaCommandTest, InfoGivesAClearErrorForFilesThatCannotBeUsed) {
  const std::string missing = (mediatest::scratchDir("info") / "none.mp4").string();
  for (const std::string& path :
       {missing, mediatest::truncatedSong(), mediatest::notAudio(), videotest::garbage()}) {
    Outcome r = orvel("media info " + quoted(path));
    // Status 1 stands for input that could not be used, and the message has to start with the
    // command and the path that failed.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("orvel media info: " + path + ": "), std::string::npos) << r.out;
  }
}

TEST(MediaCommandTest, SpectrumIsWhatAPlayingSourceSeesEachFrame) {
  const std::string path = mediatest::song(1.0);
  Outcome r = orvel("media spectrum " + quoted(path) + " --gain 20");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream csv(r.out);
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "time,value");

  // The same song is played here in a world of its own, one step per CSV row, so that the
  // command's output can be checked against a live source.
  engine::World world;
  engine::AudioSystem audio(world);
  std::string error;
  auto* source = world.createObject("Song")->addComponent<engine::AudioSource>();
  source->setClip(engine::AudioClipAsset::decode(path, error));
  source->play();
  std::array<float, engine::AudioSource::kSpectrumBins> bins{};
  int rows = 0;
  while (std::getline(csv, line)) {
    auto fields = engine::split(line, ',');
    ASSERT_EQ(fields.size(), 2u) << line;
    // The step comes before the reading, so the first row, at time 0, holds the spectrum after one
    // step, and row n has the time n / 30.
    world.step();
    source->spectrum(bins);
    EXPECT_NEAR(*engine::parseDouble(fields[0]), rows / 30.0, 1e-6);
    // The tolerance is 1e-4 for values up to 1 and grows in proportion above that, since the CSV
    // holds rounded text. The factor 20 repeats the --gain given to the command.
    EXPECT_NEAR(*engine::parseDouble(fields[1]), bins[0] * 20, 1e-4 * std::max(1.0f, bins[0] * 20))
        << line;
    ++rows;
  }
  EXPECT_EQ(rows, 31);  // 30 frames of sound, then the frame the song has ended in
  EXPECT_FALSE(source->isPlaying());
}

// --auto-gain: the values of --gain 1 times the gain printed on standard error, which puts the
// song's strong frames (its 0.98 quantile) at 15; a silent song keeps --gain.
TEST(MediaCommandTest, SpectrumWithAutoGainLiftsTheStrongFramesTo15) {
  // Collects the second column and picks out the gain line from the merged output. The heading
  // "time,value" also has two fields but does not parse as a number, so it is left out.
  auto values = [](const std::string& out, std::string* gainLine) {
    std::vector<double> v;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("auto gain: ")) *gainLine = line;
      auto fields = engine::split(line, ',');
      if (fields.size() == 2 && engine::parseDouble(fields[1]))
        v.push_back(*engine::parseDouble(fields[1]));
    }
    return v;
  };
  const std::string path = mediatest::song(2.0);
  std::string unused, gainLine;
  // The run with gain 1 gives the unscaled values, which make the printed gain checkable row by
  // row.
  Outcome plain = orvel("media spectrum " + quoted(path) + " --gain 1");
  Outcome automatic = orvel("media spectrum " + quoted(path) + " --auto-gain");
  ASSERT_EQ(plain.status, 0) << plain.out;
  ASSERT_EQ(automatic.status, 0) << automatic.out;
  const std::vector<double> v = values(plain.out, &unused);
  const std::vector<double> w = values(automatic.out, &gainLine);
  ASSERT_FALSE(gainLine.empty()) << automatic.out;
  // The number is what follows the prefix on the gain line.
  const double gain = *engine::parseDouble(gainLine.substr(std::string("auto gain: ").size()));
  ASSERT_EQ(v.size(), w.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_NEAR(w[i], v[i] * gain, 1e-4 * std::max(1.0, w[i])) << i;
  std::vector<double> sorted(w.begin(),
                             w.end() - 1);  // the last row is the frame the song ended in
  std::sort(sorted.begin(), sorted.end());
  // The index is rounded down: with 60 rows of sound, 0.98 * 59 = 57.82 picks element 57 of the
  // sorted values.
  EXPECT_NEAR(sorted[static_cast<std::size_t>(0.98 * static_cast<double>(sorted.size() - 1))], 15,
              0.5);

  const std::string silence = (mediatest::scratchDir("auto-gain") / "silence.wav").string();
  // The silent song is made by ffmpeg's null audio source; its status is checked so that a failed
  // command is not taken for a fault in the tool under test.
  ASSERT_EQ(engine::test::runCommand(
                "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 1 " + quoted(silence))
                .status,
            0);
  // Silence has no strong frame to lift, so the command has to say so, keep the gain of 50 and
  // still succeed.
  Outcome silent = orvel("media spectrum " + quoted(silence) + " --auto-gain --gain 50");
  ASSERT_EQ(silent.status, 0) << silent.out;
  EXPECT_NE(silent.out.find("auto gain: none, the song is silent; the fixed gain 50 stays"),
            std::string::npos)
      << silent.out;
}

TEST(MediaCommandTest, RecordWritesTheScenesScreenWithTheSongWhenGiven) {
  fs::path dir = mediatest::scratchDir("record");
  struct Case {
    bool song;
    std::string size;
    int width, height;
  };
  // One case has a song and a portrait size, the other no song and a square one, so both the sound
  // track and its absence are covered.
  for (const Case& c : {Case{true, "360x640", 360, 640}, Case{false, "320x320", 320, 320}}) {
    SCOPED_TRACE(c.size);
    fs::path out = dir / (c.size + ".mp4");
    std::string args = "record --scene demo --seconds 1.5 --size " + c.size + " --data-dir " +
                       quoted((dir / "data").string()) + " -o " + quoted(out.string());
    // The song lasts 4 s and the recording 1.5 s, so the sound has to be cut to the length of the
    // pictures.
    if (c.song) args += " --song " + quoted(mediatest::song(4, 44100, "m4a"));
    Outcome r = orvel(args);
    ASSERT_EQ(r.status, 0) << r.out;
    auto info = mediatest::probe(out);
    const auto* video = mediatest::streamOf(info, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["width"], c.width);
    EXPECT_EQ((*video)["height"], c.height);
    EXPECT_EQ((*video)["r_frame_rate"], "30/1");
    // 1.5 s at 30 frames per second is 45 pictures, counted by decoding them and not taken from
    // the header.
    EXPECT_EQ(std::stoi((*video)["nb_read_frames"].get<std::string>()), 45);
    const auto* sound = mediatest::streamOf(info, "audio");
    // The comparison works both ways: a missing track fails with a song, and an unexpected one
    // fails without.
    ASSERT_EQ(sound != nullptr, c.song);
    if (sound) {
      // The tracks may start at most 1 ms apart, and the sound may differ from 1.5 s by one
      // picture's time.
      EXPECT_NEAR(mediatest::number((*sound)["start_time"]),
                  mediatest::number((*video)["start_time"]), 1e-3);
      EXPECT_NEAR(mediatest::number((*sound)["duration"]), 1.5, 1.0 / 30);
    }
  }
  fs::path bad = dir / "bad.mp4";
  Outcome r = orvel("record --scene no_such_scene --seconds 1 --data-dir " +
                    quoted((dir / "data").string()) + " -o " + quoted(bad.string()));
  EXPECT_EQ(r.status, 1) << r.out;
  // A recording that fails leaves no file at the path it was asked to write.
  EXPECT_FALSE(fs::exists(bad));
  // The odd width 361 is refused with status 2, distinct from the 1 given for a scene that cannot
  // be found.
  EXPECT_EQ(
      orvel("record --scene demo --seconds 1 --size 361x640 -o " + quoted(bad.string())).status, 2);
}

}  // namespace
