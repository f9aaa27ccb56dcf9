/*
 * Checks that one ExportController outlives scene changes with its state, and that aspect codes
 * parse to the right sizes. The first test builds the same scene text twice with another scene
 * between, then steps the world before counting instances. The second needs no world.
 */
#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/scene/World.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/CoreTypes.h"
#include "orvel/core/ExportController.h"

using namespace orvel;

namespace {

const char* kScene = R"({"objects": [{"name": "ExportController", "components": [
    {"type": "ExportController", "fields": {"Userlanguage": "English"}}]}]})";

TEST(ExportController, TheFirstInstanceSurvivesSceneLoadsAndALaterCopyRemovesItself) {
  registerCoreTypes();
  engine::World world;
  world.switchScene("_PreviewScreen",
                    engine::DocumentLoader::buildFromText(kScene, "preview", nullptr));
  ExportController* first = ExportController::instance;
  ASSERT_NE(first, nullptr);
  // The scene text sets neither field, so finding both values at the end shows that the first
  // object's state was kept.
  first->CurrentSize = Aspect::Square;
  first->startTime = 12.5f;
  // The preview scene loaded again brings a second copy with it.
  world.switchScene("_ExportScene", {});
  world.switchScene("_PreviewScreen",
                    engine::DocumentLoader::buildFromText(kScene, "preview", nullptr));
  world.step();
  EXPECT_EQ(ExportController::instance, first);
  EXPECT_EQ(world.findObjectsOfType<ExportController>().size(), 1u);
  EXPECT_EQ(first->CurrentSize, Aspect::Square);
  EXPECT_FLOAT_EQ(first->startTime, 12.5f);
}

TEST(ExportController, AspectCodes) {
  EXPECT_EQ(aspectInfo(*parseAspect("0")).height, 1280);
  EXPECT_EQ(aspectInfo(*parseAspect("1")).height, 900);
  EXPECT_EQ(aspectInfo(*parseAspect("2")).width, 720);
  EXPECT_EQ(aspectInfo(*parseAspect("3")).width, 1280);
  // Codes match as exact text, not as numbers: "01" and " 0" are refused although both could be
  // read as valid codes.
  for (const char* bad : {"4", "", "01", " 0"}) EXPECT_FALSE(parseAspect(bad)) << bad;
  EXPECT_TRUE(hasTemplateVariant(*parseAspect("2")));
  EXPECT_FALSE(hasTemplateVariant(*parseAspect("3")));  // landscape has no template variant
  for (const AspectInfo& a : kAspects) EXPECT_EQ(parseAspect(a.code), a.aspect) << a.code;
}

}  // namespace
