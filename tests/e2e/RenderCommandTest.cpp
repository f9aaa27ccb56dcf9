// orvel render as a user runs it: a request file in, an MP4 out, host calls on standard output.
// Every file is read back by ffprobe and ffmpeg, independent of the code that wrote it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "SoundCompare.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

using engine::test::onPath;

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct Rendered {
  int status = -1;
  std::vector<nlohmann::json> calls;  // host calls printed on stdout
  std::string errors;                 // standard error
  std::string printed;                // standard output as it came
  const nlohmann::json* call(const std::string& method) const {
    for (const auto& c : calls)
      if (c["method"] == method) return &c;
    return nullptr;
  }
};

nlohmann::json probe(const fs::path& file) {
  auto r = engine::test::runCommand("ffprobe -v error -count_packets -show_streams -show_format -of json " +
                                    quote(file));
  return nlohmann::json::parse(r.out, nullptr, false);
}

const nlohmann::json* streamOf(const nlohmann::json& info, const std::string& type) {
  for (const auto& s : info["streams"])
    if (s["codec_type"] == type) return &s;
  return nullptr;
}

double number(const nlohmann::json& v) { return std::stod(v.get<std::string>()); }

using engine::test::correlation;

// The best match of b against a within +-range samples: coarse steps, then refined.
std::pair<int, double> bestLag(const std::vector<float>& a, const std::vector<float>& b, int range) {
  int best = 0;
  double value = -2;
  for (int lag = -range; lag <= range; lag += 16)
    if (double c = correlation(a, b, lag); c > value) value = c, best = lag;
  for (int lag = best - 16; lag <= best + 16; ++lag)
    if (double c = correlation(a, b, lag); c > value) value = c, best = lag;
  return {best, value};
}

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("ffprobe") || !onPath("ffmpeg")) FAIL() << "ffprobe and ffmpeg must be on PATH";
    dir_ = fs::temp_directory_path() /
           ("orvel-render-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!std::getenv("KEEP")) fs::remove_all(dir_);
  }

  // A template record with paths relative to the content folder, where the command runs.
  static nlohmann::json record(const std::string& start, const std::string& end) {
    return {{"imagesPath", nlohmann::json::array()}, {"SongPath", "songs/beat_20s.wav"},
            {"AudioStartTime", start}, {"AudioEndTime", end}, {"CurrentSize", "0"}, {"IsVideo", "0"}};
  }
  fs::path request(const nlohmann::json& body, const std::string& name = "request.json") {
    fs::path file = dir_ / name;
    std::ofstream(file) << body.dump();
    return file;
  }
  // With the host calls on standard output unless `hostCalls` is false (then `printed` keeps it).
  Rendered render(const std::string& arguments, bool hostCalls = true) {
    const fs::path err = dir_ / "stderr.txt";
    auto r = engine::test::runCommand("cd " + quote(kContent) + " && " + ORVEL_EXE + " render " + arguments +
                                      (hostCalls ? " --host-calls" : "") + " --data-dir " + quote(dir_ / "data") +
                                      " 2>" + quote(err));
    Rendered out;
    out.status = r.status;
    out.printed = r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (auto j = nlohmann::json::parse(line, nullptr, false); !j.is_discarded()) out.calls.push_back(j);
    std::ifstream e(err);
    out.errors.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return out;
  }

  fs::path dir_;
};

TEST_F(RenderCommand, EveryAspectAndQualityRecordsTheSizeTableAt30FpsForTheCutsLength) {
  struct Case {
    const char *aspect, *quality;
    int width, height;
  };
  const fs::path req = request({{"template", record("3", "4")}});
  for (const Case& c : {Case{"0", "720", 720, 1280}, Case{"0", "480", 480, 854}, Case{"0", "360", 360, 640},
                        Case{"1", "720", 720, 900}, Case{"1", "480", 480, 600}, Case{"1", "360", 360, 450},
                        Case{"2", "720", 720, 720}, Case{"2", "480", 480, 480}, Case{"2", "360", 360, 360},
                        Case{"3", "720", 1280, 720}, Case{"3", "480", 854, 480}, Case{"3", "360", 640, 360}}) {
    SCOPED_TRACE(std::string("aspect ") + c.aspect + " quality " + c.quality);
    const fs::path out = dir_ / "out.mp4";
    Rendered r = render(quote(req) + " -o " + quote(out) + " --aspect " + c.aspect + " --quality " + c.quality);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_NE(r.call("ExportVideo"), nullptr);
    const nlohmann::json info = probe(out);
    const auto* v = streamOf(info, "video");
    ASSERT_NE(v, nullptr) << info.dump();
    EXPECT_EQ((*v)["width"], c.width);
    EXPECT_EQ((*v)["height"], c.height);
    EXPECT_EQ((*v)["r_frame_rate"], "30/1");
    EXPECT_NEAR(number(info["format"]["duration"]), 1.0, 1.0 / 30);
    EXPECT_NEAR(std::stod((*v)["nb_read_packets"].get<std::string>()), 30, 1);
    fs::remove(out);
  }
}

TEST_F(RenderCommand, ACutOfNSecondsRecordsExactly30NFrames) {
  // Frame times summed in float put a 30 s cut a frame over; a cut past 30 s is cut to 30.
  struct Case {
    const char *start, *end;
    int frames;
  };
  for (const Case& c : {Case{"0", "12", 360}, Case{"0", "20", 600}, Case{"0", "30", 900}, Case{"5", "50", 900},
                        Case{"1", "30.5", 885}}) {
    SCOPED_TRACE(std::string("cut ") + c.start + " to " + c.end);
    nlohmann::json body = record(c.start, c.end);
    body["SongPath"] = "songs/beat_75s.wav";
    const fs::path out = dir_ / "out.mp4";
    Rendered r = render(quote(request({{"template", body}})) + " -o " + quote(out) + " --quality 360");
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json info = probe(out);
    const auto* v = streamOf(info, "video");
    ASSERT_NE(v, nullptr) << info.dump();
    EXPECT_EQ(std::stoi((*v)["nb_frames"].get<std::string>()), c.frames);
    EXPECT_EQ(std::stoi((*v)["nb_read_packets"].get<std::string>()), c.frames);
    fs::remove(out);
  }
}

TEST_F(RenderCommand, BelowApi24TheHostJoinsTheCutAndFromApi24TheRecordingHasItsSound) {
  // 5 s into the song for 2 s: a cut that does not start at 0, so taking the wrong part shows.
  const fs::path req = request({{"template", record("5", "7")}});
  const fs::path cutPcm = dir_ / "cut.pcm";
  const std::vector<float> cut = engine::test::decodeMono(kContent / "songs" / "beat_20s.wav", cutPcm, 5, 2);
  ASSERT_GT(cut.size(), 80000u);
  std::vector<float> sounds[2];
  for (int api : {23, 24}) {
    SCOPED_TRACE(::testing::Message() << "API " << api);
    const fs::path out = dir_ / ("api" + std::to_string(api) + ".mp4");
    const auto before = std::time(nullptr);
    Rendered r = render(quote(req) + " -o " + quote(out) + " --quality 360 --api-level " + std::to_string(api));
    const auto after = std::time(nullptr);
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json* prepare = r.call("prepareSongForCreateVideo");
    const nlohmann::json* create = r.call("createVideo");
    const nlohmann::json* withAudio = r.call("WithAudiocreateVideo");
    std::string fileName;
    if (api < 24) {
      ASSERT_TRUE(prepare && create) << r.errors;
      EXPECT_EQ(withAudio, nullptr);
      // activity, song path, output folder, file name, storage flag[, video length]
      const auto& args = (*create)["args"];
      ASSERT_EQ(args.size(), 5u);
      EXPECT_EQ(args[1], (kContent / "songs" / "beat_20s.wav").string());
      EXPECT_EQ(args[2], (dir_ / "data").string());
      EXPECT_EQ(args[4], "1");
      EXPECT_EQ((*prepare)["args"][3], args[3]);
      fileName = args[3];
    } else {
      ASSERT_NE(withAudio, nullptr) << r.errors;
      EXPECT_EQ(prepare, nullptr);
      EXPECT_EQ(create, nullptr);
      const auto& args = (*withAudio)["args"];
      ASSERT_EQ(args.size(), 3u);  // activity, output folder, file name
      EXPECT_EQ(args[1], (dir_ / "data").string());
      fileName = args[2];
    }
    // "Orvel music video-" and the local date-time ddMMyy-hhmmss, the hour on the 12-hour clock.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(fileName, m, std::regex(R"(Orvel music video-(\d{6})-(\d\d)(\d\d)(\d\d)\.mp4)")))
        << fileName;
    bool matchesRunTime = false;
    for (std::time_t t = before; t <= after + 1; ++t) {
      std::tm local{};
      localtime_r(&t, &local);
      char date[8], hour[3];
      std::strftime(date, sizeof date, "%d%m%y", &local);
      std::strftime(hour, sizeof hour, "%I", &local);
      matchesRunTime |= m[1] == date && m[2] == hour;
    }
    EXPECT_TRUE(matchesRunTime) << fileName;
    // Saved out of the app's folder under the final name only.
    EXPECT_FALSE(fs::exists(dir_ / "data" / fileName));
    EXPECT_FALSE(fs::exists(dir_ / ".api23.mp4.part"));

    const nlohmann::json info = probe(out);
    const auto* a = streamOf(info, "audio");
    const auto* v = streamOf(info, "video");
    ASSERT_TRUE(a && v) << info.dump();
    EXPECT_EQ((*a)["codec_name"], "aac");
    EXPECT_NEAR(number((*v)["duration"]), 2.0, 1.0 / 30);
    EXPECT_NEAR(number((*a)["duration"]), 2.0, 1.0 / 30);
    sounds[api - 23] = engine::test::decodeMono(out, dir_ / "out.pcm");
    // The sound is the song's cut: normalised correlation at least 0.9 (AAC at 128 kbit/s keeps
    // it above 0.97 when aligned), at most one frame (1470 samples) out of step.
    auto [lag, value] = bestLag(cut, sounds[api - 23], 1470);
    EXPECT_GT(value, 0.9) << "best lag " << lag;
    EXPECT_LE(std::abs(lag), 1470);
  }
  // Joined by the host or recorded by the core: the same sound.
  auto [lag, value] = bestLag(sounds[0], sounds[1], 1470);
  EXPECT_GT(value, 0.9) << "best lag " << lag;
}

TEST_F(RenderCommand, ARequestOnStandardInputWithCutTimesAsNumbersAndTooLongACutGivesThirtySecondsAndSaysSo) {
  // JSON numbers where the host sends text, and a 35.5 s cut where a template plays at most 30 s.
  nlohmann::json r = record("", "");
  r["SongPath"] = "songs/beat_75s.wav";
  r["AudioStartTime"] = 10;
  r["AudioEndTime"] = 45.5;
  const fs::path req = request({{"template", r}});
  const fs::path out = dir_ / "out.mp4";
  Rendered done = render("- -o " + quote(out) + " --quality 360 <" + quote(req));
  ASSERT_EQ(done.status, 0) << done.errors;
  EXPECT_NE(done.errors.find("[warning] template.AudioEndTime: the cut from 10 s to 45.5 s is 35.5 s; a template "
                             "plays at most 30 s of a song, so the video is 30 s (10 s to 40 s)"),
            std::string::npos)
      << done.errors;
  const nlohmann::json info = probe(out);
  EXPECT_NEAR(number(info["format"]["duration"]), 30.0, 0.1);
  // The sound is the song from 10 s, not the built-in song nor the song from 0 s.
  const std::vector<float> cut = engine::test::decodeMono(kContent / "songs" / "beat_75s.wav", dir_ / "cut.pcm", 10, 3);
  const std::vector<float> got = engine::test::decodeMono(out, dir_ / "out.pcm", 0, 3);
  auto [lag, value] = bestLag(cut, got, 1470);
  EXPECT_GT(value, 0.9) << "best lag " << lag;
}

TEST_F(RenderCommand, MorePhotosThanTheTemplateHasPlacesForAreRenderedWithALineSayingWhichShow) {
  nlohmann::json r = record("0", "1");
  r["TransitionBundlePath"] = "bundles/transition_slide.bundle";
  r["TransitionPrefabName"] = "SlideLeft";
  for (int i = 0; i < 8; ++i) r["imagesPath"].push_back(i % 2 ? "photos/square.jpg" : "photos/portrait.jpg");
  const fs::path out = dir_ / "out.mp4";
  Rendered done = render(quote(request({{"template", r}})) + " -o " + quote(out) + " --quality 360");
  ASSERT_EQ(done.status, 0) << done.errors;
  EXPECT_NE(done.errors.find("[warning] template.imagesPath: 8 photos, but the transition template SlideLeft has "
                             "places for 6: the video shows the first 6\n"),
            std::string::npos)
      << done.errors;
  const nlohmann::json* shown = done.call("PhotosShown");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ((*shown)["args"], nlohmann::json({"currentActivity", "6", "8"}));
  // The core's own progress calls end at the whole cut.
  const nlohmann::json* last = nullptr;
  for (const auto& c : done.calls)
    if (c["method"] == "ExportProgress") last = &c;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ((*last)["args"], nlohmann::json({"currentActivity", "100", "1", "1"}));
  EXPECT_NE(done.call("TemplateLoaded"), nullptr);
}

TEST_F(RenderCommand, TheLogLevelDecidesWhatStandardErrorShowsAndProgressGoesWhereAsked) {
  const fs::path req = request({{"template", record("0", "1")}});
  const fs::path out = dir_ / "out.mp4";
  const std::string args = quote(req) + " -o " + quote(out) + " --quality 360";
  // By default: no host calls, none of the encoders' statistics, the closing line.
  Rendered plain = render(args, false);
  ASSERT_EQ(plain.status, 0) << plain.errors;
  EXPECT_EQ(plain.printed, "");
  EXPECT_EQ(plain.errors.find("libx264"), std::string::npos) << plain.errors;
  EXPECT_EQ(plain.errors.find("Qavg"), std::string::npos) << plain.errors;
  EXPECT_NE(plain.errors.find("orvel render: wrote " + out.string()), std::string::npos) << plain.errors;
  fs::remove(out);
  // At info the encoder's statistics are part of the log.
  Rendered info = render(args + " --loglevel info", false);
  ASSERT_EQ(info.status, 0) << info.errors;
  EXPECT_NE(info.errors.find("[info] [libx264 @"), std::string::npos) << info.errors;
  fs::remove(out);
  // Quiet with progress on standard output: nothing on standard error, progress blocks ending
  // with the whole second recorded.
  Rendered quiet = render(args + " -q --progress -", false);
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors, "");
  const std::string& p = quiet.printed;
  const std::string last = p.substr(p.rfind("frame="));
  EXPECT_EQ(last.substr(0, last.find('\n')), "frame=30") << p;
  EXPECT_NE(last.find("\nout_time=00:00:01.000000\n"), std::string::npos) << p;
  EXPECT_NE(last.find("\nspeed="), std::string::npos) << p;
  EXPECT_TRUE(last.ends_with("\nprogress=end\n")) << p;
  EXPECT_EQ(p.find("progress=end"), p.size() - 13) << "ended once, at the end: " << p;
  EXPECT_TRUE(fs::is_regular_file(out));
}

}  // namespace
