// The user's photos in filter and transition templates, driven through host messages and the
// frame clock as the host drives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/UiImage.h"
#include "engine/scene/World.h"
#include "orvel/app/Core.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

using namespace orvel;

namespace {

namespace fs = std::filesystem;
// The tests only read from this folder. Photos that a test deletes or damages are copied out of it
// first.
const fs::path kContent = ORVEL_CONTENT_DIR;

std::string bundle(const std::string& name) {
  return (kContent / "bundles" / (name + ".bundle")).string();
}
// Each call makes a new sprite with its own texture, so comparing pointers tells two of them
// apart. The pixels play no part.
std::shared_ptr<engine::Sprite> tinySprite() {
  return std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(2, 2));
}

// Gives each test a fresh Core on the preview screen and a sink that keeps the calls made to the
// host. Tests mostly post a message, step frames until the load's flags settle, then read the
// result from the controllers' shared instances. The static helpers go through those instances
// too, so they belong after SetUp.
struct Photos : ::testing::Test {
  std::unique_ptr<Core> core;
  // Shared with the host through setSink. It is not emptied between loads, so a test with several
  // loads compares counts taken before and after.
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();
  fs::path dir;  // the test's own photo copies, free to delete

  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CoreOptions o;
    o.dataDir = fs::temp_directory_path() / ("orvel-photos-" + name);
    // Files left by an earlier run are removed before Core is given the folder. The folder is
    // named after the test, so tests do not disturb one another.
    fs::remove_all(o.dataDir);
    dir = o.dataDir / "photos";
    fs::create_directories(dir);
    core = std::make_unique<Core>(o);
    // Set before the scene loads, so calls made while it loads are recorded as well.
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  // Steps until `done` holds; false after `limit` frames.
  bool until(const std::function<bool()>& done, int limit = 150) {
    // The condition is tested before each step, so one that already holds costs no frame.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      core->step();
    }
    // A last look after the final step, so a condition that becomes true on exactly the last
    // allowed frame still counts.
    return done();
  }
  // Because the flags are tested before the first step, they can still hold from an earlier load.
  // After a later message, step a frame first so the new load can begin, or this returns at once
  // with the old result.
  bool applied() {
    return until([] {
      return !TemplateLoader::instance->IsDataLoading &&
             TemplateLoader::instance->isImagesOrVideoLoadedComplete;
    });
  }
  void send(const std::string& method, const std::string& arg) {
    core->host().post({"TemplateLoader", method, arg});
  }
  // Counts from the start of the test, including calls made during SetUp.
  int count(const std::string& method) const {
    int n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  // Copies of the sample photos (names from <content>/photos), in order.
  std::vector<std::string> copies(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The index in front keeps repeated names apart: "portrait" given first and sixth becomes
      // 0_portrait.jpg and 5_portrait.jpg.
      fs::path to = dir / (std::to_string(i) + "_" + names[i] + ".jpg");
      // A test may ask for the same names again, as the loop over unreadable pieces does. Without
      // this option copy_file would fail on the second round.
      fs::copy_file(kContent / "photos" / (names[i] + ".jpg"), to,
                    fs::copy_options::overwrite_existing);
      out.push_back(to.string());
    }
    return out;
  }
  // Fills in both a filter and a transition, so the mode flag decides which one is used: the tests
  // find a filter after "1" and a transition after "0". Tests that need other fields parse the
  // text back, change them and write it out again.
  static std::string record(const std::vector<std::string>& photos, const std::string& userPlus,
                            const std::string& size = "0") {
    UserData r;
    r.imagesPath = photos;
    r.IsUserPlusModual = userPlus;
    r.FilterBundlePath = bundle("filter_frame");
    r.FilterPrefabName = "FramedPhoto";
    r.TransitionBundlePath = bundle("transition_zoom");
    r.TransitionPrefabName = "ZoomCut";
    r.CurrentSize = size;
    r.IsVideo = "0";
    return toJson(r);
  }
  static engine::Object* transition() {
    return TemplateLoader::instance->CurrentMultipleImageTemplate.get();
  }
  static engine::Object* filter() {
    return TemplateLoader::instance->CurrentSingleImageTemplate.get();
  }
  // Null while no transition is loaded. Most callers use the result without a check, so they first
  // wait for the load.
  static MultipleImageManager* manager() {
    engine::Object* t = transition();
    return t ? t->getComponent<MultipleImageManager>() : nullptr;
  }
  // The sprite each slot of an aspect shows (the first image of the slot).
  static std::vector<std::shared_ptr<engine::Sprite>> slotSprites(const std::string& code) {
    // Needs a loaded transition whose slots each hold at least one image, since at(0) throws on an
    // empty list. A null entry in the result is a slot that was given no photo.
    std::vector<std::shared_ptr<engine::Sprite>> out;
    for (auto& slot : *manager()->slots(*parseAspect(code)))
      out.push_back(dynamic_cast<engine::UiImage*>(slot._Image.at(0).get())->sprite);
    return out;
  }
  // The variant is the name of the aspect's child object, for example "InstaPortrait" for size "1"
  // and "Square" for size "2".
  static std::shared_ptr<engine::Sprite> filterPhoto(const std::string& variant) {
    return filter()->findChild(variant + "/Canvas/Photo")->getComponent<engine::UiImage>()->sprite;
  }
  static bool loadingShown() { return SettingController::instance->_MyLoadingPanel->activeSelf(); }
};

TEST_F(Photos, OnePhotoOutsideTheUserPlusModeFillsEverySlotOfTheTransition) {
  send("LoadWholeData", record(copies({"square"}), "0"));
  ASSERT_TRUE(applied());
  ExportController* ec = ExportController::instance;
  EXPECT_TRUE(ec->_IsMultiTransaction);
  // One photo is repeated up to six entries. The comparisons below are between pointers, so they
  // show one shared sprite and not six equal copies.
  ASSERT_EQ(ec->_UserImages.size(), 6u);
  ASSERT_TRUE(ec->_UserImages[0]);
  for (auto& s : ec->_UserImages) EXPECT_EQ(s, ec->_UserImages[0]);
  // A sprite of the whole photo, centred, at 100 pixels per unit.
  const engine::Sprite& photo = *ec->_UserImages[0];
  EXPECT_EQ(photo.texture()->width(), 1000);
  EXPECT_EQ(photo.pivot(), (engine::Vec2{0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(photo.pixelsPerUnit(), 100);
  for (auto& s : slotSprites("0")) EXPECT_EQ(s, ec->_UserImages[0]);
  EXPECT_EQ(transition()->parent()->name(), "MultipleImage");
  EXPECT_EQ(filter(), nullptr);
  EXPECT_FALSE(loadingShown());
  // The theme call may come anywhere among the recorded calls, so the whole list is searched and
  // only its last argument is compared.
  bool particleTheme = false;
  for (auto& c : calls->calls)
    particleTheme |= c.method == "currentThemeType" && c.args.back() == "particle";
  EXPECT_TRUE(particleTheme);
}

TEST_F(Photos, SevenPhotosFillSevenSlotsInPathOrderAndTheEighthKeepsTheTemplateImage) {
  auto paths = copies({"landscape", "portrait", "square", "upside_down", "tall_rotated",
                       "portrait_rotated", "square"});
  // The shared record names the zoom transition, so its bundle and object are swapped here for a
  // template with eight slots.
  UserData r = *parseUserData(record(paths, "0"));
  r.TransitionBundlePath = bundle("transition_fade8");
  r.TransitionPrefabName = "FadeEight";
  send("LoadWholeData", toJson(r));
  ASSERT_TRUE(applied());
  auto sprites = slotSprites("0");
  ASSERT_EQ(sprites.size(), 8u);
  // Upright widths of the photos, in the order given.
  const int widths[] = {1200, 900, 1000, 1000, 720, 900, 1000};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(sprites[i]) << i;
    EXPECT_EQ(sprites[i]->texture()->width(), widths[i]) << i;
  }
  // Seven photos are already more than the six that padding fills up to, so none is repeated and
  // the eighth slot gets no sprite from the user.
  EXPECT_EQ(sprites[7], nullptr);
  EXPECT_EQ(ExportController::instance->_UserImages.size(), 7u);
}

// The photos and the particle are read side by side while the song loads: whatever comes in
// first, the slots take the photos in path order, the record's song plays, and a piece that
// cannot be read is reported once without holding up the rest or the end of the load.
TEST_F(Photos, APhotoOrParticleThatCannotBeReadEndsTheLoadWithTheRestInPlace) {
  const std::vector<std::string> names = {"landscape",   "portrait",     "square",
                                          "upside_down", "tall_rotated", "portrait_rotated"};
  const int widths[] = {1200, 900, 1000, 1000, 720, 900};
  struct Case {
    const char* what;
    int badPhoto;  // index of a photo that cannot be read, -1 for none
    std::string particle;
    const char* failed;  // the LoadFailed expected, null for none
  };
  // The cases run one after another on the same Core. The last one therefore also shows that the
  // sparkle loaded by the case before it is gone when the new particle cannot be read.
  for (const Case& c : {Case{"all good", -1, bundle("particle_sparkle"), nullptr},
                        Case{"photo 3 missing", 2, bundle("particle_sparkle"), "photo"},
                        Case{"particle missing", -1, (dir / "none.bundle").string(), "particle"}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> paths = copies(names);
    // Only the path changes and the list keeps its length, so the expected result is a gap at
    // index 2 with the later photos still in their own slots.
    if (c.badPhoto >= 0) paths[static_cast<std::size_t>(c.badPhoto)] = (dir / "gone.jpg").string();
    UserData r = *parseUserData(record(paths, "0"));
    r.ParticleBundlePath = c.particle;
    r.PrefabName = "Sparkle";
    r.SongPath = (kContent / "songs" / "beat_20s.wav").string();
    r.AudioStartTime = "2";
    r.AudioEndTime = "12";
    // Earlier cases have left their calls in the sink, so only the increase from here on belongs
    // to this load.
    const int loaded = count("TemplateLoaded"), failed = count("LoadFailed");
    const std::size_t from = calls->calls.size();
    send("LoadWholeData", toJson(r));
    // Waits for a new TemplateLoaded call because applied() could be satisfied by flags left from
    // the previous case.
    ASSERT_TRUE(until([&] { return count("TemplateLoaded") > loaded; }));
    EXPECT_EQ(count("LoadFailed") - failed, c.failed ? 1 : 0);
    if (c.failed) {
      // The failure has to be reported before the end of the load, so TemplateLoaded is the last
      // call even when a piece is missing.
      EXPECT_EQ(calls->calls.back().method, "TemplateLoaded");
      for (std::size_t i = from; i < calls->calls.size(); ++i)
        if (calls->calls[i].method == "LoadFailed") {
          EXPECT_EQ(calls->calls[i].args.at(1), c.failed);
        }
    }
    auto sprites = slotSprites("0");
    ASSERT_GE(sprites.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      if (i == c.badPhoto) {
        EXPECT_EQ(sprites[i], nullptr);
        continue;
      }
      ASSERT_TRUE(sprites[i]) << i;
      EXPECT_EQ(sprites[i]->texture()->width(), widths[i]) << i;
    }
    engine::Object* particle = SettingController::instance->_CurrentParticle.get();
    EXPECT_EQ(particle != nullptr, c.particle == bundle("particle_sparkle"));
    engine::AudioSource* player = SelectMusic::songPlayer();
    ASSERT_TRUE(player && player->clip);
    EXPECT_EQ(player->clip->name(), "beat_20s");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(loadingShown());
  }
}

// A template message while the previous one is still reading: the new one's photos and particle
// are what comes, and nothing of the superseded read is left behind or takes the new one away.
TEST_F(Photos, ASupersededLoadGivesWayToTheNewOne) {
  UserData first = *parseUserData(record(copies({"landscape", "portrait"}), "0"));
  // The two records share neither photo nor particle, and the first one's photos are 1200 and 900
  // wide against 720, so anything left of the first load shows up in the checks.
  first.ParticleBundlePath = bundle("particle_hearts");
  first.PrefabName = "Hearts";
  UserData second = *parseUserData(record(copies({"tall_rotated"}), "0"));
  second.ParticleBundlePath = bundle("particle_sparkle");
  second.PrefabName = "Sparkle";
  send("LoadWholeData", toJson(first));
  // One frame lets the first load begin before the second message arrives. Posting both at once
  // would not test an interrupted read.
  frames(1);
  send("LoadWholeData", toJson(second));
  ASSERT_TRUE(until([&] { return count("TemplateLoaded") > 0; }));
  // Gives a late result of the first load time to arrive, so that a second TemplateLoaded or a
  // swapped photo would be seen.
  frames(30);
  EXPECT_EQ(count("TemplateLoaded"), 1);
  // The second message has a single photo, which padding repeats, so each slot must show the same
  // 720 wide picture.
  for (auto& s : slotSprites("0")) {
    ASSERT_TRUE(s);
    EXPECT_EQ(s->texture()->width(), 720);
  }
  engine::Object* particle = SettingController::instance->_CurrentParticle.get();
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(particle->name(), "Sparkle");
  EXPECT_TRUE(particle->activeInHierarchy());
}

// Calls the padding directly, without a Core. Four photos become a, b, c, d, a, b; seven stay as
// they are, since nothing is cut off; an empty list stays empty, having nothing to repeat.
TEST(PhotoPadding, FewerThanSixPhotosRepeatFromTheStart) {
  auto a = tinySprite(), b = tinySprite(), c = tinySprite(), d = tinySprite();
  using List = std::vector<std::shared_ptr<engine::Sprite>>;
  struct Case {
    List in, out;
  };
  for (const Case& k : {Case{{a}, {a, a, a, a, a, a}}, Case{{a, b}, {a, b, a, b, a, b}},
                        Case{{a, b, c, d}, {a, b, c, d, a, b}},
                        Case{{a, b, c, d, a, b, c}, {a, b, c, d, a, b, c}}, Case{{}, {}}}) {
    // Padding changes the list in place, so it works on a copy of the constant case.
    List list = k.in;
    TemplateLoader::padPhotos(list);
    EXPECT_EQ(list, k.out) << k.in.size();
  }
}

TEST_F(Photos, SixPhotosStepEveryFourSecondsAndStopAtTheLast) {
  send(
      "LoadWholeData",
      record(copies({"landscape", "portrait", "square", "upside_down", "tall_rotated", "portrait"}),
             "0"));
  ASSERT_TRUE(applied());
  auto* animator = manager()->animator(Aspect::Portrait);
  ASSERT_NE(animator, nullptr);
  const double start = core->world().clock().time();
  // -1 marks a step that has not happened, so only the first frame on which a flag is seen sets
  // its time.
  std::vector<double> at(6, -1);
  // 780 frames are 26 s at 30 frames a second, enough for five waits of 4 s with some to spare.
  // The loop normally ends earlier, when the manager stops.
  for (int i = 0; i < 26 * 30 && !manager()->stop; ++i) {
    core->step();
    for (int k = 0; k < 6; ++k)
      if (at[k] < 0 && animator->getBool("Image" + std::to_string(k)))
        at[k] = core->world().clock().time() - start;
  }
  // Each wait is 4 s counted down frame by frame, plus the frame that takes the step.
  EXPECT_NEAR(at[0], 4.0, 0.1);
  for (int k = 1; k < 5; ++k) EXPECT_NEAR(at[k] - at[k - 1], 4.0, 0.1) << "Image" << k;
  // Five waits of 4 s make 20 s. The margin is wider than for one step because the extra frame of
  // each wait adds up.
  EXPECT_NEAR(at[4], 20.0, 0.5);
  EXPECT_LT(at[5], 0);  // six photos: five steps
  EXPECT_TRUE(manager()->stop);
  // Flag k leads to the state of photo k + 1: Image0 is set when the second photo comes, and
  // Image4, the fifth step, ends in state Image5.
  EXPECT_EQ(animator->currentState(), "Image5");
}

TEST_F(Photos, APausedPreviewKeepsItsPhotoAndStepsOnWhereItStopped) {
  send("LoadWholeData", record(copies({"landscape", "portrait", "square"}), "0"));
  ASSERT_TRUE(applied());
  auto* m = manager();
  auto* animator = m->animator(Aspect::Portrait);
  for (int i = 0; i < 3 * 30; ++i) core->step();  // 3 s into the first photo's 4
  ASSERT_EQ(m->_imageManager.CurrentImage, 0);
  // The same message pauses and resumes, so sending it a second time below starts the clock again.
  send("pauseAndPlayPreview", "");
  // These 60 frames are 2 s, longer than the second or so left of the first photo, so a wait that
  // ignored the pause would have stepped by now.
  for (int i = 0; i < 60; ++i) core->step();
  ASSERT_EQ(core->world().clock().timeScale(), 0);
  // Frozen on the photo it showed: a pause used to step through every photo and show the last.
  EXPECT_EQ(m->_imageManager.CurrentImage, 0);
  EXPECT_FALSE(animator->getBool("Image0"));
  EXPECT_FALSE(m->stop);
  send("pauseAndPlayPreview", "");
  // Stays -1 if no step comes within 60 frames, which then fails the check on the frame count.
  int steppedAfter = -1;
  for (int frame = 1; frame <= 60 && steppedAfter < 0; ++frame) {
    core->step();
    if (m->_imageManager.CurrentImage != 0) steppedAfter = frame;
  }
  // The rest of the first photo's time: about a second.
  EXPECT_NEAR(steppedAfter, 30, 3);
  EXPECT_TRUE(animator->getBool("Image0"));
}

TEST_F(Photos, ChangeImagesReturnsToPortraitWhateverTheAspect) {
  // Starts in the square aspect so that the return to portrait is a visible change.
  send("LoadWholeData", record(copies({"landscape", "portrait"}), "0", "2"));
  ASSERT_TRUE(applied());
  ASSERT_TRUE(manager()->SquareObject->activeSelf());
  auto next = copies({"square", "upside_down", "tall_rotated"});
  send("ChangeImages", next[0] + "?" + next[1] + "?" + next[2]);
  // The flags of the first load still hold, so this frame is needed before applied() can wait for
  // the new photos.
  frames(1);
  ASSERT_TRUE(applied());
  ExportController* ec = ExportController::instance;
  EXPECT_EQ(aspectCode(ec->CurrentSize), "0");
  EXPECT_EQ(TemplateLoader::instance->_UserData.CurrentSize, "0");
  EXPECT_EQ(Projector::instance->MainCamera->targetTexture,
            Projector::instance->_myRenderTexture_720X1280);
  EXPECT_TRUE(manager()->PortraitObject->activeSelf());
  EXPECT_FALSE(manager()->SquareObject->activeSelf());
  ASSERT_EQ(ec->_UserImages.size(), 6u);
  // Three photos are repeated to fill six places, so index 3 is the first photo again.
  EXPECT_EQ(ec->_UserImages[3], ec->_UserImages[0]);
  EXPECT_EQ(ec->_UserImages[0]->texture()->width(), 1000);
  EXPECT_EQ(slotSprites("0")[2]->texture()->width(), 720);
  EXPECT_EQ(core->world().find("MultipleImage")->childCount(), 1u);
}

TEST_F(Photos, ChangeTemplateReappliesThePhotosWithoutReadingThemAgain) {
  send("LoadWholeData", record(copies({"landscape", "square"}), "0"));
  ASSERT_TRUE(applied());
  // Keeps the sprites themselves, not just their sizes, so the comparison after the change can
  // tell the same sprites from newly read ones.
  auto before = ExportController::instance->_UserImages;
  // A second read would now fail and give no sprite.
  fs::remove_all(dir);
  send("ChangeTemplate", bundle("transition_slide") + "?SlideLeft");
  frames(1);
  ASSERT_TRUE(until([&] {
    return transition() && transition()->name() == "SlideLeft" && manager()->DataReceived;
  }));
  // Compares count, order and pointers together: the new template's six slots hold the very
  // sprites loaded before.
  EXPECT_EQ(slotSprites("0"), before);
  EXPECT_EQ(core->world().find("MultipleImage")->childCount(), 1u);
  EXPECT_EQ(TemplateLoader::instance->multipleImagesData.TransitionPrefabName, "SlideLeft");
  // Padding applies to the sprites only. The stored paths remain the two the user gave.
  EXPECT_EQ(TemplateLoader::instance->multipleImagesData.ImagesPath.size(), 2u);
  EXPECT_EQ(TemplateLoader::instance->_UserData.TransitionPrefabName, "SlideLeft");
  EXPECT_FALSE(TemplateLoader::instance->IsDataLoading);
}

TEST_F(Photos, ChangeTransitionParticleReplacesBothWithOneOfEach) {
  UserData r = *parseUserData(record(copies({"landscape", "square"}), "0"));
  r.ParticleBundlePath = bundle("particle_sparkle");
  r.PrefabName = "Sparkle";
  send("LoadWholeData", toJson(r));
  ASSERT_TRUE(applied());
  // applied() does not look at the particle, so its arrival is waited for separately before it is
  // replaced.
  ASSERT_TRUE(until([] { return SettingController::instance->_CurrentParticle.get() != nullptr; }));
  // The argument has four parts split by "?": the transition's bundle and object, then the
  // particle's bundle and object.
  send("changeTransitionParticle",
       bundle("transition_fade8") + "?FadeEight?" + bundle("particle_hearts") + "?Hearts");
  frames(1);
  // Waits for the new names, because the old transition and particle would already satisfy a plain
  // check for null.
  ASSERT_TRUE(until([&] {
    engine::Object* p = SettingController::instance->_CurrentParticle.get();
    return transition() && transition()->name() == "FadeEight" && p && p->name() == "Hearts" &&
           manager()->DataReceived;
  }));
  EXPECT_EQ(core->world().find("MultipleImage")->childCount(), 1u);
  EXPECT_EQ(core->world().find("ParticleSystem")->childCount(), 1u);
  EXPECT_EQ(slotSprites("0")[1], ExportController::instance->_UserImages[1]);
}

TEST_F(Photos, ChangeImageTemplateKeepsTheUsersPhoto) {
  send("LoadWholeData", record(copies({"portrait"}), "1", "1"));
  ASSERT_TRUE(applied());
  auto photo = ExportController::instance->_UserImage;
  ASSERT_TRUE(photo);
  EXPECT_FALSE(ExportController::instance->_IsMultiTransaction);
  EXPECT_EQ(filterPhoto("InstaPortrait"), photo);
  EXPECT_TRUE(filter()->findChild("InstaPortrait")->activeSelf());
  EXPECT_FALSE(filter()->findChild("Portrait")->activeSelf());
  // With the files gone, the photo in the new template can only be the sprite already held.
  fs::remove_all(dir);
  send("ChangeImageTemplate", bundle("filter_tint") + "?TintedPhoto");
  frames(1);
  // Confirms that the change is under way, otherwise the wait on the next line could end before it
  // had begun.
  EXPECT_TRUE(TemplateLoader::instance->TransitionLoading);
  ASSERT_TRUE(until([] { return !TemplateLoader::instance->TransitionLoading; }));
  ASSERT_TRUE(applied());
  EXPECT_EQ(filter()->name(), "TintedPhoto");
  EXPECT_EQ(filterPhoto("InstaPortrait"), photo);
  EXPECT_EQ(TemplateLoader::instance->_UserData.FilterPrefabName, "TintedPhoto");
  EXPECT_EQ(core->world().find("SingleImage")->childCount(), 1u);
  EXPECT_FALSE(loadingShown());
}

TEST_F(Photos, ChangeImagesWithOnePhotoInUserPlusModeRefillsTheFilterInPortrait) {
  send("LoadWholeData", record(copies({"portrait"}), "1", "2"));
  ASSERT_TRUE(applied());
  ASSERT_TRUE(filter()->findChild("Square")->activeSelf());
  // Holding the old sprite keeps it alive, so a new one cannot be given the same address and the
  // inequality below is reliable.
  auto before = ExportController::instance->_UserImage;
  auto next = copies({"landscape"});
  send("ChangeImages", next[0]);
  frames(1);
  ASSERT_TRUE(applied());
  auto photo = ExportController::instance->_UserImage;
  ASSERT_TRUE(photo);
  EXPECT_NE(photo, before);
  EXPECT_EQ(photo->texture()->width(), 1200);
  EXPECT_TRUE(filter()->findChild("Portrait")->activeSelf());
  EXPECT_FALSE(filter()->findChild("Square")->activeSelf());
  EXPECT_EQ(filterPhoto("Portrait"), photo);
  EXPECT_EQ(core->world().find("SingleImage")->childCount(), 1u);
  EXPECT_EQ(transition(), nullptr);
}

TEST_F(Photos, APhotoTemplateThatCannotBeOpenedEndsTheLoadWithThePanelClosed) {
  // The stream on the next line sits in its own block so that the file is written and closed
  // before the loader reads it.
  const fs::path bad = dir / "bad.bundle";
  { std::ofstream(bad) << "not a bundle"; }
  struct Case {
    std::string userPlus, path, name;
  };
  // Covers a missing file, a file that is not a bundle and a good bundle without the named object.
  // One Core runs them all, so each load also has to work after the failed one before it.
  for (const Case& c :
       {Case{"1", "/no/such/filter.bundle", "FramedPhoto"}, Case{"1", bad.string(), "FramedPhoto"},
        Case{"1", bundle("filter_frame"), "NoSuchObject"},
        Case{"0", "/no/such/transition.bundle", "X"},
        Case{"0", bundle("transition_zoom"), "NoSuchObject"}}) {
    SCOPED_TRACE(c.path + "?" + c.name);
    UserData r = *parseUserData(record(copies({"square"}), c.userPlus));
    (c.userPlus == "1" ? r.FilterBundlePath : r.TransitionBundlePath) = c.path;
    (c.userPlus == "1" ? r.FilterPrefabName : r.TransitionPrefabName) = c.name;
    int footers = count("EnableFooter");
    send("LoadWholeData", toJson(r));
    frames(1);
    ASSERT_TRUE(applied());
    EXPECT_FALSE(loadingShown());
    EXPECT_GT(count("EnableFooter"), footers);
    // A routine still running here would mean the load had not really ended, although its flags
    // say so.
    EXPECT_FALSE(TemplateLoader::instance->isRoutineRunning("singlePhotoRoutine"));
    EXPECT_FALSE(TemplateLoader::instance->isRoutineRunning("photoChain"));
    EXPECT_FALSE(TemplateLoader::instance->isRoutineRunning("photoWaiter"));
  }
}

// One line names the photo once, whatever the reason it could not be read.
TEST_F(Photos, AnUnreadablePhotoIsLoggedOnceByItsPath) {
  const std::string text = (dir / "text.jpg").string();
  { std::ofstream(text) << "not an image"; }
  const std::string truncated = (dir / "truncated.jpg").string();
  fs::copy_file(kContent / "photos" / "square.jpg", truncated);
  // Cuts a real photo down to its first 200 bytes, so the file exists and can be opened but does
  // not hold the whole picture.
  fs::resize_file(truncated, 200);
  for (const std::string& path : {(dir / "missing.jpg").string(), text, truncated}) {
    SCOPED_TRACE(path);
    std::vector<std::string> lines;
    // The sink refers to the local list of lines, so it must be taken out before that list goes
    // away.
    engine::log::setSink([&](engine::LogLevel, std::string_view t) {
      if (t.find("Load failed: photo") != std::string_view::npos) lines.emplace_back(t);
    });
    send("LoadWholeData", record({path}, "0"));
    frames(1);
    bool done = applied();
    // Comes before the assertion on purpose: a failing ASSERT_TRUE returns from the test and would
    // leave the sink pointing at a list that no longer exists.
    engine::log::resetSink();
    ASSERT_TRUE(done);
    ASSERT_EQ(lines.size(), 1u);
    std::size_t seen = 0;
    // Each search starts one character after the last match, so a path written twice in the line
    // is counted twice.
    for (auto at = lines[0].find(path); at != std::string::npos; at = lines[0].find(path, at + 1))
      ++seen;
    EXPECT_EQ(seen, 1u) << lines[0];
  }
}

TEST_F(Photos, TheResetIndicatorsShowOneKindAtATime) {
  SettingController* s = SettingController::instance;
  // Two different sprites, so the button's picture shows whether it has its default or its reset
  // look.
  s->_DefautparticleSprite = tinySprite();
  s->_resetparticleSprite = tinySprite();
  auto buttonSprite = [&] {
    return s->ResetTransitionButton->getComponent<engine::UiImage>()->sprite;
  };
  // One digit per indicator, in the order particle, photo story, drip, each with the default
  // before the user's image. "000010" is therefore the drip default, and "010000" the particle
  // with the user's image.
  auto shown = [&] {
    std::string out;
    for (auto* o : {s->Intro_Particle_DefaultImage.get(), s->Intro_Particle_UserImage.get(),
                    s->Intro_PhotoStory_DefaultImage.get(), s->Intro_PhotoStory_UserImage.get(),
                    s->Intro_Drip_DefaultImage.get(), s->Intro_Drip_UserImage.get()})
      out += o->activeSelf() ? "1" : "0";
    return out;
  };
  // The digits stand for the transition, photo story and drip buttons, so "001" means only the
  // drip button is on.
  auto buttons = [&] {
    return std::string(s->ResetTransitionButton->activeSelf() ? "1" : "0") +
           (s->ResetPhotoStoryButton->activeSelf() ? "1" : "0") +
           (s->ResetDripButton->activeSelf() ? "1" : "0");
  };
  send("WithImage_withoutImage", "drip?with_img?CropTempImg");
  frames(1);
  EXPECT_EQ(buttons(), "001");
  EXPECT_EQ(shown(), "000010");
  EXPECT_EQ(getText(s->Intro_Drip_Text.get()), "Set Image");
  EXPECT_EQ(buttonSprite(), s->_DefautparticleSprite);
  // Any other argument only puts the default looks back.
  send("WithImage_withoutImage", "particle?without_img?CropTempImg");
  frames(1);
  EXPECT_EQ(buttons(), "001");
  send("WithImage_withoutImage", "particle?with_img?CropTempImg");
  frames(1);
  EXPECT_EQ(buttons(), "100");
  EXPECT_EQ(shown(), "100000");
  send("ResetTransitionImage", "");
  frames(1);
  // The particle's user indicator takes the place of its default one, so the two are not on
  // together.
  EXPECT_EQ(shown(), "010000");
  EXPECT_EQ(getText(s->Intro_Particle_Text.get()), "Reset Image");
  EXPECT_EQ(buttonSprite(), s->_resetparticleSprite);
  send("defaultTransitionImage", "");
  frames(1);
  EXPECT_EQ(shown(), "100000");
  EXPECT_EQ(getText(s->Intro_Particle_Text.get()), "Set Image");
  EXPECT_EQ(buttonSprite(), s->_DefautparticleSprite);
  // The template image button: reset looks and the host is asked for the user's image.
  s->ResetTransitionButton->setActive(false);
  TemplateLoader::instance->ResetTemplateImages();
  EXPECT_TRUE(s->ResetTransitionButton->activeSelf());
  EXPECT_EQ(buttonSprite(), s->_resetparticleSprite);
  EXPECT_EQ(count("SetuserImage"), 1);
  // Without a slideshow the photo-story and drip toggles show their default indicators.
  TemplateLoader::instance->ResetDripImages(true);
  // The particle indicators were the last in use, so this also shows that the drip toggle turns
  // the other kinds off.
  EXPECT_EQ(shown(), "000010");
  TemplateLoader::instance->resetPhotoStoryImages(false);
  EXPECT_EQ(shown(), "001000");
  EXPECT_EQ(getText(s->Intro_PhotoStory_Text.get()), "Set Image");
}

}  // namespace
