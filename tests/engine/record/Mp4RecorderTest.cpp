// Recordings are read back with ffprobe/ffmpeg, independent of the code that wrote them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include "Command.h"

#include <csignal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/record/Mp4Recorder.h"

namespace fs = std::filesystem;
using engine::Mp4Recorder;
using engine::RecorderConfig;
using engine::RecordingResult;

namespace {

// Only the output is kept, not the exit status, so a failed command shows up later as text that
// does not parse or has the wrong size.
std::string run(const std::string& command) { return engine::test::runCommand(command).out; }

using engine::test::onPath;

// With -count_frames ffprobe decodes the streams, so nb_read_frames is a count of pictures that
// really decode, not a number copied from the file's header.
nlohmann::json probe(const fs::path& file) {
  const std::string text = run(
      "ffprobe -v error -count_frames -show_streams -show_format -of json '" + file.string() + "'");
  // Exceptions are off: output that is not JSON gives a discarded value, for which is_object() is
  // false.
  return nlohmann::json::parse(text, nullptr, false);
}

// ffprobe writes counts, durations and sample rates as JSON strings but width, height and channels
// as numbers. Use this for the strings only, since get<std::string>() throws on a number.
double number(const nlohmann::json& value) { return std::stod(value.get<std::string>()); }

// The result points into `info`, which must outlive it. The first stream of the type wins; null
// means there is none, which the tests also use to show that a recording is silent.
const nlohmann::json* streamOf(const nlohmann::json& info, const std::string& type) {
  for (const auto& s : info["streams"])
    if (s["codec_type"] == type) return &s;
  return nullptr;
}

// A frame that changes every step, so the encoder cannot coast on identical pictures.
std::vector<std::uint8_t> movingFrame(int width, int height, int step) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // The casts wrap at 256, so the ramps repeat across wide pictures: x = 300 at step 10 gives
      // 340, stored as 84. Each step moves red by 4, green by 2 and blue by 1.
      p[0] = static_cast<std::uint8_t>(x + step * 4);
      p[1] = static_cast<std::uint8_t>(y + step * 2);
      p[2] = static_cast<std::uint8_t>((x ^ y) + step);
      p[3] = 255;
    }
  return rgba;
}

// Returns interleaved samples of a 440 Hz sine, the same in each channel. `phase` counts frames
// over all calls and belongs to the caller: 1470 frames at 44100 Hz hold 14.67 periods, so
// starting from zero on each call would put a jump at every block edge.
std::vector<float> tone(int frames, int channels, int sampleRate, long long& phase) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i, ++phase)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(i) * channels + c] =
          0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * phase / sampleRate));
  return samples;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the tools
    // that judge its file.
    if (!onPath("ffprobe") || !onPath("ffmpeg")) FAIL() << "ffprobe and ffmpeg must be on PATH";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have slashes in both names, as in "Sizes/RecorderShapes" and
    // "FileMatchesWhatWasPushed/0". Left in, they would turn the name into nested folders.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id and the test name keep tests that run side by side out of each other's
    // folder.
    dir_ = fs::temp_directory_path() / ("orvel-record-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
  }
  void TearDown() override {
    // Setting KEEP in the environment, to any value, leaves the recordings on disk for inspection.
    if (!std::getenv("KEEP")) fs::remove_all(dir_);
  }

  // A valid configuration that tests then alter one field at a time. Zero channels asks for a
  // recording without a sound track.
  RecorderConfig config(int width, int height, int channels, int sampleRate = 44100) {
    RecorderConfig c;
    c.width = width;
    c.height = height;
    c.channels = channels;
    c.sampleRate = sampleRate;
    c.videoBitrate = 1000000;
    c.keyframeIntervalSeconds = 1;
    c.threads = 2;
    c.outputPath = dir_ / "out" / "clip.mp4";  // "out" does not exist yet
    return c;
  }

  // Whether a temporary file of `final` (".NAME.PID-N.part" beside it) is there.
  static bool hasTemporary(const fs::path& final) {
    // The error code keeps a missing folder, or a parent that is a plain file, from throwing: the
    // loop does not run and the answer is false. The start failure test relies on this.
    std::error_code err;
    // For clip.mp4 the prefix is ".clip.mp4."; the closing dot keeps out temporaries of longer
    // names that merely begin the same way.
    const std::string prefix = "." + final.filename().string() + ".";
    for (fs::directory_iterator it(final.parent_path(), err), end; !err && it != end;
         it.increment(err)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(".part")) return true;
    }
    return false;
  }

  // Finishes, waits and delivers the callback on this thread; returns what it saw.
  static RecordingResult complete(Mp4Recorder& recorder, std::vector<RecordingResult>& results) {
    recorder.finish();
    recorder.waitUntilDone();
    // Checked between the wait and the poll: the work is over by now, so a result already here
    // would have been delivered from some place other than poll().
    EXPECT_TRUE(results.empty()) << "callback ran before poll()";
    EXPECT_EQ(recorder.poll(), 1);
    EXPECT_EQ(results.size(), 1u);
    // The checks above do not stop the function, so back() needs this guard when no callback came.
    return results.empty() ? RecordingResult{} : results.back();
  }

  fs::path dir_;
};

struct Shape {
  int width, height, channels, sampleRate;
};

class RecorderShapes : public RecorderTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(RecorderShapes, FileMatchesWhatWasPushed) {
  const Shape shape = GetParam();
  const int frames = 40;
  std::vector<RecordingResult> results;
  // The callback compares its thread with this one, so delivery from a worker thread fails the
  // test even if the result is right.
  const auto owner = std::this_thread::get_id();
  Mp4Recorder recorder(config(shape.width, shape.height, shape.channels, shape.sampleRate),
                       [&](const RecordingResult& r) {
                         EXPECT_EQ(std::this_thread::get_id(), owner);
                         results.push_back(r);
                       });
  ASSERT_TRUE(recorder.start());
  const fs::path final = recorder.config().outputPath;
  long long phase = 0;
  // One video frame's worth of sound: 1470 at 44100 Hz, 1600 at 48000 Hz. Both divide exactly, so
  // sound and picture stay the same length with no remainder building up.
  const int samplesPerFrame = shape.sampleRate / 30;
  for (int i = 0; i < frames; ++i) {
    // The pixels live for one pass of the loop only, so the test also depends on the recorder not
    // needing them after the push returns.
    const auto rgba = movingFrame(shape.width, shape.height, i);
    ASSERT_TRUE(recorder.pushVideoFrame(rgba.data(), static_cast<std::size_t>(shape.width) * 4));
    if (shape.channels > 0) {
      const auto pcm = tone(samplesPerFrame, shape.channels, shape.sampleRate, phase);
      ASSERT_TRUE(recorder.pushAudio(pcm.data(), samplesPerFrame));
    } else {
      // Without a sound track audio must be refused before the samples are touched, as the pointer
      // is null while the count is 16.
      EXPECT_FALSE(recorder.pushAudio(nullptr, 16));
    }
  }
  EXPECT_FALSE(fs::exists(final)) << "final name exists before completion";
  EXPECT_TRUE(hasTemporary(final));

  const RecordingResult result = complete(recorder, results);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, final);
  EXPECT_FALSE(hasTemporary(final));
  EXPECT_EQ(recorder.videoFramesAccepted(), frames);

  const auto info = probe(final);
  ASSERT_TRUE(info.is_object());
  const auto* video = streamOf(info, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
  EXPECT_EQ((*video)["width"], shape.width);
  EXPECT_EQ((*video)["height"], shape.height);
  EXPECT_EQ((*video)["avg_frame_rate"], "30/1");
  EXPECT_EQ((*video)["color_space"], "bt709");
  EXPECT_EQ((*video)["color_primaries"], "bt709");
  EXPECT_EQ((*video)["color_transfer"], "bt709");
  EXPECT_EQ(number((*video)["nb_read_frames"]), frames);
  // 40 frames at 30 fps last 1.333 s; the durations may differ from that by one frame, 0.033 s.
  const double seconds = frames / 30.0;
  EXPECT_NEAR(number((*video)["duration"]), seconds, 1 / 30.0);
  EXPECT_NEAR(number(info["format"]["duration"]), seconds, 1 / 30.0);

  const auto* audio = streamOf(info, "audio");
  if (shape.channels == 0) {
    EXPECT_EQ(audio, nullptr);
    EXPECT_EQ(info["streams"].size(), 1u);
  } else {
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["channels"], shape.channels);
    EXPECT_EQ(number((*audio)["sample_rate"]), shape.sampleRate);
    // AAC encoders put priming samples ahead of the sound. Equal start times show that these do
    // not push the sound behind the picture.
    EXPECT_EQ(number((*audio)["start_time"]), number((*video)["start_time"]));
    // The cast to double keeps the division from truncating: 40 * 1470 / 44100 is 1.333 s, where
    // integers would give 1.
    EXPECT_NEAR(number((*audio)["duration"]), frames * samplesPerFrame / double(shape.sampleRate),
                1 / 30.0);
  }
}

// The product's portrait, insta-portrait, square and landscape sizes across qualities.
INSTANTIATE_TEST_SUITE_P(Sizes, RecorderShapes,
                         ::testing::Values(Shape{360, 640, 0, 0}, Shape{480, 854, 2, 44100},
                                           Shape{720, 900, 1, 48000}, Shape{854, 480, 2, 48000},
                                           Shape{360, 360, 2, 44100}));

// Pushes 15 frames, has 10 refused during the pause, then pushes 15 more. Counts, durations and
// timestamps must all look like 30 frames recorded in one go.
TEST_F(RecorderTest, PauseRejectsInputAndKeepsTimelineContinuous) {
  std::vector<RecordingResult> results;
  Mp4Recorder recorder(config(360, 640, 2),
                       [&](const RecordingResult& r) { results.push_back(r); });
  ASSERT_TRUE(recorder.start());
  long long phase = 0;
  const auto pushFrame = [&](int i) {
    const auto rgba = movingFrame(360, 640, i);
    const auto pcm = tone(1470, 2, 44100, phase);
    const bool video = recorder.pushVideoFrame(rgba.data(), 360 * 4);
    const bool audio = recorder.pushAudio(pcm.data(), 1470);
    // Picture and sound must be accepted or refused together; one passing alone during a pause
    // would shift the tracks against each other.
    EXPECT_EQ(video, audio);
    return video;
  };
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(pushFrame(i));
  recorder.pause();
  EXPECT_TRUE(recorder.paused());
  for (int i = 15; i < 25; ++i) EXPECT_FALSE(pushFrame(i));
  recorder.resume();
  recorder.resume();  // a second resume changes nothing
  for (int i = 25; i < 40; ++i) ASSERT_TRUE(pushFrame(i));
  EXPECT_EQ(recorder.videoFramesAccepted(), 30);
  EXPECT_EQ(recorder.audioFramesAccepted(), 30 * 1470);

  const RecordingResult result = complete(recorder, results);
  ASSERT_TRUE(result.ok) << result.error;
  const auto info = probe(result.path);
  const auto* video = streamOf(info, "video");
  const auto* audio = streamOf(info, "audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(number((*video)["nb_read_frames"]), 30);
  EXPECT_NEAR(number((*video)["duration"]), 1.0, 1 / 30.0);
  EXPECT_NEAR(number((*audio)["duration"]), 1.0, 1 / 30.0);

  // Every frame exactly one frame after the previous one: no gap where the pause was.
  const auto frameInfo =
      nlohmann::json::parse(run("ffprobe -v error -select_streams v -show_entries "
                                "frame=best_effort_timestamp -of json '" +
                                result.path.string() + "'"),
                            nullptr, false);
  // These are whole ticks of the stream's time base, so the steps can be compared exactly instead
  // of within a tolerance.
  std::vector<long long> stamps;
  for (const auto& f : frameInfo["frames"]) stamps.push_back(f["best_effort_timestamp"]);
  ASSERT_EQ(stamps.size(), 30u);
  // The size check above guarantees that two stamps exist. The first step sets the measure for all
  // the others, so a gap left by the pause would show at frame 15.
  const long long step = stamps[1] - stamps[0];
  ASSERT_GT(step, 0);
  for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - stamps[i - 1], step) << i;
}

// Red top half over black, handed over bottom-up with padded rows: the decoded picture must be
// upright and its luma must follow BT.709 (red: Y 63; BT.601 would give 82).
TEST_F(RecorderTest, ConvertsWithBt709AndHonoursRowOrderAndStride) {
  const int w = 64, h = 64;
  // 288 bytes a row, of which 256 are pixels. Code that ignored the stride would slip by 32 bytes
  // on each row and shear the picture.
  const std::size_t stride = w * 4 + 32;
  std::vector<std::uint8_t> bottomUp(stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // `y` counts from the top of the picture while the buffer starts with the bottom row:
      // picture row 0 goes to buffer row 63, at byte 63 * 288 = 18144.
      auto* p = &bottomUp[static_cast<std::size_t>(h - 1 - y) * stride + x * 4];
      p[0] = y < h / 2 ? 255 : 0;
      p[3] = 255;
    }
  std::vector<RecordingResult> results;
  auto c = config(w, h, 0);
  c.videoBitrate = 2000000;
  Mp4Recorder recorder(c, [&](const RecordingResult& r) { results.push_back(r); });
  ASSERT_TRUE(recorder.start());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(recorder.pushVideoFrame(bottomUp.data(), stride, true));
  const RecordingResult result = complete(recorder, results);
  ASSERT_TRUE(result.ok) << result.error;

  const std::string yuv = run("ffmpeg -v error -i '" + result.path.string() +
                              "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  // 64 * 64 * 3 / 2 = 6144 bytes: a full luma plane, then two chroma planes of a quarter of its
  // size each.
  ASSERT_EQ(yuv.size(), static_cast<std::size_t>(w * h * 3 / 2));
  // The cast matters because char may be signed, which would turn levels above 127 negative.
  const auto luma = [&](int x, int y) { return static_cast<unsigned char>(yuv[y * w + x]); };
  EXPECT_NEAR(luma(32, 8), 63, 3);   // red on top
  EXPECT_NEAR(luma(32, 56), 16, 3);  // black below
  // The Cb plane starts at byte 4096 and is 32 wide. Row 4, column 16 is byte 4240 and covers luma
  // pixel (32, 8), the red point tested above.
  const auto cb = static_cast<unsigned char>(yuv[w * h + 4 * (w / 2) + 16]);
  // Red in BT.709 gives Cb 128 - 0.2126 / 1.8556 * 224, about 102; with BT.601 it would be about
  // 90, well outside the tolerance.
  EXPECT_NEAR(cb, 102, 4);
}

// Conversion runs on several threads; each decoded frame must still be the one pushed at its
// place (grey level by index), none repeated, none swapped.
TEST_F(RecorderTest, FramesComeOutInPushOrder) {
  const int w = 64, h = 64, frames = 30;
  std::vector<RecordingResult> results;
  auto c = config(w, h, 0);
  c.videoBitrate = 2000000;
  Mp4Recorder recorder(c, [&](const RecordingResult& r) { results.push_back(r); });
  ASSERT_TRUE(recorder.start());
  for (int i = 0; i < frames; ++i) {
    // The largest level is 8 * 29 = 232, so no level wraps and each frame has its own. The fill
    // sets alpha to the same value, so the luma expected below holds only if alpha does not darken
    // the colour.
    std::vector<std::uint8_t> grey(w * h * 4, static_cast<std::uint8_t>(8 * i));
    ASSERT_TRUE(recorder.pushVideoFrame(grey.data(), w * 4));
  }
  const RecordingResult result = complete(recorder, results);
  ASSERT_TRUE(result.ok) << result.error;
  const std::string yuv =
      run("ffmpeg -v error -i '" + result.path.string() + "' -f rawvideo -pix_fmt yuv420p -");
  const std::size_t frameBytes = w * h * 3 / 2;
  ASSERT_EQ(yuv.size(), frameBytes * frames);
  for (int i = 0; i < frames; ++i) {
    // The centre pixel of decoded frame i, found by skipping i whole frames of 6144 bytes.
    const auto y = static_cast<unsigned char>(yuv[i * frameBytes + (h / 2) * w + w / 2]);
    // Full range grey mapped to video range luma: frame 10 has level 80 and gives 16 + 68.7 =
    // 84.7. Neighbouring frames lie 6.9 apart, more than twice the tolerance of 3, so a swapped or
    // repeated frame cannot pass.
    EXPECT_NEAR(y, 16 + 8 * i * 219 / 255.0, 3) << "frame " << i;
  }
}

// Two recordings of one name at once (two processes sharing a folder, named in the same second)
// each write a temporary file of their own and neither replaces the other's finished file.
TEST_F(RecorderTest, TwoRecordingsOfOneNameAtOnceBothComplete) {
  std::vector<RecordingResult> results;
  Mp4Recorder first(config(360, 640, 0), [&](const RecordingResult& r) { results.push_back(r); });
  Mp4Recorder second(config(360, 640, 0), [&](const RecordingResult& r) { results.push_back(r); });
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(second.start());
  for (int i = 0; i < 20; ++i) {
    const auto rgba = movingFrame(360, 640, i);
    ASSERT_TRUE(first.pushVideoFrame(rgba.data(), 360 * 4));
    // The second recording stops at 10 frames, so the two files can be told apart by their frame
    // counts.
    if (i < 10) {
      ASSERT_TRUE(second.pushVideoFrame(rgba.data(), 360 * 4));
    }
  }
  // Both are told to finish before either is waited for, so their completions can overlap and
  // compete for the one name.
  first.finish();
  second.finish();
  first.waitUntilDone();
  second.waitUntilDone();
  first.poll();
  second.poll();
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(results[0].ok && results[1].ok) << results[0].error << results[1].error;
  EXPECT_NE(results[0].path, results[1].path);
  const fs::path name = first.config().outputPath;
  // Each file is whole: the frame counts of their own recordings, 20 and 10.
  std::vector<double> counts;
  for (const RecordingResult& r : results) {
    EXPECT_EQ(r.path.parent_path(), name.parent_path());
    const auto info = probe(r.path);
    const auto* video = streamOf(info, "video");
    ASSERT_NE(video, nullptr) << r.path;
    counts.push_back(number((*video)["nb_read_frames"]));
  }
  // Sorted so that the check does not depend on which recording reported first.
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<double>{10, 20}));
  EXPECT_FALSE(hasTemporary(name));
}

TEST_F(RecorderTest, DestroyingWithoutFinishLeavesNoFile) {
  int callbacks = 0;
  fs::path final;
  {
    Mp4Recorder recorder(config(360, 640, 2), [&](const RecordingResult&) { ++callbacks; });
    ASSERT_TRUE(recorder.start());
    // Copied out, because the recorder that holds the configuration is gone when the path is
    // checked after the block.
    final = recorder.config().outputPath;
    const auto rgba = movingFrame(360, 640, 0);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(recorder.pushVideoFrame(rgba.data(), 360 * 4));
    EXPECT_TRUE(hasTemporary(final));
  }
  EXPECT_FALSE(fs::exists(final));
  EXPECT_FALSE(hasTemporary(final));
  // Without finish() there is no result to report, and destruction must not call back into an
  // owner that may itself be going away.
  EXPECT_EQ(callbacks, 0);
}

// Disposing right after finish() is how an owner ends a recording: the file must still be
// completed, all frames in it.
TEST_F(RecorderTest, DestroyingAfterFinishCompletesTheFile) {
  fs::path final;
  {
    // Made without a callback: an owner that does not want the result may leave it out.
    Mp4Recorder recorder(config(360, 640, 2));
    ASSERT_TRUE(recorder.start());
    final = recorder.config().outputPath;
    long long phase = 0;
    for (int i = 0; i < 12; ++i) {
      const auto rgba = movingFrame(360, 640, i);
      const auto pcm = tone(1470, 2, 44100, phase);
      ASSERT_TRUE(recorder.pushVideoFrame(rgba.data(), 360 * 4));
      ASSERT_TRUE(recorder.pushAudio(pcm.data(), 1470));
    }
    recorder.finish();
  }
  // Checked straight after the block, so the destructor must not return until the file has been
  // completed under its final name.
  EXPECT_FALSE(hasTemporary(final));
  const auto info = probe(final);
  const auto* video = streamOf(info, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(number((*video)["nb_read_frames"]), 12);
  EXPECT_NE(streamOf(info, "audio"), nullptr);
}

// A write failure mid-recording (here: a file size limit, as a full disk would) stops the
// recording: input is refused, the failure is reported once and the partial file is removed.
TEST_F(RecorderTest, WriteFailureMidRecordingRemovesTheFile) {
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error that the recorder can handle.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit goes down, since an ordinary process could not raise a lowered hard limit
  // again. The limit covers the whole process, including the recorder's threads.
  small.rlim_cur = 256 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  std::vector<RecordingResult> results;
  auto c = config(360, 640, 2);
  // At 40 Mbit/s a frame may take about 167 kB, against some 4 kB at the usual 1 Mbit/s, so few
  // frames are needed to reach the 256 KiB limit.
  c.videoBitrate = 40000000;
  Mp4Recorder recorder(c, [&](const RecordingResult& r) { results.push_back(r); });
  ASSERT_TRUE(recorder.start());
  bool refused = false;
  long long phase = 0;
  // The failure need not show on the very push that causes it, so pushing goes on until one is
  // refused; 3000 frames bound the loop if none ever is.
  for (int i = 0; i < 3000 && !refused; ++i) {
    const auto rgba = movingFrame(360, 640, i * 7);
    const auto pcm = tone(1470, 2, 44100, phase);
    refused =
        !recorder.pushVideoFrame(rgba.data(), 360 * 4) || !recorder.pushAudio(pcm.data(), 1470);
  }
  recorder.finish();
  recorder.waitUntilDone();
  // Restored only after the wait: raised earlier, it could let the recorder's remaining writes
  // succeed. The checks come after it, so they run under the normal limit.
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_TRUE(refused);
  EXPECT_FALSE(recorder.recording());
  // finish() was called after the failure, yet there must be one report, not one for each.
  EXPECT_EQ(recorder.poll(), 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_FALSE(results[0].error.empty());
  EXPECT_FALSE(fs::exists(c.outputPath));
  EXPECT_FALSE(hasTemporary(c.outputPath));
}

TEST_F(RecorderTest, StartFailuresReportOnceAndLeaveNoFile) {
  // The fixture only names its folder, and the plain file below needs it to exist.
  fs::create_directories(dir_);
  {
    FILE* f = std::fopen((dir_ / "plain-file").c_str(), "w");
    std::fclose(f);
  }
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing and receive the test
    // folder as an argument.
    void (*change)(RecorderConfig&, const fs::path&);
  };
  const Case cases[] = {
      {"folder under a plain file",
       [](RecorderConfig& c, const fs::path& d) { c.outputPath = d / "plain-file" / "x.mp4"; }},
      {"odd width", [](RecorderConfig& c, const fs::path&) { c.width = 361; }},
      {"too many channels", [](RecorderConfig& c, const fs::path&) { c.channels = 9; }},
      {"sample rate AAC lacks", [](RecorderConfig& c, const fs::path&) { c.sampleRate = 12345; }},
      {"unknown preset", [](RecorderConfig& c, const fs::path&) { c.preset = "warp"; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = config(360, 640, 2);
    // Each case spoils one field of a configuration that is otherwise valid, so the failure can be
    // put down to that field. Width 361, for example, cannot be halved for 4:2:0 chroma.
    k.change(c, dir_);
    std::vector<RecordingResult> results;
    Mp4Recorder recorder(c, [&](const RecordingResult& r) { results.push_back(r); });
    EXPECT_FALSE(recorder.start());
    EXPECT_FALSE(recorder.recording());
    const auto rgba = movingFrame(360, 640, 0);
    EXPECT_FALSE(recorder.pushVideoFrame(rgba.data(), 360 * 4));
    // Finishing a recording that never started must be harmless and add no second report: the
    // first poll delivers the start failure, the next finds nothing.
    recorder.finish();
    EXPECT_EQ(recorder.poll(), 1);
    EXPECT_EQ(recorder.poll(), 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_FALSE(results[0].error.empty());
    EXPECT_FALSE(fs::exists(c.outputPath));
    EXPECT_FALSE(hasTemporary(c.outputPath));
  }
}

}  // namespace
