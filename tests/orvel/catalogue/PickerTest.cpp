// The filter, transition and video-effect pickers through the host's messages in the real
// preview scene: the thumbnails are read back from their textures, the cost of the open picker
// from the frame's draw count.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PreviewCore.h"
#include "Wait.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "orvel/catalogue/LivePreviewCreator.h"
#include "orvel/catalogue/ThemeContainer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace {

using orvel::ExportController;
using orvel::LivePreviewCreator;

// Builds, opens, closes and selects from the pickers by posting messages to LivePreviewCreator,
// then reads its lists, the draw count of the last frame and the thumbnails' textures. Rendering
// is on because both the count and the textures need drawn frames. Each send steps one frame, so a
// count read right after it already belongs to the new state. Building fills the lists, opening
// starts the drawing and closing ends it, while a selection goes into the ExportController
// singleton. Tests that need a multiple-photo composition load one first.
struct Pickers : orvel::test::PreviewCore {
  Pickers() : PreviewCore("orvel-pickers") { render = true; }
  void send(const std::string& method, const std::string& arg = "") {
    post("LivePreviewCreator", method, arg);
    frames(1);
  }
  LivePreviewCreator& pickers() { return *LivePreviewCreator::instance; }
  ExportController& state() { return *ExportController::instance; }
  // Steps the preview for `seconds` of its clock.
  void play(double seconds) {
    // Measured on the engine's clock and not in frames, so it may run past the end by part of a
    // frame.
    const double end = core->world().clock().time() + seconds;
    while (core->world().clock().time() < end) frames(1);
  }
  std::uint64_t drawCalls() { return core->render()->lastFrameStats().drawCalls; }
  // Three sample photos in a transition template, as the host starts one: the live transitions
  // show their movement on them.
  void loadPhotos() {
    const std::filesystem::path content = ORVEL_CONTENT_DIR;
    orvel::UserData r;
    for (const char* name : {"landscape.jpg", "portrait.jpg", "square.jpg"})
      r.imagesPath.push_back((content / "photos" / name).string());
    r.TransitionBundlePath = (content / "bundles" / "transition_fade8.bundle").string();
    r.TransitionPrefabName = "FadeEight";
    r.IsUserPlusModual = "0";
    r.CurrentSize = "0";
    r.IsVideo = "0";
    post("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    // The frame before the wait gives the load a chance to raise its flag; otherwise the wait
    // could end before loading had begun.
    frames(1);
    ASSERT_TRUE(engine::test::stepUntil(
        [] { return !orvel::TemplateLoader::instance->IsDataLoading; }, [&] { frames(1); }));
    frames(1);
  }
};

// The picture sits two levels down, as the first child of the button's first child. Live items
// carry a UiRawImage there and video effects a UiImage.
engine::Object* thumbnail(engine::Object* button) { return button->child(0)->child(0); }

// Mean absolute difference per channel, 0..255.
double difference(const engine::PixelImage& a, const engine::PixelImage& b) {
  // Pictures of different size, or empty ones, count as fully different.
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(a.rgba[i] - b.rgba[i]);
  return sum / static_cast<double>(a.rgba.size());
}

// Six rounds in one scene, two kinds by three aspects, each replacing the items of the round
// before. The textures are 144 wide throughout and the height follows the aspect: 144 x 16 / 9 =
// 256, 144 x 5 / 4 = 180, and 144 for the square.
TEST_F(Pickers, EachAspectGetsOneLiveThumbnailPerItemWhoseCamerasRunOnlyWhileOpen) {
  struct Case {
    const char* build;
    const char* open;
    const char* close;
    bool filters;
  };
  const Case kinds[] = {
      {"GenerateLivePreviewForFilter", "ActivateFilterSelector", "DeactivateFilterSelector", true},
      {"GenerateLivePreviewForTransition", "ActivateTransitionSelector",
       "DeactivateTransitionSelector", false}};
  const std::pair<const char*, int> aspects[] = {{"0", 256}, {"1", 180}, {"2", 144}};
  loadPhotos();
  for (const Case& kind : kinds)
    for (auto [size, height] : aspects) {
      SCOPED_TRACE(std::string(kind.build) + " " + size);
      // Taken with no picker open; the later counts of this round are judged against it.
      const std::uint64_t before = drawCalls();
      send(kind.build, size);
      frames(1);
      const std::size_t items =
          kind.filters ? pickers().FilterList.size() : pickers().TransitionList.size();
      ASSERT_EQ(items, 3u) << "the sample catalogue";
      auto& buttons =
          kind.filters ? pickers().LiveFilterButtonList : pickers().LiveTransitionButtonList;
      ASSERT_EQ(buttons.size(), items);
      ASSERT_EQ(pickers().LivePreviewList.size(), items);
      // The preview's own drawing varies by a draw or so as its template steps.
      EXPECT_LE(drawCalls(), before + 1) << "a built picker that is not open draws nothing";

      send(kind.open);
      const std::uint64_t open = drawCalls();
      // At least two more draws for each item, so 6 for the three of the catalogue.
      EXPECT_GE(open, before + 2 * items) << "every thumbnail is drawn while open";
      std::vector<engine::PixelImage> first;
      std::vector<std::shared_ptr<engine::RenderTexture>> textures;
      for (auto& button : buttons) {
        auto* raw = thumbnail(button.get())->getComponent<engine::UiRawImage>();
        ASSERT_TRUE(raw && raw->renderTexture);
        const engine::RenderTargetDesc& d = raw->renderTexture->desc();
        EXPECT_EQ(d.width, 144);
        EXPECT_EQ(d.height, height);
        EXPECT_EQ(d.color, engine::ColorFormat::Rgb565);
        // Kept so that the second reading below is of the same textures as the first.
        textures.push_back(raw->renderTexture);
        first.push_back(core->render()->readTexture(*raw->renderTexture));
      }
      // Two items never share a picture: each camera sees its own instance only.
      EXPECT_GT(difference(first[0], first[1]), 1.0);
      // Time for the thumbnails to move on, so that a still picture would show up as no
      // difference.
      play(1.5);
      for (std::size_t i = 0; i < items; ++i)
        EXPECT_GT(difference(first[i], core->render()->readTexture(*textures[i])), 0.5)
            << "thumbnail " << i << " is live";

      const int footers = count("ActivateFooter");
      send(kind.close);
      frames(1);
      EXPECT_LE(drawCalls(), before + 1) << "closing stops every camera";
      EXPECT_EQ(count("ActivateFooter"), footers + 1);
    }
}

TEST_F(Pickers, BuildingAPickerReplacesTheItemsOfEveryPickerAndContainersGoOnInTheRow) {
  send("GenerateLivePreviewForFilter", "0");
  // A copy of the references, because the list itself is refilled by the next build. They read as
  // null once their objects are destroyed.
  std::vector<engine::Ref<engine::Object>> old = pickers().LivePreviewList;
  // Read before the next build moves it on. Three filter containers have used up three spacings,
  // and the first transition container has to stand at that point instead of going back to the
  // start of the row.
  const int x = pickers().CurrentXPos;
  EXPECT_EQ(x, 3 * LivePreviewCreator::kContainerSpacing);
  send("GenerateLivePreviewForTransition", "2");
  for (auto& o : old) EXPECT_EQ(o.get(), nullptr) << "the filter containers are gone";
  EXPECT_TRUE(pickers().LiveFilterButtonList.empty());
  EXPECT_TRUE(pickers().InstantiatedFilterList.empty());
  EXPECT_EQ(pickers().LivePreviewList.front()->transform().position().x, static_cast<float>(x));

  // Video effects: their fixed pictures, and no camera or texture at all.
  send("GenerateLivePreviewForVideoEffect");
  EXPECT_TRUE(pickers().LivePreviewList.empty());
  EXPECT_TRUE(pickers().LiveTransitionButtonList.empty());
  ASSERT_EQ(pickers().LiveVideoEffectButtonList.size(), pickers().VideoEffectList.size());
  const std::uint64_t closed = drawCalls();
  send("ActivateVideoEffectSelector");
  for (std::size_t i = 0; i < pickers().VideoEffectList.size(); ++i) {
    engine::Object* button = pickers().LiveVideoEffectButtonList[i].get();
    auto* image = thumbnail(button)->getComponent<engine::UiImage>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->sprite, pickers().VideoEffectList[i].Thumb);
    // The button's fourth child is shown just for the effects marked as new.
    EXPECT_EQ(button->child(3)->activeSelf(), pickers().VideoEffectList[i].isNew);
  }
  const int footers = count("ActivateFooter");
  send("DeactivateVideoEffectSelector");
  // No template is loaded in this test, so the count can be compared exactly, without the one-draw
  // margin used where a template is stepping.
  EXPECT_EQ(drawCalls(), closed);
  EXPECT_EQ(count("ActivateFooter"), footers + 1);
}

// Wrong values come before good ones: the checks expect the fields still at 0 and the loading
// panel hidden, and a good selection changes both.
TEST_F(Pickers, ASelectionReachesTheExportStateAndAnIndexOutsideTheCatalogueChangesNothing) {
  std::vector<std::string> logged;
  engine::log::setSink([&](engine::LogLevel, std::string_view t) { logged.emplace_back(t); });
  struct Case {
    const char* message;
    // A pointer to member lets one loop check the field that belongs to each message.
    int ExportController::*field;
  };
  const Case cases[] = {Case{"LoadFilterWithID", &ExportController::_CurrnetFilterSelctedIndex},
                        Case{"LoadTransitionWithID", &ExportController::TransitionID},
                        Case{"LoadVideoEffectWithID", &ExportController::VideoEffectID}};
  engine::Object* panel = orvel::SettingController::instance->_MyLoadingPanel.get();
  ASSERT_FALSE(panel->activeSelf());
  for (const Case& c : cases)
    for (const char* bad : {"3", "-1", "x", "1.5", ""}) {
      SCOPED_TRACE(std::string(c.message) + " '" + bad + "'");
      logged.clear();
      send(c.message, bad);
      EXPECT_EQ(state().*c.field, 0);
      EXPECT_FALSE(panel->activeSelf());
      // The list is emptied before each send, so this asks for exactly one line per refused
      // message.
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_NE(logged[0].find(c.message), std::string::npos) << logged[0];
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    send(c.message, "1");
    EXPECT_EQ(state().*c.field, 1);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(orvel::TemplateLoader::instance->IsDataLoading);
  }
  // The sink writes to a list local to this test, so logging goes back to the default once the
  // lines have been checked.
  engine::log::resetSink();

  // A click on a button is the same choice.
  send("GenerateLivePreviewForTransition", "1");
  send("ActivateTransitionSelector");
  // Item 2 is pressed because the message above already left the field at 1, so the change can
  // only come from the click.
  engine::Object* button = pickers().LiveTransitionButtonList[2].get();
  button->getComponent<orvel::ThemeContainer>()->_SelectThemeOrTransaction->press();
  EXPECT_EQ(state().TransitionID, 2);
}

// One message closes either picker, and the kind of composition decides which. The transition
// picker therefore stays open before photos are loaded and closes after.
TEST_F(Pickers, ClosingFiltersOrTransitionsClosesThePickerOfTheCompositionsKind) {
  send("GenerateLivePreviewForTransition", "0");
  send("ActivateTransitionSelector");
  engine::Object* panel = pickers().TransitionSelectPanel.get();
  ASSERT_TRUE(panel->activeSelf());
  // No multiple-photo composition yet: the filter picker is the one closed.
  send("DeactivateFilterOrTransitions");
  EXPECT_TRUE(panel->activeSelf());
  loadPhotos();
  ASSERT_TRUE(state()._IsMultiTransaction);
  // Built and opened again with the photos in place, so that the count below is taken with the
  // cameras running.
  send("GenerateLivePreviewForTransition", "0");
  send("ActivateTransitionSelector");
  const std::uint64_t open = drawCalls();
  send("DeactivateFilterOrTransitions");
  frames(1);
  EXPECT_FALSE(panel->activeSelf());
  // Three items with at least two draws each make 6, so more than that has to be gone after
  // closing.
  EXPECT_LT(drawCalls() + 6, open) << "its cameras stopped";
}

}  // namespace
