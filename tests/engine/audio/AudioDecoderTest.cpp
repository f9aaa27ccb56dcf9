/*
 * Checks AudioDecoder against short files that ffmpeg encodes once for the whole suite. Because
 * the source is a known sine, the tests can judge a decoded clip by its frequency and level
 * instead of comparing it with stored samples. Other tests feed it cut, damaged, overlong or
 * silent files and expect a reason in the result, not an exception. The last ones compare threaded
 * and partial decodes with a plain whole decode, sample by sample. The encoded files are shared
 * between tests, so a test that needs a broken file damages its own copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "AudioFixtures.h"
#include "engine/audio/AudioDecoder.h"

namespace engine {
namespace {

// Every fixture is a 2 s, 440 Hz sine of amplitude 1/8 on both channels.
struct Format {
  const char* file;
  const char* encode;  // ffmpeg output options
};

const Format kFormats[] = {
    {"tone.mp3", "-c:a libmp3lame -b:a 128k"},
    {"tone.m4a", "-c:a aac -b:a 128k"},
    {"tone.ogg", "-c:a libvorbis"},
    {"tone.opus", "-c:a libopus -b:a 96k"},
    {"tone.flac", "-c:a flac"},
    {"tone.wav", "-c:a pcm_s16le"},
};

class AudioDecoderTest : public ::testing::Test {
 protected:
  // Runs once before the first test, because starting ffmpeg for each test would be slow.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test::TempFolder>();
    // The bar separates the expressions of the two channels, and the single quotes keep the shell
    // from reading it as a pipe. The trailing space lets the output options follow directly.
    const std::string tone =
        "-f lavfi -i 'aevalsrc=0.125*sin(2*PI*440*t)|0.125*sin(2*PI*440*t):s=44100:d=2' ";
    for (const Format& f : kFormats) test::runFfmpeg(tone + f.encode + " " + path(f.file));
    test::runFfmpeg("-f lavfi -i color=c=red:s=64x64:r=30:d=2 " + tone +
                    "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest " + path("clip.mp4"));
    // Sound shorter than the picture, in a container that states only the overall length.
    test::runFfmpeg("-f lavfi -i color=c=green:s=64x64:r=30:d=3 " + tone +
                    "-c:v libx264 -pix_fmt yuv420p -c:a libvorbis " + path("clip.mkv"));
    test::runFfmpeg("-f lavfi -i color=c=blue:s=64x64:r=30:d=1 -c:v libx264 -pix_fmt yuv420p " +
                    path("silent.mp4"));
    // Half an hour of silence: a few kilobytes of FLAC whose header states its length.
    test::runFfmpeg("-f lavfi -i anullsrc=r=8000:cl=mono -t 1800 -c:a flac " + path("long.flac"));
    // The same written to a pipe: the header cannot state the length, so only decoding finds it.
    test::runFfmpeg("-f lavfi -i anullsrc=r=8000:cl=mono -t 1800 -c:a flac -f flac pipe:1 > " +
                    path("unstated.flac"));
  }
  static void TearDownTestSuite() { folder_.reset(); }
  // Dereferences folder_, so it may be called only between SetUpTestSuite and TearDownTestSuite.
  static std::string path(const std::string& name) { return (*folder_ / name).string(); }

  static std::unique_ptr<test::TempFolder> folder_;
};
std::unique_ptr<test::TempFolder> AudioDecoderTest::folder_;

// Zero crossings of one channel between two times: twice the frequency per second.
int crossings(const AudioClip& clip, int channel, double from, double to) {
  const auto s = clip.samples();
  const int ch = clip.channels();
  int count = 0;
  // Starts one frame late because each step also looks at the frame before. From 0.5 to 1.5 s at
  // 44100 Hz, i runs from 22051 to 66149. Samples are interleaved, so frame i of a channel is at i
  // * ch + channel.
  for (auto i = static_cast<std::int64_t>(from * clip.frequency()) + 1;
       i < static_cast<std::int64_t>(to * clip.frequency()); ++i) {
    if ((s[(i - 1) * ch + channel] < 0) != (s[i * ch + channel] < 0)) ++count;
  }
  return count;
}

// Root of the mean square, which for a sine is its amplitude divided by the square root of 2. The
// range must hold at least one frame, since the sum is divided by the frame count.
double rms(const AudioClip& clip, int channel, double from, double to) {
  const auto s = clip.samples();
  double sum = 0;
  const auto a = static_cast<std::int64_t>(from * clip.frequency());
  const auto b = static_cast<std::int64_t>(to * clip.frequency());
  for (auto i = a; i < b; ++i)
    sum += double(s[i * clip.channels() + channel]) * s[i * clip.channels() + channel];
  return std::sqrt(sum / double(b - a));
}

void expectTone(const AudioDecodeResult& result, int rate, int channels) {
  // A failed ASSERT leaves this function but not the calling test, so the caller must check the
  // result again before it uses the clip.
  ASSERT_TRUE(result.ok()) << result.error;
  const AudioClip& clip = *result.clip;
  EXPECT_EQ(clip.frequency(), rate);
  EXPECT_EQ(clip.channels(), channels);
  // The tolerance leaves room for the padding that lossy encoders add at the ends.
  EXPECT_NEAR(clip.lengthSeconds(), 2.0, 0.1);
  for (int c = 0; c < channels; ++c) {
    // The middle second avoids the edges of the file. A 440 Hz sine crosses zero twice in each
    // period, which gives 880.
    EXPECT_NEAR(crossings(clip, c, 0.5, 1.5), 880, 6) << "channel " << c;
    // About 0.088 for one channel as for two: mixing equal channels down to mono must average
    // them, since a plain sum would double the level.
    EXPECT_NEAR(rms(clip, c, 0.5, 1.5), 0.125 / std::sqrt(2.0), 0.01) << "channel " << c;
  }
}

TEST_F(AudioDecoderTest, DecodesEveryFormatToTheRequestedRateAndChannels) {
  const AudioDecoder stereo44(44100, 2);
  // Differs from the source tone in both rate and channel count, so this one goes through the
  // resampler and the downmix.
  const AudioDecoder mono48(48000, 1);
  std::vector<std::string> files = {"clip.mp4", "clip.mkv"};
  for (const Format& f : kFormats) files.push_back(f.file);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const AudioDecodeResult result = stereo44.decodeFile(path(file));
    expectTone(result, 44100, 2);
    if (result.ok()) {
      // The clip is named after its file, without folder or extension.
      EXPECT_EQ(result.clip->name(), file.substr(0, file.find('.')));
      // Measuring keeps no samples and finds the same length.
      const AudioLengthResult length = stereo44.measureFile(path(file));
      EXPECT_TRUE(length.ok()) << length.error;
      EXPECT_EQ(length.frames, result.clip->frames());
    }
    expectTone(mono48.decodeFile(path(file)), 48000, 1);
  }
}

TEST_F(AudioDecoderTest, BadFilesFailWithAReason) {
  const test::TempFolder bad;
  test::writeText(bad / "notes.mp3", "these are not the droids you are looking for\n");
  // ffmpeg writes the index of an MP4 file at the end, so half a file can't be opened at all. An
  // MP3 has no such index: it opens, and the missing part must be noticed later.
  std::filesystem::copy_file(path("tone.m4a"), bad / "cut.m4a");
  test::truncateFile(bad / "cut.m4a", 0.5);
  std::filesystem::copy_file(path("tone.mp3"), bad / "cut.mp3");
  test::truncateFile(bad / "cut.mp3", 0.5);
  // 44100 * 4 * 2 bytes are two seconds of 16-bit stereo, and 44100 * 4 / 2 are half a second. The
  // difference must be reported as a file that was cut off.
  test::writeWav(bad / "cut.wav", 2, 44100, 16, 44100 * 4 * 2, 44100 * 4 / 2);
  // 24 bytes are one frame of 12 channels with 16 bits each. Both sizes agree here, so the channel
  // count is the one thing to refuse.
  test::writeWav(bad / "wide.wav", 12, 8000, 16, 8000 * 24, 8000 * 24);
  std::filesystem::create_directory(bad / "folder.mp3");

  struct Case {
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {(bad / "missing.mp3").string(), "no such file"},
      {(bad / "notes.mp3").string(), "not a readable media file"},
      {(bad / "folder.mp3").string(), "not a regular file"},
      {(bad / "cut.m4a").string(), "not a readable media file"},
      {(bad / "cut.mp3").string(), "cut off"},
      {(bad / "cut.wav").string(), "cut off"},
      {(bad / "wide.wav").string(), "12 channels"},
      {path("long.flac"), "exceeds"},
      {path("silent.mp4"), "no audio stream"},
  };
  const AudioDecoder decoder(44100, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const AudioDecodeResult result = decoder.decodeFile(c.file);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.clip, nullptr);
    // The message must hold both the reason and the path, so that it makes sense without its
    // context.
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.file), std::string::npos) << result.error;
    // Measuring must refuse the same files for the same reasons as decoding.
    const AudioLengthResult length = decoder.measureFile(c.file);
    EXPECT_NE(length.error.find(c.reason), std::string::npos) << length.error;
  }
}

TEST_F(AudioDecoderTest, ALengthTheHeaderDoesNotStateIsBoundWhileDecoding) {
  const AudioDecodeResult result = AudioDecoder(8000, 1).decodeFile(path("unstated.flac"));
  EXPECT_FALSE(result.ok());
  // The wording differs from the "exceeds" expected for long.flac, whose header states its length,
  // so the test can tell the two checks apart.
  EXPECT_NE(result.error.find("longer than"), std::string::npos) << result.error;
}

// Damaged copies of every fixture: decoding must end in a clip of the asked format or a
// message, never a crash or a read out of bounds (this runs under the sanitizers).
TEST_F(AudioDecoderTest, DamagedFilesNeverCrash) {
  const test::TempFolder damaged;
  const AudioDecoder decoder(22050, 2);
  // The fixed seed repeats the same damage on each run, as long as ffmpeg produces the same files.
  std::mt19937 random(1234);
  std::vector<std::string> files = {"clip.mp4"};
  for (const Format& f : kFormats) files.push_back(f.file);
  for (const std::string& file : files) {
    std::ifstream in(path(file), std::ios::binary);
    const std::vector<char> original((std::istreambuf_iterator<char>(in)), {});
    for (int variant = 0; variant < 8; ++variant) {
      // Each variant starts from the intact bytes, so the damage doesn't add up from one to the
      // next.
      std::vector<char> bytes = original;
      for (int hit = 0; hit < 6; ++hit) {
        const std::size_t at = random() % bytes.size();
        // Overwrites up to 8 bytes from a random position and stops at the end of the file, so the
        // size never changes.
        for (std::size_t i = at; i < std::min(bytes.size(), at + 8); ++i) bytes[i] = char(random());
      }
      // The number goes in front so that the extension stays the same, as in "3tone.mp3".
      const auto target = damaged / (std::to_string(variant) + file);
      std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
      const AudioDecodeResult result = decoder.decodeFile(target.string());
      if (result.ok()) {
        EXPECT_EQ(result.clip->channels(), 2);
        EXPECT_EQ(result.clip->frequency(), 22050);
        // A damaged header may claim any length, but a two-second file must not turn into a much
        // longer clip.
        EXPECT_LT(result.clip->lengthSeconds(), 10.0) << target;
      } else {
        EXPECT_FALSE(result.error.empty());
      }
    }
  }
}

TEST_F(AudioDecoderTest, ConcurrentDecodesMatchASingleOne) {
  const AudioDecoder decoder(44100, 2);
  std::vector<AudioClipPtr> expected;
  // Decoded one after another, before any thread starts, as the reference for the comparison
  // below.
  for (const Format& f : kFormats) expected.push_back(decoder.decodeFile(path(f.file)).clip);

  std::vector<std::vector<AudioClipPtr>> got(4);
  std::vector<std::thread> workers;
  // Each thread appends to its own element of got, which is sized beforehand and not resized, so
  // the reference stays valid and no lock is needed.
  for (auto& mine : got) {
    workers.emplace_back([&] {
      for (const Format& f : kFormats) mine.push_back(decoder.decodeFile(path(f.file)).clip);
    });
  }
  for (auto& w : workers) w.join();
  for (const auto& mine : got) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Stops at a missing clip before the next line dereferences it. A failed decode still adds
      // an entry, so the indexes match kFormats.
      ASSERT_TRUE(expected[i] && mine[i]) << kFormats[i].file;
      EXPECT_TRUE(std::ranges::equal(expected[i]->samples(), mine[i]->samples()))
          << kFormats[i].file;
    }
  }
}

// A range keeps the song's frames from its start to its end and nothing else, each sample the
// whole decode's (the exported sound must not change with what is kept), through the resampler
// as well; the length checks cover what a range reads.
TEST_F(AudioDecoderTest, ARangeHoldsOnlyItsFramesAndEachIsTheWholeDecodesSample) {
  struct Range {
    double start, end;
  };
  // One range inside the song, one from its very start, and one whose end lies far past the two
  // seconds and must be clipped to the song's length.
  const Range ranges[] = {{0.5, 1.2}, {0, 0.3}, {1.5, 10}};
  for (const AudioDecoder& decoder : {AudioDecoder(44100, 2), AudioDecoder(48000, 1)}) {
    const int rate = decoder.outputRate();
    const int channels = decoder.outputChannels();
    for (const Format& f : kFormats) {
      const AudioClipPtr whole = decoder.decodeFile(path(f.file)).clip;
      ASSERT_NE(whole, nullptr) << f.file;
      for (const Range r : ranges) {
        SCOPED_TRACE(::testing::Message()
                     << f.file << " at " << rate << " Hz, " << r.start << " to " << r.end << " s");
        const AudioDecodeResult part = decoder.decodeFile(path(f.file), {r.start, r.end});
        ASSERT_TRUE(part.ok()) << part.error;
        // The start is rounded down and the end up, so a partly covered frame is kept. For 0.5 to
        // 1.2 s at 44100 Hz that is frame 22050 up to 52920, or 30870 frames held.
        const auto first = static_cast<std::int64_t>(std::floor(r.start * rate));
        const auto end =
            std::min(whole->frames(), static_cast<std::int64_t>(std::ceil(r.end * rate)));
        EXPECT_EQ(part.clip->firstFrame(), first);
        // frames() counts from the start of the song to the end of the range, not just what is
        // held; heldFrames() gives that number.
        EXPECT_EQ(part.clip->frames(), end);
        ASSERT_EQ(part.clip->heldFrames(), end - first);
        // The part's samples begin at its first held frame, while the whole clip has to be entered
        // at first * channels because its samples are interleaved.
        EXPECT_TRUE(std::ranges::equal(
            part.clip->samples(),
            whole->samples().subspan(static_cast<std::size_t>(first * channels),
                                     static_cast<std::size_t>((end - first) * channels))));
      }
    }
  }

  const test::TempFolder bad;
  std::filesystem::copy_file(path("tone.mp3"), bad / "cut.mp3");
  // About one second of sound is left, so a range ending at 0.6 s can be read in full and one
  // ending at 1.8 s can't.
  test::truncateFile(bad / "cut.mp3", 0.5);
  struct Case {
    std::string file;
    Range range;
    const char* reason;  // nullptr: decodes
  };
  // The tone lasts 2 s, so a start at 2.5 s lies behind it. Equal start and end is an error too,
  // not a clip without frames.
  const Case cases[] = {
      {path("tone.wav"), {2.5, 3}, "after the song's end"},
      {path("tone.wav"), {1, 1}, "is empty"},
      {(bad / "cut.mp3").string(), {0.2, 0.6}, nullptr},  // what the range needs is there
      {(bad / "cut.mp3").string(), {0.2, 1.8}, "cut off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " " << c.range.start << " to " << c.range.end);
    const AudioDecodeResult result =
        AudioDecoder(44100, 2).decodeFile(c.file, {c.range.start, c.range.end});
    if (!c.reason) {
      EXPECT_TRUE(result.ok()) << result.error;
      continue;
    }
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
  }
}

TEST(AudioDecoderSetup, RefusesOutputsTheMixCannotUse) {
  // The constructor itself refuses, so a bad output format shows up before any file is opened.
  EXPECT_THROW(AudioDecoder(0, 2), std::invalid_argument);
  EXPECT_THROW(AudioDecoder(44100, 0), std::invalid_argument);
  EXPECT_THROW(AudioDecoder(44100, 9), std::invalid_argument);
}

}  // namespace
}  // namespace engine
