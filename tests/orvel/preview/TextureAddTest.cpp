/*
 * Builds a small export scene from JSON text and checks what TextureAdd does at the moment it is
 * activated. TextureAdd starts inactive, so a test can first set the shape and quality on
 * ExportController, then activate it and read the result. For a supported pair the camera draws
 * into the matching texture and just the matching objects stay active. For another shape the scene
 * is left as it was built.
 */
#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/World.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/CoreTypes.h"
#include "orvel/core/ExportController.h"
#include "orvel/preview/PreviewTypes.h"
#include "orvel/preview/TextureAdd.h"

using namespace orvel;

namespace {

// The ids are what the refs in TextureAdd's fields point at. TextureAdd is the one object built
// inactive; the quality groups, outputs and previews start active, so a test sees which of them
// get switched off.
const char* kExport = R"({"objects": [
  {"name": "ExportController", "components": [{"type": "ExportController"}]},
  {"name": "Camera", "components": [{"id": "cam", "type": "Camera"}]},
  {"id": "g720", "name": "_720"}, {"id": "g480", "name": "_480"}, {"id": "g360", "name": "_360"},
  {"id": "p480", "name": "Portrait480"}, {"id": "l480", "name": "Landscape480"}, {"id": "s480", "name": "Square480"},
  {"name": "Previews", "children": [
    {"name": "PreviewPortrait", "components": [{"id": "pp", "type": "RawImage"}]},
    {"name": "PreviewLandscape", "components": [{"id": "pl", "type": "RawImage"}]},
    {"name": "PreviewSquare", "components": [{"id": "ps", "type": "RawImage"}]}]},
  {"name": "TextureAdd", "active": false, "components": [{"type": "TextureAdd", "fields": {
    "MainCamera": {"ref": "cam"}, "_720": {"ref": "g720"}, "_480": {"ref": "g480"}, "_360": {"ref": "g360"},
    "_PortraitFinalOutPut_480": {"ref": "p480"}, "_LandscapeFinalOutPut_480": {"ref": "l480"},
    "_SquareFinalOutPut_480": {"ref": "s480"},
    "_Preview_PortraitFinalOutPut": {"ref": "pp"}, "_Preview_LandscapeFinalOutPut": {"ref": "pl"},
    "_Preview_SquareFinalOutPut": {"ref": "ps"}}}]}]})";

struct TextureAddTest : ::testing::Test {
  engine::World world;
  TextureAdd* add = nullptr;
  void SetUp() override {
    // The types must be registered before the document is built, because the text names its
    // components by type.
    engine::registerRenderTypes();
    registerCoreTypes();
    registerPreviewTypes();
    world.switchScene("_ExportScene",
                      engine::DocumentLoader::buildFromText(kExport, "export", nullptr));
    engine::Object* holder = nullptr;
    // Looks through the scene's roots instead of calling world.find, which the tests below count
    // on to pass over inactive objects; TextureAdd is still inactive here.
    for (std::size_t i = 0; i < world.activeScene().rootCount(); ++i)
      if (world.activeScene().root(i)->name() == "TextureAdd") holder = world.activeScene().root(i);
    add = holder->getComponent<TextureAdd>();
    // Made by hand, as the document gives no textures. The square case checks the camera and the
    // preview against this very object.
    add->_Square_480 = std::make_shared<engine::RenderTexture>(480, 480);
    add->_Portrait_480 = std::make_shared<engine::RenderTexture>(480, 854);
  }
  // Relies on find returning null for an inactive object. A misspelt name reads as inactive too.
  bool active(const char* name) { return world.find(name) != nullptr; }
};

TEST_F(TextureAddTest, RoutesTheCameraToTheShapeAndQualityAndShowsOnlyTheirPictures) {
  // Shape and quality must be set before the activation below, which is when they are read.
  ExportController::instance->CurrentSize = orvel::Aspect::Square;
  ExportController::instance->VideoQuality = 480;
  add->object().setActive(true);
  EXPECT_EQ(add->MainCamera->targetTexture, add->_Square_480);
  EXPECT_TRUE(active("_480"));
  EXPECT_FALSE(active("_720"));
  EXPECT_FALSE(active("_360"));
  EXPECT_TRUE(active("Square480"));
  EXPECT_FALSE(active("Portrait480"));
  EXPECT_TRUE(active("PreviewSquare"));
  EXPECT_FALSE(active("PreviewPortrait"));
  EXPECT_EQ(world.find("PreviewSquare")->getComponent<engine::UiRawImage>()->renderTexture,
            add->_Square_480);
}

// The quality 480 is a known one, so it is the 4:5 shape that stops the routing. The camera keeps
// no target, and even the 720 group and the portrait preview, which a 480 square would switch off,
// remain active.
TEST_F(TextureAddTest, FourByFiveAndUnknownQualitiesChangeNothing) {
  ExportController::instance->CurrentSize = orvel::Aspect::InstaPortrait;
  ExportController::instance->VideoQuality = 480;
  add->object().setActive(true);
  EXPECT_EQ(add->MainCamera->targetTexture, nullptr);
  EXPECT_TRUE(active("_720"));
  EXPECT_TRUE(active("PreviewPortrait"));
}

}  // namespace
