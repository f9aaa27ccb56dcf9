/*
 * Loads named JSON scenes into the world, either at once or through a list of pending operations.
 * Both routes read the document, build its root objects and only then switch scenes, so a failed
 * read or build leaves the active scene in place. Background operations move on when the world's
 * Loads stage runs poll().
 */
#include "engine/doc/SceneManager.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/doc/Json.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
SceneManager* gCurrent = nullptr;

// Dots and slashes are refused, so a checked name such as level_2 adds exactly one file name to
// the scene folder in pathOf().
bool validSceneName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}
}  // namespace

SceneManager::SceneManager(World& world, std::filesystem::path sceneDir, AssetSource* appAssets)
    : world_(world), dir_(std::move(sceneDir)), assets_(appAssets) {
  hook_ = world_.addStageHook(Stage::Loads, [this] { poll(); });
  gCurrent = this;
}

SceneManager::~SceneManager() {
  // The hook's lambda holds a raw this, so it must not outlive the manager.
  world_.removeStageHook(hook_);
  if (gCurrent == this) gCurrent = nullptr;
}

SceneManager* SceneManager::current() { return gCurrent; }

std::filesystem::path SceneManager::pathOf(const std::string& name) const {
  return dir_ / (name + ".json");
}

bool SceneManager::exists(const std::string& name) const {
  return validSceneName(name) && std::filesystem::is_regular_file(pathOf(name));
}

const std::string& SceneManager::activeSceneName() const { return world_.activeScene().name(); }

bool SceneManager::loadScene(const std::string& name) {
  try {
    if (!validSceneName(name)) throw DocumentError("'" + name + "' is not a scene name");
    auto doc = readJsonFile(pathOf(name).string());
    auto roots = DocumentLoader::build(doc, "scene " + name, assets_);
    world_.switchScene(name, std::move(roots));
    return true;
  } catch (const std::exception& e) {
    log::error(cat("Scene '", name, "' not loaded: ", e.what()));
    lastFailure_ = cat(name, ": ", e.what());
    return false;
  }
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = name;
  op->document_ = std::make_shared<nlohmann::json>();
  op->read_ = std::make_shared<WorkerOperation>();
  // Queued before the name check so that poll() also logs and finishes an operation whose name is
  // refused.
  pending_.push_back(op);
  if (!validSceneName(name)) {
    op->error_ = "'" + name + "' is not a scene name";
    return op;
  }
  std::string path = pathOf(name).string();
  WorkerOperation::run(op->read_, [doc = op->document_, path] { *doc = readJsonFile(path); });
  return op;
}

void SceneManager::poll() {
  for (std::size_t i = 0; i < pending_.size();) {
    auto op = pending_[i];
    // An operation refused for its name has no read running, so its error is tested before
    // isDone().
    if (op->error_.empty()) {
      if (!op->read_->isDone()) {
        ++i;
        continue;
      }
      op->error_ = op->read_->error();
    }
    op->progress_ = 0.9f;
    // Only a good read waits for activation; a failed one finishes even while activation is off.
    if (op->error_.empty() && !op->allow_) {
      ++i;
      continue;
    }
    // The local op keeps the operation alive past the erase, and i stays put because the next
    // entry moves into its place.
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    if (op->error_.empty()) {
      try {
        auto roots = DocumentLoader::build(*op->document_, "scene " + op->name_, assets_);
        world_.switchScene(op->name_, std::move(roots));
      } catch (const std::exception& e) {
        op->error_ = e.what();
      }
    }
    op->document_.reset();
    if (!op->error_.empty()) {
      log::error(cat("Scene '", op->name_, "' not loaded: ", op->error_));
      lastFailure_ = cat(op->name_, ": ", op->error_);
    }
    op->progress_ = 1.0f;
    op->done_ = true;
  }
}

}  // namespace engine
