// Where documents find the assets they name: a bundle's entries or the app's asset folder. Each
// asset kind registers a loader that turns bytes into an asset; a source caches what it loaded
// so that two references to one path share one asset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Asset.h"

namespace engine {

class AssetSource;

using AssetLoader = std::function<std::shared_ptr<Asset>(
    std::vector<std::uint8_t> bytes, const std::string& path, AssetSource& from)>;

class AssetLoaders {
 public:
  static AssetLoaders& global();
  void add(std::string type, AssetLoader loader);
  const AssetLoader* find(std::string_view type) const;

 private:
  std::map<std::string, AssetLoader, std::less<>> loaders_;
};

class AssetSource {
 public:
  AssetSource();
  virtual ~AssetSource();
  AssetSource(const AssetSource&) = delete;
  AssetSource& operator=(const AssetSource&) = delete;
  // Names the source in messages: a bundle's file name or the asset folder.
  virtual std::string describe() const = 0;
  // The bytes of an entry; throws std::runtime_error when absent or unreadable.
  virtual std::vector<std::uint8_t> readBytes(const std::string& path) = 0;
  virtual bool contains(const std::string& path) const = 0;

  // Loads (or returns the cached) asset of that kind. Throws std::runtime_error naming the
  // source and path on failure.
  std::shared_ptr<Asset> load(const std::string& path, std::string_view type);
  // Forgets cached assets that nothing else holds; returns how many were released.
  std::size_t releaseUnused();
  // Every cached asset, for listings.
  std::vector<std::shared_ptr<Asset>> loaded() const;
  // releaseUnused on every source alive in the process (the memory clean-up after loads).
  static std::size_t releaseUnusedEverywhere();

 private:
  mutable std::mutex cacheMutex_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Asset>> cache_;
};

// The app's own assets: files under a folder. Paths are relative, "/"-separated, and may not
// leave the folder.
class DirectoryAssetSource : public AssetSource {
 public:
  explicit DirectoryAssetSource(std::filesystem::path root) : root_(std::move(root)) {}
  std::string describe() const override { return root_.string(); }
  std::vector<std::uint8_t> readBytes(const std::string& path) override;
  bool contains(const std::string& path) const override;
  // Resolves a relative path inside the folder; throws for absolute paths or "..".
  std::filesystem::path resolve(const std::string& path) const;

 private:
  std::filesystem::path root_;
};

// Reads a whole file, bounded; throws std::runtime_error naming the file.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes);

}  // namespace engine
