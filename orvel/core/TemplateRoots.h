// The root components a template object carries so that the loader can fill it: particle
// templates (aspect variants, cameras, editable text slots), single-image and multiple-image
// templates, and the line-path helper.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/audio/SynchronizablePlugins.h"
#include "orvel/core/Aspect.h"

namespace engine {
class Sprite;
class Animator;
class Camera;
class LineRenderer;
class Object;
}  // namespace engine

namespace orvel {

// One editable text slot: every text of the slot shows the same string.
struct UserTextList {
  std::string _PlaceHolder;
  std::vector<engine::Ref<engine::Component>> _Text;     // UI texts
  std::vector<engine::Ref<engine::Component>> _Lettrix;  // text-mesh texts
  static void reflect(engine::TypeBuilder<UserTextList>& t);
};

// Photo slots: UI images that all show the same photo.
struct UserImageList {
  std::vector<engine::Ref<engine::Component>> _Images;
  static void reflect(engine::TypeBuilder<UserImageList>& t);
};

struct ImageData {
  std::vector<engine::Ref<engine::Component>> _Image;
  static void reflect(engine::TypeBuilder<ImageData>& t);
};

struct ImagesManager {
  int _TotalImages = 0;
  float clipLength = 0, distance = 0, calculateDistance = 0, CurrentImage = 0, Counter = 0;
  void reset() { *this = ImagesManager{}; }
  static void reflect(engine::TypeBuilder<ImagesManager>& t);
};

// The synchronizers a photo template carries, listed in its document; the beat settings write
// the user's threshold into the affected ones of the colour to tone lists.
struct ThemeSynchronizers {
  std::vector<engine::Ref<SynchronizeParticle>> _ParticleLists;
  std::vector<engine::Ref<SynchronizeParticleNoice>> _ParticleNoiseList;
  std::vector<engine::Ref<SynchronizeColor>> _SynchronizeColor;
  std::vector<engine::Ref<SynchronizeImageFill>> _SynchronizeImageFill;
  std::vector<engine::Ref<SynchronizeLight>> _SynchronizeLight;
  std::vector<engine::Ref<SynchronizeScale>> _SynchronizeScales;
  std::vector<engine::Ref<SynchronizeVibration>> _SynchronizeVibration;
  std::vector<engine::Ref<SynchronizeFlare>> _SynchroniseFlare;
  std::vector<engine::Ref<SynchronizeUiEffectToneMode>> _SynchronizeUiEffectToneMode;
  std::vector<engine::Ref<SynchronizeRotation>> _SynchronizeRotation;
  std::vector<engine::Ref<SynchronizePosition>> _SynchronizePosition;
  std::vector<engine::Ref<SynchronizeParticleSize>> _SynchronizeParticleSize;
  std::vector<engine::Ref<SynchronizeUIGradient>> _SynchronizeUIGradient;
};

class ParticleData : public engine::Component {
 public:
  engine::Ref<engine::Object> _720X1280, _720X900, _720X720;
  std::vector<engine::Ref<engine::Camera>> _Cameras;
  std::vector<UserTextList> EditableText;
  std::vector<engine::Ref<engine::Component>> _LensFlares;
  bool IsBlackBackgroundTheme = false;
  // What the user's settings may change, and every synchronizer the template's adders made;
  // both filled by the adders when the template starts.
  Lumo::SynchronizablePlugins _SynchronizablePlugins;
  Lumo::SynchronizablePlugins AllUsedSynchronizablePlugins;
  // The variant of an aspect with template variants; null otherwise.
  engine::Object* variant(Aspect aspect) const;
  static void reflect(engine::TypeBuilder<ParticleData>& t);
};

class FilterData : public engine::Component, public ThemeSynchronizers {
 public:
  std::vector<UserImageList> _ImageLists_Portrait, _ImageLists_InstaPortrait, _ImageLists_Square;
  engine::Ref<engine::Object> Portrait, InstaPortrait, Square;
  engine::Ref<engine::Component> _MyAnimator;
  engine::Ref<engine::Object> _Layer;
  bool AssignLight = false;
  // By aspect; null for an aspect without template variants.
  engine::Object* variant(Aspect aspect) const;
  std::vector<UserImageList>* imageLists(Aspect aspect);
  static void reflect(engine::TypeBuilder<FilterData>& t);
};

// Steps a multiple-image template from photo to photo: every `distance` seconds of scaled time
// it sets the animator flag "Image"k of the current aspect, k counting the steps taken, until the
// last photo is reached. A pause (time scale 0) freezes it on the photo shown.
class MultipleImageManager : public engine::Component, public ThemeSynchronizers {
 public:
  std::vector<ImageData> _ImageDataPortrait, _ImageDataInstaPortrait, _ImageDataSquare;
  engine::Ref<engine::Component> _AnimatorPortrait, _AnimatorInstaPortrait, _AnimatorSquare;
  engine::Ref<engine::Object> PortraitObject, InstaPortraitObject, SquareObject;
  ImagesManager _imageManager;
  bool stop = false, DataReceived = false;

  // Seconds each photo shows before the next step.
  static constexpr float kSecondsPerPhoto = 4;

  // `transactions` is [photo count, clip length in seconds, ...]; missing entries count as 0.
  void setup(const std::vector<float>& transactions);
  void update() override;

  // By aspect; null for an aspect without template variants.
  std::vector<ImageData>* slots(Aspect aspect);
  // Photo i into slot i of the aspect's variant; slots beyond the photos keep the template's own
  // images, photos beyond the slots are not shown.
  void showPhotos(Aspect aspect, const std::vector<std::shared_ptr<engine::Sprite>>& photos);
  engine::Animator* animator(Aspect aspect) const;
  engine::Object* variant(Aspect aspect) const;

  static void reflect(engine::TypeBuilder<MultipleImageManager>& t);
};

// Keeps a line's points on the world positions of a list of objects, every frame.
class LineRendererPositionUpdater : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> Position;
  engine::Ref<engine::LineRenderer> lr;  // the line on this object, taken when first enabled
  void onEnable() override;
  void update() override;
  static void reflect(engine::TypeBuilder<LineRendererPositionUpdater>& t);
};

// Shows the variant of aspect `code` of whichever template root `instance` carries (particle,
// single-image or multiple-image) and hides the others; an aspect without template variants
// leaves them alone.
void showAspectVariant(engine::Object& instance, Aspect aspect);

}  // namespace orvel

namespace LumoMusic {

// A photo-theme root of an older template kind: its photo slots, animator, layer and
// synchronizers are kept as documents give them; nothing reads them.
class ThemeData : public engine::Component {
 public:
  std::vector<orvel::UserImageList> _ImageLists;
  engine::Ref<engine::Component> _MyAnimator;
  engine::Ref<engine::Object> _Layer;
  std::vector<engine::Ref<orvel::SynchronizeColor>> _SynchronizeColor;
  std::vector<engine::Ref<orvel::SynchronizeImageFill>> _SynchronizeImageFill;
  std::vector<engine::Ref<orvel::SynchronizeLight>> _SynchronizeLight;
  std::vector<engine::Ref<orvel::SynchronizeScale>> _SynchronizeScales;
  std::vector<engine::Ref<orvel::SynchronizeVibration>> _SynchronizeVibration;
  std::vector<engine::Ref<orvel::SynchronizeFlare>> _SynchroniseFlare;
  std::vector<engine::Ref<orvel::SynchronizeUiEffectToneMode>> _SynchronizeUiEffectToneMode;
  bool AssignLight = false;
  static void reflect(engine::TypeBuilder<ThemeData>& t);
};

}  // namespace LumoMusic
