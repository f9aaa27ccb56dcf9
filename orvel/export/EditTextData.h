// The root component of a text object (an overlay the user types into): the child that carries
// the visible text and its size, and the object's text groups. Every text of a group shows the
// same string; the export writes string i of a text record into group i.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Object;
}

namespace orvel {

struct TextDetails {
  std::string PlaceHolder;
  std::vector<engine::Ref<engine::Component>> _Text;     // UI texts
  std::vector<engine::Ref<engine::Component>> _Lettrix;  // text-mesh texts
  engine::Ref<engine::Component> TextAnim;               // the group's animator
  static void reflect(engine::TypeBuilder<TextDetails>& t);
};

class EditTextData : public engine::Component {
 public:
  engine::Ref<engine::Object> _TextStyleGameObject;
  std::vector<TextDetails> _Text;
  static void reflect(engine::TypeBuilder<EditTextData>& t);
};

}  // namespace orvel
