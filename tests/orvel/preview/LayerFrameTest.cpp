// Layers and frames over a template, through the host's messages and the layer button: what the
// preview shows, what the export state carries, and what the exported MP4 shows (read back with
// ffmpeg).
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>

#include "Command.h"
#include "PreviewCore.h"
#include "Wait.h"
#include "engine/bundle/Bundle.h"
#include "engine/host/HostBridge.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Scene.h"
#include "orvel/app/Core.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/preview/FrameManager.h"
#include "orvel/preview/LayerManagement.h"
#include "orvel/preview/SettingController.h"

namespace fs = std::filesystem;
using orvel::ExportController;
using orvel::FrameManager;
using orvel::LayerManagement;
using orvel::SettingController;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

std::string frameBundle(const char* name) {
  return (kContent / "bundles" / (std::string(name) + ".bundle")).string();
}

struct Decorations : orvel::test::PreviewCore {
  Decorations() : PreviewCore("orvel-decorations") {}
  void send(const std::string& object, const std::string& method, const std::string& arg = "") {
    post(object, method, arg);
  }
  // One photo in the tinted filter template, on a 2 s cut of the sample song.
  void loadTemplate() {
    orvel::UserData r;
    r.imagesPath = {(kContent / "photos" / "landscape.jpg").string()};
    r.FilterBundlePath = frameBundle("filter_tint");
    r.FilterPrefabName = "TintedPhoto";
    r.IsUserPlusModual = "1";
    r.SongPath = (kContent / "songs" / "beat_20s.wav").string();
    r.AudioStartTime = "0";
    r.AudioEndTime = "2";
    r.CurrentSize = "0";
    r.IsVideo = "0";
    const int loaded = count("TemplateLoaded");
    send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    ASSERT_TRUE(engine::test::stepUntil([&] { return count("TemplateLoaded") > loaded; },
                                        [&] { frames(1); }));
  }
  // Loads a frame and steps until it is in place or reported.
  void loadFrame(const std::string& arg) {
    const int failed = count("LoadFailed");
    const engine::Object* before = FrameManager::instance->CurrentFrame.get();
    send("FrameManager", "loadMyFrame", arg);
    ASSERT_TRUE(engine::test::stepUntil(
        [&] {
          return count("LoadFailed") > failed ||
                 (FrameManager::instance->CurrentFrame.get() &&
                  FrameManager::instance->CurrentFrame.get() != before);
        },
        [&] { frames(1); }));
  }
  ExportController& state() { return *ExportController::instance; }
  SettingController& settings() { return *SettingController::instance; }
  engine::Object& frameParent() { return *FrameManager::instance->FrameParent.get(); }
};

TEST_F(Decorations, EachLayerPressStepsToTheNextOverlayAndBackToNone) {
  loadTemplate();
  LayerManagement& layers = *LayerManagement::instance;
  ASSERT_EQ(layers._BunchOfLayers.size(), 4u);
  EXPECT_TRUE(settings()._LayerButton->activeSelf()) << "a one-photo template offers layers";
  struct Press {
    int layer;
    bool hint;
  };
  // Four overlays: 1, 2, 3, back to 0, then 1 again (the hint shows each time 1 is reached).
  for (const Press& p :
       {Press{1, true}, Press{2, false}, Press{3, false}, Press{0, false}, Press{1, true}}) {
    SCOPED_TRACE(p.layer);
    settings().Inrto_Overlay->setActive(false);
    send("SettingController", "OnLayerButtonClicked");
    frames(1);
    EXPECT_EQ(layers.CurrentLayer, p.layer);
    EXPECT_EQ(settings().Inrto_Overlay->activeSelf(), p.hint);
    EXPECT_EQ(orvel::getText(settings()._LayerCounter.get()), std::to_string(p.layer));
    EXPECT_EQ(settings().CounterParent->activeSelf(), p.layer != 0);
    auto* button = settings()._LayerButton->getComponent<engine::UiImage>();
    EXPECT_EQ(button->sprite, settings()._LayerSprite[p.layer != 0 ? 1 : 0]);
    const auto& picture = layers._BunchOfLayers[static_cast<std::size_t>(p.layer)];
    EXPECT_EQ(settings()._LayerImage->sprite, picture);
    EXPECT_EQ(state()._LayerSprite, picture);
  }
  // The template loader's reset goes back to no layer.
  send("TemplateLoader", "BackToHome");
  frames(2);
  EXPECT_EQ(layers.CurrentLayer, 0);
  EXPECT_EQ(settings()._LayerImage->sprite, layers._BunchOfLayers[0]);
  EXPECT_FALSE(settings().CounterParent->activeSelf());
}

TEST_F(Decorations, AFrameReplacesThePreviousOneAndAFrameThatCannotLoadLeavesIt) {
  loadFrame(frameBundle("frame_gold") + "?GoldBorder");
  ASSERT_EQ(frameParent().childCount(), 1u);
  std::shared_ptr<engine::Bundle> gold = state()._CurrentFrame;
  ASSERT_NE(gold, nullptr);
  EXPECT_TRUE(state()._IsFrameSelected);

  // A second frame: exactly one instance, one open frame bundle.
  loadFrame(frameBundle("frame_polaroid") + "?Polaroid");
  ASSERT_EQ(frameParent().childCount(), 1u);
  EXPECT_EQ(frameParent().child(0)->name(), "Polaroid");
  EXPECT_TRUE(gold->released());
  ASSERT_NE(state()._CurrentFrame, nullptr);
  EXPECT_FALSE(state()._CurrentFrame->released());
  EXPECT_EQ(state()._FramePrefabName, "Polaroid");

  // Frames that cannot come are reported; the polaroid stays, on screen and for the export.
  for (const std::string& bad : {(dataDir / "missing.bundle").string() + "?Polaroid",
                                 frameBundle("frame_gold") + "?Nope", frameBundle("frame_gold")}) {
    SCOPED_TRACE(bad);
    const int failed = count("LoadFailed");
    loadFrame(bad);
    EXPECT_EQ(count("LoadFailed"), failed + 1);
    EXPECT_EQ(calls->calls.back().args.at(1), "frame");
    ASSERT_EQ(frameParent().childCount(), 1u);
    EXPECT_EQ(frameParent().child(0)->name(), "Polaroid");
    EXPECT_EQ(state()._FramePrefabName, "Polaroid");
    EXPECT_FALSE(state()._CurrentFrame->released());
    EXPECT_TRUE(state()._IsFrameSelected);
  }

  std::shared_ptr<engine::Bundle> polaroid = state()._CurrentFrame;
  send("FrameManager", "RemoveFrame");
  frames(2);
  EXPECT_EQ(frameParent().childCount(), 0u);
  EXPECT_TRUE(polaroid->released());
  EXPECT_FALSE(state()._IsFrameSelected);
  // Without a frame only the flag is cleared.
  send("FrameManager", "RemoveFrame");
  frames(1);
  EXPECT_FALSE(state()._IsFrameSelected);
}

struct RecordedDecorations : Decorations {
  RecordedDecorations() { render = true; }

  // Exports the loaded template; returns the MP4 file.
  fs::path exportNow() {
    send("SettingController", "OnSelectQuality", "360");
    frames(2);
    EXPECT_EQ(core->world().activeScene().name(), "_ExportScene");
    Lumo::ApplyExportSetting* a = Lumo::ApplyExportSetting::instance;
    EXPECT_TRUE(engine::test::stepUntil([&] { return a && a->NextButton->activeSelf(); },
                                        [&] { frames(1); }));
    EXPECT_EQ(count("ExportFailed"), 0);
    return dataDir / VarnexLumo::ReplayCam::instance->CurrentFileName;
  }
  void backToPreview() {
    Lumo::ApplyExportSetting::instance->ChangeScene();
    ASSERT_TRUE(engine::test::stepUntil(
        [&] { return core->world().activeScene().name() == "_PreviewScreen"; },
        [&] { frames(1); }));
    frames(2);
  }
};

// RGB of a 90 x 160 picture (8 x 8 pixels of the 720 x 1280 video each) of the frame at `seconds`,
// row by row.
std::vector<int> smallPicture(const fs::path& file, double seconds) {
  auto r = engine::test::runCommand("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" +
                                    file.string() +
                                    "' -frames:v 1 -vf scale=90:160 -pix_fmt rgb24 -f rawvideo - | "
                                    "od -An -v -tu1");
  EXPECT_EQ(r.status, 0) << "ffmpeg must be on PATH";
  std::istringstream in(r.out);
  std::vector<int> out;
  for (int v; in >> v;) out.push_back(v);
  EXPECT_EQ(out.size(), 90u * 160 * 3);
  return out;
}

TEST_F(RecordedDecorations, TheExportShowsTheChosenLayerAndFrameOverTheTemplate) {
  // Both exports within one second of the clock: the second keeps the first, under another name.
  const auto savedNow = VarnexLumo::ReplayCam::localNow;
  VarnexLumo::ReplayCam::localNow = [] {
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 26, t.tm_hour = 9, t.tm_min = 26, t.tm_sec = 13;
    return t;
  };
  struct Restore {
    std::function<std::tm()> now;
    ~Restore() { VarnexLumo::ReplayCam::localNow = now; }
  } restore{savedNow};
  loadTemplate();
  const fs::path plain = exportNow();
  backToPreview();

  loadTemplate();
  send("SettingController", "OnLayerButtonClicked");  // the vignette
  loadFrame(frameBundle("frame_gold") + "?GoldBorder");
  frames(1);
  const fs::path decorated = exportNow();
  ASSERT_TRUE(fs::exists(plain) && fs::exists(decorated));
  EXPECT_EQ(plain.filename(), "Orvel music video-261226-092613.mp4");
  EXPECT_EQ(decorated.filename(), "Orvel music video-261226-092613-2.mp4");

  const std::vector<int> a = smallPicture(plain, 1), b = smallPicture(decorated, 1);
  ASSERT_EQ(a.size(), b.size());
  auto at = [](const std::vector<int>& p, int x, int y) { return &p[(y * 90 + x) * 3]; };
  // The frame: gold at the edges (red and green well over blue) where the plain video is not.
  for (auto [x, y] : {std::pair{1, 80}, std::pair{88, 80}, std::pair{45, 1}, std::pair{45, 158}}) {
    SCOPED_TRACE(testing::Message() << "edge " << x << "," << y);
    const int* g = at(b, x, y);
    EXPECT_GT(g[0], 150);
    EXPECT_GT(g[0] - g[2], 70);
    const int* p = at(a, x, y);
    EXPECT_GT(std::abs(g[0] - p[0]) + std::abs(g[1] - p[1]) + std::abs(g[2] - p[2]), 60);
  }
  // The vignette: inside the frame the corners are darker than without it, the middle alike.
  auto grey = [](const int* px) { return px[0] + px[1] + px[2]; };
  for (auto [x, y] :
       {std::pair{10, 10}, std::pair{79, 10}, std::pair{10, 149}, std::pair{79, 149}}) {
    SCOPED_TRACE(testing::Message() << "corner " << x << "," << y);
    EXPECT_LT(grey(at(b, x, y)), grey(at(a, x, y)) * 0.8 + 5);
  }
  EXPECT_NEAR(grey(at(b, 45, 80)), grey(at(a, 45, 80)), 30);
}

}  // namespace
