// The beat and simulation sliders of the preview against a small particle template (synchronizers
// placed directly and made by adders, affected and not) and two photo templates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Wait.h"
#include "engine/archive/ZipWriter.h"
#include "engine/host/HostBridge.h"
#include "engine/scene/World.h"
#include "engine/ui/Slider.h"
#include "orvel/app/Core.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSpwamedSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeVibration.h"
#include "orvel/core/ExportComposition.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/BeatApplier.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"
#include "tests/support/ScratchDir.h"

using namespace orvel;

namespace {

// Direct synchronizers listed by the root (an affected spin, an affected spawned size, a colour
// not affected) and adders: on "Spin" a vibration adder not affected; on "Sparks" a particle and a
// noise adder (affected) and a colour adder over the sparks (not affected); on "Shake" vibration
// and light (affected) and scale (not affected); on "Loose" an affected particle adder that names
// no template root.
constexpr const char* kParticleTemplate = R"({
  "format": "orvel.document", "version": 1,
  "objects": [{
    "name": "Pulse",
    "components": [{"id": "data", "type": "ParticleData", "fields": {
      "_SynchronizablePlugins": {
        "_SynchronizeRotation": [{"ref": "spin"}],
        "_SynchronizeParticleSpwamedSize": [{"ref": "spawn"}],
        "_SynchronizeColors": [{"ref": "tint"}]}}}],
    "children": [
      {"name": "Spin", "components": [
        {"id": "spin", "type": "SynchronizeRotation",
         "fields": {"Beats": 4, "restSpeed": 30, "_IsAffectedToUserSetting": true}},
        {"type": "AddInSynchronizeVibration", "fields": {"Beat": 3, "_TemplateData": {"ref": "data"}}}]},
      {"name": "Spawn", "components": [
        {"type": "ParticleSystem"},
        {"id": "spawn", "type": "SynchronizeParticleSpwamedSize",
         "fields": {"Beats": 4, "_IsAffectedToUserSetting": true}}]},
      {"name": "Tint", "components": [
        {"id": "tint", "type": "SynchronizeColor", "fields": {"Beats": 4}}]},
      {"name": "Sparks", "components": [
        {"id": "sparks", "type": "ParticleSystem"},
        {"type": "AddInSynchronizeParticle", "fields": {"Beats": 5, "beatSimulation": 3, "restSimulation": 1,
          "_IsAffectedToUserSetting": true, "_TemplateData": {"ref": "data"}}},
        {"type": "AddInSynchronizeParticleNoice", "fields": {"Beats": 5, "beatNoice": 2, "restNoice": 0.5,
          "_beatNoice": [2, 2, 2], "_IsAffectedToUserSetting": true, "_TemplateData": {"ref": "data"}}},
        {"type": "AddInSynchronizeColor", "fields": {"UseWithoutSelf": true,
          "beatColors": [[1, 0, 0, 1]], "_ParticleSystem": [{"ref": "sparks"}], "_TemplateData": {"ref": "data"}}}]},
      {"name": "Shake", "components": [
        {"type": "Light2D"},
        {"type": "AddInSynchronizeVibration", "fields": {"Beat": 3, "beatVibration": 4,
          "_IsAffectedToUserSetting": true, "_TemplateData": {"ref": "data"}}},
        {"type": "AddInSynchronizeLight", "fields": {"Beats": 5, "beatIntensity": 2, "restIntensity": 0.4,
          "_IsAffectedToUserSetting": true, "_TemplateData": {"ref": "data"}}},
        {"type": "AddInSynchronizeScale", "fields": {"Beats": 5, "beatScale": [1.2, 1.2, 1.2],
          "_ScaleOnAxis": "y", "_TemplateData": {"ref": "data"}}}]},
      {"name": "Loose", "components": [
        {"type": "ParticleSystem"},
        {"type": "AddInSynchronizeParticle", "fields": {"Beats": 6, "beatSimulation": 9,
          "_IsAffectedToUserSetting": true}}]}
    ]
  }]
})";

// A single-image template whose affected spin and particle are not the beat slider's, and whose
// affected colour is.
constexpr const char* kFilterTemplate = R"({
  "format": "orvel.document", "version": 1,
  "objects": [{
    "name": "Filter",
    "components": [{"type": "FilterData", "fields": {
      "_SynchronizeRotation": [{"ref": "spin"}], "_SynchronizeColor": [{"ref": "tint"}],
      "_ParticleLists": [{"ref": "sparks"}]}}],
    "children": [
      {"name": "Spin", "components": [
        {"id": "spin", "type": "SynchronizeRotation", "fields": {"Beats": 4, "_IsAffectedToUserSetting": true}}]},
      {"name": "Tint", "components": [
        {"id": "tint", "type": "SynchronizeColor", "fields": {"Beats": 4, "_IsAffectedToUserSetting": true}}]},
      {"name": "Sparks", "components": [
        {"type": "ParticleSystem"},
        {"id": "sparks", "type": "SynchronizeParticle", "fields": {"Beats": 4, "_IsAffectedToUserSetting": true}}]}
    ]
  }]
})";

// A multiple-image template: its affected scale is the slider's, its affected position is not.
constexpr const char* kMultipleTemplate = R"({
  "format": "orvel.document", "version": 1,
  "objects": [{
    "name": "Slides",
    "components": [{"type": "MultipleImageManager", "fields": {
      "_SynchronizeScales": [{"ref": "grow"}], "_SynchronizePosition": [{"ref": "lift"}]}}],
    "children": [
      {"name": "Grow", "components": [
        {"id": "grow", "type": "SynchronizeScale", "fields": {"Beats": 4, "_IsAffectedToUserSetting": true}}]},
      {"name": "Lift", "components": [
        {"id": "lift", "type": "SynchronizePosition", "fields": {"Beats": 4, "_IsAffectedToUserSetting": true}}]}
    ]
  }]
})";

const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

struct BeatSettings : ::testing::Test {
  std::unique_ptr<Core> core;
  std::filesystem::path dir;
  std::filesystem::path particleBundle, filterBundle, slidesBundle;

  void SetUp() override {
    dir = orvel::test::scratchDir("orvel-beats");
    particleBundle = pack("Pulse", "particle", kParticleTemplate);
    filterBundle = pack("Filter", "filter", kFilterTemplate);
    slidesBundle = pack("Slides", "transition", kMultipleTemplate);
    CoreOptions o;
    o.dataDir = dir / "data";
    core = std::make_unique<Core>(o);
    core->host().setSink(std::make_shared<engine::MemoryHostSink>());
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
    ASSERT_NE(beatSlider(), nullptr);
    ASSERT_NE(simulationSlider(), nullptr);
  }
  void TearDown() override {
    core.reset();
    std::filesystem::remove_all(dir);
  }
  // A bundle file holding one template document, as a theme designer packs it.
  std::filesystem::path pack(const std::string& name, const std::string& kind,
                             const char* document) {
    const std::string manifest = R"({"format": "orvel.bundle", "version": 1, "name": ")" + name +
                                 R"(", "kind": ")" + kind + R"(", "main": ")" + name +
                                 R"(", "objects": {")" + name + R"(": "objects/)" + name +
                                 R"(.json"}})";
    const std::string text = document;
    engine::ZipWriter w;
    w.addBytes("manifest.json", std::vector<std::uint8_t>(manifest.begin(), manifest.end()));
    w.addBytes("objects/" + name + ".json", std::vector<std::uint8_t>(text.begin(), text.end()));
    std::filesystem::path file = dir / (name + ".bundle");
    w.writeFile(file);
    return file;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  void send(const std::string& object, const std::string& method, const std::string& arg = "") {
    core->host().post({object, method, arg});
  }
  void until(const std::function<bool()>& done) {
    ASSERT_TRUE(engine::test::stepUntil(done, [this] { core->step(); }));
  }
  static engine::Slider* beatSlider() {
    return dynamic_cast<engine::Slider*>(SettingController::instance->Beats.get());
  }
  static engine::Slider* simulationSlider() {
    return dynamic_cast<engine::Slider*>(SettingController::instance->Simmulation.get());
  }
  // A template record on the built-in song; photo templates take the sample photos.
  static UserData record() {
    UserData r;
    r.CurrentSize = "0";
    r.IsVideo = "0";
    r.IsUserPlusModual = "0";
    return r;
  }
  static std::string photo(const char* name) {
    return (kContent / "photos" / (std::string(name) + ".jpg")).string();
  }
  // The particle message, as the host swaps a particle template in.
  engine::Object* loadParticle() {
    send("TemplateLoader", "LoadParticle", particleBundle.string() + "?Pulse");
    until([] { return SettingController::instance->_CurrentParticle.get() != nullptr; });
    frames(3);  // adders, then the delayed beat settings, then the synchronizers' own start
    return SettingController::instance->_CurrentParticle.get();
  }
  engine::Object* loadFilter() {
    UserData r = record();
    r.imagesPath = {photo("portrait")};
    r.IsUserPlusModual = "1";
    r.FilterBundlePath = filterBundle.string();
    r.FilterPrefabName = "Filter";
    return loadPhotoTemplate(r, &SettingController::_CurrentTheme);
  }
  engine::Object* loadSlides() {
    UserData r = record();
    r.imagesPath = {photo("portrait"), photo("landscape")};
    r.TransitionBundlePath = slidesBundle.string();
    r.TransitionPrefabName = "Slides";
    return loadPhotoTemplate(r, &SettingController::_CurrentMultipleTransaction);
  }
  engine::Object* loadPhotoTemplate(const UserData& r,
                                    engine::Ref<engine::Object> SettingController::*slot) {
    send("TemplateLoader", "LoadWholeData", toJson(r));
    until([&] {
      return !TemplateLoader::instance->IsDataLoading && (SettingController::instance->*slot).get();
    });
    frames(1);
    return (SettingController::instance->*slot).get();
  }
  template <typename S>
  static S* on(engine::Object* root, const std::string& child) {
    engine::Object* o = root ? root->findChild(child) : nullptr;
    return o ? o->getComponent<S>() : nullptr;
  }
};

TEST_F(BeatSettings, AddersMakeTheirSynchronizersAndAParticleLoadGetsTheStoredSettings) {
  ExportController::instance->_beatsValue = -7;
  simulationSlider()->setValueWithoutNotify(-20);
  engine::Object* p = loadParticle();
  ASSERT_NE(p, nullptr);
  auto* data = p->getComponent<ParticleData>();

  // Affected ones carry the stored threshold and the live simulation value; settings the user
  // does not touch are the adders'.
  auto* particle = on<SynchronizeParticle>(p, "Sparks");
  ASSERT_NE(particle, nullptr);
  EXPECT_FLOAT_EQ(particle->Beats, 7);
  EXPECT_FLOAT_EQ(particle->beatSimulation, 20);
  EXPECT_FLOAT_EQ(particle->restSimulation, 1);
  EXPECT_TRUE(particle->_IsAffectedToUserSetting);
  auto* noise = on<SynchronizeParticleNoice>(p, "Sparks");
  EXPECT_FLOAT_EQ(noise->beatNoice, 20);
  EXPECT_FLOAT_EQ(noise->restNoice, 0.5f);
  EXPECT_FLOAT_EQ(ExportController::instance->_sumulationValue, -20);
  auto* light = on<SynchronizeLight>(p, "Shake");
  EXPECT_EQ(light->_LigthType, LightType::_2D);
  EXPECT_FLOAT_EQ(light->restIntensity, 0.4f);
  auto* scale = on<SynchronizeScale>(p, "Shake");
  EXPECT_FLOAT_EQ(scale->Beats, 5);
  EXPECT_FLOAT_EQ(scale->beatScale.y, 1.2f);
  EXPECT_EQ(scale->_ScaleOnAxis, Axiss::y);
  EXPECT_FALSE(scale->_IsAffectedToUserSetting);
  // The vibration adder's own threshold is not passed on: its synchronizer starts at 10.
  EXPECT_FLOAT_EQ(on<SynchronizeVibration>(p, "Spin")->Beats, 10);
  auto* vibration = on<SynchronizeVibration>(p, "Shake");
  EXPECT_FLOAT_EQ(vibration->beatVibration, 4);
  EXPECT_FLOAT_EQ(vibration->Beats, 7);
  // The colour synchronizer's own start ran after its adder copied the target list in.
  auto* colour = on<SynchronizeColor>(p, "Sparks");
  EXPECT_TRUE(colour->UseWithoutSelf);
  EXPECT_EQ(colour->_m_particleMaterial.size(), 1u);
  EXPECT_TRUE(colour->_light2D.empty());
  // Without a template root the synchronizer works but nothing reaches it.
  auto* loose = on<SynchronizeParticle>(p, "Loose");
  ASSERT_NE(loose, nullptr);
  EXPECT_FLOAT_EQ(loose->Beats, 6);
  EXPECT_FLOAT_EQ(loose->beatSimulation, 9);

  // Lists: affected adders' synchronizers next to the template's own entries; every adder's in
  // the second record.
  const auto& affected = data->_SynchronizablePlugins;
  ASSERT_EQ(affected._SynchronizeParticle.size(), 1u);
  EXPECT_EQ(affected._SynchronizeParticle[0].get(), particle);
  EXPECT_EQ(affected._SynchronizeParticleNoice.size(), 1u);
  EXPECT_EQ(affected._SynchronizeVibration.size(), 1u);
  EXPECT_EQ(affected._SynchronizeLight.size(), 1u);
  EXPECT_TRUE(affected._SynchronizeScale.empty());
  ASSERT_EQ(affected._SynchronizeColors.size(), 1u);
  EXPECT_EQ(affected._SynchronizeColors[0].get(), on<SynchronizeColor>(p, "Tint"));
  const auto& all = data->AllUsedSynchronizablePlugins;
  EXPECT_EQ(all._SynchronizeParticle.size(), 1u);
  EXPECT_EQ(all._SynchronizeParticleNoice.size(), 1u);
  ASSERT_EQ(all._SynchronizeColors.size(), 1u);
  EXPECT_EQ(all._SynchronizeColors[0].get(), colour);
  EXPECT_EQ(all._SynchronizeScale.size(), 1u);
  EXPECT_EQ(all._SynchronizeVibration.size(), 2u);
  EXPECT_EQ(all._SynchronizeLight.size(), 1u);
  EXPECT_TRUE(all._SynchronizeRotation.empty());
}

TEST_F(BeatSettings, TheBeatSliderSetsTheAbsoluteThresholdOfEveryAffectedSynchronizerItVisits) {
  // A template record holds either photo template: the filter with a particle first, then the
  // transition (whose load removes the particle).
  engine::Object* filter = loadFilter();
  engine::Object* p = loadParticle();
  ASSERT_TRUE(filter && p);
  beatSlider()->setValue(-12);
  EXPECT_FLOAT_EQ(ExportController::instance->_beatsValue, 12);
  struct Case {
    const char* what;
    float beats, expected;
  } cases[] = {
      {"particle adder", on<SynchronizeParticle>(p, "Sparks")->Beats, 12},
      {"noise adder", on<SynchronizeParticleNoice>(p, "Sparks")->Beats, 12},
      {"vibration adder", on<SynchronizeVibration>(p, "Shake")->Beats, 12},
      {"light adder", on<SynchronizeLight>(p, "Shake")->Beats, 12},
      {"particle template's own spin", on<SynchronizeRotation>(p, "Spin")->Beats, 12},
      {"spawned size, affected but never visited",
       on<SynchronizeParticleSpwamedSize>(p, "Spawn")->Beats, 4},
      {"listed colour not affected", on<SynchronizeColor>(p, "Tint")->Beats, 4},
      {"colour adder not affected", on<SynchronizeColor>(p, "Sparks")->Beats, 10},
      {"scale adder not affected", on<SynchronizeScale>(p, "Shake")->Beats, 5},
      {"adder without template root", on<SynchronizeParticle>(p, "Loose")->Beats, 6},
      {"single-image colour", on<SynchronizeColor>(filter, "Tint")->Beats, 12},
      {"single-image spin", on<SynchronizeRotation>(filter, "Spin")->Beats, 4},
      {"single-image particle", on<SynchronizeParticle>(filter, "Sparks")->Beats, 4},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.beats, c.expected) << c.what;

  engine::Object* slides = loadSlides();
  ASSERT_NE(slides, nullptr);
  beatSlider()->setValue(-14);
  EXPECT_FLOAT_EQ(on<SynchronizeScale>(slides, "Grow")->Beats, 14) << "multiple-image scale";
  EXPECT_FLOAT_EQ(on<SynchronizePosition>(slides, "Lift")->Beats, 4) << "multiple-image position";
}

TEST_F(BeatSettings, TheSimulationSliderKeepsItsSignAndGivesAffectedParticlesItsSize) {
  engine::Object* p = loadParticle();
  simulationSlider()->setValue(-15);
  EXPECT_FLOAT_EQ(ExportController::instance->_sumulationValue, -15);
  auto* particle = on<SynchronizeParticle>(p, "Sparks");
  auto* noise = on<SynchronizeParticleNoice>(p, "Sparks");
  EXPECT_FLOAT_EQ(particle->beatSimulation, 15);
  EXPECT_FLOAT_EQ(noise->beatNoice, 15);
  EXPECT_FLOAT_EQ(noise->_beatNoice.x, 15);
  EXPECT_FLOAT_EQ(noise->_beatNoice.y, 15);
  EXPECT_FLOAT_EQ(noise->_beatNoice.z, 15);
  EXPECT_FLOAT_EQ(noise->restNoice, 0.5f);
  EXPECT_FLOAT_EQ(on<SynchronizeParticle>(p, "Loose")->beatSimulation, 9);
}

TEST_F(BeatSettings, WithoutAParticleTheBeatSliderStillReachesThePhotoTemplates) {
  engine::Object* filter = loadFilter();
  ASSERT_EQ(SettingController::instance->_CurrentParticle.get(), nullptr);
  beatSlider()->setValue(-12);
  EXPECT_FLOAT_EQ(on<SynchronizeColor>(filter, "Tint")->Beats, 12);
  engine::Object* slides = loadSlides();
  beatSlider()->setValue(-13);
  EXPECT_FLOAT_EQ(on<SynchronizeScale>(slides, "Grow")->Beats, 13);
}

TEST_F(BeatSettings, TheSliderResetsOfTheSettingsComponentReachTheTemplates) {
  engine::Object* p = loadParticle();
  beatSlider()->setValue(-3);
  simulationSlider()->setValue(-5);
  auto* particle = on<SynchronizeParticle>(p, "Sparks");
  ASSERT_FLOAT_EQ(particle->Beats, 3);
  core->host().post({"SettingController", "resetBeatAndSimulationSlider", ""});
  frames(1);
  EXPECT_FLOAT_EQ(beatSlider()->value, 10);
  EXPECT_FLOAT_EQ(simulationSlider()->value, 15);
  EXPECT_FLOAT_EQ(ExportController::instance->_beatsValue, 10);
  EXPECT_FLOAT_EQ(ExportController::instance->_sumulationValue, 15);
  EXPECT_FLOAT_EQ(particle->Beats, 10);
  EXPECT_FLOAT_EQ(particle->beatSimulation, 15);
}

// The particle pass visits particle, noise, colour, fill, light, scale, vibration, ... in that
// order; a synchronizer gone from the light list ends it there.
TEST_F(BeatSettings, ASynchronizerGoneFromItsListEndsTheParticlePassWhereItIs) {
  engine::Object* p = loadParticle();
  core->world().destroy(on<SynchronizeLight>(p, "Shake"));
  frames(1);
  beatSlider()->setValue(-12);
  EXPECT_FLOAT_EQ(on<SynchronizeParticle>(p, "Sparks")->Beats, 12);
  EXPECT_FLOAT_EQ(on<SynchronizeParticleNoice>(p, "Sparks")->Beats, 12);
  EXPECT_FLOAT_EQ(on<SynchronizeVibration>(p, "Shake")->Beats, 10);
  EXPECT_FLOAT_EQ(on<SynchronizeRotation>(p, "Spin")->Beats, 10);
}

// The setting button opens the sliders' panel; a drag on the beat slider reaches the photo
// template in the preview, and the export's copy of it records with the same threshold.
struct BeatPanel : BeatSettings, ::testing::WithParamInterface<bool> {};

TEST_P(BeatPanel, TapsSetThePhotoTemplatesThresholdInThePreviewAndTheExport) {
  {
    const bool transition = GetParam();
    engine::Object* photos = transition ? loadSlides() : loadFilter();
    ASSERT_NE(photos, nullptr);
    engine::Object* panel = SettingController::instance->_BeatSettingsPanel.get();
    ASSERT_NE(panel, nullptr);
    // Top right, beside the back button at the top left (screen pixels from the bottom left).
    const engine::Vec2 settingButton{650, 1180};
    auto tap = [&](engine::Vec2 at) {
      core->touches().feed(1, engine::TouchPhase::Began, at);
      frames(1);
      core->touches().feed(1, engine::TouchPhase::Ended, at);
      frames(1);
    };
    if (panel->activeSelf()) tap(settingButton);
    ASSERT_FALSE(panel->activeInHierarchy());
    tap(settingButton);
    ASSERT_TRUE(panel->activeInHierarchy());
    // The beat slider runs from -20 at x 80 to 20 at x 640, at y 370: a drag from its middle
    // to a quarter of its length gives -10; on to x 206, -11.
    core->touches().feed(1, engine::TouchPhase::Began, {360, 370});
    frames(1);
    core->touches().feed(1, engine::TouchPhase::Moved, {220, 370});
    frames(1);
    core->touches().feed(1, engine::TouchPhase::Moved, {192, 370});
    frames(1);
    core->touches().feed(1, engine::TouchPhase::Ended, {192, 370});
    frames(1);
    EXPECT_NEAR(beatSlider()->value, -12, 0.05);
    const float threshold = std::fabs(beatSlider()->value);
    const char* child = transition ? "Grow" : "Tint";
    if (transition)
      EXPECT_FLOAT_EQ(on<SynchronizeScale>(photos, child)->Beats, threshold);
    else
      EXPECT_FLOAT_EQ(on<SynchronizeColor>(photos, child)->Beats, threshold);
    tap(settingButton);
    EXPECT_FALSE(panel->activeInHierarchy());

    send("SettingController", "OnSelectQuality", "360");
    until([] {
      return Lumo::ApplyExportSetting::instance &&
             Lumo::ApplyExportSetting::instance->startCalculate;
    });
    engine::Object* exported =
        transition ? Lumo::ApplyExportSetting::instance->CurrentMultipleImageTemplate.get()
                   : Lumo::ApplyExportSetting::instance->_CurrentTheme.get();
    ASSERT_NE(exported, nullptr);
    if (transition)
      EXPECT_FLOAT_EQ(on<SynchronizeScale>(exported, child)->Beats, threshold);
    else
      EXPECT_FLOAT_EQ(on<SynchronizeColor>(exported, child)->Beats, threshold);
  }
}

INSTANTIATE_TEST_SUITE_P(PhotoTemplates, BeatPanel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Transition" : "Filter"; });

}  // namespace
