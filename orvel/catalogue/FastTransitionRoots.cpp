/*
 * Holds the lookups a loader makes on a placed fast-transition template. TemplateData picks the
 * variant object for an aspect, and slots leads from there to the TransitionData that spreads the
 * photos over its images.
 */
#include "orvel/catalogue/FastTransitionRoots.h"

#include "engine/anim/Animator.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace Trelvo {

void ImageManager::reflect(engine::TypeBuilder<ImageManager>& t) {
  t.field("ImageList", &ImageManager::ImageList);
}

// With 3 photos and 5 slots the slots get photos 1, 2, 0, 1, 2. The empty check also keeps the
// modulo from dividing by zero, and references that are gone or are not UI images are skipped.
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

// LandscapeTemplate is not among the choices, although it is a reflected field.
engine::Object* TemplateData::variant(orvel::Aspect aspect) const {
  return orvel::byTemplateAspect(aspect, PortraitTemplate.get(), InstaPortraitTemplate.get(),
                                 SquareTemplate.get());
}

void TemplateData::showOnly(orvel::Aspect aspect) {
  // Without this check an aspect that has no variant would switch off all the others and leave the
  // template blank.
  if (!variant(aspect)) return;
  for (const orvel::AspectInfo& a : orvel::kAspects)
    if (engine::Object* v = variant(a.aspect)) v->setActive(a.aspect == aspect);
}

TransitionData* TemplateData::slots(orvel::Aspect aspect) const {
  engine::Object* v = variant(aspect);
  return v ? v->getComponent<TransitionData>() : nullptr;
}

float TemplateData::runningTime() const {
  auto* animator = dynamic_cast<engine::Animator*>(SquareAnimator.get());
  if (!animator) return 0;
  // Only the first clip counts, so the order of clips in the animator decides the running time.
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
