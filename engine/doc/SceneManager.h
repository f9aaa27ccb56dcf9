// Scenes by name: scenes/<name>.json documents, loaded at once or in the background. A background
// load reads and parses on a worker, then waits at progress 0.9 until its activation is allowed;
// activation builds the objects on the main thread and switches the active scene (objects marked
// to survive stay).
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"
#include "engine/scene/WorkerOperation.h"

namespace engine {

class World;
class AssetSource;

class SceneLoadOperation : public AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  float progress() const override { return progress_; }
  // While false, the load stops at progress 0.9.
  void setAllowSceneActivation(bool allow) { allow_ = allow; }
  bool allowSceneActivation() const { return allow_; }
  const std::string& sceneName() const { return name_; }
  // Set when the load failed (the current scene then stays).
  const std::string& error() const { return error_; }

 private:
  friend class SceneManager;
  std::string name_;
  float progress_ = 0;
  bool allow_ = true;
  bool done_ = false;
  // Reads and parses on a worker; published in the load stage (waited for in headless runs, so
  // the frame of the switch does not depend on thread timing).
  std::shared_ptr<WorkerOperation> read_;
  std::shared_ptr<nlohmann::json> document_;
  std::string error_;
};

class SceneManager {
 public:
  SceneManager(World& world, std::filesystem::path sceneDir, AssetSource* appAssets);
  ~SceneManager();
  static SceneManager* current();

  bool exists(const std::string& name) const;
  std::filesystem::path pathOf(const std::string& name) const;
  // Replaces the active scene (at the end of the frame when called inside one). Returns false and
  // logs the error when the scene cannot be loaded; the current scene then stays.
  bool loadScene(const std::string& name);
  std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
  const std::string& activeSceneName() const;
  // "NAME: reason" of the last load that failed, at once or in the background; empty when none
  // has. A host waiting for a scene ends its wait on it.
  const std::string& lastFailure() const { return lastFailure_; }

 private:
  void poll();
  World& world_;
  std::filesystem::path dir_;
  AssetSource* assets_;
  int hook_ = 0;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
  std::string lastFailure_;
};

}  // namespace engine
