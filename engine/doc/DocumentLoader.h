// Builds scene objects from documents: scenes and template objects as JSON
// (docs/document-format.md). A document either loads whole or not at all: the tree is built
// detached, every reference is resolved and checked, and only then handed to the caller. A bad
// document gives one error that names the document, the object, the component and the field.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Asset.h"
#include "engine/scene/Object.h"

namespace engine {

class AssetSource;

struct DocumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DocumentLoader {
 public:
  static constexpr int kFormatVersion = 1;

  // The root objects of the document, detached (no world, no lifecycle calls yet). `assets`
  // resolves {"asset": path} values; null means the document may not name assets.
  static std::vector<std::unique_ptr<Object>> build(const nlohmann::json& document,
                                                    const std::string& documentName,
                                                    AssetSource* assets);
  // Parses (with the JSON limits) and builds.
  static std::vector<std::unique_ptr<Object>> buildFromText(std::string_view text,
                                                            const std::string& documentName,
                                                            AssetSource* assets);
};

// A template object: a detached hierarchy kept to be instantiated, never itself in a scene.
class TemplateObject : public Asset {
 public:
  static constexpr std::string_view kAssetType = "Template";
  std::string_view assetType() const override { return kAssetType; }
  explicit TemplateObject(std::unique_ptr<Object> root) : root_(std::move(root)) {}
  // Null once the template was destroyed with its bundle.
  const Object* root() const { return root_.get(); }
  Object* root() { return root_.get(); }
  void clear() { root_.reset(); }

 private:
  std::unique_ptr<Object> root_;
};

// Registers the loaders for "Text" and "Template" assets. Called once at start-up.
void registerDocumentAssetLoaders();

}  // namespace engine
