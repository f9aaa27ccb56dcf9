// The desktop command's command line as a user meets it: every mistake exits 2 (a usage error) or
// 1 (the work cannot be done) with a message that names the bad argument or request field, and
// writes nothing under the output's name; help and version answer for every command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

// Wraps a path for the shell so that spaces survive; the path itself must not hold a single quote.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The result of one run of the command, with standard output and standard error kept apart so that
// a test can tell which of them a message went to.
struct Ran {
  int status = -1;
  std::string out, errors;
};

// Gives each test an empty folder and runs the real executable in it through the shell. Tests
// build a request from record() or fast(), write it with request(), run orvel() and check the exit
// status and both outputs.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make up the folder's name, so tests running side by side
    // do not share files.
    dir_ = fs::temp_directory_path() /
           ("orvel-cli-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder of the same name can remain from a run with KEEP set or one that was killed, and
    // its files would spoil the checks that nothing was written.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Setting KEEP to whatever value, even an empty one, leaves the folder for inspection after
    // the run.
    if (!std::getenv("KEEP")) fs::remove_all(dir_);
  }

  // Runs the executable with `arguments` pasted into a shell line as they are, so paths in them
  // need quote(). The working directory is the test's folder. Calls must not overlap, since they
  // share stderr.txt and stdin.txt.
  Ran orvel(const std::string& arguments, const std::string& input = "") {
    const fs::path err = dir_ / "stderr.txt";
    // The redirection truncates stderr.txt, so the text returned belongs to this run alone.
    std::string command = std::string(ORVEL_EXE) + " " + arguments + " 2>" + quote(err);
    if (!input.empty()) {
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the shell opens it.
      std::ofstream(dir_ / "stdin.txt") << input;
      command += " <" + quote(dir_ / "stdin.txt");
    } else {
      // With no input given, "render -" meets the end of file at once instead of waiting on a
      // terminal.
      command += " </dev/null";
    }
    auto r = engine::test::runCommand("cd " + quote(dir_) + " && " + command);
    std::ifstream e(err);
    return {r.status, r.out,
            std::string(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>())};
  }

  // A request file beside the test's other files; its relative paths name the catalogue's files.
  fs::path request(const nlohmann::json& body, const std::string& name) {
    // The stream is a temporary and closes here, so the returned path names a finished file.
    // Writing the same name again replaces the earlier request.
    std::ofstream(dir_ / name) << body.dump();
    return dir_ / name;
  }
  // The baseline the bad requests depart from: no photos, the first second of the song, not a user
  // video. Numbers are given as text; the table also checks that IsVideo as a JSON boolean is
  // refused.
  static nlohmann::json record() {
    return {{"imagesPath", nlohmann::json::array()},
            {"SongPath", "songs/beat_20s.wav"},
            {"AudioStartTime", "0"},
            {"AudioEndTime", "1"},
            {"CurrentSize", "0"},
            {"IsVideo", "0"}};
  }
  // A user-video record (IsVideo "1") or a photo one, with a video effect.
  static nlohmann::json withEffect(const char* isVideo, const char* effect) {
    // The video fields are set even for isVideo "0", so in that case the flag alone is at odds
    // with the effect.
    nlohmann::json r = with(
        {{"IsVideo", isVideo}, {"VideoPath", "videos/portrait.mp4"}, {"videoEndPosition", "1000"}});
    // with() has already wrapped the record, so this adds videoEffect beside "template", not
    // inside it.
    r["videoEffect"] = effect;
    return r;
  }
  // The record with some fields replaced (a null value removes the field).
  static nlohmann::json with(const nlohmann::json& changes) {
    // record() builds a new object on each call, so changes made for one row do not reach another.
    nlohmann::json r = record();
    // Keys the record lacks are added, which is how a misspelt field such as PrefabNme gets into a
    // request.
    for (const auto& [key, value] : changes.items())
      if (value.is_null())
        r.erase(key);
      else
        r[key] = value;
    // The result is a whole request; a caller that needs only the record takes ["template"] from
    // it, as the texts[0].y row does.
    return {{"template", r}};
  }
  // A fast-transition request with some fields replaced (a null value removes the field).
  static nlohmann::json fast(const nlohmann::json& changes) {
    // SoundData joins the song's path and two numbers with question marks; the last is the end in
    // seconds, which the ?2?25 row puts past the end of the 20 s song.
    nlohmann::json r = {{"Images", {"photos/square.jpg", "photos/portrait.jpg"}},
                        {"TransitionPath", "bundles/fasttransition_flash.bundle"},
                        {"TransitionPrefabName", "FlashCuts"},
                        {"Size", "0"},
                        {"SoundData", "songs/beat_20s.wav?2?4"}};
    for (const auto& [key, value] : changes.items())
      if (value.is_null())
        r.erase(key);
      else
        r[key] = value;
    // The table also combines this with a template record to show that a request may name only one
    // kind of work.
    return {{"fastTransition", r}};
  }

  fs::path dir_;
};

// First prepares broken inputs, then runs one process per table row and checks the status, the
// message and that the output file is absent. The last step repeats one of the failures with -q.
TEST_F(CommandLine, EveryMistakeExitsOneOrTwoNamingTheArgumentAndWritesNothing) {
  // A sound request for the option rows: with it in place, the failure they expect has to come
  // from the command line.
  const fs::path good = request({{"template", record()}}, "good.json");
  const std::string req = quote(good);
  const fs::path out = dir_ / "out.mp4";
  const std::string o = " -o " + quote(out);
  // The object breaks off after the colon, so reading it as JSON fails.
  std::ofstream(dir_ / "not.json") << "{\"template\": ";
  const fs::path svg = dir_ / "photo.svg";
  // Well-formed SVG, so the photo check has to refuse the format itself, not a damaged file.
  std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
  // Bytes that are no video at all.
  const fs::path brokenVideo = dir_ / "broken.mp4";
  std::ofstream(brokenVideo, std::ios::binary) << std::string(4096, 'x');
  // A JPEG whose headers read but whose picture stops short.
  const fs::path broken = dir_ / "broken.jpg";
  {
    // Keeping the first third, for example 30000 of 90000 bytes, lets the file pass the checks
    // made before the render and fail in the load. The row with this photo expects the load's own
    // message.
    std::ifstream in(kContent / "photos" / "square.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(broken, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  // Numbers the files bad1.json, bad2.json and so on. The whole table is built before its first
  // row runs, so a shared name would leave each row with the last request written.
  int requests = 0;
  auto bad = [&](const nlohmann::json& body) {
    return quote(request(body, "bad" + std::to_string(++requests) + ".json"));
  };
  // One styling message, as the list the request holds.
  auto message = [](const char* method, const char* arg) {
    // The arrays are spelled out because nlohmann::json reads a braced list of string-first pairs
    // as an object: {{"Zoom", "15"}} would become {"Zoom": "15"} instead of a list holding one
    // message.
    return nlohmann::json::array({nlohmann::json::array({method, arg})});
  };
  // Scenes whose preview screen does not load: the render ends at once with the reason.
  const fs::path scenes = dir_ / "scenes";
  // Launch.json is the real scene, so the failure falls on the preview screen and not on the
  // start.
  fs::create_directories(scenes);
  fs::copy_file(fs::path(ORVEL_SOURCE_DIR) / "scenes" / "Launch.json", scenes / "Launch.json");
  // The document's format and version stay in order; the unknown component type is what stops it
  // loading.
  std::ofstream(scenes / "_PreviewScreen.json")
      << R"({"format": "orvel.document", "version": 1, "objects": [)"
      << R"({"name": "X", "components": [{"type": "NoSuchComponent"}]}]})";
  struct Bad {
    std::string arguments;
    int status;
    std::string says;  // in standard error
  };
  // Rows run roughly from the outside inward: commands and options, files, the request's members,
  // then the fields of its records. A value out of range is quoted with its bounds, so scale 5
  // must be answered with 0.5 to 3.5. List positions count from 0: in the row with landscape.jpg
  // and no_such.jpg the second photo is missing and the message says imagesPath[1]. The extra
  // braces around a text or sticker make a list of one object; without them the request would hold
  // a bare object.
  for (const Bad& b : std::vector<Bad>{
           {"", 2, "usage: orvel COMMAND"},
           {"frobnicate", 2, "unknown command 'frobnicate'"},
           {"bundle", 2, "orvel bundle: needs a subcommand"},
           {"bundle zip x", 2, "unknown subcommand 'zip'"},
           {"render " + req + o + " --bogus", 2, "unknown option --bogus"},
           {"render " + req + o + " -x", 2, "unknown option -x"},
           {"render " + req + " -o", 2, "-o needs a value"},
           {"render " + req + o + " --quality 1080", 2, "--quality must be 360, 480 or 720"},
           {"render " + req + o + " --aspect 4", 2, "--aspect must be"},
           {"render " + req + o + " --api-level x", 2,
            "--api-level must be a number from 1 to 1000, not 'x'"},
           {"render " + req + o + " --loglevel loud", 2,
            "--loglevel must be quiet, error, warning, info or debug"},
           {"render " + req + o + " --host-calls=yes", 2, "--host-calls takes no value"},
           {"render " + req + o + " --progress - --host-calls", 2, "--progress - and --host-calls"},
           {"render " + req + o + " --progress " + quote(dir_ / "no_folder" / "p.txt"), 1,
            "--progress: cannot write"},
           {"render " + req + " " + req + o, 2, "render takes one REQUEST.json"},
           {"run --frames 2", 2, "run needs --scene NAME"},
           {"run --scene demo --frames x", 2, "--frames must be a number"},
           {"run --scene no_such_scene --frames 2", 1, "scene 'no_such_scene' could not be loaded"},
           {"snapshot --scene demo -o " + quote(dir_ / "s.png"), 2,
            "snapshot takes --screen or --camera NAME"},
           {"record --scene demo" + o, 2, "record needs --seconds S"},
           {"record --scene demo --seconds 1 --size 7x7" + o, 2, "--size must be WxH"},
           {"media spectrum", 2, "media spectrum takes one SONG"},
           {"media info " + quote(dir_ / "none.wav"), 1, "none.wav"},
           {"gestures", 2, "gestures takes one touch script"},
           {"render " + quote(dir_ / "none.json") + o, 1, "none.json"},
           {"render " + quote(dir_ / "not.json") + o, 1, "not.json"},
           {"render -" + o, 1, "request (standard input)"},  // empty input
           {"render " + bad({{"record", record()}}) + o, 1,
            "request: has an unknown member \"record\""},
           {"render " + bad(nlohmann::json::object()) + o, 1,
            "request: needs a \"template\" object"},
           {"render " + bad({{"template", record()}, {"extra", 1}}) + o, 1,
            "unknown member \"extra\""},
           {"render " + bad({{"template", record()}, {"catalogueSong", 3}}) + o, 1,
            "catalogueSong must be a path"},
           // Texts and stickers: what the core would show otherwise is refused, naming it.
           {"render " +
                bad({{"template", record()},
                     {"texts", {{{"style", "bundles/sticker_star.bundle"}, {"text", "A"}}}}}) +
                o,
            1, "texts[0].style '"},
           {"render " +
                bad({{"template", record()},
                     {"texts", {{{"style", "bundles/style_sunset.bundle"}}}}}) +
                o,
            1, "texts[0].text must be the overlay's text"},
           {"render " +
                bad({{"template", record()},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"},
                        {"text", "A"},
                        {"colour", "red"}}}}}) +
                o,
            1, "texts[0]: \"colour\" is not a field"},
           {"render " +
                bad({{"template", record()},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"},
                        {"text", "A"},
                        {"messages", message("OnTextColorChange", "#12345")}}}}}) +
                o,
            1, "texts[0].messages[0] '#12345' is not a colour"},
           {"render " +
                bad({{"template", record()},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"},
                        {"text", "A"},
                        {"messages", message("Zoom", "big")}}}}}) +
                o,
            1, "texts[0].messages[0] 'big' is not a number"},
           {"render " +
                bad({{"template", record()},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"},
                        {"text", "A"},
                        {"messages", message("TextBIU", "X")}}}}}) +
                o,
            1, "'X' is not B, I or U"},
           {"render " +
                bad({{"template", record()},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"},
                        {"text", "A"},
                        {"messages", message("Blink", "1")}}}}}) +
                o,
            1, "'Blink' is not a styling message"},
           {"render " +
                bad({{"template", record()},
                     {"stickers", {{{"bundle", "bundles/style_sunset.bundle"}}}}}) +
                o,
            1, "is a style bundle, not a sticker bundle"},
           {"render " +
                bad({{"template", record()},
                     {"stickers", {{{"bundle", "bundles/sticker_star.bundle"}, {"scale", 5}}}}}) +
                o,
            1, "stickers[0].scale 5 is outside 0.5 to 3.5"},
           {"render " +
                bad({{"template", record()},
                     {"stickers", {{{"bundle", "bundles/sticker_star.bundle"}, {"x", 400}}}}}) +
                o,
            1, "stickers[0].x 400 is outside -324 to 324"},
           {"render " +
                bad({{"template", with({{"CurrentSize", "1"}})["template"]},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"}, {"text", "A"}, {"y", -500}}}}}) +
                o,
            1, "texts[0].y -500 is outside -405 to 405 (4:5 editor)"},
           {"render " +
                bad({{"template", record()},
                     {"texts",
                      {{{"style", "bundles/style_sunset.bundle"},
                        {"text", "A"},
                        {"scale", 2},
                        {"messages", message("Zoom", "15")}}}}}) +
                o,
            1, "texts[0].scale places the text by touch, and its messages place it by Zoom"},
           {"render " + bad({{"template", record()}, {"video", {{"x", 10}}}}) + o, 1,
            "video moves a user video: it needs template.IsVideo \"1\""},
           {"render " + bad({{"template", record()}, {"particleTexts", "Anna"}}) + o, 1,
            "particleTexts must be an editable-text record"},
           {"render " + bad(with({{"PrefabNme", "Sparkle"}})) + o, 1,
            "template: \"PrefabNme\" is not a field (did you mean \"PrefabName\"?)"},
           {"render " + bad(with({{"imagesPath", "photos/square.jpg"}})) + o, 1,
            "template.imagesPath must be an array of photo paths, not a string"},
           {"render " + bad(with({{"imagesPath", {"photos/square.jpg", 7}}})) + o, 1,
            "template.imagesPath[1] must be a path, not a number"},
           {"render " + bad(with({{"IsVideo", false}})) + o, 1,
            "template.IsVideo must be text (or a number)"},
           {"render " + bad(with({{"IsVideo", "yes"}})) + o, 1,
            "template.IsVideo 'yes' must be \"0\" or \"1\""},
           {"render " + bad(with({{"CurrentSize", "7"}})) + o, 1,
            "template.CurrentSize '7' is not an aspect code"},
           {"render " +
                bad(with({{"imagesPath", {"photos/landscape.jpg", "photos/no_such.jpg"}}})) + o,
            1, "template.imagesPath[1] 'photos/no_such.jpg' is not a file"},
           {"render " + bad(with({{"imagesPath", {svg.string()}}})) + o, 1,
            "template.imagesPath[0] '" + svg.string() + "' is not a photo the core reads"},
           {"render " + bad(with({{"SongPath", "photos/square.jpg"}})) + o, 1,
            "template.SongPath is not a song"},
           {"render " + bad(with({{"AudioStartTime", "2"}, {"AudioEndTime", "1"}})) + o, 1,
            "template.AudioEndTime 1 s must be after AudioStartTime (2 s)"},
           {"render " + bad(with({{"AudioEndTime", "soon"}})) + o, 1,
            "template.AudioEndTime 'soon' must be a number"},
           {"render " + bad(with({{"AudioStartTime", "0"}, {"AudioEndTime", "25"}})) + o, 1,
            "template.AudioEndTime 25 s is past the end of the song (20 s)"},
           {"render " +
                bad(with({{"TransitionBundlePath", "bundles/no_such.bundle"},
                          {"TransitionPrefabName", "SlideLeft"}})) +
                o,
            1, "template.TransitionBundlePath 'bundles/no_such.bundle' is not a file"},
           {"render " +
                bad(with({{"TransitionBundlePath", "songs/beat_20s.wav"},
                          {"TransitionPrefabName", "SlideLeft"}})) +
                o,
            1, "template.TransitionBundlePath is not a bundle the core reads"},
           {"render " +
                bad(with({{"ParticleBundlePath", "bundles/transition_slide.bundle"},
                          {"PrefabName", "SlideLeft"}})) +
                o,
            1, "is a transition bundle, not a particle bundle"},
           {"render " +
                bad(with({{"ParticleBundlePath", "bundles/particle_sparkle.bundle"},
                          {"PrefabName", "Sparkel"}})) +
                o,
            1, "template.PrefabName 'Sparkel' is not an object of"},
           {"render " + bad(with({{"PrefabName", "Sparkle"}})) + o, 1,
            "template.PrefabName 'Sparkle' names an object but ParticleBundlePath is empty"},
           {"render " + bad(with({{"IsVideo", "1"}})) + o, 1,
            "template.VideoPath is empty but IsVideo is \"1\""},
           // What only the load shows ends the run at once with the core's reason (LoadFailed).
           {"render " +
                bad(with({{"imagesPath", {broken.string(), "photos/square.jpg"}},
                          {"TransitionBundlePath", "bundles/transition_slide.bundle"},
                          {"TransitionPrefabName", "SlideLeft"}})) +
                o,
            1, "orvel render: the photo could not be loaded: " + broken.string()},
           // A user video's range and effect are checked before anything is made.
           {"render " +
                bad(with({{"IsVideo", "1"},
                          {"VideoPath", "videos/portrait.mp4"},
                          {"videoEndPosition", "9000"}})) +
                o,
            1, "template.videoEndPosition 9000 ms is past the end of the video (3000 ms)"},
           {"render " +
                bad(with({{"IsVideo", "1"},
                          {"VideoPath", brokenVideo.string()},
                          {"videoEndPosition", "1000"}})) +
                o,
            1, "template.VideoPath is not a video the core reads: "},
           {"render " +
                bad(with({{"IsVideo", "1"},
                          {"VideoPath", "songs/beat_20s.wav"},
                          {"videoEndPosition", "1000"}})) +
                o,
            1, "beat_20s.wav has no picture"},
           {"render " + bad(withEffect("0", "bundles/effect_cool.bundle?Cool")) + o, 1,
            "videoEffect is a video effect over the user video, but IsVideo is not \"1\""},
           {"render " + bad(withEffect("1", "bundles/effect_cool.bundle")) + o, 1,
            "videoEffect 'bundles/effect_cool.bundle' must be a bundle path and an object name"},
           {"render " + bad(withEffect("1", "bundles/particle_hearts.bundle?Hearts")) + o, 1,
            "is a particle bundle, not a videoEffect bundle"},
           {"render " + bad(withEffect("1", "bundles/effect_cool.bundle?Warm")) + o, 1,
            "videoEffect 'Warm' is not an object of"},
           {"render " +
                bad(with({{"IsVideo", "1"},
                          {"VideoPath", "videos/portrait.mp4"},
                          {"videoEndPosition", "1000"},
                          {"SongPath", ""}})) +
                o + " --api-level 23",
            1,
            "--api-level 23: below 24 the host joins a song, so a user video that keeps its own"},
           // No template has a landscape variant: at 16:9 a photo template would record a white
           // sheet.
           {"render " +
                bad(with({{"imagesPath", {"photos/landscape.jpg", "photos/portrait.jpg"}},
                          {"TransitionBundlePath", "bundles/transition_slide.bundle"},
                          {"TransitionPrefabName", "SlideLeft"}})) +
                o + " --aspect 3",
            1, "--aspect 3 (16:9): the template 'SlideLeft' has no landscape variant"},
           {"render " +
                bad(with({{"CurrentSize", "3"},
                          {"ParticleBundlePath", "bundles/particle_hearts.bundle"},
                          {"PrefabName", "Hearts"}})) +
                o,
            1, "template.CurrentSize '3' (16:9): the template 'Hearts' has no landscape variant"},
           {"render " + req + o + " --scenes-dir " + quote(scenes), 1,
            "a scene could not be loaded: _PreviewScreen: "},
           {"render " +
                bad({{"template", record()}, {"fastTransition", fast({})["fastTransition"]}}) + o,
            1, "names more than one of template, slideshow, drip and fastTransition"},
           {"render " + bad({{"template", record()}, {"layer", -1}}) + o, 1,
            "layer must be a whole number of layer-button presses, 0 or more, not -1"},
           {"render " +
                bad({{"template", record()}, {"frame", "bundles/filter_tint.bundle?TintedPhoto"}}) +
                o,
            1, "is a filter bundle, not a frame bundle"},
           {"render " + bad({{"fastTransition", fast({})["fastTransition"]}, {"layer", 1}}) + o, 1,
            "layer is for a template"},
           {"render " + bad(fast({{"Sise", "0"}})) + o, 1,
            "fastTransition: \"Sise\" is not a field (did you mean \"Size\"?)"},
           {"render " + bad(fast({{"Size", "3"}})) + o, 1,
            "fastTransition.Size '3' (16:9): fast-transition themes have"},
           {"render " + bad(fast({{"Images", nlohmann::json::array()}})) + o, 1,
            "fastTransition.Images is empty"},
           {"render " + bad(fast({{"Images", {"photos/no_such.jpg"}}})) + o, 1,
            "fastTransition.Images[0] 'photos/no_such.jpg' is not a file"},
           {"render " + bad(fast({{"TransitionPath", "bundles/transition_slide.bundle"}})) + o, 1,
            "is a transition bundle, not a fastTransition bundle"},
           {"render " + bad(fast({{"TransitionPrefabName", "Flash"}})) + o, 1,
            "fastTransition.TransitionPrefabName 'Flash' is not an object of"},
           {"render " + bad(fast({{"SoundData", "songs/beat_20s.wav?2"}})) + o, 1,
            "fastTransition.SoundData 'songs/beat_20s.wav?2' is neither"},
           {"render " + bad(fast({{"SoundData", "songs/beat_20s.wav?2?25"}})) + o, 1,
            "fastTransition.SoundData the end 25 s is past the end of the song"},
       }) {
    // Adds the row's arguments to a failure's report, since the checks below are the same lines
    // for each row.
    SCOPED_TRACE(b.arguments);
    Ran r = orvel(b.arguments);
    EXPECT_EQ(r.status, b.status) << r.errors;
    // Only a part has to match, so the wording around it may change, as may the temporary paths in
    // it.
    EXPECT_NE(r.errors.find(b.says), std::string::npos) << r.errors;
    // Status 2 means the command line itself was wrong, and then the usage must be shown with the
    // message.
    if (b.status == 2) {
      EXPECT_NE(r.errors.find("usage:"), std::string::npos) << r.errors;
    }
    // The rows share one output path and nothing here removes it between them, so once a row
    // leaves a file, the rows after it can fail too; the first failure is the one to look at.
    EXPECT_FALSE(fs::exists(out));
  }
  // Quiet: a failure says nothing, the exit status tells.
  Ran quiet = orvel("render " + quote(dir_ / "none.json") + o + " -q");
  // The same missing file appears in the table without -q and must be named there; here the status
  // stays 1 but standard error has to be entirely empty.
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.errors, "");
}

TEST_F(CommandLine, HelpDescribesEveryCommandAndVersionNamesTheLibrariesItRunsWith) {
  Ran overview = orvel("--help");
  ASSERT_EQ(overview.status, 0);
  // Every command the overview lists answers its own --help with its usage and options.
  std::istringstream lines(overview.out.substr(overview.out.find("commands:\n") + 10));
  // The list starts right after its heading: 10 is the length of "commands:" with its line break.
  int listed = 0;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    // A blank line or a line that starts with a full orvel command ends the list.
    if (line.rfind("  orvel ", 0) == 0) break;
    std::istringstream words(line);
    std::string name, second;
    words >> name;
    // bundle and media are listed with a subcommand, so the second word joins the name: "media
    // info" is asked as "orvel media info --help". The comma keeps both actions under the if.
    if (name == "bundle" || name == "media") words >> second, name += " " + second;
    SCOPED_TRACE(name);
    Ran help = orvel(name + " --help");
    EXPECT_EQ(help.status, 0) << help.errors;
    // rfind with position 0 tests only the start of the text. The space after the name keeps a
    // longer name from passing for a shorter one.
    EXPECT_EQ(help.out.rfind("usage: orvel " + name + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--loglevel LEVEL"), std::string::npos) << help.out;
    ++listed;
  }
  // Without this count, an overview whose list could not be read would pass with nothing checked.
  // Adding or removing a command means changing the number.
  EXPECT_EQ(listed, 11) << overview.out;
  Ran render = orvel("render --help");
  for (const char* option :
       {"-o, --output", "--quality", "--aspect", "--api-level", "--host-calls", "--progress"})
    EXPECT_NE(render.out.find(option), std::string::npos) << option;

  Ran version = orvel("--version");
  ASSERT_EQ(version.status, 0) << version.errors;
  // Versions are cut short, so a minor update still passes; a change of FreeType's or the
  // program's leading number does not.
  for (const char* line :
       {"orvel 0.", "(commit ", "FFmpeg ", "libx264 core ", "OpenGL ES", "Mesa", "FreeType 2."})
    EXPECT_NE(version.out.find(line), std::string::npos) << line << " in\n" << version.out;
}

TEST_F(CommandLine, CatalogueListsEveryBundleWithItsKindMainObjectAndPhotoSlots) {
  // The expected count comes from the folder itself, so adding a bundle needs no change here. The
  // comparison's result adds 1 for a .bundle file and 0 for others.
  std::size_t files = 0;
  for (const auto& d : fs::directory_iterator(kContent / "bundles"))
    files += d.path().extension() == ".bundle";
  Ran text = orvel("catalogue --assets-dir " + quote(kContent));
  ASSERT_EQ(text.status, 0) << text.errors;
  std::vector<std::string> lines;
  std::istringstream in(text.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), files);
  // The space after .bundle makes the file name match in full. An unlisted file gives an empty
  // line, on which the checks for its parts then fail.
  auto lineOf = [&](const std::string& file) {
    for (const std::string& l : lines)
      if (l.rfind("bundles/" + file + ".bundle ", 0) == 0) return l;
    return std::string();
  };
  struct Case {
    const char* file;
    std::vector<std::string> shows;
    bool photos;
  };
  for (const Case& c :
       {Case{"filter_tint", {" filter ", "main TintedPhoto", " 1 photo"}, true},
        Case{"transition_slide", {" transition ", "main SlideLeft", " 6 photos"}, true},
        Case{"fasttransition_flash", {" fastTransition ", "main FlashCuts", " 12 photos"}, true},
        Case{"effect_cool", {" videoEffect ", "main Cool"}, false},
        Case{"particle_hearts", {" particle "}, false}}) {
    SCOPED_TRACE(c.file);
    const std::string line = lineOf(c.file);
    for (const std::string& part : c.shows) EXPECT_NE(line.find(part), std::string::npos) << line;
    // The search is case-sensitive, so the object name TintedPhoto does not count as a mention of
    // photo slots. The last two cases have no slots and must not mention them.
    EXPECT_EQ(line.find("photo") != std::string::npos, c.photos) << line;
  }

  Ran json = orvel("catalogue --json --assets-dir " + quote(kContent));
  ASSERT_EQ(json.status, 0) << json.errors;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), files);
  for (const nlohmann::json& e : list) {
    if (e["file"] == "bundles/transition_zoom.bundle") {
      EXPECT_EQ(e["kind"], "transition");
      EXPECT_EQ(e["main"], "ZoomCut");
      // Each inner pair starts with a string, so the braces build an object: six slots under each
      // of the keys "0", "1" and "2".
      EXPECT_EQ(e["photoSlots"], (nlohmann::json{{"0", 6}, {"1", 6}, {"2", 6}}));
    }
    // For a particle bundle the member must be left out altogether, not set to null or to an empty
    // object.
    if (e["kind"] == "particle") {
      EXPECT_FALSE(e.contains("photoSlots")) << e.dump();
    }
  }

  // A catalogue with a file that is no bundle: the good one is still listed, the bad one with its
  // reason, and the command fails.
  const fs::path mine = dir_ / "mine";
  fs::create_directories(mine / "bundles");
  // The names a and b matter: the JSON check below expects the broken file in second place.
  fs::copy_file(kContent / "bundles" / "filter_mirror.bundle", mine / "bundles" / "a.bundle");
  std::ofstream(mine / "bundles" / "b.bundle") << "not a zip";
  Ran broken = orvel("catalogue --assets-dir " + quote(mine));
  // One unreadable bundle fails the whole command, yet the listing still has to show both files.
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.out.find("bundles/a.bundle  filter"), std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("bundles/b.bundle  cannot be read: "), std::string::npos) << broken.out;
  EXPECT_NE(broken.errors.find("cannot be read"), std::string::npos) << broken.errors;
  Ran brokenJson = orvel("catalogue --json --assets-dir " + quote(mine));
  EXPECT_EQ(brokenJson.status, 1);
  // Standard output must stay parseable JSON although the command fails. Index 1 is b.bundle; at()
  // throws if the entry is missing.
  EXPECT_TRUE(nlohmann::json::parse(brokenJson.out).at(1).contains("error")) << brokenJson.out;

  Ran noFolder = orvel("catalogue --assets-dir " + quote(dir_ / "none"));
  // A missing folder is a failure of the work, status 1; the stray argument below is a usage
  // error, status 2.
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.errors.find("none/bundles"), std::string::npos) << noFolder.errors;
  Ran positional = orvel("catalogue " + quote(kContent));
  EXPECT_EQ(positional.status, 2);
  EXPECT_NE(positional.errors.find("catalogue takes no file"), std::string::npos)
      << positional.errors;
}

}  // namespace
