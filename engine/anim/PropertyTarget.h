// Private to engine/anim: one curve's resolved target below an animator, written each frame.
#pragma once

#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

struct FieldInfo;

class PropertyTarget {
 public:
  // An unresolved target (missing object, component or field) writes nothing; `error` says why.
  static PropertyTarget resolve(Object& root, const CurveBinding& binding, std::string& error);

  bool valid() const { return kind_ != Kind::None; }
  // False once the object or component it wrote to is gone.
  bool alive() const;
  void apply(float value) const;

 private:
  enum class Kind {
    None,
    Position,
    Rotation,
    Scale,
    Anchored,
    SizeDelta,
    Active,
    Enabled,
    Float,
    Json
  };
  Kind kind_ = Kind::None;
  int channel_ = -1;  // axis or tuple element; -1 for a whole field
  Ref<Object> object_;
  Ref<Component> component_;
  const FieldInfo* field_ = nullptr;
};

}  // namespace engine
