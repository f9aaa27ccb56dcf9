// The user's texts for the particle template's text slots: the host's EditText brings them as
// an editable-text record; they go into the export state and into the template on screen, and a
// paused preview plays again.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/HostRecords.h"

namespace orvel {

class SelectText : public engine::Component {
 public:
  static SelectText* instance;
  EditableTextData _EditableTextData;

  void awake() override;
  void onDestroy() override;

  // Host message: an editable-text record. A record that does not parse changes nothing.
  void EditText(std::string json);
  // Slot i of the particle shows entry i (UI texts, then text-mesh texts, stopping at the first
  // slot without an entry); resumes a paused preview when every slot was filled.
  void LoadText(const EditableTextData& record);

  static void reflect(engine::TypeBuilder<SelectText>& t);
};

}  // namespace orvel
