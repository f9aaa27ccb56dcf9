// Scenes by name: scenes/<name>.json documents, loaded at once or in the background. A background
// load reads and parses on a worker, then waits at progress 0.9 until its activation is allowed;
// activation builds the objects on the main thread and switches the active scene (objects marked
// to survive stay).
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"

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
  std::atomic<float> progress_{0};
  std::atomic<bool> parsed_{false};
  bool allow_ = true;
  bool done_ = false;
  std::mutex mutex_;  // guards document_ and error_ between the worker and the main thread
  nlohmann::json document_;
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

 private:
  void poll();
  World& world_;
  std::filesystem::path dir_;
  AssetSource* assets_;
  int hook_ = 0;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
};

}  // namespace engine
