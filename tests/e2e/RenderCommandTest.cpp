// orvel render as a user runs it: a request file in, an MP4 out, host calls on standard output.
// Every file is read back by ffprobe and ffmpeg, independent of the code that wrote it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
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
  auto r = engine::test::runCommand(
      "ffprobe -v error -count_packets -show_streams -show_format -of json " + quote(file));
  return nlohmann::json::parse(r.out, nullptr, false);
}

const nlohmann::json* streamOf(const nlohmann::json& info, const std::string& type) {
  for (const auto& s : info["streams"])
    if (s["codec_type"] == type) return &s;
  return nullptr;
}

double number(const nlohmann::json& v) { return std::stod(v.get<std::string>()); }

using engine::test::bestLag;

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
    return {{"imagesPath", nlohmann::json::array()},
            {"SongPath", "songs/beat_20s.wav"},
            {"AudioStartTime", start},
            {"AudioEndTime", end},
            {"CurrentSize", "0"},
            {"IsVideo", "0"}};
  }
  fs::path request(const nlohmann::json& body, const std::string& name = "request.json") {
    fs::path file = dir_ / name;
    std::ofstream(file) << body.dump();
    return file;
  }
  // With the host calls on standard output unless `hostCalls` is false (then `printed` keeps it).
  Rendered render(const std::string& arguments, bool hostCalls = true) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string data = arguments.find("--data-dir") == std::string::npos
                                 ? " --data-dir " + quote(dir_ / "data")
                                 : "";
    auto r = engine::test::runCommand("cd " + quote(kContent) + " && " + ORVEL_EXE + " render " +
                                      arguments + (hostCalls ? " --host-calls" : "") + data +
                                      " 2>" + quote(err));
    Rendered out;
    out.status = r.status;
    out.printed = r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (auto j = nlohmann::json::parse(line, nullptr, false); !j.is_discarded())
        out.calls.push_back(j);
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
  for (const Case& c :
       {Case{"0", "720", 720, 1280}, Case{"0", "480", 480, 854}, Case{"0", "360", 360, 640},
        Case{"1", "720", 720, 900}, Case{"1", "480", 480, 600}, Case{"1", "360", 360, 450},
        Case{"2", "720", 720, 720}, Case{"2", "480", 480, 480}, Case{"2", "360", 360, 360},
        Case{"3", "720", 1280, 720}, Case{"3", "480", 854, 480}, Case{"3", "360", 640, 360}}) {
    SCOPED_TRACE(std::string("aspect ") + c.aspect + " quality " + c.quality);
    const fs::path out = dir_ / "out.mp4";
    Rendered r = render(quote(req) + " -o " + quote(out) + " --aspect " + c.aspect + " --quality " +
                        c.quality);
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
  for (const Case& c : {Case{"0", "12", 360}, Case{"0", "20", 600}, Case{"0", "30", 900},
                        Case{"5", "50", 900}, Case{"1", "30.5", 885}}) {
    SCOPED_TRACE(std::string("cut ") + c.start + " to " + c.end);
    nlohmann::json body = record(c.start, c.end);
    body["SongPath"] = "songs/beat_75s.wav";
    const fs::path out = dir_ / "out.mp4";
    Rendered r =
        render(quote(request({{"template", body}})) + " -o " + quote(out) + " --quality 360");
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
  const std::vector<float> cut =
      engine::test::decodeMono(kContent / "songs" / "beat_20s.wav", cutPcm, 5, 2);
  ASSERT_GT(cut.size(), 80000u);
  std::vector<float> sounds[2];
  for (int api : {23, 24}) {
    SCOPED_TRACE(::testing::Message() << "API " << api);
    const fs::path out = dir_ / ("api" + std::to_string(api) + ".mp4");
    const auto before = std::time(nullptr);
    Rendered r = render(quote(req) + " -o " + quote(out) + " --quality 360 --api-level " +
                        std::to_string(api));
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
    ASSERT_TRUE(std::regex_match(
        fileName, m, std::regex(R"(Orvel music video-(\d{6})-(\d\d)(\d\d)(\d\d)\.mp4)")))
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

TEST_F(RenderCommand,
       ARequestOnStandardInputWithCutTimesAsNumbersAndTooLongACutGivesThirtySecondsAndSaysSo) {
  // JSON numbers where the host sends text, and a 35.5 s cut where a template plays at most 30 s.
  nlohmann::json r = record("", "");
  r["SongPath"] = "songs/beat_75s.wav";
  r["AudioStartTime"] = 10;
  r["AudioEndTime"] = 45.5;
  const fs::path req = request({{"template", r}});
  const fs::path out = dir_ / "out.mp4";
  Rendered done = render("- -o " + quote(out) + " --quality 360 <" + quote(req));
  ASSERT_EQ(done.status, 0) << done.errors;
  EXPECT_NE(
      done.errors.find(
          "[warning] template.AudioEndTime: the cut from 10 s to 45.5 s is 35.5 s; a template "
          "plays at most 30 s of a song, so the video is 30 s (10 s to 40 s)"),
      std::string::npos)
      << done.errors;
  const nlohmann::json info = probe(out);
  EXPECT_NEAR(number(info["format"]["duration"]), 30.0, 0.1);
  // The sound is the song from 10 s, not the built-in song nor the song from 0 s.
  const std::vector<float> cut =
      engine::test::decodeMono(kContent / "songs" / "beat_75s.wav", dir_ / "cut.pcm", 10, 3);
  const std::vector<float> got = engine::test::decodeMono(out, dir_ / "out.pcm", 0, 3);
  auto [lag, value] = bestLag(cut, got, 1470);
  EXPECT_GT(value, 0.9) << "best lag " << lag;
}

// The sample request: a particle template and a video effect over a range of a phone's clip
// stored sideways, which keeps its own sound.
TEST_F(RenderCommand, TheUserVideoSampleRecordsItsRangeWithTheClipsOwnSound) {
  const fs::path sample =
      fs::path(ORVEL_SOURCE_DIR) / "content" / "requests" / "hearts-on-a-phone-video.json";
  const fs::path out = dir_ / "out.mp4";
  Rendered done = render(quote(sample) + " -o " + quote(out));
  ASSERT_EQ(done.status, 0) << done.errors;
  const nlohmann::json info = probe(out);
  const auto* a = streamOf(info, "audio");
  const auto* v = streamOf(info, "video");
  ASSERT_TRUE(a && v) << info.dump();
  EXPECT_EQ((*v)["width"], 720);
  EXPECT_EQ((*v)["height"], 1280);
  EXPECT_EQ((*v)["nb_read_packets"], "60");  // 500 ms to 2500 ms at 30 fps
  EXPECT_NEAR(number((*a)["duration"]), 2.0, 1.0 / 30);
  const std::vector<float> clip = engine::test::decodeMono(
      kContent / "videos" / "portrait_sideways.mp4", dir_ / "clip.pcm", 0.5, 2);
  auto [lag, value] = bestLag(clip, engine::test::decodeMono(out, dir_ / "out.pcm"), 1470);
  EXPECT_GT(value, 0.9) << "best lag " << lag;
}

// A range without its start runs from the clip's start, as a record's default says; the song's
// cut is the sound.
TEST_F(RenderCommand, AUserVideoRangeWithoutItsStartRunsFromTheClipsStart) {
  nlohmann::json r = record("0", "1");
  r["IsVideo"] = "1";
  r["VideoPath"] = "videos/portrait.mp4";
  r["videoEndPosition"] = 1000;
  const fs::path out = dir_ / "out.mp4";
  Rendered done =
      render(quote(request({{"template", r}})) + " -o " + quote(out) + " --quality 360");
  ASSERT_EQ(done.status, 0) << done.errors;
  const nlohmann::json info = probe(out);
  const nlohmann::json* v = streamOf(info, "video");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ((*v)["nb_read_packets"], "30");
}

TEST_F(RenderCommand, MorePhotosThanTheTemplateHasPlacesForAreRenderedWithALineSayingWhichShow) {
  nlohmann::json r = record("0", "1");
  r["TransitionBundlePath"] = "bundles/transition_slide.bundle";
  r["TransitionPrefabName"] = "SlideLeft";
  for (int i = 0; i < 8; ++i)
    r["imagesPath"].push_back(i % 2 ? "photos/square.jpg" : "photos/portrait.jpg");
  const fs::path out = dir_ / "out.mp4";
  Rendered done =
      render(quote(request({{"template", r}})) + " -o " + quote(out) + " --quality 360");
  ASSERT_EQ(done.status, 0) << done.errors;
  EXPECT_NE(
      done.errors.find(
          "[warning] template.imagesPath: 8 photos, but the transition template SlideLeft has "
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
  EXPECT_NE(plain.errors.find("orvel render: wrote " + out.string()), std::string::npos)
      << plain.errors;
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

// Every file under `dir` (recursively) with its size, links and fifos as such: what a run left.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code err;
  for (fs::recursive_directory_iterator it(dir, err), end; !err && it != end; it.increment(err)) {
    const auto status = it->symlink_status();
    std::string what = fs::is_symlink(status)     ? "link"
                       : fs::is_directory(status) ? "folder"
                       : fs::is_fifo(status)      ? "fifo"
                                                  : std::to_string(fs::file_size(it->path()));
    files[fs::relative(it->path(), dir).string()] = what;
  }
  return files;
}

std::string contentOf(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// -o writes only a regular file, never over an existing one without -y, never a link, a fifo, a
// folder or an input; a request refused or an export that fails changes nothing in the folder -
// no output, no temporary file, nothing left in the data folder, an existing file untouched.
TEST_F(RenderCommand, TheOutputIsOnlyEverANewOrReplacedRegularFileAndAFailedRunChangesNothing) {
  const fs::path keep = dir_ / "existing.mp4";
  std::ofstream(keep) << "an earlier video";
  fs::create_symlink(keep, dir_ / "link.mp4");
  ASSERT_EQ(mkfifo((dir_ / "fifo.mp4").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.mp4");
  fs::copy_file(kContent / "songs" / "beat_20s.wav", dir_ / "song.wav");
  fs::copy_file(kContent / "photos" / "square.jpg", dir_ / "photo.jpg");
  nlohmann::json own = record("3", "4");
  own["SongPath"] = (dir_ / "song.wav").string();
  const fs::path req = request({{"template", own}});
  nlohmann::json withPhoto = own;
  withPhoto["imagesPath"] = {(dir_ / "photo.jpg").string()};
  const fs::path photoReq = request({{"template", withPhoto}}, "photo.json");
  const fs::path past = request({{"template", record("5", "25")}}, "past.json");
  const fs::path negative = request({{"template", record("-1", "2")}}, "negative.json");
  const fs::path backwards = request({{"template", record("4", "3")}}, "backwards.json");
  const fs::path longCut = request({{"template", record("0", "40")}}, "long.json");
  // Every recording name of the next two minutes taken by a folder, with each of the suffixes a
  // taken name tries (-2 to -9): the export fails after it has recorded, the way a real failure
  // would come.
  const fs::path blockedData = dir_ / "blocked-data";
  for (std::time_t t = std::time(nullptr), until = t + 120; t <= until; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "Orvel music video-%d%m%y-%I%M%S", &local);
    fs::create_directories(blockedData / (std::string(name) + ".mp4"));
    for (int n = 2; n <= 9; ++n)
      fs::create_directories(blockedData / (name + ("-" + std::to_string(n)) + ".mp4"));
  }
  // What is there, but for the log and the core's preferences.
  auto state = [&] {
    auto files = filesIn(dir_);
    for (const char* noise :
         {"stderr.txt", "data", "data/preferences.json", "blocked-data/preferences.json"})
      files.erase(noise);
    return files;
  };
  const auto before = state();

  struct Bad {
    std::string arguments;
    int status;
    std::string says;
  };
  const std::string q = quote(req) + " --quality 360 -o ";
  for (const Bad& b : std::vector<Bad>{
           {q + quote(keep), 1, "existing.mp4: it exists (-y replaces it)"},
           {q + quote(keep) + " -n", 1, "it exists (-n)"},
           {q + quote(keep) + " -y -n", 2, "-y replaces an existing output and -n never does"},
           {q + quote(dir_ / "link.mp4") + " -y", 1, "link.mp4: it is a symbolic link"},
           {q + quote(dir_ / "fifo.mp4") + " -y", 1, "fifo.mp4: it is not a regular file"},
           {q + quote(dir_ / "folder.mp4") + " -y", 1, "folder.mp4: it is a folder"},
           {q + quote(dir_ / std::string(300, 'a')) + " -y", 1, "longer than 255 bytes"},
           {q + quote(req) + " -y", 1, "it is the request, an input of this run"},
           {q + quote(dir_ / "song.wav") + " -y", 1, "it is the song, an input of this run"},
           {quote(photoReq) + " -o " + quote(dir_ / "." / "photo.jpg") + " -y", 1,
            "it is a photo, an input of this run"},
           {quote(past) + " -y -o " + quote(keep), 1,
            "AudioEndTime 25 s is past the end of the song (20 s)"},
           {quote(negative) + " -y -o " + quote(keep), 1,
            "AudioStartTime '-1' must be a number of seconds, 0 or more"},
           {quote(backwards) + " -y -o " + quote(keep), 1,
            "AudioEndTime 3 s must be after AudioStartTime (4 s)"},
           // A 40 s cut is shortened to 30 s, which is still past the end of a 20 s song.
           {quote(longCut) + " -y -o " + quote(keep), 1,
            "AudioEndTime 40 s is past the end of the song (20 s)"},
           {q + quote(keep) + " -y --data-dir " + quote(blockedData), 1, "recording failed"},
       }) {
    SCOPED_TRACE(b.arguments);
    Rendered r = render(b.arguments);
    EXPECT_EQ(r.status, b.status);
    EXPECT_NE(r.errors.find(b.says), std::string::npos) << r.errors;
    EXPECT_EQ(contentOf(keep), "an earlier video");
    EXPECT_EQ(state(), before);
  }

  // -y replaces the file, and only then: the video is complete and nothing else is left.
  Rendered replaced = render(q + quote(keep) + " -y");
  ASSERT_EQ(replaced.status, 0) << replaced.errors;
  const nlohmann::json info = probe(keep);
  const auto* video = streamOf(info, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_NEAR(number((*video)["duration"]), 1.0, 1.0 / 30);
  for (const auto& [name, what] : filesIn(dir_)) EXPECT_FALSE(name.ends_with(".part")) << name;
  EXPECT_EQ(filesIn(dir_ / "data").size(), 1u);  // the preferences alone
}

// "-" writes the video to standard output as fragmented MP4: the same pictures as the file, and
// the sound as long.
TEST_F(RenderCommand, AMinusAsOutputStreamsTheSameVideoToStandardOutput) {
  const fs::path req = request({{"template", record("5", "7")}});
  const fs::path file = dir_ / "file.mp4", streamed = dir_ / "streamed.mp4";
  ASSERT_EQ(render(quote(req) + " --quality 360 -o " + quote(file)).status, 0);
  auto r = engine::test::runCommand("cd " + quote(kContent) + " && " + ORVEL_EXE + " render " +
                                    quote(req) + " --quality 360 -o - --data-dir " +
                                    quote(dir_ / "data") + " 2>/dev/null >" + quote(streamed));
  ASSERT_EQ(r.status, 0);
  auto frames = [&](const fs::path& f) {
    return engine::test::runCommand("ffmpeg -v error -i " + quote(f) +
                                    " -vsync passthrough -f rawvideo -pix_fmt rgb24 - | md5sum")
        .out;
  };
  EXPECT_EQ(frames(streamed), frames(file));
  const nlohmann::json a = probe(file), b = probe(streamed);
  ASSERT_TRUE(streamOf(a, "audio") && streamOf(b, "audio"));
  EXPECT_EQ((*streamOf(b, "video"))["nb_read_packets"], (*streamOf(a, "video"))["nb_read_packets"]);
  EXPECT_EQ((*streamOf(b, "audio"))["nb_read_packets"], (*streamOf(a, "audio"))["nb_read_packets"]);
  const auto sound = engine::test::decodeMono(streamed, dir_ / "s.pcm"),
             fileSound = engine::test::decodeMono(file, dir_ / "f.pcm");
  auto [lag, value] = bestLag(fileSound, sound, 1470);
  EXPECT_GT(value, 0.99) << "lag " << lag;
  // Fragments from the start: the index does not wait for the end of the file.
  EXPECT_NE(engine::test::runCommand("ffprobe -v trace " + quote(streamed) +
                                     " 2>&1 | grep -m1 \"type:'moof'\"")
                .out,
            "");
}

}  // namespace

TEST_F(RenderCommand, TheRateOptionsTradeSizeForPictureQualityAndBadValuesAreRefused) {
  nlohmann::json r = record("0", "2");
  r["TransitionBundlePath"] = "bundles/transition_slide.bundle";
  r["TransitionPrefabName"] = "SlideLeft";
  for (const char* p : {"photos/landscape.jpg", "photos/portrait.jpg", "photos/square.jpg"})
    r["imagesPath"].push_back(p);
  r["ParticleBundlePath"] = "bundles/particle_sparkle.bundle";
  r["PrefabName"] = "Sparkle";
  const std::string req = quote(request({{"template", r}})) + " --quality 360 -o ";

  for (const char* bad : {"--crf 52", "--crf 1.5", "--crf x", "--bitrate 1000", "--bitrate 1e9"}) {
    SCOPED_TRACE(bad);
    const fs::path out = dir_ / "bad.mp4";
    Rendered refused = render(req + quote(out) + " " + bad, false);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.errors.find(std::string(bad).substr(0, std::string(bad).find(' '))),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(fs::exists(out));
  }

  // The lossless picture is the yardstick; each encode is read back and compared with it.
  const fs::path lossless = dir_ / "lossless.mp4";
  ASSERT_EQ(render(req + quote(lossless) + " --crf 0 --bitrate 500000000", false).status, 0);
  auto psnr = [&](const fs::path& file) {
    auto run =
        engine::test::runCommand("ffmpeg -nostats -i " + quote(file) + " -i " + quote(lossless) +
                                 " -lavfi '[0:v][1:v]psnr' -f null - 2>&1");
    std::smatch m;
    if (!std::regex_search(run.out, m, std::regex("average:([0-9.]+|inf)"))) return -1.0;
    return m[1] == "inf" ? 1000.0 : std::stod(m[1]);
  };
  struct Case {
    const char* options;
    double minDb, maxDb;
  };
  const Case cases[] = {{"", 38, 60}, {"--crf 45", 15, 34}, {"--bitrate 200000", 15, 38}};
  std::uintmax_t defaultBytes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path out = dir_ / "out.mp4";
    Rendered done = render(req + quote(out) + " -y " + c.options, false);
    ASSERT_EQ(done.status, 0) << done.errors;
    const double db = psnr(out);
    EXPECT_GE(db, c.minDb);
    EXPECT_LE(db, c.maxDb);
    const auto bytes = fs::file_size(out);
    if (!*c.options) defaultBytes = bytes;
    EXPECT_LE(bytes, defaultBytes);
    EXPECT_LT(bytes, fs::file_size(lossless));
  }
}

namespace {

// One frame of `video` at `seconds`, as RGB bytes of width x height.
std::vector<unsigned char> frameAt(const fs::path& video, double seconds, const fs::path& scratch) {
  const fs::path raw = scratch / "frame.rgb";
  auto r = engine::test::runCommand("ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i " +
                                    quote(video) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                    quote(raw));
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of column x between `from` and `to` that show the photo (brighter than the darkened
// backdrop), and the colour of its upper and lower quarter.
struct PhotoColumn {
  int top = -1, bottom = -1;
  double upperBlue = 0, upperGreen = 0, lowerBlue = 0, lowerGreen = 0;
};
PhotoColumn photoColumn(const std::vector<unsigned char>& rgb, int width, int x, int from, int to) {
  PhotoColumn c;
  auto at = [&](int y, int ch) { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + ch]; };
  for (int y = from; y < to; ++y)
    if (at(y, 0) + at(y, 1) + at(y, 2) > 150) {
      if (c.top < 0) c.top = y;
      c.bottom = y;
    }
  if (c.top < 0) return c;
  const int quarter = (c.bottom - c.top) / 4;
  for (int y = c.top; y < c.top + quarter; ++y) c.upperBlue += at(y, 2), c.upperGreen += at(y, 1);
  for (int y = c.bottom - quarter; y < c.bottom; ++y)
    c.lowerBlue += at(y, 2), c.lowerGreen += at(y, 1);
  return c;
}

}  // namespace

TEST_F(RenderCommand, ASlideshowRecordsItsThemeForItsRunningTimeWithItsSongAndUprightPhotos) {
  const fs::path req =
      fs::path(ORVEL_SOURCE_DIR) / "content" / "requests" / "slideshow-birthday.json";
  const fs::path out = dir_ / "slideshow.mp4";
  Rendered r = render(quote(req) + " -o " + quote(out) + " --quality 360");
  ASSERT_EQ(r.status, 0) << r.errors;
  // The running time a theme designer reads for five photos.
  auto inspect = engine::test::runCommand(
      std::string(ORVEL_EXE) + " bundle inspect " +
      quote(kContent / "bundles" / "slideshow_memories.bundle") + " --photos 5");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(inspect.out, m, std::regex("running time: ([0-9.]+) s")))
      << inspect.out;
  const double running = std::stod(m[1]);
  EXPECT_NEAR(running, 17.0, 0.01);

  const nlohmann::json info = probe(out);
  const auto* v = streamOf(info, "video");
  ASSERT_NE(v, nullptr) << info.dump();
  EXPECT_EQ((*v)["r_frame_rate"], "30/1");
  EXPECT_NEAR(std::stod((*v)["nb_read_packets"].get<std::string>()) / 30, running, 1.0 / 30);
  ASSERT_NE(streamOf(info, "audio"), nullptr);

  // The sound is the theme's song from its start.
  const std::vector<float> song =
      engine::test::decodeMono(kContent / "songs" / "beat_20s.wav", dir_ / "song.pcm", 0, 12);
  const std::vector<float> sound = engine::test::decodeMono(out, dir_ / "sound.pcm", 0, 12);
  auto [lag, match] = bestLag(song, sound, 4096);
  EXPECT_GT(match, 0.9);
  EXPECT_LT(std::abs(lag), 2205) << "samples";

  // Each slot shows its photo upright, sky above grass: the landscape one, one stored sideways
  // and one stored upside down, both turned by their EXIF orientation. The sideways one stands
  // taller than the landscape one.
  struct Slot {
    const char* photo;
    double at;
  };
  PhotoColumn shown[3];
  const Slot slots[] = {{"landscape", 1.5}, {"portrait_rotated", 4.0}, {"upside_down", 6.5}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(slots[i].photo);
    const auto rgb = frameAt(out, slots[i].at, dir_);
    ASSERT_EQ(rgb.size(), 360u * 640 * 3);
    // The photo's box, below the name and above the date.
    shown[i] = photoColumn(rgb, 360, 180, 90, 540);
    ASSERT_GE(shown[i].top, 0);
    EXPECT_GT(shown[i].upperBlue, shown[i].upperGreen);
    EXPECT_GT(shown[i].lowerGreen, shown[i].lowerBlue);
  }
  EXPECT_GT(shown[1].bottom - shown[1].top, (shown[0].bottom - shown[0].top) * 3 / 2);
}

TEST_F(RenderCommand, AGridThemeRecordsItsVariantsShapeUntilItEndsItself) {
  // Variant 1 is the white portrait, 3 the black square: each records its own shape and colour,
  // for the theme's 3 s, and the theme's end stops the recording.
  const std::string bundle = std::string(SLIDESHOW_TEST_BUNDLES) + "/test_themes.bundle";
  struct Case {
    const char* variant;
    int width, height;
    int red, green, blue;  // the variant's backdrop
  };
  for (const Case& c : {Case{"1", 360, 640, 0, 255, 0}, Case{"3", 360, 360, 128, 0, 0}}) {
    SCOPED_TRACE(c.variant);
    const fs::path out = dir_ / "grid.mp4";
    nlohmann::json body = {{"photos", {"photos/square.jpg"}},
                           {"theme", bundle + "?GridShort?songs/beat_20s.wav?1?1"},
                           {"variant", c.variant}};
    Rendered r =
        render(quote(request({{"slideshow", body}})) + " -o " + quote(out) + " -y --quality 360");
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json info = probe(out);
    const auto* v = streamOf(info, "video");
    ASSERT_NE(v, nullptr) << info.dump();
    EXPECT_EQ((*v)["width"], c.width);
    EXPECT_EQ((*v)["height"], c.height);
    EXPECT_NEAR(std::stod((*v)["nb_read_packets"].get<std::string>()), 90, 1);
    const auto rgb = frameAt(out, 1.0, dir_);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(c.width) * c.height * 3);
    EXPECT_NEAR(rgb[0], c.red, 12);
    EXPECT_NEAR(rgb[1], c.green, 12);
    EXPECT_NEAR(rgb[2], c.blue, 12);
  }
}

TEST_F(RenderCommand, ADripThemeRecordsItsLengthWithItsSongAndShowsItsDripOriginal) {
  const fs::path req = fs::path(ORVEL_SOURCE_DIR) / "content" / "requests" / "drip-splash.json";
  const fs::path out = dir_ / "drip.mp4";
  Rendered r = render(quote(req) + " -o " + quote(out) + " --quality 360");
  ASSERT_EQ(r.status, 0) << r.errors;
  const nlohmann::json info = probe(out);
  const auto* v = streamOf(info, "video");
  ASSERT_NE(v, nullptr) << info.dump();
  // The countdown of the theme's whole seconds ends a drip recording.
  EXPECT_NEAR(std::stod((*v)["nb_read_packets"].get<std::string>()), 15 * 30, 1);
  const std::vector<float> song =
      engine::test::decodeMono(kContent / "songs" / "quiet_bass_20s.wav", dir_ / "song.pcm", 0, 10);
  const std::vector<float> sound = engine::test::decodeMono(out, dir_ / "sound.pcm", 0, 10);
  auto [lag, match] = bestLag(song, sound, 4096);
  EXPECT_GT(match, 0.9);
  EXPECT_LT(std::abs(lag), 2205) << "samples";
  // The drip original (stored sideways, turned upright) in the round frame at the centre: taller
  // than wide, sky above grass.
  const auto rgb = frameAt(out, 7.0, dir_);
  ASSERT_EQ(rgb.size(), 360u * 640 * 3);
  PhotoColumn drop = photoColumn(rgb, 360, 180, 260, 380);
  ASSERT_GE(drop.top, 0);
  EXPECT_GT(drop.upperBlue, drop.upperGreen);
  EXPECT_GT(drop.lowerGreen, drop.lowerBlue);
}

TEST_F(RenderCommand, AThemeRequestThatWouldMakeAnotherVideoIsRefusedNamingTheField) {
  const std::string theme = "bundles/slideshow_memories.bundle?Memories?songs/beat_20s.wav?1?3";
  struct Case {
    nlohmann::json body;
    std::string named;
  };
  const Case cases[] = {
      {{{"slideshow",
         {{"theme", "bundles/slideshow_memories.bundle?Memories?songs/beat_20s.wav"}}}},
       "slideshow.theme"},
      {{{"slideshow", {{"theme", "bundles/particle_pulse.bundle?Pulse?songs/beat_20s.wav?1?3"}}}},
       "slideshow.theme (bundle)"},
      {{{"slideshow", {{"theme", theme}, {"variant", "7"}}}}, "slideshow.variant"},
      {{{"slideshow", {{"theme", theme}, {"photos", {"photos/nothere.jpg"}}}}},
       "slideshow.photos[0]"},
      {{{"slideshow", {{"theme", theme}, {"texts", {{"nmae", "x"}}}}}}, "slideshow.texts"},
      {{{"slideshow", {{"theme", theme}}}, {"catalogueSong", "songs/builtin.wav"}},
       "catalogueSong"},
      {{{"drip",
         {{"record",
           {{"DripBundlePath", "bundles/drip_splash.bundle"}, {"DripPrefabName", "Splash"}}}}}},
       "drip.record.SongPath"},
      {{{"slideshow", {{"theme", theme}}}, {"drip", nlohmann::json::object()}}, "more than one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    const fs::path out = dir_ / "refused.mp4";
    Rendered r = render(quote(request(c.body)) + " -o " + quote(out), false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}
