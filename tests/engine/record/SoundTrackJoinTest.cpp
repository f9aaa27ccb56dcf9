// The joined files are made from fixtures the ffmpeg command line generates and are read back by
// ffprobe and ffmpeg, independent of the code that wrote them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Command.h"
#include "SoundCompare.h"
#include "engine/record/SoundTrackJoin.h"

namespace fs = std::filesystem;

namespace {

std::string sh(const std::string& command) {
  auto r = engine::test::runCommand(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
  return r.out;
}

using engine::test::onPath;

nlohmann::json probe(const fs::path& file) {
  return nlohmann::json::parse(
      sh("ffprobe -v error -count_packets -show_streams -show_format -of json '" + file.string() +
         "'"),
      nullptr, false);
}

const nlohmann::json* streamOf(const nlohmann::json& info, const std::string& type) {
  for (const auto& s : info["streams"])
    if (s["codec_type"] == type) return &s;
  return nullptr;
}

double number(const nlohmann::json& v) { return std::stod(v.get<std::string>()); }

using engine::test::correlation;
using engine::test::decodeMono;

struct Match {
  int lag = 0;
  double value = -1;
};
Match bestLag(const std::vector<float>& a, const std::vector<float>& b, int range) {
  Match m;
  for (int lag = -range; lag <= range; ++lag) {
    double c = correlation(a, b, lag);
    if (c > m.value) m = {lag, c};
  }
  return m;
}

class SoundTrackJoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("ffprobe") || !onPath("ffmpeg")) FAIL() << "ffprobe and ffmpeg must be on PATH";
    dir_ = fs::temp_directory_path() /
           ("orvel-join-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!std::getenv("KEEP")) fs::remove_all(dir_);
  }

  // 2 s of 30 fps H.264, optionally with a sound track of its own (which the join must drop).
  fs::path video(bool withSound = false) {
    fs::path v = dir_ / (withSound ? "with_sound.mp4" : "silent.mp4");
    std::string sound = withSound ? " -f lavfi -i sine=frequency=1000:duration=2 -c:a aac" : "";
    sh("ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=30:duration=2" + sound +
       " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + v.string() + "'");
    return v;
  }
  // A sweep, so a cut taken at the wrong place or shifted in time does not correlate.
  fs::path song(int rate, int channels, double seconds, const std::string& ext = "wav") {
    fs::path s =
        dir_ / ("song_" + std::to_string(rate) + "_" + std::to_string(channels) + "." + ext);
    sh("ffmpeg -v error -y -f lavfi -i \"aevalsrc=0.4*sin(2*PI*(150+120*t)*t):s=" +
       std::to_string(rate) + ":d=" + std::to_string(seconds) + "\" -ac " +
       std::to_string(channels) + " '" + s.string() + "'");
    return s;
  }

  fs::path dir_;
};

struct Case {
  int rate, channels;
  double start;
  const char* ext;
  int expectedRate, expectedChannels;
};

TEST_F(SoundTrackJoinTest, TheVideoIsCopiedAndTheSoundIsTheSongsCutForTheVideosLength) {
  const fs::path silent = video();
  const nlohmann::json before = probe(silent);
  for (const Case& c :
       {Case{44100, 2, 1.5, "wav", 44100, 2}, Case{48000, 1, 0, "wav", 48000, 1},
        Case{22050, 2, 0.75, "flac", 22050, 2}, Case{11000, 2, 0.5, "wav", 48000, 2}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.rate << " Hz " << c.channels << " ch from " << c.start << " s");
    const fs::path s = song(c.rate, c.channels, 5, c.ext);
    const fs::path out = dir_ / "joined.mp4";
    engine::RecordingResult r = engine::joinSoundTrack({silent, s, c.start, out});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.path, out);
    EXPECT_FALSE(fs::exists(dir_ / ".joined.mp4.part"));

    const nlohmann::json info = probe(out);
    const auto* v = streamOf(info, "video");
    const auto* a = streamOf(info, "audio");
    ASSERT_TRUE(v && a) << info.dump();
    // Copied, not re-encoded: same codec, size, rate and packets.
    const auto* v0 = streamOf(before, "video");
    EXPECT_EQ((*v)["codec_name"], (*v0)["codec_name"]);
    EXPECT_EQ((*v)["width"], 64);
    EXPECT_EQ((*v)["r_frame_rate"], "30/1");
    EXPECT_EQ((*v)["nb_read_packets"], (*v0)["nb_read_packets"]);
    EXPECT_EQ(sh("ffmpeg -v error -i '" + out.string() + "' -map 0:v -c copy -f md5 -"),
              sh("ffmpeg -v error -i '" + silent.string() + "' -map 0:v -c copy -f md5 -"));
    EXPECT_EQ((*a)["codec_name"], "aac");
    EXPECT_EQ(std::stoi((*a)["sample_rate"].get<std::string>()), c.expectedRate);
    EXPECT_EQ((*a)["channels"], c.expectedChannels);
    // As long as the video, within one frame.
    EXPECT_NEAR(number((*a)["duration"]), number((*v)["duration"]), 1.0 / 30);

    // The sound is the song from the cut's start: same shape, not shifted (within 1 ms).
    std::vector<float> joined = decodeMono(out, dir_ / "joined.pcm");
    std::vector<float> cut = decodeMono(s, dir_ / "cut.pcm", c.start, 2);
    // Decoded, the last AAC frame may come out whole (the file's edit list trims it; a decoder
    // need not): one frame of video plus one AAC frame.
    EXPECT_NEAR(static_cast<double>(joined.size()), 2 * 44100.0,
                44100.0 / 30 + 1024.0 * 44100 / c.expectedRate);
    Match m = bestLag(cut, joined, 88);
    EXPECT_GT(m.value, 0.97);
    EXPECT_LE(std::abs(m.lag), 44) << "shifted by " << m.lag << " samples";
    // A cut taken 50 ms off is clearly worse, so the match above means something.
    EXPECT_LT(correlation(cut, joined, 2205), 0.9);
  }
}

TEST_F(SoundTrackJoinTest, ARecordingsOwnSoundIsReplacedAndAShortSongEndsInSilence) {
  const fs::path v = video(true);
  const fs::path s = song(44100, 2, 2.5);
  const fs::path out = dir_ / "joined.mp4";
  // From 1.5 s the song has 1 s left of the video's 2 s.
  engine::RecordingResult r = engine::joinSoundTrack({v, s, 1.5, out});
  ASSERT_TRUE(r.ok) << r.error;
  const nlohmann::json info = probe(out);
  int audio = 0;
  for (const auto& st : info["streams"]) audio += st["codec_type"] == "audio";
  EXPECT_EQ(audio, 1);
  std::vector<float> joined = decodeMono(out, dir_ / "joined.pcm");
  ASSERT_GT(joined.size(), 80000u);
  auto rms = [&](std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += joined[i] * joined[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };
  EXPECT_GT(rms(4410, 39690), 0.2);    // 0.1 to 0.9 s: the song
  EXPECT_LT(rms(48510, 83790), 0.01);  // 1.1 to 1.9 s: silence, not the recording's 1 kHz tone
  std::vector<float> cut = decodeMono(s, dir_ / "cut.pcm", 1.5, 1);
  cut.resize(39690);
  EXPECT_GT(correlation(cut, joined, 0), 0.97);
}

TEST_F(SoundTrackJoinTest, FailuresLeaveNoFileAndSayWhy) {
  const fs::path v = video();
  const fs::path s = song(44100, 2, 3);
  std::ofstream(dir_ / "not_media.mp4") << "plain text, not a video";
  struct Bad {
    engine::SoundTrackJoinJob job;
    const char* says;
  };
  const fs::path out = dir_ / "out.mp4";
  for (const Bad& b : {Bad{{dir_ / "missing.mp4", s, 0, out}, "cannot open the recording"},
                       Bad{{v, dir_ / "missing.wav", 0, out}, "cannot open the song"},
                       Bad{{dir_ / "not_media.mp4", s, 0, out}, "cannot open the recording"},
                       Bad{{s, s, 0, out}, "cannot open the recording"},  // a WAV is no recording
                       Bad{{v, v, 0, out}, "has no sound"}, Bad{{v, s, -1, out}, "out of range"},
                       Bad{{v, s, 0, dir_ / "no_such_folder" / "out.mp4"}, "cannot create"}}) {
    engine::RecordingResult r = engine::joinSoundTrack(b.job);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(b.says), std::string::npos) << r.error;
    EXPECT_FALSE(fs::exists(b.job.output));
    EXPECT_FALSE(fs::exists(b.job.output.parent_path() /
                            ("." + b.job.output.filename().string() + ".part")));
  }
}

}  // namespace
