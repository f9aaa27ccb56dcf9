/*
 * Ties one recogniser to a scene component. The constructors subscribe to its events through
 * listen(); enabling applies the touch range and the kind's settings and then registers it with
 * the current gesture system, and disabling or destruction takes it out again. When the recogniser
 * fires, send() looks the configured name up by reflection on the object's components and invokes
 * it on the active ones.
 */
#include "engine/gestures/GestureComponent.h"

#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GestureComponent::GestureComponent(std::shared_ptr<GestureRecognizer> recognizer)
    : recognizer_(std::move(recognizer)) {
  minimumTouches = recognizer_->minimumTouches();
  maximumTouches = recognizer_->maximumTouches();
  listen();
}

GestureComponent::GestureComponent(const GestureComponent& other,
                                   std::shared_ptr<GestureRecognizer> recognizer)
    : Component(other),
      minimumTouches(other.minimumTouches),
      maximumTouches(other.maximumTouches),
      onRecognized(other.onRecognized),
      onCompleted(other.onCompleted),
      recognizer_(std::move(recognizer)) {
  // The alive flag is deliberately not copied from the other component: with a shared flag, the
  // death of either would silence both.
  listen();
}

// Clearing the flag matters even though the recogniser is removed, since a listener call may still
// be pending on a copied list.
GestureComponent::~GestureComponent() {
  *alive_ = false;
  if (GestureSystem* s = GestureSystem::current()) s->remove(recognizer_.get());
}

void GestureComponent::reflect(TypeBuilder<GestureComponent>& b) {
  b.field("minimumTouches", &GestureComponent::minimumTouches)
      .field("maximumTouches", &GestureComponent::maximumTouches)
      .field("onRecognized", &GestureComponent::onRecognized)
      .field("onCompleted", &GestureComponent::onCompleted);
}

void GestureComponent::listen() {
  // The lambda holds its own reference to the flag, so the flag can still be read after this
  // component is gone.
  recognizer_->onRecognized([this, alive = alive_](GestureRecognizer&) {
    if (*alive) send(onRecognized);
  });
  recognizer_->onCompleted([this, alive = alive_](GestureRecognizer&) {
    if (*alive) send(onCompleted);
  });
}

void GestureComponent::onEnable() {
  // Settings go in before registration, so the first frame the recogniser gets already uses them.
  recognizer_->setTouchRange(minimumTouches, maximumTouches);
  configure();
  if (GestureSystem* s = GestureSystem::current())
    s->add(recognizer_);
  else
    log::warning(
        cat("Gesture on '", object().name(), "' sees no touches: there is no gesture system"));
}

void GestureComponent::onDisable() {
  if (GestureSystem* s = GestureSystem::current()) s->remove(recognizer_.get());
}

void GestureComponent::send(const std::string& method) {
  if (method.empty()) return;
  Object& o = object();
  // A receiver may destroy other receivers: each is re-read through its ref.
  std::vector<Ref<Component>> receivers;
  for (std::size_t i = 0; i < o.componentCount(); ++i) {
    const TypeInfo* t = o.component(i)->typeInfo();
    // Components without type info cannot be searched by name and are passed over.
    if (t && t->findMethod(method)) receivers.emplace_back(o.component(i));
  }
  if (receivers.empty()) {
    log::warning(cat("Gesture on '", o.name(), "': no component has a method '", method, "'"));
    return;
  }
  for (auto& ref : receivers) {
    Component* c = ref.get();
    // An earlier call in this loop may have destroyed or disabled this receiver.
    if (!c || !c->isActiveAndEnabled()) continue;
    const MethodInfo* m = c->typeInfo()->findMethod(method);
    if (m->arg != ArgKind::None) {
      log::warning(cat("Gesture on '", o.name(), "': method '", method,
                       "' takes an argument; gestures call methods without one"));
      continue;
    }
    guarded(cat("Gesture call ", o.name(), ".", method, " failed: "), [&] { m->invoke(c, {}); });
  }
}

}  // namespace engine
