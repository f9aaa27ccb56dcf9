/*
 * Points the main camera at one render texture picked by the export's aspect ratio and quality,
 * and shows the output objects that match. The work happens on the first enable: the choice is
 * read from ExportController, turned into a shape index and a quality index, and these address
 * small tables of pointers to the scene references. ExportController::instance therefore has to be
 * set before this component is first enabled.
 */
#include "orvel/preview/TextureAdd.h"
#include "orvel/core/Aspect.h"

#include "engine/core/Guard.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"

namespace orvel {

TextureAdd* TextureAdd::instance = nullptr;

void TextureAdd::reflect(engine::TypeBuilder<TextureAdd>& t) {
  using T = TextureAdd;
  t.field("MainCamera", &T::MainCamera)
      .field("_Portrait_720", &T::_Portrait_720)
      .field("_Portrait_480", &T::_Portrait_480)
      .field("_Portrait_360", &T::_Portrait_360)
      .field("_Landscape_720", &T::_Landscape_720)
      .field("_Landscape_480", &T::_Landscape_480)
      .field("_Landscape_360", &T::_Landscape_360)
      .field("_Square_720", &T::_Square_720)
      .field("_Square_480", &T::_Square_480)
      .field("_Square_360", &T::_Square_360)
      .field("_720", &T::_720)
      .field("_480", &T::_480)
      .field("_360", &T::_360)
      .field("_PortraitFinalOutPut_720", &T::_PortraitFinalOutPut_720)
      .field("_LandscapeFinalOutPut_720", &T::_LandscapeFinalOutPut_720)
      .field("_SquareFinalOutPut_720", &T::_SquareFinalOutPut_720)
      .field("_PortraitFinalOutPut_480", &T::_PortraitFinalOutPut_480)
      .field("_LandscapeFinalOutPut_480", &T::_LandscapeFinalOutPut_480)
      .field("_SquareFinalOutPut_480", &T::_SquareFinalOutPut_480)
      .field("_PortraitFinalOutPut_360", &T::_PortraitFinalOutPut_360)
      .field("_LandscapeFinalOutPut_360", &T::_LandscapeFinalOutPut_360)
      .field("_SquareFinalOutPut_360", &T::_SquareFinalOutPut_360)
      .field("_Preview_PortraitFinalOutPut", &T::_Preview_PortraitFinalOutPut)
      .field("_Preview_LandscapeFinalOutPut", &T::_Preview_LandscapeFinalOutPut)
      .field("_Preview_SquareFinalOutPut", &T::_Preview_SquareFinalOutPut)
      .field("_Strechar_720", &T::_Strechar_720)
      .field("_Strechar_480", &T::_Strechar_480)
      .field("_Strechar_360", &T::_Strechar_360)
      .field("_FinalOutPutCamera", &T::_FinalOutPutCamera);
}

void TextureAdd::awake() {
  instance = this;
  // The clock is shared by the whole world, and a finished grid theme leaves it at 0
  // (WaitforSliderComplete), so the scale is put back to 1 here.
  world()->clock().setTimeScale(1);
}

void TextureAdd::onDestroy() {
  // A newer component may have taken over the pointer in its own awake; clearing it then would
  // lose the live one.
  if (instance == this) instance = nullptr;
}

void TextureAdd::onEnable() {
  if (applied_) return;
  // Set before the work, so a run that throws or returns early is not repeated on a later enable.
  applied_ = true;
  engine::guarded("Call Ex : ", [&] {
    ExportController* ec = ExportController::instance;
    if (!ec) throw std::runtime_error("no export state");
    const int q = ec->VideoQuality;
    // 9:16, 16:9 and 1:1 have their own outputs; 4:5 has none.
    int none = -1, portrait = 0, landscape = 1, square = 2;
    const int shapeIndex = byAspect(ec->CurrentSize, portrait, none, square, landscape);
    int qualityIndex = q == 720 ? 0 : q == 480 ? 1 : q == 360 ? 2 : -1;
    if (shapeIndex < 0 || qualityIndex < 0) return;  // 4:5 and other qualities change nothing
    // Rows are shapes and columns are qualities, in the order of shapeIndex and qualityIndex; all
    // the tables must keep that order. Portrait at 480 gives [0][1], which is _Portrait_480.
    std::shared_ptr<engine::RenderTexture>* textures[3][3] = {
        {&_Portrait_720, &_Portrait_480, &_Portrait_360},
        {&_Landscape_720, &_Landscape_480, &_Landscape_360},
        {&_Square_720, &_Square_480, &_Square_360}};
    engine::Ref<engine::Object>* outputs[3][3] = {
        {&_PortraitFinalOutPut_720, &_PortraitFinalOutPut_480, &_PortraitFinalOutPut_360},
        {&_LandscapeFinalOutPut_720, &_LandscapeFinalOutPut_480, &_LandscapeFinalOutPut_360},
        {&_SquareFinalOutPut_720, &_SquareFinalOutPut_480, &_SquareFinalOutPut_360}};
    engine::Ref<engine::UiRawImage>* previews[3] = {
        &_Preview_PortraitFinalOutPut, &_Preview_LandscapeFinalOutPut, &_Preview_SquareFinalOutPut};
    engine::Ref<engine::Object>* groups[3] = {&_720, &_480, &_360};
    auto texture = *textures[shapeIndex][qualityIndex];
    if (auto* cam = MainCamera.get()) cam->targetTexture = texture;
    for (int g = 0; g < 3; ++g)
      if (auto* o = groups[g]->get()) o->setActive(g == qualityIndex);
    // Only the chosen quality's column is touched. With portrait at 480, the portrait output goes
    // on and the landscape and square ones at 480 go off, while the 720 and 360 outputs keep their
    // state.
    for (int s = 0; s < 3; ++s)
      if (auto* o = outputs[s][qualityIndex]->get()) o->setActive(s == shapeIndex);
    for (int s = 0; s < 3; ++s)
      if (auto* raw = previews[s]->get()) {
        raw->object().setActive(s == shapeIndex);
        // The preview gets the same texture the camera was given, so it shows the camera's picture
        // without a copy; the other two keep the texture they had.
        if (s == shapeIndex) raw->renderTexture = texture;
      }
  });
}

}  // namespace orvel
