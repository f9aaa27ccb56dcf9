// Fast-transition themes through the host's messages: the record starts one in the real preview
// scene, the change messages swap its song, photos and template, and the export records it; the
// MP4 is read back with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Command.h"
#include "PreviewCore.h"
#include "SoundCompare.h"
#include "Wait.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Scene.h"
#include "orvel/app/Core.h"
#include "orvel/catalogue/ApplyFastTransition.h"
#include "orvel/catalogue/FastTransitionRoots.h"
#include "orvel/catalogue/TransitionLoader.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace fs = std::filesystem;
using Lumo::FastTransition::TransitionLoader;
using orvel::ExportController;

namespace {

// Loads fast-transition themes by posting string messages and checks the outcome in two places:
// the calls the bridge recorded and the live objects of the scene. Loading spans several frames,
// so most tests send a message and step until a TemplateLoaded or LoadFailed call is added. The
// loader singleton holds the shown template, the song player and its loop counter; the
// ExportController singleton holds the photos, the clip, the times and the size. The last test
// carries one theme from preview to export, comparing grabbed pictures and decoded sound with the
// written video.
const fs::path kContent = ORVEL_CONTENT_DIR;

std::string photo(const char* name) { return (kContent / "photos" / name).string(); }
std::string song() { return (kContent / "songs" / "beat_20s.wav").string(); }
std::string bundle(const char* name) {
  return (kContent / "bundles" / (std::string(name) + ".bundle")).string();
}

// Nothing is checked here, so tests can build wrong records with it too. The sound is a song path
// alone or path?start?end in seconds, and the size is the aspect's code as a string.
std::string record(const std::vector<std::string>& photos, const std::string& bundlePath,
                   const std::string& object, const std::string& size, const std::string& sound) {
  return nlohmann::json{{"Images", photos},
                        {"TransitionPath", bundlePath},
                        {"TransitionPrefabName", object},
                        {"Size", size},
                        {"SoundData", sound}}
      .dump();
}

// The order counts: expected slots are worked out from landscape 0, portrait 1 and square 2. This
// has to stay below kContent, because globals of one source file are initialised from top to
// bottom and photo() reads that path.
const std::vector<std::string> kThree = {photo("landscape.jpg"), photo("portrait.jpg"),
                                         photo("square.jpg")};

// The accessors look the singletons up on each call, so a test has to ask again after a load that
// replaces the shown template.
struct FastTransition : orvel::test::PreviewCore {
  FastTransition() : PreviewCore("orvel-fast") {}
  void send(const std::string& method, const std::string& arg,
            const std::string& object = "TransitionLoader") {
    post(object, method, arg);
  }
  // Gives the arguments of the latest call of that method, leaving out argument 0 and joining the
  // rest with bars. An empty argument still gets its bar: "fastTransition", "", "Images" becomes
  // "fastTransition||Images". Without such a call the result is empty.
  std::string lastArgs(const std::string& method) const {
    std::string out;
    for (auto& c : calls->calls)
      if (c.method == method) {
        // Emptied at each match, so that a later call replaces an earlier one instead of being
        // added to it.
        out.clear();
        for (std::size_t i = 1; i < c.args.size(); ++i) out += (i > 1 ? "|" : "") + c.args[i];
      }
    return out;
  }
  // Sends and steps until the template is in (a further TemplateLoaded) or a load failed.
  void untilShown(const std::string& method, const std::string& arg) {
    // Both counts are taken before sending, so an answer given during the send still counts and
    // one from an earlier load does not.
    const int loaded = count("TemplateLoaded"), failed = count("LoadFailed");
    send(method, arg);
    // The wait also ends on a failure, so a refused load is reported at once with its arguments
    // and not as a timeout. ASSERT needs a function returning void, and it leaves this helper
    // only, not the test that called it.
    ASSERT_TRUE(engine::test::stepUntil(
        [&] { return count("TemplateLoaded") > loaded || count("LoadFailed") > failed; },
        [&] { frames(1); }));
    ASSERT_EQ(count("LoadFailed"), failed) << lastArgs("LoadFailed");
  }
  TransitionLoader& loader() { return *TransitionLoader::instance; }
  ExportController& state() { return *ExportController::instance; }
  Trelvo::TemplateData& shown() {
    Trelvo::TemplateData* data = loader()._CurrentTemplateData.get();
    EXPECT_NE(data, nullptr);
    return *data;
  }
  engine::Object& parent() { return *loader().TransitionParent.get(); }
};

// Slot k has to show photo (k + 1) mod n. With three photos slot 0 shows photo 1 and slot 2 shows
// (2 + 1) mod 3 = 0; with one photo each slot shows photo 0. The cases share one scene, so each
// load also has to clear away the theme before it.
TEST_F(FastTransition, SlotKShowsPhotoKPlusOneOfTheVariantOfTheRecordsAspect) {
  const std::vector<std::string> five = {photo("landscape.jpg"), photo("portrait.jpg"),
                                         photo("square.jpg"), photo("upside_down.jpg"),
                                         photo("tall_rotated.jpg")};
  struct Case {
    const char* bundle;
    const char* object;
    std::size_t photos;
    const char* size;
    std::vector<int> expected;  // slot k shows photo expected[k]
  };
  for (const Case& c : {
           Case{"fasttransition_swipe", "SwipeStack", 3, "0", {1, 2, 0, 1, 2, 0, 1, 2}},
           Case{"fasttransition_swipe", "SwipeStack", 1, "1", {0, 0, 0, 0, 0, 0, 0, 0}},
           Case{"fasttransition_swipe", "SwipeStack", 2, "2", {1, 0, 1, 0, 1, 0, 1, 0}},
           Case{"fasttransition_flash", "FlashCuts", 5, "0", {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2}},
       }) {
    SCOPED_TRACE(std::string(c.object) + " with " + std::to_string(c.photos) + " at " + c.size);
    // Takes the first n of the five, so the expected numbers index this shorter list and the
    // loaded photos alike.
    std::vector<std::string> photos(five.begin(), five.begin() + static_cast<long>(c.photos));
    untilShown("TransitionData", record(photos, bundle(c.bundle), c.object, c.size, song()));
    EXPECT_EQ(orvel::currentCompositionKind(), orvel::CompositionKind::FastTransition);
    EXPECT_EQ(orvel::aspectCode(state().CurrentSize), c.size);
    const auto& loaded = state()._FastTransitionUserImages;
    ASSERT_EQ(loaded.size(), c.photos);
    Trelvo::TemplateData& data = shown();
    // All three variants are looked at, since the two that were not asked for have to be switched
    // off as well.
    for (const char* code : {"0", "1", "2"})
      EXPECT_EQ(data.variant(*orvel::parseAspect(code))->activeSelf(), std::string(code) == c.size)
          << code;
    Trelvo::TransitionData* slots = data.slots(*orvel::parseAspect(c.size));
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->ImageList.size(), c.expected.size());
    // A slot may hold several images, and each of them has to carry the slot's photo. The sprite
    // is compared with the one held in the export state, not by its pixels.
    for (std::size_t k = 0; k < c.expected.size(); ++k)
      for (auto& ref : slots->ImageList[k].ImageList) {
        auto* image = dynamic_cast<engine::UiImage*>(ref.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sprite, loaded[static_cast<std::size_t>(c.expected[k])]) << "slot " << k;
      }
    // One theme at a time under the parent, whatever came before it.
    EXPECT_EQ(parent().childCount(), 1u);
  }
}

// Each case gives the sound text, the loop expected from it and whether times were found. The
// loops last 20, 14.5, 1 and 2.5 s, so only the last two can come round within the 6 s run.
TEST_F(FastTransition, TheSongLoopsBetweenItsTimesOrOverTheWholeSongAndStopsWithTheRun) {
  struct Case {
    std::string sound;
    float start, end;
    bool timed;
  };
  // The flash template runs 6 s: the loops that fit in it come round within the run.
  for (const Case& c :
       {Case{song(), 0, 20, false}, Case{song() + "?5.5?20", 5.5f, 20, true},
        Case{song() + "?2?3", 2, 3, true}, Case{song() + "?1?3.5", 1, 3.5f, true}}) {
    SCOPED_TRACE(c.sound);
    untilShown("TransitionData",
               record(kThree, bundle("fasttransition_flash"), "FlashCuts", "0", c.sound));
    TransitionLoader& l = loader();
    EXPECT_EQ(l.isFoundTiming, c.timed);
    EXPECT_FLOAT_EQ(l.StartAudioTime, c.start);
    EXPECT_NEAR(l.EndAudioTime, c.end, 1e-3);
    EXPECT_FLOAT_EQ(state()._FastTransitionAudioStartTime, c.start);
    EXPECT_NEAR(state()._FastTransitionAudioEndTime, c.end, 1e-3);
    // A timed song holds its loop and a margin alone, the whole song's samples at the same
    // frames; without times the whole song is the loop.
    ASSERT_NE(state()._FastTransitionAudio, nullptr);
    // The clip counts frames by their place in the song: firstFrame() is where the held part
    // starts, frames() where it ends and heldFrames() how much is kept. For "?2?3" that allows at
    // most 1 + 3.01 = 4.01 s of the 20 s song.
    const engine::AudioClip& held = *state()._FastTransitionAudio->clip();
    const double rate = held.frequency();
    EXPECT_LE(held.firstFrame() / rate, c.start);
    EXPECT_GE(held.frames() / rate, c.end - 0.01);
    EXPECT_LE(held.heldFrames() / rate, c.end - c.start + 3.01);
    // Decoded with the held clip's own rate and channel count, so that the samples can be compared
    // one to one.
    const engine::AudioDecodeResult whole =
        engine::AudioDecoder(held.frequency(), held.channels()).decodeFile(song());
    ASSERT_TRUE(whole.ok()) << whole.error;
    // Keeps the slice below within the whole song's samples.
    ASSERT_LE(held.frames(), whole.clip->frames());
    // Samples of the channels are interleaved, so the offset is the frame number times the channel
    // count.
    const auto from = whole.clip->samples().subspan(
        static_cast<std::size_t>(held.firstFrame() * held.channels()), held.samples().size());
    EXPECT_TRUE(std::equal(from.begin(), from.end(), held.samples().begin()));
    engine::AudioSource* player = l._FastTransitionAudio.get();
    ASSERT_TRUE(player->isPlaying());
    EXPECT_TRUE(l.isSoundPlaying);
    EXPECT_NEAR(player->time(), c.start, 0.05);
    // The loop's length in steps of 1/30 s: from 1 to 3.5 s it is 75.
    const int loop = static_cast<int>(std::lround((c.end - c.start) * 30));
    // The run is 180 frames long, and the loop's end plus the step after it have to fit in before
    // the song is stopped.
    if (loop < 170) {
      // Through the loop's end: the song and its counter are back at the start, and go on.
      frames(loop - 1);
      // For "?2?3" the loop is 30 frames: after 29 the counter stands at 2.967.
      EXPECT_NEAR(l.CurrentSoundTime, c.end - 1.0f / 30, 0.01);
      EXPECT_NEAR(player->time(), c.end, 0.05);
      frames(2);
      // Two frames on, the 30th has taken the counter back to 2 and the 31st has moved it to
      // 2.033, which shows that it wrapped once and kept running.
      EXPECT_NEAR(l.CurrentSoundTime, c.start + 1.0f / 30, 0.01);
      EXPECT_NEAR(player->time(), c.start + 1.0 / 30, 0.05);
      EXPECT_TRUE(player->isPlaying());
    }
    // The end of the run (the template's 6 s) holds the picture and stops the song.
    ASSERT_TRUE(engine::test::stepUntil(
        [&] { return orvel::SettingController::instance->isThemeComplate; }, [&] { frames(1); }));
    // The stop is looked for one frame after the theme reports its end.
    frames(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(l.isSoundPlaying);
  }
}

// Each message is wrong in one way: not an object, no photos, an unknown size, no object name, a
// start without an end, an end before the start, too few parts, a time that is no number, or empty
// paths only. No theme has been loaded, so "nothing changed" means the Template kind and an empty
// parent.
TEST_F(FastTransition, WrongRecordsAndChangesAreRefusedNamingTheFieldAndChangeNothing) {
  struct Case {
    std::string method, arg, field;
  };
  const std::string flash = bundle("fasttransition_flash");
  for (const Case& c : {
           Case{"TransitionData", "[1, 2]", "transitionData"},
           Case{"TransitionData", record({}, flash, "FlashCuts", "0", song()), "Images"},
           Case{"TransitionData", record(kThree, flash, "FlashCuts", "3", song()), "Size"},
           Case{"TransitionData", record(kThree, flash, "", "0", song()), "TransitionPrefabName"},
           Case{"TransitionData", record(kThree, flash, "FlashCuts", "0", song() + "?2"),
                "SoundData"},
           Case{"TransitionData", record(kThree, flash, "FlashCuts", "0", song() + "?4?2"),
                "SoundData"},
           Case{"ChangeTransition", flash, "ChangeTransition"},
           Case{"ChangeTransition", flash + "?FlashCuts?" + song() + "?1", "ChangeTransition"},
           Case{"ChangeSound", song() + "?x?3", "SoundData"},
           Case{"ChangeImages", "??", "ChangeImages"},
       }) {
    SCOPED_TRACE(c.method + " " + c.arg);
    // The count grows over the cases, so each one is measured from its own start; after three
    // frames there has to be exactly one report more.
    const int failed = count("LoadFailed");
    send(c.method, c.arg);
    frames(3);
    ASSERT_EQ(count("LoadFailed"), failed + 1);
    // rfind with position 0 matches at the start only, so the report has to begin with the kind,
    // an empty argument and the field, while the text after them is free. A bad time in
    // ChangeSound is reported under the record's field, SoundData.
    EXPECT_EQ(lastArgs("LoadFailed").rfind("fastTransition||" + c.field, 0), 0u)
        << lastArgs("LoadFailed");
    EXPECT_EQ(orvel::currentCompositionKind(), orvel::CompositionKind::Template);
    EXPECT_EQ(parent().childCount(), 0u);
  }
}

// The steps build on each other: each starts from the photos, song and template left by the one
// before, so their order cannot be changed without changing the expected values.
TEST_F(FastTransition, SongPhotosAndTemplateChangeEachFromItsOwnStep) {
  const std::string flash = bundle("fasttransition_flash"), swipe = bundle("fasttransition_swipe");
  untilShown("TransitionData", record(kThree, flash, "FlashCuts", "0", song() + "?1?4"));
  // The running time comes from the template: the song's loop from 1 to 4 s is only 3 s long.
  EXPECT_FLOAT_EQ(state().VideoLenght, 6);
  // A copy, to be compared with the state's list after the change.
  const auto firstPhotos = state()._FastTransitionUserImages;

  // A new song replays the theme with it; photos and template stay.
  send("ChangeSound", song() + "?6?8");
  // The old start was 1, so a start of 6 can only come from the new song. Waiting for
  // isSoundPlaying alone could be satisfied by the old one.
  ASSERT_TRUE(
      engine::test::stepUntil([&] { return loader().StartAudioTime == 6; }, [&] { frames(1); }));
  ASSERT_TRUE(engine::test::stepUntil([&] { return loader().isSoundPlaying; }, [&] { frames(1); }));
  EXPECT_NEAR(loader()._FastTransitionAudio->time(), 6, 0.1);
  EXPECT_FLOAT_EQ(loader().EndAudioTime, 8);
  EXPECT_EQ(state()._FastTransitionUserImages, firstPhotos);

  // New photos: each is read again, then the template comes back with them.
  untilShown("ChangeImages", photo("square.jpg") + "?" + photo("portrait.jpg"));
  ASSERT_EQ(state()._FastTransitionUserImages.size(), 2u);
  EXPECT_EQ(loader().ImageCounter, 2);
  EXPECT_EQ(parent().childCount(), 1u);
  EXPECT_FLOAT_EQ(loader().StartAudioTime, 6);

  // Another template alone keeps the photos already read and the song.
  const auto twoPhotos = state()._FastTransitionUserImages;
  // Two parts, bundle and object name, change the template alone; the longer form further down
  // adds the song with its start and end.
  untilShown("ChangeTransition", swipe + "?SwipeStack");
  EXPECT_EQ(state()._FastTransitionUserImages, twoPhotos);
  EXPECT_EQ(state()._CurrentFastTransitionPrefabname, "SwipeStack");
  EXPECT_EQ(parent().childCount(), 1u);
  EXPECT_EQ(parent().child(0)->name(), "SwipeStack");
  EXPECT_FLOAT_EQ(loader().StartAudioTime, 6);

  // With a song: the song and every photo are read again before the template shows.
  untilShown("ChangeTransition", flash + "?FlashCuts?" + song() + "?3?5");
  EXPECT_FLOAT_EQ(loader().StartAudioTime, 3);
  EXPECT_FLOAT_EQ(loader().EndAudioTime, 5);
  ASSERT_EQ(state()._FastTransitionUserImages.size(), 2u);
  // The count is the same but the sprites differ, which shows that the photos were read again and
  // not kept.
  EXPECT_NE(state()._FastTransitionUserImages, twoPhotos);
  EXPECT_EQ(parent().child(0)->name(), "FlashCuts");

  // The template loader's reset ends the fast transition: nothing of it stays on screen.
  send("BackToHome", "", "TemplateLoader");
  frames(2);
  EXPECT_EQ(orvel::currentCompositionKind(), orvel::CompositionKind::Template);
  EXPECT_EQ(parent().childCount(), 0u);
  // The song's player is not destroyed by the reset: its object stays reachable through the loader
  // and is only switched off.
  EXPECT_FALSE(loader()._FastTransitionAudio->object().activeSelf());
}

// The record itself is well formed, so it passes the field checks and fails at opening the bundle.
// That failure is reported under the kind "transition", not "fastTransition".
TEST_F(FastTransition, ABundleThatDoesNotOpenIsReportedAndThePreviewIsNotLeftLoading) {
  const int failed = count("LoadFailed");
  send("TransitionData",
       record(kThree, (dataDir / "missing.bundle").string(), "FlashCuts", "0", song()));
  // untilShown would fail the test on LoadFailed, and here that call is the expected answer.
  ASSERT_TRUE(
      engine::test::stepUntil([&] { return count("LoadFailed") > failed; }, [&] { frames(1); }));
  EXPECT_EQ(lastArgs("LoadFailed").rfind("transition|", 0), 0u) << lastArgs("LoadFailed");
  frames(2);
  EXPECT_EQ(parent().childCount(), 0u);
  EXPECT_FALSE(orvel::TemplateLoader::instance->_MyLoadingPanel->activeSelf());
  EXPECT_EQ(count("TemplateLoaded"), 0);
}

// Rendering is switched on because the test reads the screen back and records a video.
struct RecordedFastTransition : FastTransition {
  RecordedFastTransition() { render = true; }
};

// Grey levels of a small picture, row by row.
std::vector<int> greyOf(const std::string& command) {
  // The -v keeps od from folding repeated rows into a star, which would lose pixels of an even
  // area; -An leaves out the offsets, so that only the byte values remain to be read as numbers.
  auto r = engine::test::runCommand(command + " | od -An -v -tu1");
  EXPECT_EQ(r.status, 0);
  std::istringstream in(r.out);
  std::vector<int> out;
  for (int v; in >> v;) out.push_back(v);
  return out;
}

double meanDifference(const std::vector<int>& a, const std::vector<int>& b) {
  // Pictures that cannot be compared get the largest possible difference, so a failed or short
  // decode cannot pass for a match.
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// The preview's pictures are grabbed first, while the theme runs on screen, because the export
// then replaces the scene. Times are the same in both, as the export is expected to start the
// theme from its beginning.
TEST_F(RecordedFastTransition, TheExportRecordsTheRunningTimeToTheLoopingSongAsThePreviewShowsIt) {
  send("checkAndroidVersion", "24", "SettingController");
  untilShown("TransitionData",
             record(kThree, bundle("fasttransition_flash"), "FlashCuts", "0", song() + "?2?4.5"));
  // Mid-photo in slots 1, 2 and 4 (the photos square, landscape and square again).
  const std::vector<double> times = {0.75, 1.25, 2.25};
  const std::string small = " -vf scale=36:64 -pix_fmt gray -f rawvideo -";
  std::vector<std::vector<int>> preview;
  auto* animator = dynamic_cast<engine::Animator*>(shown().PortraitAnimator.get());
  ASSERT_NE(animator, nullptr);
  // What the user sees: the screen where the preview's projector shows the composition (the
  // overlay canvas counts from the bottom-left corner, the picture rows from the top).
  const auto& projector = orvel::Projector::instance->PreviewProjector_720X1280->transform();
  const engine::Vec2 size = projector.rectSize();
  // The position is taken as the rectangle's centre. A 360 by 640 area centred at (360, 700) would
  // start at x = 360 - 180 = 180 and at row 1280 - 700 - 320 = 260 from the top.
  const int x = static_cast<int>(std::lround(projector.position().x - size.x / 2));
  const int top = static_cast<int>(std::lround(1280 - projector.position().y - size.y / 2));
  const std::string crop = engine::cat(" -vf crop=", size.x, ":", size.y, ":", x, ":", top, ",");
  const fs::path raw = dataDir / "preview.rgba";
  for (double t : times) {
    while (animator->stateTime() < t - 1e-3) frames(1);
    engine::PixelImage screen = core->render()->readScreen();
    // The stream is a temporary, so the file is closed at the end of this statement, before ffmpeg
    // opens it. Raw pixels have no header, which is why size and format go on the command line.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(screen.rgba.data()),
               static_cast<std::streamsize>(screen.rgba.size()));
    // substr(5) drops the leading " -vf " of the shared options, so that the scaling joins the
    // crop in one filter chain.
    preview.push_back(
        greyOf(engine::cat("ffmpeg -v error -f rawvideo -pix_fmt rgba -s ", screen.width, "x",
                           screen.height, " -i '", raw.string(), "'", crop, small.substr(5))));
  }

  send("OnSelectQuality", "360", "SettingController");
  frames(2);
  ASSERT_EQ(core->world().activeScene().name(), "_ExportScene");
  Lumo::ApplyExportSetting* assembler = Lumo::ApplyExportSetting::instance;
  ASSERT_NE(assembler, nullptr);
  // The Next button becoming active marks the end of the export; only then are the calls and the
  // file looked at.
  ASSERT_TRUE(engine::test::stepUntil([&] { return assembler->NextButton->activeSelf(); },
                                      [&] { frames(1); }));
  EXPECT_EQ(count("ExportFailed"), 0);
  ASSERT_EQ(count("WithAudiocreateVideo"), 1);
  // The progress as the host hears it: each whole percent once, from 0 to 100, the last with the
  // whole running time recorded; the export scene's own display shows the end.
  std::vector<int> percents;
  std::vector<std::string> last;
  for (auto& c : calls->calls)
    if (c.method == "ExportProgress") {
      percents.push_back(std::stoi(c.args.at(1)));
      last = c.args;
    }
  ASSERT_GT(percents.size(), 50u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // In a sorted list equal values stand side by side, so finding no such pair means that each
  // percent came once. Percents may still be skipped, hence the loose lower bound on their number.
  EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
  EXPECT_EQ(std::stod(last.at(2)), 6);
  EXPECT_EQ(std::stod(last.at(3)), 6);
  EXPECT_EQ(orvel::getText(assembler->_Percentage.get()), "100%");
  EXPECT_EQ(assembler->Loader->fillAmount, 1);
  const fs::path file = dataDir / VarnexLumo::ReplayCam::instance->CurrentFileName;
  ASSERT_TRUE(fs::exists(file)) << file;

  // As long as the template runs (6 s), within a frame.
  auto probe = engine::test::runCommand(
      "ffprobe -v error -select_streams v -count_frames "
      "-show_entries stream=nb_read_frames -of csv=p=0 '" +
      file.string() + "'");
  ASSERT_EQ(probe.status, 0) << "ffprobe must be on PATH";
  // 6 s at 30 frames a second are 180. The frames are counted by decoding, not taken from the
  // file's header.
  EXPECT_NEAR(std::stoi(probe.out), 180, 1);

  // The picture: the preview's at the same times, one photo different from the next, the same
  // photo alike where it comes again.
  std::vector<std::vector<int>> recorded;
  for (double t : times)
    recorded.push_back(greyOf("ffmpeg -v error -ss " + std::to_string(t) + " -i '" + file.string() +
                              "' -frames:v 1" + small));
  // Encoding and scaling shift the grey levels a little, so the limits leave room: below 8 against
  // the preview, below 6 for a repeated photo, above 10 for another one.
  for (std::size_t i = 0; i < times.size(); ++i)
    EXPECT_LT(meanDifference(recorded[i], preview[i]), 8) << "at " << times[i] << " s";
  EXPECT_GT(meanDifference(recorded[0], recorded[1]), 10) << "the photo did not change";
  EXPECT_LT(meanDifference(recorded[0], recorded[2]), 6) << "slot 4 does not show slot 1's photo";

  // The sound: the song from 2.1 s, at the start and again once the 2.5 s loop came round.
  const fs::path pcm = dataDir / "pcm.f32";
  // The song starts at 2 s, so 0.1 s into the video is 2.1 s of the song. After the 2.5 s loop the
  // same passage returns at 2.6 s, and both 1.5 s windows end before the next wrap.
  const std::vector<float> fromSong = engine::test::decodeMono(song(), pcm, 2.1, 1.5);
  auto best = [&](const std::vector<float>& got) {
    double c = -1;
    // Tries shifts of up to 4096 samples either way and keeps the best match, so a small delay in
    // the encoded sound does not count as a wrong song.
    for (int lag = -4096; lag <= 4096; lag += 32)
      c = std::max(c, engine::test::correlation(fromSong, got, lag));
    return c;
  };
  EXPECT_GT(best(engine::test::decodeMono(file, pcm, 0.1, 1.5)), 0.8);
  EXPECT_GT(best(engine::test::decodeMono(file, pcm, 2.6, 1.5)), 0.8);
}

}  // namespace
