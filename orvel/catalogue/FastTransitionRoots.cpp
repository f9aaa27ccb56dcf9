#include "orvel/catalogue/FastTransitionRoots.h"

#include "engine/anim/Animator.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace Trelvo {

void ImageManager::reflect(engine::TypeBuilder<ImageManager>& t) {
  t.field("ImageList", &ImageManager::ImageList);
}

void TransitionData::distribute(const std::vector<std::shared_ptr<engine::Sprite>>& photos) {
  if (photos.empty()) return;
  for (std::size_t k = 0; k < ImageList.size(); ++k)
    for (auto& ref : ImageList[k].ImageList)
      if (auto* image = dynamic_cast<engine::UiImage*>(ref.get()))
        image->sprite = photos[(k + 1) % photos.size()];
}

void TransitionData::reflect(engine::TypeBuilder<TransitionData>& t) {
  t.field("ImageList", &TransitionData::ImageList).field("_Animator", &TransitionData::_Animator);
}

engine::Object* TemplateData::variant(const std::string& code) const {
  if (code == "0") return PortraitTemplate.get();
  if (code == "1") return InstaPortraitTemplate.get();
  if (code == "2") return SquareTemplate.get();
  return nullptr;
}

void TemplateData::showOnly(const std::string& code) {
  if (!variant(code)) return;
  for (const char* c : {"0", "1", "2"})
    if (engine::Object* v = variant(c)) v->setActive(code == c);
}

TransitionData* TemplateData::slots(const std::string& code) const {
  engine::Object* v = variant(code);
  return v ? v->getComponent<TransitionData>() : nullptr;
}

float TemplateData::runningTime() const {
  auto* animator = dynamic_cast<engine::Animator*>(SquareAnimator.get());
  if (!animator) return 0;
  std::vector<engine::ClipInfo> clips = animator->clips();
  return clips.empty() ? 0 : static_cast<float>(clips.front().length);
}

void TemplateData::reflect(engine::TypeBuilder<TemplateData>& t) {
  t.field("_SynchronizablePlugins", &TemplateData::_SynchronizablePlugins)
      .field("AllUsedSynchronizablePlugins", &TemplateData::AllUsedSynchronizablePlugins)
      .field("PortraitTemplate", &TemplateData::PortraitTemplate)
      .field("PortraitAnimator", &TemplateData::PortraitAnimator)
      .field("InstaPortraitTemplate", &TemplateData::InstaPortraitTemplate)
      .field("InstaPortraitAnimator", &TemplateData::InstaPortraitAnimator)
      .field("SquareTemplate", &TemplateData::SquareTemplate)
      .field("SquareAnimator", &TemplateData::SquareAnimator)
      .field("LandscapeTemplate", &TemplateData::LandscapeTemplate)
      .field("LandscapeAnimator", &TemplateData::LandscapeAnimator);
}

}  // namespace Trelvo
