// The host's answers about a finished recording, and the clean-up after saving: once the host
// has the file (or the user leaves the export with Next), the export values are reset so the
// preview starts clean. One copy lives for the whole process; a later copy removes itself.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"

namespace orvel {

class AddAudioLoding : public engine::Component {
 public:
  static AddAudioLoding* instance;

  void awake() override;
  void onDestroy() override;

  // Host messages; the argument is ignored.
  void addAudioSuccess(std::string Isload);
  // Starts the clean-up (also called by the export's Next button). Two clean-ups may overlap;
  // the later finds the values already reset.
  void addAudioSuccessTovan(std::string Isload);
  void addAudioFail(std::string Isload);

  static void reflect(engine::TypeBuilder<AddAudioLoding>& t);

 private:
  engine::Routine waitforCardpath();
};

}  // namespace orvel
