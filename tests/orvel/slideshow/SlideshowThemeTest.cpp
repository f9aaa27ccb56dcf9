// Slideshow, grid and drip themes driven through host messages as the app drives them: photo
// sets, theme loads, variants, the sound buttons, texts, and the switch to a template and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "Wait.h"
#include "engine/anim/Animator.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/scene/World.h"
#include "engine/ui/Toggle.h"
#include "orvel/app/Core.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/TemplateLoader.h"
#include "orvel/slideshow/Anim_event.h"
#include "orvel/slideshow/BWThemeImageLoop.h"
#include "orvel/slideshow/LoadSlideshow.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/SlideshowHandler.h"
#include "orvel/slideshow/VideoImageLoop.h"
#include "orvel/slideshow/VideoMakerData.h"

using namespace orvel;

namespace {

namespace fs = std::filesystem;
const fs::path kContent = ORVEL_CONTENT_DIR;
const std::string kThemes = std::string(SLIDESHOW_TEST_BUNDLES) + "/test_themes.bundle";
const std::string kSong = (kContent / "songs" / "beat_20s.wav").string();

// A core with the preview scene loaded and host calls recorded in memory. Loads finish after a
// varying number of frames, so the tests mostly wait with until() for a host call or a state
// instead of stepping a fixed count.
struct Slideshow : ::testing::Test {
  std::unique_ptr<Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CoreOptions o;
    // A directory named after the test and emptied first, so no data passes from one test or run
    // to another.
    o.dataDir = fs::temp_directory_path() / ("orvel-slideshow-" + name);
    fs::remove_all(o.dataDir);
    core = std::make_unique<Core>(o);
    // In place before the scene loads, so that calls made during loading are kept as well.
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
  }
  // The fixed date is static and outlives the core, so it is reset here, where it happens even if
  // a test ends at a failed assertion.
  void TearDown() override { SlideshowClock::fix(0, 0); }
  // One step is 1/30 s: 30 frames make a second of playing time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  // Steps the core until the condition holds; false means it did not come true. The condition is
  // evaluated repeatedly, so it may also collect what it sees on the way.
  bool until(const std::function<bool()>& done) {
    return engine::test::stepUntil(done, [this] { core->step(); });
  }
  void send(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  // Totals since SetUp. Tests save the number before an action and wait for it to grow, so an
  // earlier call of the same name cannot end the wait.
  std::size_t count(const std::string& method) const {
    std::size_t n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  // Searches from the newest call back. Null when there was none, so callers first make sure the
  // call has happened. The pointer goes into the sink's list; read it before stepping on.
  const engine::HostCall* last(const std::string& method) const {
    for (auto it = calls->calls.rbegin(); it != calls->calls.rend(); ++it)
      if (it->method == method) return &*it;
    return nullptr;
  }
  // `n` paths of the sample photos, in turn.
  static std::string photos(int n) {
    const char* names[] = {"landscape", "portrait", "square", "portrait_rotated", "upside_down"};
    // Paths are joined by question marks, the form ChangeImages takes, with none in front of the
    // first. Past five the names start over, so photo 6 of 7 is the landscape file again but still
    // counts as a photo of its own.
    std::string out;
    for (int i = 0; i < n; ++i)
      out += (i ? "?" : "") + (kContent / "photos" / (std::string(names[i % 5]) + ".jpg")).string();
    return out;
  }
  // Photos (none for 0), then the theme; true once the theme plays.
  bool load(const std::string& object, int photoCount, int slots,
            const std::string& orientation = "1") {
    // Taken before sending, as a core may have loaded themes already.
    const std::size_t before = count("SlideshowLoaded");
    if (photoCount > 0) send("LoadSlideshow", "ChangeImages", photos(photoCount));
    // The order is bundle, object name, song, orientation, number of slots. With a photoCount of 0
    // no photos are sent, so whatever set the core has stays in force.
    send("LoadSlideshow", "LoadThemeFromStorage",
         kThemes + "?" + object + "?" + kSong + "?" + orientation + "?" + std::to_string(slots));
    return until([&] { return count("SlideshowLoaded") > before; });
  }
  // Read again after a load or a rebuild: the theme object is replaced, and a pointer kept from
  // before belongs to the old one.
  static engine::Object* theme() { return ShowToast::instance->showPreview.get(); }
  static int shownThemes() {
    engine::Object* parent = engine::World::current()->find("PhotoslideshowTheme");
    int n = 0;
    // A replaced theme can remain a child while it waits to be destroyed, so those are left out. A
    // missing parent ends the loop at once and gives 0.
    for (std::size_t i = 0; parent && i < parent->childCount(); ++i)
      n += parent->child(i)->activeSelf() && !parent->child(i)->isDestroyQueued();
    return n;
  }
  // Indices into the request's photos of the sprites of `list`.
  static std::vector<int> indices(const std::vector<std::shared_ptr<engine::Sprite>>& list) {
    std::vector<int> out;
    for (auto& s : list) {
      auto& all = VideoMakerData::TempLoadedImages;
      // Compares the sprite pointers, not the pictures. A sprite that is not among the photos,
      // null included, gives the list's size, which is one past the last valid index and so fails
      // the comparison.
      out.push_back(static_cast<int>(std::find(all.begin(), all.end(), s) - all.begin()));
    }
    return out;
  }
};

TEST_F(Slideshow, TheRunningTimeComesFromTheClipsAndTheNumberOfPhotos) {
  // Clips of 2, 1, 1.5 and 3 s, three slots of 2 s each.
  struct Case {
    const char* object;
    int photos, slots;
    double seconds;
    int whole;
    std::vector<int> shown;  // the photos the theme keeps, by index
  };
  // Two photos in the special theme's three slots wrap round to 0, 1, 0; eight photos with a count
  // of 5 are cut to the first five. The whole seconds are cut, not rounded: 14.5 gives 14 and 7.5
  // gives 7.
  const Case cases[] = {
      {"Timing", 0, 3, 10, 10, {}},
      {"Timing", 3, 3, 10, 10, {0, 1, 2}},
      {"Timing", 5, 5, 14.5, 14, {0, 1, 2, 3, 4}},
      {"TimingSpecial", 2, 3, 7.5, 7, {0, 1, 0}},
      {"TimingSpecial", 8, 5, 14.5, 14, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.object << " with " << c.photos << " photos");
    // The rows run in one core, so a row also replaces the theme of the row before. The row
    // without photos has to come first, while no set has been sent yet.
    ASSERT_TRUE(load(c.object, c.photos, c.slots));
    EXPECT_FLOAT_EQ(ExportController::instance->TotalVideoLength, c.seconds);
    EXPECT_EQ(ShowToast::instance->totalThemeTime, c.whole);
    EXPECT_EQ(indices(VideoMakerData::Card_GetImages), c.shown);
    // The host gets the exact length as text, not the whole seconds.
    EXPECT_EQ(last("SlideshowLoaded")->args.at(1), engine::cat(c.seconds));
  }
}

TEST_F(Slideshow, PassesRefillTheSlotsWithTheNextPhotosAndEndWithTheFadeOrTheFinish) {
  // Seven photos in three slots: the first pass shows 0 to 2; each CheckImageCount shows the
  // next photo, the refills at the start of a pass take the next three, the last pass has one.
  ASSERT_TRUE(load("Timing", 7, 3));
  auto* loop = theme()->getComponent<VideoImageLoop>();
  ASSERT_NE(loop, nullptr);
  // Seven photos less the three already in the slots.
  EXPECT_EQ(loop->remImage, 4);
  // Reads the slots through loop at the time of the call, so it shows the refills made by the
  // events below.
  auto slots = [&] {
    std::vector<std::shared_ptr<engine::Sprite>> s;
    for (auto& img : loop->VideoImg) s.push_back(img->sprite);
    return indices(s);
  };
  EXPECT_EQ(slots(), (std::vector<int>{0, 1, 2}));
  // The animation's events, as its clips raise them by name on the animator's object.
  auto* events = loop->MainpreviewAnim->object().getComponent<Anim_event>();
  ASSERT_NE(events, nullptr);
  auto* animator = loop->MainpreviewAnim.get();
  // The clips' events are called by hand in their order, so the passes do not depend on the
  // animation's timing.
  events->falseValue();
  EXPECT_EQ(indices({loop->bgImage->sprite}), std::vector<int>{0});
  // Calls one to three belong to the first pass and leave the slots alone; the fourth starts the
  // next pass and refills them.
  for (int i = 0; i < 3; ++i) events->CheckImageCount();
  EXPECT_EQ(slots(), (std::vector<int>{0, 1, 2}));
  events->CheckImageCount();  // the second pass
  EXPECT_EQ(slots(), (std::vector<int>{3, 4, 5}));
  // 4 - 3 = 1 photo is left for the third pass.
  EXPECT_EQ(loop->remImage, 1);
  events->CheckImageCount();
  events->CheckImageCount();
  EXPECT_FALSE(animator->getBool("isFade"));
  // The seventh call. The single photo goes to the first slot and also to the fade image, ready
  // for the fade that ends this short pass.
  events->CheckImageCount();  // the third pass: one photo left
  EXPECT_EQ(slots()[0], 6);
  EXPECT_EQ(indices({loop->fadeImg->sprite}), std::vector<int>{6});
  // There is no photo for the second slot, so this call raises isFade. isFinish is for a pass that
  // ends with its slots full and must stay false.
  events->CheckImageCount();
  EXPECT_TRUE(animator->getBool("isFade"));
  EXPECT_FALSE(animator->getBool("isFinish"));

  // Exactly the slots' photos: the full pass ends with the finish.
  ASSERT_TRUE(load("Timing", 3, 3));
  // The load built a new theme, so the loop and its events are fetched again.
  loop = theme()->getComponent<VideoImageLoop>();
  events = loop->MainpreviewAnim->object().getComponent<Anim_event>();
  events->falseValue();
  // Three photos fill the one pass with none left over, so the fourth call has nothing to refill
  // and sets isFinish.
  for (int i = 0; i < 4; ++i) events->CheckImageCount();
  EXPECT_TRUE(loop->MainpreviewAnim->getBool("isFinish"));
}

TEST_F(Slideshow, ThePhotoProgressCountsEachPhotoInTwoDigits) {
  // Three photos check the padding; twelve check a total that has two digits itself.
  for (int n : {3, 12}) {
    SCOPED_TRACE(n);
    std::vector<std::string> seen;
    send("LoadSlideshow", "ChangeImages", photos(n));
    frames(1);
    auto* text = LoadSlideshow::instance->_ImageLoadingText.get();
    // The condition doubles as the recorder: it notes the text whenever it has changed, then
    // reports whether loading is done.
    ASSERT_TRUE(until([&] {
      std::string t = getText(text);
      if (seen.empty() || seen.back() != t) seen.push_back(t);
      return LoadSlideshow::instance->AllImageLoadingDone;
    }));
    // Adds the final text even if it was noted already, so the last entry is the text after
    // loading, which must be empty.
    seen.push_back(getText(text));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), n == 3 ? " 00/03" : " 00/12");
    EXPECT_EQ(seen.back(), "");
    // Repeats in a row were dropped, so a count of one means the number came up in a single
    // stretch and the progress did not go back to it.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), n == 3 ? " 01/03" : " 03/12"), 1);
    EXPECT_FALSE(LoadSlideshow::instance->ImageLoadingMessage->activeSelf());
  }
}

TEST_F(Slideshow, TheGridThemeTimesItsVariantAndSwitchesVariantsAndBlackAndWhite) {
  ASSERT_TRUE(load("Grid", 2, 6, "1"));
  // 75 s is kept whole and also split for display: one minute and 15 seconds.
  EXPECT_EQ(ShowToast::instance->totalThemeTime, 75);
  EXPECT_EQ(ShowToast::instance->VideoMinutes, 1);
  EXPECT_EQ(ShowToast::instance->VideoSeconds, 15);
  EXPECT_FLOAT_EQ(ExportController::instance->TotalVideoLength, 75);
  auto* grid = theme()->getComponent<BWThemeImageLoop>();
  std::vector<std::shared_ptr<engine::Sprite>> shown;
  // List 1 belongs to the orientation asked for. Its six images take the two photos in turn.
  for (auto& img : grid->ImageList[1].Images) shown.push_back(img->sprite);
  EXPECT_EQ(indices(shown), (std::vector<int>{0, 1, 0, 1, 0, 1}));
  // Gives -1 when no variant or more than one is active, so a match below also proves that the
  // others are off. The theme is looked up anew because a switch may replace it.
  auto activeVariant = [] {
    auto* g = theme()->getComponent<BWThemeImageLoop>();
    int active = -1, n = 0;
    for (std::size_t i = 0; i < g->AllTheme.size(); ++i)
      if (g->AllTheme[i]->activeSelf()) active = static_cast<int>(i), ++n;
    return n == 1 ? active : -1;
  };
  EXPECT_EQ(activeVariant(), 1);
  // Any value but 1 to 5 is the white square; the layout follows the variant.
  struct Case {
    const char* arg;
    int variant;
    const char* aspect;
  };
  // "7" is out of range and "x" is no number, and both end at variant 0. "x" comes after "2", so
  // its row shows a real change back to 0.
  for (const Case& c :
       {Case{"7", 0, "2"}, Case{"4", 4, "0"}, Case{"2", 2, "3"}, Case{"x", 0, "2"}}) {
    SCOPED_TRACE(c.arg);
    send("LoadSlideshow", "changeThemeOriantaionAndColor", c.arg);
    frames(2);
    EXPECT_EQ(ShowToast::instance->videoSizeNumber, c.variant);
    EXPECT_EQ(activeVariant(), c.variant);
    EXPECT_EQ(aspectCode(ExportController::instance->CurrentSize), c.aspect);
    EXPECT_EQ(shownThemes(), 1);
  }
  // The black-and-white toggle, as a tap changes it: white to black and back.
  engine::Toggle* toggle = VideoMakerData::instance->blackWhiteToggleButton.get();
  ASSERT_TRUE(toggle->object().activeSelf());
  // The rows above ended at variant 0; the toggle is tried from variant 1, whose counterpart is 4.
  send("LoadSlideshow", "changeThemeOriantaionAndColor", "1");
  frames(2);
  toggle->setIsOn(true);
  frames(2);
  EXPECT_EQ(ShowToast::instance->videoSizeNumber, 4);
  EXPECT_EQ(activeVariant(), 4);
  // The toggle has to be usable after the switch, or the user could not go back.
  EXPECT_TRUE(toggle->interactable);
  toggle->setIsOn(false);
  frames(2);
  EXPECT_EQ(ShowToast::instance->videoSizeNumber, 1);
}

TEST_F(Slideshow, OnlyTheExactTextTrueShowsTheResetSoundButton) {
  // The order matters: "true" shows the button first, so the rows after it prove that other texts
  // hide it, not just that they fail to show it.
  for (auto [arg, shown] : {std::pair{"true", true}, {"True", false}, {"", false}}) {
    SCOPED_TRACE(arg);
    send("LoadSlideshow", "soundButtonManage", arg);
    frames(1);
    EXPECT_EQ(VideoMakerData::instance->ResetSound->activeSelf(), shown);
    EXPECT_FALSE(VideoMakerData::instance->GridResetSoundBtn->activeSelf());
  }
}

TEST_F(Slideshow, ThePlatformVersionHidesEitherResetSoundButton) {
  // The settings component takes the version; the slideshow's buttons go with it.
  for (const char* manage : {"soundButtonManage", "GridsoundButtonManage"}) {
    SCOPED_TRACE(manage);
    send("LoadSlideshow", manage, "true");
    frames(1);
    VideoMakerData* data = VideoMakerData::instance;
    // One of the two must be showing first, or finding both hidden afterwards would prove nothing.
    ASSERT_TRUE(data->ResetSound->activeSelf() || data->GridResetSoundBtn->activeSelf());
    send("SettingController", "checkAndroidVersion", "29");
    frames(1);
    EXPECT_EQ(ShowToast::instance->androidVertion, 29);
    EXPECT_FALSE(data->ResetSound->activeSelf());
    EXPECT_FALSE(data->GridResetSoundBtn->activeSelf());
  }
  // A version that is no number is refused and hides nothing.
  send("LoadSlideshow", "soundButtonManage", "true");
  send("SettingController", "checkAndroidVersion", "twenty");
  // Both messages are handled by now: the button was shown, and the version that could not be read
  // left it so.
  frames(1);
  EXPECT_TRUE(VideoMakerData::instance->ResetSound->activeSelf());
}

TEST_F(Slideshow, NewPhotosUnderALoadedThemeRebuildItAndTellTheHost) {
  ASSERT_TRUE(load("Timing", 3, 3));
  engine::Object* first = theme();
  // Saved beforehand because the wait below is for one more call than this.
  const std::size_t told = count("currentThemeImages");
  send("LoadSlideshow", "reselectImage", photos(2));
  ASSERT_TRUE(until([&] { return count("currentThemeImages") > told; }));
  EXPECT_EQ(last("currentThemeImages")->args.at(1), "2");
  // The old pointer is just compared, not followed, since the object it names may be gone.
  EXPECT_NE(theme(), first);
  EXPECT_EQ(VideoMakerData::Card_GetImages.size(), 2u);
  // A ChangeImages after it rebuilds again: the reselect holds until the next reset.
  engine::Object* second = theme();
  send("LoadSlideshow", "ChangeImages", photos(4));
  // Two more than at the start: one for the reselect, one for this ChangeImages. Without the
  // reselect still in force, the plain ChangeImages would not rebuild and this wait would fail.
  ASSERT_TRUE(until([&] { return count("currentThemeImages") > told + 1; }));
  EXPECT_EQ(last("currentThemeImages")->args.at(1), "4");
  frames(2);
  EXPECT_NE(theme(), second);
  EXPECT_EQ(shownThemes(), 1);
}

TEST_F(Slideshow, DayAndMonthTextsFollowTheClockUntilTheUserEditsThem) {
  // Day, then month. Fixed before the load, so the theme fills its texts with this date and not
  // today's.
  SlideshowClock::fix(7, 11);
  ASSERT_TRUE(load("Timing", 3, 3));
  auto* loop = theme()->getComponent<VideoImageLoop>();
  for (auto& day : loop->Date_Bday_video) EXPECT_EQ(getText(day.get()), "7");
  EXPECT_EQ(getText(loop->Month_Bday_video[0].get()), "November");  // the host's own month names
  EXPECT_EQ(getText(loop->YourName_BDay_video[0].get()), "N0");

  // Collected for editing: the last day text and the free texts.
  send("VideoMakerData", "PhotoSlideshowThemeDataEdit", "");
  ASSERT_TRUE(until([&] { return count("SetTextData") == 1; }));
  auto sent = parseMoviedetails(last("SetTextData")->args.at(1));
  // Both the record and its data can be missing, so the two are asserted before they are read.
  ASSERT_TRUE(sent && sent->data);
  EXPECT_EQ(sent->Bdate, "7");
  EXPECT_EQ(*sent->data, (std::vector<std::string>{"N0", "N1"}));

  send("VideoMakerData", "EditText", R"({"Bdate": "21", "Bmonth": "May", "data": ["Ana", "Ben"]})");
  frames(2);
  // Fetched again in case the edit replaced the theme.
  loop = theme()->getComponent<VideoImageLoop>();
  for (auto& day : loop->Date_Bday_video) EXPECT_EQ(getText(day.get()), "21");
  EXPECT_EQ(getText(loop->Month_Bday_video[0].get()), "May");
  EXPECT_EQ(getText(loop->YourName_BDay_video[1].get()), "Ben");

  // Text that is no record is refused and named; the theme keeps its texts.
  const std::size_t failures = count("LoadFailed");
  // The refusal must reach the host as exactly one more LoadFailed, and the name edited before
  // must survive it.
  send("VideoMakerData", "EditText", "not json");
  frames(2);
  EXPECT_EQ(count("LoadFailed"), failures + 1);
  EXPECT_EQ(getText(theme()->getComponent<VideoImageLoop>()->YourName_BDay_video[1].get()), "Ben");
}

TEST_F(Slideshow, ADripThemeShowsOnePhotoPerGroupInTurnAndItsOriginals) {
  send("LoadSlideshow", "ChangeImages", photos(3));
  // Bundle, object name, song. Drip themes are loaded through LoadDripData with a JSON record, so
  // load() does not fit and the wait is written out here.
  SlideShowUserData record{kThemes, "Drip", kSong};
  const std::size_t before = count("SlideshowLoaded");
  send("LoadDripData", "LoadDripTheme", toJson(record));
  ASSERT_TRUE(until([&] { return count("SlideshowLoaded") > before; }));
  EXPECT_EQ(ShowToast::instance->totalThemeTime, 12);
  EXPECT_FLOAT_EQ(ExportController::instance->TotalVideoLength, 12.5);
  auto* drip = theme()->getComponent<SlideshowHandler>();
  ASSERT_NE(drip, nullptr);
  // The two images of a group must show the same photo, so the first one can speak for the group.
  auto groups = [&] {
    std::vector<std::shared_ptr<engine::Sprite>> s;
    for (auto& g : drip->Image_Portrait) {
      EXPECT_EQ(g.images[0]->sprite, g.images[1]->sprite);
      s.push_back(g.images[0]->sprite);
    }
    return indices(s);
  };
  // The animation asks at 0.5 s and at 1 s.
  ASSERT_TRUE(until([&] { return drip->imageCounter == 5; }));
  // Five groups take photos 0 to 4 modulo 3. The next five go on from the counter, not from the
  // start: 5 to 9 modulo 3 is 2, 0, 1, 2, 0.
  EXPECT_EQ(groups(), (std::vector<int>{0, 1, 2, 0, 1}));
  ASSERT_TRUE(until([&] { return drip->imageCounter == 10; }));
  EXPECT_EQ(groups(), (std::vector<int>{2, 0, 1, 2, 0}));

  // Two originals for three drip groups: the first two groups get them, the third keeps its own.
  send("LoadSlideshow", "DripSetPath", "");
  frames(2);
  // The same handler means the theme was not rebuilt.
  EXPECT_EQ(theme()->getComponent<SlideshowHandler>(), drip);  // an empty set changes nothing
  send("LoadSlideshow", "DripSetPath", photos(2));
  // Waits for a different handler and for its first round of photos, so the checks below do not
  // see a theme that is only half set up.
  ASSERT_TRUE(until([&] {
    auto* h = theme()->getComponent<SlideshowHandler>();
    return h != drip && h->imageCounter >= 5;
  }));
  drip = theme()->getComponent<SlideshowHandler>();
  EXPECT_EQ(drip->Image_Drip[0].DripOriginal_images[0]->sprite, LoadSlideshow::DripSpriteImage[0]);
  EXPECT_EQ(drip->Image_Drip[1].DripOriginal_images[0]->sprite, LoadSlideshow::DripSpriteImage[1]);
  // No third original was sent, and the picture this group came with has no sprite.
  EXPECT_EQ(drip->Image_Drip[2].DripOriginal_images[0]->sprite, nullptr);
}

TEST_F(Slideshow, ATemplateAfterASlideshowLeavesNothingOfItRunningAndBackAgain) {
  auto* slideshowPlayer = MusicSelectFromSDCard::player();
  auto* templatePlayer = SelectMusic::songPlayer();
  // The analysis counts as running when its component exists and is enabled on an active object.
  // Just one player may have it at a time, as the slideshow and the template each play their own
  // song.
  auto analysing = [](engine::AudioSource* p) {
    auto* a = p->object().getComponent<Spectrolizer>();
    return a && a->isActiveAndEnabled();
  };
  // The second round starts from what the template left behind, so it checks the way back to a
  // slideshow too.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(load("Timing", 3, 3));
    frames(15);
    EXPECT_EQ(shownThemes(), 1);
    EXPECT_TRUE(slideshowPlayer->isPlaying());
    EXPECT_TRUE(analysing(slideshowPlayer));
    EXPECT_FALSE(analysing(templatePlayer));
    // The template's player may still say it is playing if its object is inactive; what is ruled
    // out is both at once.
    EXPECT_FALSE(templatePlayer->isPlaying() && templatePlayer->object().activeInHierarchy());

    UserData t;
    t.ParticleBundlePath = (kContent / "bundles" / "particle_pulse.bundle").string();
    t.PrefabName = "Pulse";
    t.SongPath = kSong;
    t.AudioStartTime = "0";
    t.AudioEndTime = "10";
    t.CurrentSize = "0";
    t.IsVideo = "0";
    const std::size_t before = count("TemplateLoaded");
    send("TemplateLoader", "LoadWholeData", toJson(t));
    ASSERT_TRUE(until([&] { return count("TemplateLoaded") > before; }));
    frames(15);
    EXPECT_EQ(shownThemes(), 0);
    // Besides the shown theme, the reference to the loaded one must be dropped, or the slideshow
    // could be taken for the current theme.
    EXPECT_EQ(ShowToast::instance->SpamMovieTheme, nullptr);
    EXPECT_FALSE(slideshowPlayer->isPlaying());
    EXPECT_FALSE(analysing(slideshowPlayer));
    EXPECT_TRUE(analysing(templatePlayer));
    EXPECT_TRUE(templatePlayer->isPlaying());
  }
}

TEST_F(Slideshow, APickedSongPlaysItsRangeAndStartsOverByFrameTime) {
  ASSERT_TRUE(load("Timing", 3, 3));
  const std::size_t footers = count("EnableFooter");
  send("MusicSelectFromSDCard", "GetSelectedMusicPath", kSong + "?5.5?20");
  // The footer call is the sign that the new range has started; the position is read right after
  // it.
  ASSERT_TRUE(until([&] { return count("EnableFooter") > footers; }));
  EXPECT_EQ(shownThemes(), 1);
  engine::AudioSource* player = MusicSelectFromSDCard::player();
  auto position = [&] { return player->time(); };
  EXPECT_NEAR(position(), 5.5, 0.1);
  // 14.5 s of frames later the range starts over at 5.5 s.
  frames(14 * 30);
  EXPECT_NEAR(position(), 19.5, 0.2);
  // One more second makes 15 s. The range is 14.5 s long, so the player has gone back to 5.5 and
  // played 0.5 s, which gives 6.
  frames(30);
  EXPECT_NEAR(position(), 5.5 + 0.5, 0.2);

  // A range that is no range is refused, naming the song.
  const std::size_t failures = count("LoadFailed");
  // The end lies before the start. The song file is good, so the refusal comes from the range
  // alone, and the host is told that the song is what failed.
  send("MusicSelectFromSDCard", "GetSelectedMusicPath", kSong + "?20?5");
  frames(2);
  ASSERT_EQ(count("LoadFailed"), failures + 1);
  EXPECT_EQ(last("LoadFailed")->args.at(1), "song");
}

}  // namespace
