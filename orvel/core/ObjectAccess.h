// Showing and hiding what the scene set-up references: an object, or the object a component is
// on. A reference whose target is gone does nothing.
#pragma once

#include <type_traits>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace orvel {

template <typename T>
void setActive(const engine::Ref<T>& ref, bool on) {
  T* target = ref.get();
  if (!target) return;
  if constexpr (std::is_same_v<T, engine::Object>)
    target->setActive(on);
  else
    target->object().setActive(on);
}

}  // namespace orvel
