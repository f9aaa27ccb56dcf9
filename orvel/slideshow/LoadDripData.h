// The drip loader: a drip record from the host loads the theme's song and its bundle file, and
// a theme change swaps the theme keeping the song.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/HostRecords.h"

namespace engine {
class Object;
}

namespace orvel {

class LoadDripData : public engine::Component {
 public:
  static LoadDripData* instance;

  SlideShowUserData DripSlideshowData;
  engine::Ref<engine::Object> ResetDripTheme;

  void awake() override;
  void onDestroy() override;

  // Host messages.
  void LoadDripTheme(std::string record);
  void changeDripTheme(std::string bundleAndName);

  static void reflect(engine::TypeBuilder<LoadDripData>& t);

 private:
  engine::Routine loadDripBundle(std::string bundlePath, std::string bundleName);
};

}  // namespace orvel
