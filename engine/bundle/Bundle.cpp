/*
 * Opens a zip archive, checks its manifest, and serves template objects and raw entries from it.
 * Both ways of opening end in readManifest(), so a Bundle that reaches a caller has a valid
 * manifest whose object entries are present in the archive. loadObject() turns a name into an
 * entry, loads it and remembers the result until release(). The two operations move work to a
 * worker: one opens the bundle, the other reads a document there and then builds the object in
 * isDone(). Archive failures come out as std::runtime_error.
 */
#include "engine/bundle/Bundle.h"

#include <stdexcept>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/ZipReader.h"
#include "engine/core/Log.h"
#include "engine/doc/Json.h"

namespace engine {

namespace {

BundleManifest parseManifest(const std::vector<std::uint8_t>& bytes, const std::string& where) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto j = parseJson(text, where + ": manifest.json");
  // Throws every time, so each check may rely on those before it: get<int>() runs only once
  // "version" is known to be an integer.
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(where + ": manifest.json: " + why);
  };
  if (!j.is_object()) fail("not a JSON object");
  BundleManifest m;
  if (!j.contains("format") || j["format"] != "orvel.bundle")
    fail("\"format\" must be \"orvel.bundle\"");
  if (!j.contains("version") || !j["version"].is_number_integer())
    fail("\"version\" must be an integer");
  m.version = j["version"].get<int>();
  if (m.version < 1 || m.version > BundleManifest::kFormatVersion)
    fail("version " + std::to_string(m.version) + " is newer than this build reads (" +
         std::to_string(BundleManifest::kFormatVersion) + ")");
  // A missing key gives an empty string, while a key of another type is an error.
  auto str = [&](const char* key) -> std::string {
    if (!j.contains(key)) return {};
    if (!j[key].is_string()) fail(std::string("\"") + key + "\" must be a string");
    return j[key].get<std::string>();
  };
  m.name = str("name");
  m.kind = str("kind");
  m.main = str("main");
  if (!j.contains("objects") || !j["objects"].is_object())
    fail("\"objects\" must map names to documents");
  for (auto& [name, entry] : j["objects"].items()) {
    if (!entry.is_string()) fail("object '" + name + "' must name a document entry");
    m.objects[name] = entry.get<std::string>();
  }
  // An empty main is accepted here; loadObject("") is what fails for such a bundle.
  if (!m.main.empty() && !m.objects.count(m.main))
    fail("main object '" + m.main + "' is not listed");
  return m;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::open(const std::filesystem::path& path) {
  std::shared_ptr<Bundle> b(new Bundle());
  b->file_ = path;
  try {
    b->zip_ = std::make_unique<ZipReader>(ZipReader::open(path));
  } catch (const ArchiveError& e) {
    throw std::runtime_error(e.what());
  }
  b->readManifest(path.filename().string());
  return b;
}

std::shared_ptr<Bundle> Bundle::fromBytes(std::vector<std::uint8_t> bytes,
                                          const std::string& label) {
  std::shared_ptr<Bundle> b(new Bundle());
  b->file_ = label;
  try {
    b->zip_ = std::make_unique<ZipReader>(ZipReader::fromBytes(std::move(bytes), label));
  } catch (const ArchiveError& e) {
    throw std::runtime_error(e.what());
  }
  b->readManifest(label);
  return b;
}

// Looks up each listed entry now, so a missing document fails the opening instead of a later
// loadObject(). The documents themselves are not read or parsed here.
void Bundle::readManifest(const std::string& where) {
  if (!zip_->find("manifest.json")) throw std::runtime_error(where + ": no manifest.json");
  manifest_ = parseManifest(zip_->read("manifest.json"), where);
  for (auto& [name, entry] : manifest_.objects)
    if (!zip_->find(entry))
      throw std::runtime_error(where + ": object '" + name + "' names missing entry '" + entry +
                               "'");
}

Bundle::~Bundle() = default;

std::vector<std::string> Bundle::objectNames() const {
  std::vector<std::string> out;
  for (auto& [n, _] : manifest_.objects) out.push_back(n);
  return out;
}

std::vector<std::string> Bundle::entryNames() const {
  std::vector<std::string> out;
  if (zip_)
    for (auto& e : zip_->entries()) out.push_back(e.name);
  return out;
}

std::string Bundle::describe() const { return "bundle " + file_.filename().string(); }

// After release() there is no archive, so the answer is false for any path, where readBytes()
// throws.
bool Bundle::contains(const std::string& path) const { return zip_ && zip_->find(path); }

std::vector<std::uint8_t> Bundle::readBytes(const std::string& path) {
  if (!zip_) throw std::runtime_error(describe() + " is released");
  try {
    return zip_->read(path);
  } catch (const ArchiveError& e) {
    throw std::runtime_error(e.what());
  }
}

std::shared_ptr<TemplateObject> Bundle::loadObject(const std::string& requested) {
  if (released_) throw std::runtime_error(describe() + " is released");
  // The name is resolved before the cache lookup, so "" and the main object's own name share one
  // cached object.
  std::string name = requested.empty() ? manifest_.main : requested;
  if (name.empty()) throw std::runtime_error(describe() + " has no main object");
  auto it = loadedObjects_.find(name);
  if (it != loadedObjects_.end()) return it->second;
  auto entry = manifest_.objects.find(name);
  if (entry == manifest_.objects.end())
    throw std::runtime_error(describe() + " has no object named '" + name + "'");
  auto asset = load(entry->second, TemplateObject::kAssetType);
  auto t = std::dynamic_pointer_cast<TemplateObject>(asset);
  loadedObjects_[name] = t;
  return t;
}

// The order matters: objects are emptied while loaded() can still list them, and the map drops its
// references before releaseUnused() runs. The archive goes last, after which readBytes() and
// loadObject() throw. The manifest stays, so objectNames() still answers.
void Bundle::release(bool destroyObjects) {
  if (destroyObjects)
    for (auto& a : loaded())
      if (auto t = std::dynamic_pointer_cast<TemplateObject>(a)) t->clear();
  loadedObjects_.clear();
  releaseUnused();
  zip_.reset();
  released_ = true;
}

std::shared_ptr<BundleOpenOperation> BundleOpenOperation::start(const std::filesystem::path& path) {
  auto op = std::make_shared<BundleOpenOperation>();
  // The job writes bundle_ through a raw pointer, so the operation must stay alive until the job
  // ends. A throw from Bundle::open() leaves bundle_ null.
  run(op, [raw = op.get(), path] { raw->bundle_ = Bundle::open(path); });
  return op;
}

// Does not throw for an unknown name or a released bundle: the operation comes back already done
// with error() set, and no worker is started.
std::shared_ptr<BundleObjectOperation> BundleObjectOperation::start(std::shared_ptr<Bundle> bundle,
                                                                    std::string name) {
  auto op = std::make_shared<BundleObjectOperation>();
  op->bundle_ = std::move(bundle);
  op->name_ = std::move(name);
  // Reading and inflating the document happens on the worker; the archive read is thread-safe.
  auto read = std::make_shared<WorkerOperation>();
  auto text = std::make_shared<std::string>();
  op->read_ = read;
  op->text_ = text;
  std::string resolved = op->name_.empty() ? op->bundle_->manifest().main : op->name_;
  auto entry = op->bundle_->manifest().objects.find(resolved);
  if (entry == op->bundle_->manifest().objects.end() || op->bundle_->released()) {
    op->error_ =
        op->bundle_->describe() +
        (op->bundle_->released() ? " is released" : " has no object named '" + resolved + "'");
    // Makes isDone() return true at once, before it looks at read_, which was never run.
    op->built_ = true;
    return op;
  }
  std::string entryName = entry->second;
  // The job holds its own references to the bundle and the text, so it can finish even if the
  // caller drops the operation.
  WorkerOperation::run(read, [b = op->bundle_, entryName, text] {
    auto bytes = b->readBytes(entryName);
    text->assign(bytes.begin(), bytes.end());
  });
  return op;
}

// Polling drives the work: the first call after the read has finished builds the object on the
// calling thread, so that must be the main thread. Until some call does this, object() is null
// even though the worker is done.
bool BundleObjectOperation::isDone() const {
  if (built_) return true;
  if (!read_->isDone()) return false;
  // Set before building, so a failed build is not tried again and a nested call returns at once.
  // Later calls only report the stored result.
  built_ = true;
  if (!read_->error().empty()) {
    error_ = read_->error();
    return true;
  }
  try {
    object_ = bundle_->loadObject(name_);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
  return true;
}

void registerBundleAssetLoaders() {
  auto& loaders = AssetLoaders::global();
  const AssetLoader* found = loaders.find(TemplateObject::kAssetType);
  // Copied before add() registers the new loader under the same type, so the lambda keeps the
  // earlier loader to pass other paths on to. With none registered the copy is empty, which
  // becomes an error only when such a path is loaded.
  AssetLoader documents = found ? *found : AssetLoader{};
  loaders.add(std::string(TemplateObject::kAssetType),
              [documents](std::vector<std::uint8_t> bytes, const std::string& path,
                          AssetSource& from) -> std::shared_ptr<Asset> {
                // The match is on the exact ending, so "x.BUNDLE" is treated as a document.
                if (!path.ends_with(".bundle")) {
                  if (!documents) throw std::runtime_error("no loader for template documents");
                  return documents(std::move(bytes), path, from);
                }
                // Building the object loads everything it references from the archive, so
                // the archive is closed again as soon as the object is built.
                std::shared_ptr<Bundle> bundle = Bundle::fromBytes(std::move(bytes), path);
                return bundle->loadObject("");
              });
}

const std::string& BundleObjectOperation::error() const { return error_; }

std::shared_ptr<TemplateObject> BundleObjectOperation::object() const { return object_; }

}  // namespace engine
