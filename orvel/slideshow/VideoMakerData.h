// The slideshow data component: the photo set the theme components read, and the slideshow text
// record (names, days, months) that goes to and comes from the host. Also the slideshow's part of
// the template loader's reset.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/Notice.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Object;
class Sprite;
class Toggle;
}  // namespace engine

namespace orvel {

class VideoMakerData : public engine::Component {
 public:
  static VideoMakerData* instance;

  // The photo set is shared, not the component's: the export scene's theme reads it too.
  // Photo paths of the last request, in order; empty before the first one and null once the
  // template loader's reset cleared them.
  static std::optional<std::vector<std::string>> MovieSplitPath;
  static std::vector<std::shared_ptr<engine::Sprite>> TempLoadedImages;  // the whole request
  static std::vector<std::shared_ptr<engine::Sprite>> Card_GetImages;    // what the theme shows
  static int slideshowThemeNoOfImages;
  engine::Ref<engine::Toggle> blackWhiteToggleButton;
  engine::Ref<engine::Object> ResetSound, GridResetSoundBtn, ResetSlideshowImages;

  // The current slideshow text record; none until the first fresh one.
  static std::optional<moviedetails> moviedata;
  static const std::array<const char*, 12> FullMonth;

  void awake() override;
  void onDestroy() override;

  // Host messages.
  void PhotoSlideshowThemeDataEdit(std::string ignored);
  void EditText(std::string json);
  void pauseSound(std::string ignored);
  void resumeSound(std::string ignored);

  // A fresh record: today's day (no leading zero) and month name, no free texts.
  static void InitilizeMovieData();
  // Drops the slideshow: its song, kind flags, kept theme object and instance, drip photos.
  void ResetSoundAndTheme();

  static void reflect(engine::TypeBuilder<VideoMakerData>& t);

 private:
  engine::Routine collectRoutine();
  ResetStep resetSteps_[2];
  Notice<int>::Subscription platformKnown_;
};

}  // namespace orvel
