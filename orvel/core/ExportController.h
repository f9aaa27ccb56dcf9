// The export state: the one record that carries the composition from the preview scene into the
// export scene. Exactly one lives for the whole process: the first instance registers itself and
// survives every scene load; any later one (the preview scene loaded again) removes itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class AudioClipAsset;
class Bundle;
class MaterialAsset;
class Object;
class RenderTexture;
class Sprite;
class TemplateObject;
}  // namespace engine

namespace orvel {

// A sticker bundle file already loaded, with the name of its template object.
struct AssetBundleStore {
  std::shared_ptr<engine::Bundle> assetBundle;
  std::string prefabName;
};

class ExportController : public engine::Component {
 public:
  static ExportController* instance;

  // Aspect and quality.
  Aspect CurrentSize = Aspect::Portrait;
  float _beatsValue = 0;
  float _sumulationValue = 0;
  bool IsExport = false;
  int VideoQuality = 0;

  // Song.
  std::shared_ptr<engine::AudioClipAsset> _CurrentAudioClip;
  std::string AudioPath;
  float startTime = 0, endTime = 0;
  float TotalVideoLength = 0;
  bool isStorageSound = false;

  // Particle template and texts.
  TextData _myTextData_particle;
  TextData _myTextData_Title;
  bool IsParticleRemove = false;
  bool _IsBundle = false;
  std::shared_ptr<engine::Bundle> _currentParticleAssetBundle;
  std::string _particleObjectName;
  engine::Ref<engine::Object> _CurrentParticlePrefab;

  // Photo templates.
  bool _IsMultiTransaction = false;
  std::vector<std::shared_ptr<engine::Sprite>> _UserImages;
  std::shared_ptr<engine::Sprite> _UserImage;
  std::shared_ptr<engine::TemplateObject> _CurrentThemePrefab;
  std::shared_ptr<engine::Bundle> _CurrentFilterBundle;
  std::string _CurrentFilterPrefabName, _CurrentFilterBundlePath;
  std::shared_ptr<engine::TemplateObject> _CurrentMultipleTransaction;
  std::shared_ptr<engine::Bundle> _CurrentTransitionBundle;
  std::string _CurrentTransitionPrefabname;

  // Video and its effect.
  std::shared_ptr<engine::TemplateObject> VideoEffect;
  std::shared_ptr<engine::Bundle> VideoeffectAssetbundle;
  bool IsSelectedVideo = false;
  std::string OriginalVidePath;
  float videoStartTime = 0, videoEndTime = 0;
  std::string _ScaleMode;
  engine::Vec3 _VideoRendererBackScale;
  engine::Vec2 _VideoRendererBackHeightWight, _VideoRendererHeightWight;
  float RawImageWidth = 0, RawImageHeight = 0;
  engine::Vec2 Video_Position;
  engine::Vec4 Video_Rotation;
  engine::Vec3 Video_localScale;

  // Fast transition.
  bool _IsFastTransition = false;
  std::vector<std::shared_ptr<engine::Sprite>> _FastTransitionUserImages;
  std::shared_ptr<engine::Bundle> _CurrentFastTransitionBundle;
  std::string _CurrentFastTransitionPrefabname;
  std::shared_ptr<engine::AudioClipAsset> _FastTransitionAudio;
  std::string _FastTransitionAudioPath;
  float _FastTransitionAudioStartTime = 0, _FastTransitionAudioEndTime = 0;
  float VideoLenght = 0;

  // Frame and layer.
  std::shared_ptr<engine::Bundle> _CurrentFrame;
  std::string _FramePrefabName;
  bool _IsFrameSelected = false;
  std::shared_ptr<engine::Sprite> _LayerSprite;

  // The pickers' last choices: catalogue indices of the filter, transition and video effect.
  int _CurrnetFilterSelctedIndex = 0, TransitionID = 0, VideoEffectID = 0;

  // Render targets by aspect: template cameras and video cameras.
  std::shared_ptr<engine::RenderTexture> _RenderTexture_720X1280, _RenderTexture_720X900,
      _RenderTexture_720X720, _RenderTexture_1280X720;
  std::shared_ptr<engine::RenderTexture> _myRenderTexture_720X1280_Video,
      _myRenderTexture_720X900_Video, _myRenderTexture_720X720_Video,
      _myRenderTexture_1280X720_Video;

  // Layout.
  float Width = 0, Height = 0;
  bool SizeSetSuccess = false;

  std::shared_ptr<engine::MaterialAsset> _LightMaterial;
  std::vector<AssetBundleStore> _AssetBundleStores;
  std::string Userlanguage = "English";

  void awake() override;
  void onDestroy() override;
  static void reflect(engine::TypeBuilder<ExportController>& t);

 private:
  ResetStep resetStep_;
};

// The export state's aspect; portrait while there is none.
Aspect currentAspect();

}  // namespace orvel
