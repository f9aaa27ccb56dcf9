// Bundle files: zip archives holding a manifest, template object documents and their assets
// (docs/bundle-format.md). Opened asynchronously from a path; template objects are loaded by name
// (or the main one) and kept until the bundle is released, either keeping what was taken from it
// or destroying it too.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/WorkerOperation.h"

namespace engine {

class ZipReader;

struct BundleManifest {
  static constexpr int kFormatVersion = 1;
  int version = 1;
  std::string name;
  std::string kind;  // what the product uses it as: "particle", "filter", ...
  std::string main;  // the main template object's name
  std::map<std::string, std::string> objects;  // template object name -> document entry
};

class Bundle : public AssetSource, public std::enable_shared_from_this<Bundle> {
 public:
  // Opens and validates the archive and its manifest. Throws std::runtime_error naming the file.
  static std::shared_ptr<Bundle> open(const std::filesystem::path& path);
  // The same for a bundle file already read (one that is itself an asset of a folder); `label`
  // names it in messages.
  static std::shared_ptr<Bundle> fromBytes(std::vector<std::uint8_t> bytes,
                                           const std::string& label);
  ~Bundle() override;

  const BundleManifest& manifest() const { return manifest_; }
  const std::filesystem::path& file() const { return file_; }
  std::vector<std::string> objectNames() const;
  std::vector<std::string> entryNames() const;

  // Loads (once) and returns a template object; "" = the main one. Throws std::runtime_error.
  std::shared_ptr<TemplateObject> loadObject(const std::string& name);
  bool released() const { return released_; }
  // Closes the archive. With destroyObjects the template objects taken from it are emptied too
  // (instances already in a scene stay); without, they stay usable for later instantiation.
  void release(bool destroyObjects);

  std::string describe() const override;
  std::vector<std::uint8_t> readBytes(const std::string& path) override;
  bool contains(const std::string& path) const override;

 private:
  Bundle() = default;
  // Checks the manifest and the entries it names; `where` names the archive in messages.
  void readManifest(const std::string& where);
  std::filesystem::path file_;
  std::unique_ptr<ZipReader> zip_;
  BundleManifest manifest_;
  std::map<std::string, std::shared_ptr<TemplateObject>> loadedObjects_;
  bool released_ = false;
};

class BundleOpenOperation : public WorkerOperation {
 public:
  static std::shared_ptr<BundleOpenOperation> start(const std::filesystem::path& path);
  // Valid once done and ok().
  std::shared_ptr<Bundle> bundle() const { return bundle_; }

 private:
  std::shared_ptr<Bundle> bundle_;
};

// The document is read and parsed on a worker; objects are built on the main thread when done is
// published (building touches the object table, which is main-thread only).
class BundleObjectOperation : public AsyncOperation {
 public:
  static std::shared_ptr<BundleObjectOperation> start(std::shared_ptr<Bundle> bundle,
                                                      std::string name);
  bool isDone() const override;
  const std::string& error() const;
  // Valid once done and error() is empty.
  std::shared_ptr<TemplateObject> object() const;

 private:
  std::shared_ptr<Bundle> bundle_;
  std::string name_;
  mutable std::shared_ptr<TemplateObject> object_;
  mutable std::string error_;
  mutable bool built_ = false;
  std::shared_ptr<WorkerOperation> read_;
  std::shared_ptr<std::string> text_;
};

// Lets a document of the app's asset folder (a scene) name a bundle file as a template object:
// {"asset": "bundles/x.bundle"} is the main object of that bundle; other paths stay documents.
// Call once at start-up, after registerDocumentAssetLoaders.
void registerBundleAssetLoaders();

}  // namespace engine
