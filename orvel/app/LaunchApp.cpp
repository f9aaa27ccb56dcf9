/*
 * Sets the launch in motion: on awake the launcher records itself, hands its settings to the host
 * and starts a routine that waits and then loads the preview scene in the background. The wait is
 * read from the waitingTime preference, which waitingLuanchTime writes for a later launch.
 * LaunchApp and PreviewLauncher both create their load with activation held back, then await
 * watchSceneLoad, which releases it. LaunchNow1 and LaunchMyScene take a shorter path through
 * loadScene, with no progress watch.
 */
#include "orvel/app/LaunchApp.h"

#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/HostCalls.h"

namespace orvel {

LaunchApp* LaunchApp::instance = nullptr;

namespace {
constexpr float kDefaultWaitSeconds = 1.0f;

// Without preferences this does nothing, and a failed write stays inside the guard, so the launch
// steps after it still run.
void setGoToMain() {
  if (auto* p = engine::Preferences::current())
    engine::guarded("Preference write failed: ", [p] { p->setInt("GoToMain", 1); });
}
}  // namespace

// The host gets bare values without field names, so inserting or moving an entry shifts what it
// finds at every later position.
std::vector<std::string> LaunchApp::launchSettings() const {
  return {
      THEME_COUNT_LINK, CAT_LINK, THEME_LINK, SONG_CAT, SONG_FILE,     WHAT_S_NEW_UPDATE_COUNTER,
      APP_ID,           APP_TAG,  CAT_ID_TAG, SONG_TAG, ALL_THEME_LINK};
}

void LaunchApp::reflect(engine::TypeBuilder<LaunchApp>& t) {
  t.field("THEME_COUNT_LINK", &LaunchApp::THEME_COUNT_LINK)
      .field("CAT_LINK", &LaunchApp::CAT_LINK)
      .field("THEME_LINK", &LaunchApp::THEME_LINK)
      .field("SONG_CAT", &LaunchApp::SONG_CAT)
      .field("SONG_FILE", &LaunchApp::SONG_FILE)
      .field("WHAT_S_NEW_UPDATE_COUNTER", &LaunchApp::WHAT_S_NEW_UPDATE_COUNTER)
      .field("APP_ID", &LaunchApp::APP_ID)
      .field("APP_TAG", &LaunchApp::APP_TAG)
      .field("CAT_ID_TAG", &LaunchApp::CAT_ID_TAG)
      .field("SONG_TAG", &LaunchApp::SONG_TAG)
      .field("ALL_THEME_LINK", &LaunchApp::ALL_THEME_LINK);
  t.method("LaunchNow1", &LaunchApp::LaunchNow1)
      .method("waitingLuanchTime", &LaunchApp::waitingLuanchTime)
      .method("SwitchScene", &LaunchApp::SwitchScene)
      .method("EnablePanel", &LaunchApp::EnablePanel);
}

void LaunchApp::awake() {
  // With several launchers, the one that awoke last holds the pointer.
  instance = this;
  setGoToMain();
  hostCall("InitilizeAppData", launchSettings(), "Error Launch ");
  startRoutine("sceneRoutine", sceneRoutine());
}

void LaunchApp::onDestroy() {
  // An earlier launcher destroyed after a newer one awoke must leave the newer one's pointer
  // alone.
  if (instance == this) instance = nullptr;
}

engine::Routine LaunchApp::sceneRoutine() {
  float wait = kDefaultWaitSeconds;
  auto* prefs = engine::Preferences::current();
  if (prefs) {
    wait = prefs->getFloat("waitingTime", kDefaultWaitSeconds);
    // A hand-edited or older file may hold any number; one out of range would hold every launch.
    if (!(wait >= 0 && wait <= engine::limits::kLaunchMaxWaitSeconds)) {
      // The negated range test also brings a NaN here, since NaN fails both comparisons.
      engine::log::error(engine::cat("Waiting Time Error: stored waitingTime ", wait,
                                     " is not 0 to ", engine::limits::kLaunchMaxWaitSeconds,
                                     " seconds; waiting ", kDefaultWaitSeconds));
      wait = kDefaultWaitSeconds;
    }
  } else {
    // The wait stays at the 1 second default and the launch goes on.
    engine::log::error("Waiting Time Error");
  }
  co_await engine::seconds(wait);
  // Fetched after the wait, so no scene manager pointer is held while the routine is suspended.
  auto* scenes = engine::SceneManager::current();
  if (!scenes) co_return;
  // Kept in a member so that SwitchScene can reach the load while this routine is suspended.
  async = scenes->loadSceneAsync(kPreviewScene);
  // Activation is held back before the first suspension, so no frame passes with the new scene
  // free to take over.
  async->setAllowSceneActivation(false);
  engine::Routine watch = watchSceneLoad(async);
  co_await watch;
}

// The operation is taken by value: the coroutine's own share keeps it alive across frames even if
// the caller's pointer is replaced. One line is logged per frame, so a progress of 0.456 prints as
// 46 %.
engine::Routine watchSceneLoad(std::shared_ptr<engine::SceneLoadOperation> op) {
  while (!op->isDone()) {
    engine::log::info(engine::cat("Loading ", op->sceneName(), ": ",
                                  static_cast<int>(std::lround(op->progress() * 100)), " %"));
    if (op->progress() >= 0.9f) op->setAllowSceneActivation(true);
    co_await engine::nextFrame();
  }
}

// Sends the settings again, as awake did, and leaves the scene change to a routine so that the
// button's handler returns at once.
void LaunchApp::LaunchNow1() {
  hostCall("InitilizeAppData", launchSettings(), "Error Launch ");
  setGoToMain();
  startRoutine("launchNow", launchNowRoutine());
}

// The scene load is requested before the host is called, and the host call is made even when there
// is no scene manager, unlike in sceneRoutine, which ends there.
engine::Routine LaunchApp::launchNowRoutine() {
  co_await engine::seconds(1.0);
  setGoToMain();
  if (auto* scenes = engine::SceneManager::current()) scenes->loadScene(kPreviewScene);
  hostCall("LuanchApp", {}, "Error Launch1 ");
}

// Stores the wait for the next sceneRoutine that reads it; a wait already running keeps its
// length. The text "2.5" is stored as 2.5, while "abc" or "-1" is logged and changes nothing.
void LaunchApp::waitingLuanchTime(std::string seconds) {
  auto v = engine::parseDouble(seconds);
  // The empty result must be tested first, because the comparisons after it dereference the value.
  if (!v || *v < 0 || *v > engine::limits::kLaunchMaxWaitSeconds) {
    engine::log::error(
        engine::cat("Waiting Time Error: '", seconds, "' is not a number of seconds from 0 to ",
                    engine::limits::kLaunchMaxWaitSeconds, "; the stored wait stays"));
    return;
  }
  if (auto* p = engine::Preferences::current())
    engine::guarded("Waiting Time Error ",
                    [&] { p->setFloat("waitingTime", static_cast<float>(*v)); });
}

// Releases the scene without waiting for the 90 % mark in watchSceneLoad. Before the load exists,
// or once it is done, the call has no effect.
void LaunchApp::SwitchScene(std::string) {
  if (async && !async->isDone()) async->setAllowSceneActivation(true);
}

void LaunchApp::EnablePanel(std::string) {}

// The flag is set before the routine starts and is not cleared here, so disabling and enabling the
// component again does not start a second load.
void PreviewLauncher::onEnable() {
  if (launched_) return;
  launched_ = true;
  setGoToMain();
  startRoutine("load", load());
}

// Follows the same hold-and-watch order as LaunchApp::sceneRoutine, but the operation lives only
// in this coroutine, out of reach of SwitchScene.
engine::Routine PreviewLauncher::load() {
  co_await engine::nextFrame();
  auto* scenes = engine::SceneManager::current();
  if (!scenes) co_return;
  auto op = scenes->loadSceneAsync(kPreviewScene);
  op->setAllowSceneActivation(false);
  engine::Routine watch = watchSceneLoad(op);
  co_await watch;
}

void ApplicationLauncher::reflect(engine::TypeBuilder<ApplicationLauncher>& t) {
  t.field("FeelTheMusic_Panel", &ApplicationLauncher::FeelTheMusic_Panel);
  t.method("LaunchMyScene", &ApplicationLauncher::LaunchMyScene);
}

// The panel is shown before the load is requested, and a missing panel does not stop the load.
void ApplicationLauncher::LaunchMyScene(std::string) {
  if (auto* panel = FeelTheMusic_Panel.get()) panel->setActive(true);
  if (auto* scenes = engine::SceneManager::current()) scenes->loadScene(kPreviewScene);
}

void PanelHider::reflect(engine::TypeBuilder<PanelHider>& t) {
  t.method("UIDisabe", &PanelHider::UIDisabe);
}

void PanelHider::UIDisabe() { object().setActive(false); }

}  // namespace orvel
