/*
 * Loads assets by path and type through registered loaders and caches the results per source. A
 * load checks the cache, finds the loader, confirms the path exists, reads the bytes, decodes them
 * and stores the asset. Each source also enters itself in a process-wide list, so unused assets
 * can be dropped from all of them at once. Failures along the way surface as exceptions naming the
 * asset or its kind.
 */
#include "engine/doc/AssetSource.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine {

AssetLoaders& AssetLoaders::global() {
  static AssetLoaders l;
  return l;
}

void AssetLoaders::add(std::string type, AssetLoader loader) {
  // A second loader for the same type replaces the first. No lock is taken, so registration must
  // be over before other threads load.
  loaders_[std::move(type)] = std::move(loader);
}

const AssetLoader* AssetLoaders::find(std::string_view type) const {
  auto it = loaders_.find(type);
  return it == loaders_.end() ? nullptr : &it->second;
}

namespace {
std::mutex& sourcesMutex() {
  static std::mutex m;
  return m;
}
std::vector<AssetSource*>& sources() {
  static std::vector<AssetSource*> list;
  return list;
}
}  // namespace

AssetSource::AssetSource() {
  std::lock_guard lock(sourcesMutex());
  sources().push_back(this);
}

AssetSource::~AssetSource() {
  std::lock_guard lock(sourcesMutex());
  auto& list = sources();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::size_t AssetSource::releaseUnusedEverywhere() {
  std::lock_guard lock(sourcesMutex());
  std::size_t n = 0;
  // The list's mutex is taken before each source's cacheMutex_. Code holding a cacheMutex_ must
  // therefore not create or destroy a source.
  for (AssetSource* s : sources()) n += s->releaseUnused();
  return n;
}

std::shared_ptr<Asset> AssetSource::load(const std::string& path, std::string_view type) {
  auto key = std::make_pair(path, std::string(type));
  {
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
  }
  // The cache lock is released by now: the loader receives this source and can call load for
  // another asset without deadlocking.
  const AssetLoader* loader = AssetLoaders::global().find(type);
  if (!loader) throw std::runtime_error(cat("no loader for assets of kind '", type, "'"));
  if (!contains(path)) throw std::runtime_error(cat("asset '", path, "' is not in ", describe()));
  std::shared_ptr<Asset> asset;
  try {
    asset = (*loader)(readBytes(path), path, *this);
  } catch (const std::exception& e) {
    throw std::runtime_error(cat("asset '", path, "' in ", describe(), ": ", e.what()));
  }
  if (!asset)
    throw std::runtime_error(cat("asset '", path, "' in ", describe(), " could not be loaded"));
  asset->setPath(path);
  // Only successful loads reach the cache, so a failed one is tried afresh next time.
  std::lock_guard lock(cacheMutex_);
  cache_[key] = asset;
  return asset;
}

std::size_t AssetSource::releaseUnused() {
  std::lock_guard lock(cacheMutex_);
  std::size_t n = 0;
  for (auto it = cache_.begin(); it != cache_.end();) {
    // A count of 1 means the cache holds the last reference. An asset still referenced by another
    // one stays, even if that other is erased later in this pass.
    if (it->second.use_count() == 1) {
      it = cache_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

std::vector<std::shared_ptr<Asset>> AssetSource::loaded() const {
  std::lock_guard lock(cacheMutex_);
  std::vector<std::shared_ptr<Asset>> out;
  for (auto& [k, a] : cache_) out.push_back(a);
  return out;
}

std::filesystem::path DirectoryAssetSource::resolve(const std::string& path) const {
  std::filesystem::path p(path);
  // Appending an absolute path with / would discard root_ altogether, so it is refused here.
  if (path.empty() || p.is_absolute() || path.find('\\') != std::string::npos)
    throw std::runtime_error(cat("asset path '", path, "' must be relative"));
  for (auto& part : p)
    if (part == "..")
      throw std::runtime_error(cat("asset path '", path, "' leaves the asset folder"));
  return root_ / p;
}

bool DirectoryAssetSource::contains(const std::string& path) const {
  try {
    return std::filesystem::is_regular_file(resolve(path));
  } catch (const std::exception&) {
    // A path that resolve refuses counts as absent, so load reports it as not in the source.
    return false;
  }
}

std::vector<std::uint8_t> DirectoryAssetSource::readBytes(const std::string& path) {
  return readFileBytes(resolve(path), limits::kFileRequestMaxBytes);
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(cat("'", path.string(), "' cannot be opened"));
  in.seekg(0, std::ios::end);
  // A failed tellg returns -1, which turns into a huge unsigned size and is stopped by the limit
  // before anything is allocated.
  auto size = static_cast<std::uint64_t>(in.tellg());
  if (size > maxBytes)
    throw std::runtime_error(cat("'", path.string(), "' is larger than ", maxBytes, " bytes"));
  in.seekg(0);
  std::vector<std::uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // Reading fewer bytes than measured sets the stream's fail state, so a file that shrank
  // meanwhile is an error.
  if (!in) throw std::runtime_error(cat("'", path.string(), "' could not be read"));
  return bytes;
}

}  // namespace engine
