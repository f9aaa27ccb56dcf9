/*
 * Demo components that talk to the host through hostCall. DemoLauncher reports its start, then a
 * routine waits, loads the next scene in the background and releases its activation near the end.
 * DemoResponder reports the scene it runs in and answers Ping with Pong.
 */
#include "orvel/app/DemoLauncher.h"

#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/scene/Register.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"

namespace orvel {

namespace {
// Runs the call under a guard whose message names the method; with no current bridge the call is
// dropped.
void hostCall(const std::string& cls, const std::string& method, std::vector<std::string> args) {
  engine::guarded(engine::cat("Host call ", method, " failed: "), [&] {
    if (auto* h = engine::HostBridge::current()) h->callWithActivity(cls, method, std::move(args));
  });
}
}  // namespace

void DemoLauncher::reflect(engine::TypeBuilder<DemoLauncher>& t) {
  t.field("nextScene", &DemoLauncher::nextScene)
      .field("waitSeconds", &DemoLauncher::waitSeconds)
      .field("hostClass", &DemoLauncher::hostClass);
}

void DemoLauncher::start() {
  hostCall(hostClass, "demoStarted", {std::to_string(world()->frameCount())});
  startRoutine("loadNext", loadNext());
}

engine::Routine DemoLauncher::loadNext() {
  co_await engine::seconds(waitSeconds);
  auto* scenes = engine::SceneManager::current();
  if (!scenes) co_return;
  std::shared_ptr<engine::SceneLoadOperation> op = scenes->loadSceneAsync(nextScene);
  op->setAllowSceneActivation(false);
  // No percentage equals -1, so the first pass logs even 0; later passes log only when the rounded
  // value changes.
  int lastPercent = -1;
  while (!op->isDone()) {
    int percent = static_cast<int>(std::lround(op->progress() * 100));
    if (percent != lastPercent) {
      engine::log::info(engine::cat("Loading ", nextScene, ": ", percent, " %"));
      lastPercent = percent;
    }
    // Releases the hold set before the loop; without it the scene would stay held while the loop
    // waits on isDone.
    if (op->progress() >= 0.9f) op->setAllowSceneActivation(true);
    co_await engine::nextFrame();
  }
  // Only a failure is reported here.
  if (!op->error().empty()) hostCall(hostClass, "demoFailed", {op->error()});
}

void DemoResponder::reflect(engine::TypeBuilder<DemoResponder>& t) {
  t.field("hostClass", &DemoResponder::hostClass).field("pings", &DemoResponder::pings);
  t.method("Ping", &DemoResponder::Ping);
}

void DemoResponder::start() {
  hostCall(hostClass, "demoSceneLoaded",
           {world()->activeScene().name(), std::to_string(world()->frameCount())});
}

void DemoResponder::Ping(std::string arg) {
  ++pings;
  hostCall(hostClass, "Pong", {arg, std::to_string(pings)});
}

void registerDemoTypes() {
  engine::registerComponent<DemoLauncher>("DemoLauncher");
  engine::registerComponent<DemoResponder>("DemoResponder");
}

}  // namespace orvel
