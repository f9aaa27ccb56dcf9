/*
 * Keeps the list of enabled toggles that share a group and switches the others off when one goes
 * on. Toggles enter and leave through add and remove as they are enabled and disabled, and
 * Toggle::set calls turnedOn after its own state has changed.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Toggle.h"

namespace engine {

void ToggleGroup::reflect(TypeBuilder<ToggleGroup>& b) {
  b.field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .method("setAllTogglesOff", &ToggleGroup::setAllTogglesOff);
}

void ToggleGroup::add(Toggle& t) {
  // References that have become empty are swept out here and in remove.
  std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
  if (std::none_of(toggles_.begin(), toggles_.end(), [&](auto& r) { return r.get() == &t; }))
    toggles_.emplace_back(&t);
}

void ToggleGroup::remove(Toggle& t) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.get() == &t; });
}

void ToggleGroup::turnedOn(Toggle& on) {
  // Copies: a change event may add or remove members.
  auto members = toggles_;
  // Each member is looked up and tested again in turn, since an earlier handler may have changed
  // it.
  for (auto& r : members)
    if (Toggle* t = r.get(); t && t != &on && t->isOn) t->setIsOnFromGroup(false);
}

bool ToggleGroup::anyOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](auto& r) { return r && r->isOn; });
}

std::vector<Toggle*> ToggleGroup::activeToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r && r->isOn) out.push_back(r.get());
  return out;
}

void ToggleGroup::setAllTogglesOff() {
  bool keep = allowSwitchOff;
  // Lifted for the loop, because Toggle::set otherwise refuses to turn off the last one on.
  allowSwitchOff = true;
  auto members = toggles_;
  for (auto& r : members)
    if (Toggle* t = r.get()) t->setIsOn(false);
  allowSwitchOff = keep;
}

}  // namespace engine
