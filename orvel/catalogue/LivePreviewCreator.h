// The filter, transition and video-effect pickers of the preview. Filters and transitions get
// live thumbnails: each item's template is instantiated off screen with a camera of its own that
// draws it into a small 16-bit texture on the item's button while the picker is open; video
// effects show a fixed picture. Choosing an item records its index in the export state and shows
// the loading panel; the host then loads the template itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/Aspect.h"

namespace engine {
class Object;
class Sprite;
class TemplateObject;
}  // namespace engine

namespace orvel {

// Catalogue entries, in catalogue order: an entry's index is its identifier everywhere.
struct FilterList {
  std::string FilterName;
  std::shared_ptr<engine::TemplateObject> Filter;  // root carries FilterData
  bool isNew = false;
  static void reflect(engine::TypeBuilder<FilterList>& t);
};

struct TransitionList {
  std::string TransitionName;
  std::shared_ptr<engine::TemplateObject> Transition;  // root carries MultipleImageManager
  bool isNew = false;
  static void reflect(engine::TypeBuilder<TransitionList>& t);
};

struct VideoEffectList {
  std::string VideoEffectName;
  std::shared_ptr<engine::TemplateObject> VideoEffect;  // not used by the picker
  std::shared_ptr<engine::Sprite> Thumb;
  bool isNew = false;
  static void reflect(engine::TypeBuilder<VideoEffectList>& t);
};

class LivePreviewCreator : public engine::Component {
 public:
  static LivePreviewCreator* instance;

  // The layer the thumbnails' instances are moved to: only their own cameras draw it, so the
  // preview's cameras never draw (or pay for) a picker's items.
  static constexpr int kLivePreviewLayer = 10;
  // Thumbnail textures are the composition's size divided by this (144 pixels wide).
  static constexpr int kThumbnailDivisor = 5;
  // Containers stand in a row this far apart, this far below the scene's origin.
  static constexpr int kContainerSpacing = 720;
  static constexpr float kContainerDepth = -1000;

  std::vector<orvel::FilterList> FilterList;
  std::vector<orvel::TransitionList> TransitionList;
  std::vector<orvel::VideoEffectList> VideoEffectList;
  std::vector<engine::Ref<engine::Object>> InstantiatedFilterList, LiveFilterList,
      LiveFilterButtonList;
  std::vector<engine::Ref<engine::Object>> InstantiatedTransitionList, LiveTransitionList,
      LiveTransitionButtonList;
  std::vector<engine::Ref<engine::Object>> LiveVideoEffectButtonList;
  std::vector<engine::Ref<engine::Object>> LivePreviewList;
  engine::Ref<engine::Object> LivePreviewContainer;
  int CurrentXPos = 0;
  engine::Ref<engine::Object> ThemeContainer_Portrait, ThemeContainer_InstaPortrait,
      ThemeContainer_Square, ThemeContainer_Video;
  engine::Ref<engine::Object> ThemePreviewParent;
  engine::Ref<engine::Object> FilterSelectPanel, TransitionSelectPanel, VideoEffectSelectPanel;

  void awake() override;
  void onDestroy() override;

  // Host messages.
  void GenerateLivePreviewForFilter(std::string size);
  void GenerateLivePreviewForTransition(std::string size);
  void GenerateLivePreviewForVideoEffect(std::string ignored);
  void ActivateFilterSelector(std::string ignored);
  void ActivateTransitionSelector(std::string ignored);
  void ActivateVideoEffectSelector(std::string ignored);
  void LoadFilterWithID(std::string index);
  void LoadTransitionWithID(std::string index);
  void LoadVideoEffectWithID(std::string index);

  void DeactivateFilterOrTransitions();
  void DeactivateFilterSelector();
  void DeactivateTransitionSelector();
  void DeactivateVideoEffectSelector();
  void ClearFilterList();
  void ClearTransitionList();
  void ClearVideoEffectList();
  void ApplyUserImageToLiveFilter();

  // Selection marks over the built buttons.
  void FilterSelector(int i);
  void TransitionSelector(int i);
  void VideoEffectSelector(int i);

  // The select buttons' clicks.
  void OnSelectFilter(int i);
  void OnSelectTransition(int i);
  void OnSelectVideoEffect(int i);

  static void reflect(engine::TypeBuilder<LivePreviewCreator>& t);

 private:
  enum class Kind { Filter, Transition };
  void emptyAll();
  void buildLive(Kind kind, const std::string& size);
  // One live item: its container, its instance on the thumbnail layer, its button. Null when
  // the scene set-up lacks a part (already logged).
  void buildLiveItem(Kind kind, std::size_t i, Aspect aspect);
  engine::Object* makeButton(engine::Object* buttonTemplate, const std::string& name, bool isNew,
                             std::vector<engine::Ref<engine::Object>>& buttons);
  void setCameras(std::size_t count, bool on);
  void openPanel(engine::Ref<engine::Object>& panel, const char* logLine);
  void closePanel(engine::Ref<engine::Object>& panel);
  // A selection whose index text is not a whole number, or names no catalogue item, is refused
  // with a log line naming the message; nothing changes. Returns the index otherwise.
  static bool parseIndex(const std::string& text, std::size_t catalogueSize, const char* message,
                         int* out);
  void select(int i, int* field);
  static void mark(std::vector<engine::Ref<engine::Object>>& buttons, int i);
};

}  // namespace orvel
