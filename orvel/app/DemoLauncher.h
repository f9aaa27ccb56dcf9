// The demo scenes' components: a launcher that tells the host it started, waits, loads the next
// scene in the background with its activation held until 90 %, and a responder in that scene
// that answers host messages with host calls. They show a host how the core talks.
#pragma once

#include <memory>
#include <string>

#include "engine/doc/SceneManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

class DemoLauncher : public engine::Component {
 public:
  std::string nextScene = "demo_next";
  float waitSeconds = 0.5f;
  std::string hostClass = "org.orvel.DemoHost";

  void start() override;
  static void reflect(engine::TypeBuilder<DemoLauncher>& t);

 private:
  engine::Routine loadNext();
};

class DemoResponder : public engine::Component {
 public:
  std::string hostClass = "org.orvel.DemoHost";
  int pings = 0;

  void start() override;
  void Ping(std::string arg);
  static void reflect(engine::TypeBuilder<DemoResponder>& t);
};

void registerDemoTypes();

}  // namespace orvel
