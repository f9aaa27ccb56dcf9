// Gesture recognisers as scene components, for documents: each owns one recogniser, registers
// it with the gesture system while enabled, and on its events calls the named methods (no
// argument, registered for reflection) on every component of its own object that has them.
// The receiver reads the deltas from the gesture component. C++ code may instead, or as well,
// listen on recognizer() directly.
#pragma once

#include <memory>
#include <string>

#include "engine/gestures/GestureRecognizer.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class GestureComponent : public Component {
 public:
  // Applied to the recogniser when the component is enabled; they start at the recogniser's own.
  int minimumTouches = 1;
  int maximumTouches = 1;
  // Method names; empty calls nothing.
  std::string onRecognized;
  std::string onCompleted;

  GestureComponent(const GestureComponent&) = delete;
  ~GestureComponent() override;

  void onEnable() override;
  void onDisable() override;

  GestureRecognizer& recognizer() const { return *recognizer_; }

  static void reflect(TypeBuilder<GestureComponent>& b);

 protected:
  explicit GestureComponent(std::shared_ptr<GestureRecognizer> recognizer);
  // A copy takes the fields and a fresh recogniser of its own.
  GestureComponent(const GestureComponent& other, std::shared_ptr<GestureRecognizer> recognizer);
  // The kind's own settings, applied on enable.
  virtual void configure() = 0;

 private:
  void listen();
  void send(const std::string& method);
  std::shared_ptr<GestureRecognizer> recognizer_;
  // Cleared when this component dies: a recogniser kept alive by a running frame must not call
  // into it then.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
