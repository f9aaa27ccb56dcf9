// Photo templates with the sample photos as the preview's render texture shows them. Reference
// images: tests/reference/photos/<name>.png (regenerate on purpose with
// ORVEL_UPDATE_REFERENCES=1, then look at them).
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "Wait.h"
#include "engine/anim/Animator.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "orvel/app/Core.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/TemplateLoader.h"

using namespace orvel;

namespace {

// Each case starts its own Core, loads one template through a host message and compares the
// texture the projector gives for that aspect with a stored picture. Filters are captured soon
// after the load ends. The transition is first stepped to a fixed moment of its animation, because
// its picture changes from frame to frame.
TEST(PhotoRender, FiltersAndTransitionsShowTheUsersPhotos) {
  const std::filesystem::path content = ORVEL_CONTENT_DIR;
  auto photo = [&](const char* name) { return (content / "photos" / name).string(); };
  struct Case {
    std::string reference, bundle, object;
    std::vector<std::string> photos;
    std::string size;
    double slideSeconds;  // transitions: caught this long into the second photo's state
  };
  for (const Case& c :
       {Case{"filter_frame", "filter_frame", "FramedPhoto", {photo("landscape.jpg")}, "0", 0},
        Case{"filter_mirror_square",
             "filter_mirror",
             "MirrorPhoto",
             {photo("portrait.jpg")},
             "2",
             0},
        // A 9:16 photo keeps its shape in a square.
        Case{"filter_tint_square",
             "filter_tint",
             "TintedPhoto",
             {photo("tall_rotated.jpg")},
             "2",
             0},
        Case{"transition_slide",
             "transition_slide",
             "SlideLeft",
             {photo("square.jpg"), photo("tall_rotated.jpg")},
             "0",
             0.3}}) {
    SCOPED_TRACE(c.reference);
    CoreOptions o;
    // A data folder per reference name keeps the cases from sharing files.
    o.dataDir = std::filesystem::temp_directory_path() / ("orvel-photo-render-" + c.reference);
    o.screenWidth = 720;
    o.screenHeight = 1280;
    Core core(o);
    ASSERT_NE(core.render(), nullptr);
    ASSERT_TRUE(core.scenes().loadScene("_PreviewScreen"));
    UserData r;
    r.imagesPath = c.photos;
    // The bundle's name picks the mode: "filter_tint" sets the flag to "1" and fills the filter
    // fields, while "transition_slide" sets it to "0" and fills the transition fields.
    bool filter = c.bundle.starts_with("filter");
    r.IsUserPlusModual = filter ? "1" : "0";
    (filter ? r.FilterBundlePath : r.TransitionBundlePath) =
        (content / "bundles" / (c.bundle + ".bundle")).string();
    (filter ? r.FilterPrefabName : r.TransitionPrefabName) = c.object;
    r.CurrentSize = c.size;
    r.IsVideo = "0";
    core.host().post({"TemplateLoader", "LoadWholeData", toJson(r)});
    core.step();
    engine::test::stepUntil([] { return !TemplateLoader::instance->IsDataLoading; },
                            [&] { core.step(); });
    // The wait can also end by running out of tries, so the flag is checked again before anything
    // is read from the template.
    ASSERT_FALSE(TemplateLoader::instance->IsDataLoading);
    core.step();
    if (!filter) {
      // Halfway through the slide: the second photo pushes the first out to the left.
      auto* root = TemplateLoader::instance->CurrentMultipleImageTemplate.get();
      auto* animator = root->getComponent<MultipleImageManager>()->animator(*parseAspect(c.size));
      // The 1e-3 allows for rounding in the summed frame times: 0.2995 counts as 0.3, where a
      // strict comparison would run one frame further and catch a different picture. The 200
      // frames only bound the search.
      for (int i = 0; i < 200 && !(animator->currentState() == "Image1" &&
                                   animator->stateTime() >= c.slideSeconds - 1e-3);
           ++i)
        core.step();
      // Fails here if the loop used up its frames without reaching the second photo's state, which
      // is easier to read than a picture mismatch.
      ASSERT_EQ(animator->currentState(), "Image1");
    }
    auto texture = Projector::instance->textureFor(*parseAspect(c.size));
    ASSERT_TRUE(texture);
    engine::PixelImage image = core.render()->readTexture(*texture);
    EXPECT_TRUE(engine::test::matchesReference(image, "photos/" + c.reference));
  }
}

}  // namespace
