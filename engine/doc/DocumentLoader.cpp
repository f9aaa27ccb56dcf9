/*
 * Turns a JSON document into detached object trees, and registers the loaders for text and
 * template assets. A Builder serves one document: run() checks the top level, builds the roots
 * depth-first, then binds the references. The Builder is also the ReadContext handed to the field
 * readers, which call back into it to queue references and load assets. The path, component and
 * field names it keeps up to date are there for error messages. A failed check throws
 * DocumentError out of run(), which frees the trees built so far.
 */
#include "engine/doc/DocumentLoader.h"

#include <functional>
#include <set>
#include <unordered_map>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/FieldJson.h"
#include "engine/doc/Json.h"
#include "engine/scene/FieldType.h"
#include "engine/scene/Reflect.h"

namespace engine {

namespace {

using json = nlohmann::json;

// String and integer ids share one key space: the integer 7 and the string "7" both give the key
// 7, so they name the same entity and clash if both are declared.
std::string idKey(const json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

std::string typeNameOf(std::type_index t) {
  if (t == std::type_index(typeid(Object))) return "Object";
  if (const TypeInfo* info = TypeRegistry::global().find(t)) return info->name;
  return "component";
}

// The id table holds plain Entity pointers, so casts have to find out whether the target is an
// object or a component.
std::string describeEntity(Entity* e) {
  if (dynamic_cast<Object*>(e)) return "an object";
  if (auto* c = dynamic_cast<Component*>(e)) {
    const TypeInfo* t = c->typeInfo();
    return "a " + (t ? t->name : std::string("component"));
  }
  return "something else";
}

// Holds the state of a single build and is not reset afterwards, so a second document needs a new
// Builder. A template loaded as an asset gets its own through buildFromText.
class Builder : public ReadContext {
 public:
  Builder(std::string doc, AssetSource* assets) : doc_(std::move(doc)), assets_(assets) {}

  std::vector<std::unique_ptr<Object>> run(const json& document) {
    if (!document.is_object()) fail("the document is not a JSON object");
    for (auto& [key, _] : document.items())
      if (key != "format" && key != "version" && key != "objects")
        fail("unknown top-level key '" + key + "'");
    if (document.contains("version")) {
      const json& v = document["version"];
      if (!v.is_number_integer() || v.get<int>() < 1 ||
          v.get<int>() > DocumentLoader::kFormatVersion)
        fail("unsupported version " + v.dump() + " (this build reads up to " +
             std::to_string(DocumentLoader::kFormatVersion) + ")");
    }
    if (!document.contains("objects") || !document["objects"].is_array())
      fail("'objects' must be a list of objects");
    // Held locally until the end, so an exception from buildObject() or resolve() destroys the
    // finished roots.
    std::vector<std::unique_ptr<Object>> roots;
    for (auto& o : document["objects"]) roots.push_back(buildObject(o, ""));
    // Has to wait for the last root, because a reference may name something that comes later in
    // the document or sits under another root.
    resolve();
    return roots;
  }

  // Checks just the kind of the id; whether it exists is found out in resolve(). The location is
  // stored as text now, since the current path, component and field will have changed by then.
  void deferRef(const json& id, std::type_index expected,
                std::function<bool(Entity*)> bind) override {
    if (!id.is_string() && !id.is_number_integer())
      throw FieldError("a reference id must be a string or an integer");
    deferred_.push_back({idKey(id), expected, std::move(bind), where()});
  }

  // Rewraps what the source throws as FieldError, so the callers can add the list index, record
  // field and location. A failure in a nested template therefore reads as the outer location
  // followed by the inner document's own message.
  std::shared_ptr<Asset> asset(const std::string& path, std::string_view type) override {
    if (!assets_) throw FieldError("this document cannot name assets");
    try {
      return assets_->load(path, type);
    } catch (const std::exception& e) {
      throw FieldError(e.what());
    }
  }

 private:
  // bind keeps the address of the field to fill, so that storage must not move or be resized
  // before resolve() has run.
  struct Deferred {
    std::string id;
    std::type_index expected;
    std::function<bool(Entity*)> bind;
    std::string where;
  };

  [[noreturn]] void fail(const std::string& message) const {
    std::string w = where();
    throw DocumentError(doc_ + ": " + (w.empty() ? "" : w + ": ") + message);
  }

  // Path Menu/Play, component Label and field size give: object 'Menu/Play', component 'Label',
  // field 'size'. Empty parts are skipped, which is why the builders clear component_ and field_
  // when done; a stale name would show up in a later, unrelated error.
  std::string where() const {
    std::string w;
    if (!objectPath_.empty()) w = "object '" + objectPath_ + "'";
    if (!component_.empty()) w += ", component '" + component_ + "'";
    if (!field_.empty()) w += ", field '" + field_ + "'";
    return w;
  }

  // Ids are optional but unique over the whole document, with objects and components in one table.
  // The stored pointer does not own the entity, and it stays valid when the entity's unique_ptr is
  // moved to its parent.
  void registerId(const json& node, Entity* e) {
    if (!node.contains("id")) return;
    const json& id = node["id"];
    if (!id.is_string() && !id.is_number_integer()) fail("'id' must be a string or an integer");
    if (!ids_.emplace(idKey(id), e).second) fail("id " + id.dump() + " is used twice");
  }

  // Reads an optional key with the same code as reflected fields, T choosing the FieldType. An
  // absent key returns the fallback. field_ is set just for the duration of the read, so that
  // fail() can name the key.
  template <typename T>
  T read(const json& node, const char* key, T fallback) {
    if (!node.contains(key)) return fallback;
    T v = fallback;
    field_ = key;
    try {
      readValue(fieldTypeOf<T>(), &v, node[key], *this);
    } catch (const FieldError& e) {
      fail(e.what());
    }
    field_.clear();
    return v;
  }

  void readTransform(Object& o, const json& node) {
    if (node.contains("transform")) {
      const json& t = node["transform"];
      if (!t.is_object()) fail("'transform' must be an object");
      for (auto& [key, _] : t.items())
        if (key != "position" && key != "rotation" && key != "scale")
          fail("unknown transform key '" + key + "'");
      auto& tr = o.transform();
      // Once a transform entry is present, a key missing from it is set to its default instead of
      // being left alone.
      tr.setLocalPosition(read<Vec3>(t, "position", {}));
      tr.setLocalRotation(read<Quat>(t, "rotation", {}));
      tr.setLocalScale(read<Vec3>(t, "scale", Vec3::one()));
    }
    if (node.contains("rect")) {
      const json& r = node["rect"];
      if (!r.is_object()) fail("'rect' must be an object");
      static const std::set<std::string> keys = {"anchorMin", "anchorMax",        "pivot",
                                                 "sizeDelta", "anchoredPosition", "offsetMin",
                                                 "offsetMax"};
      for (auto& [key, _] : r.items())
        if (!keys.count(key)) fail("unknown rect key '" + key + "'");
      auto& tr = o.transform();
      tr.setRect(true);
      // For these five values the fallback is what the transform holds now, so an absent key
      // writes the current value back.
      tr.setAnchorMin(read<Vec2>(r, "anchorMin", tr.anchorMin()));
      tr.setAnchorMax(read<Vec2>(r, "anchorMax", tr.anchorMax()));
      tr.setPivot(read<Vec2>(r, "pivot", tr.pivot()));
      tr.setSizeDelta(read<Vec2>(r, "sizeDelta", tr.sizeDelta()));
      tr.setAnchoredPosition(read<Vec2>(r, "anchoredPosition", tr.anchoredPosition()));
      // The offsets come after the other rect values and are set only when named, so there is no
      // default that could act on the size and position just applied.
      if (r.contains("offsetMin")) tr.setOffsetMin(read<Vec2>(r, "offsetMin", {}));
      if (r.contains("offsetMax")) tr.setOffsetMax(read<Vec2>(r, "offsetMax", {}));
    }
  }

  // The counter covers the whole document, children included. Recursion goes as deep as children
  // are nested; for text input the parser's depth limit bounds that.
  std::unique_ptr<Object> buildObject(const json& node, const std::string& parentPath) {
    if (++objectCount_ > limits::kDocumentMaxObjects)
      fail("more than " + std::to_string(limits::kDocumentMaxObjects) + " objects");
    if (!node.is_object()) fail("an object entry must be a JSON object");
    std::string name = "Object";
    if (node.contains("name")) {
      if (!node["name"].is_string()) fail("'name' must be a string");
      name = node["name"].get<std::string>();
    }
    std::string savedPath = objectPath_;
    // In the recursive call parentPath is a reference to objectPath_ itself, so it must not be
    // used after this assignment. A child Play of the root Menu gets the path Menu/Play.
    objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
    static const std::set<std::string> keys = {"id",        "name", "active",     "layer",
                                               "transform", "rect", "components", "children"};
    for (auto& [key, _] : node.items())
      if (!keys.count(key)) fail("unknown key '" + key + "'");
    auto obj = std::make_unique<Object>(name);
    registerId(node, obj.get());
    obj->setActive(read<bool>(node, "active", true));
    obj->setLayer(read<int>(node, "layer", 0));
    readTransform(*obj, node);
    if (node.contains("components")) {
      if (!node["components"].is_array()) fail("'components' must be a list");
      for (auto& c : node["components"]) buildComponent(*obj, c);
    }
    if (node.contains("children")) {
      if (!node["children"].is_array()) fail("'children' must be a list");
      for (auto& c : node["children"]) {
        auto child = buildObject(c, objectPath_);
        obj->addDetachedChild(std::move(child));
      }
    }
    objectPath_ = savedPath;
    return obj;
  }

  // The component is attached to obj last, after its fields are read; if a field fails, comp still
  // owns it and frees it.
  void buildComponent(Object& obj, const json& node) {
    if (!node.is_object() || !node.contains("type") || !node["type"].is_string())
      fail("a component entry needs a \"type\" string");
    std::string type = node["type"].get<std::string>();
    component_ = type;
    static const std::set<std::string> keys = {"id", "type", "enabled", "fields"};
    for (auto& [key, _] : node.items())
      if (!keys.count(key)) fail("unknown key '" + key + "'");
    const TypeInfo* info = TypeRegistry::global().find(type);
    // A registered type that has no create function cannot be built from a document and is
    // reported like an unregistered one.
    if (!info || !info->create) fail("unknown component type '" + type + "'");
    auto comp = info->create();
    registerId(node, comp.get());
    comp->setEnabled(read<bool>(node, "enabled", true));
    if (node.contains("fields")) {
      const json& fields = node["fields"];
      if (!fields.is_object()) fail("'fields' must be an object");
      for (auto& [key, value] : fields.items()) {
        field_ = key;
        const FieldInfo* f = info->findField(key);
        if (!f) fail("no such field on " + type);
        try {
          readField(*f, comp.get(), value, *this);
        } catch (const FieldError& e) {
          fail(e.what());
        } catch (const std::exception& e) {
          // Catches what is not a FieldError, such as the exception std::stoul throws in readColor
          // when a pair has no hex digit, so that it gets a location too.
          fail(e.what());
        }
      }
      field_.clear();
    }
    obj.addComponent(std::move(comp));
    component_.clear();
  }

  // Throws with the stored d.where instead of calling fail(), whose location is empty by now. bind
  // returns false when the target is not of the type the field takes.
  void resolve() {
    for (auto& d : deferred_) {
      auto it = ids_.find(d.id);
      if (it == ids_.end())
        throw DocumentError(doc_ + ": " + d.where + ": no object or component has id '" + d.id +
                            "'");
      if (!d.bind(it->second))
        throw DocumentError(doc_ + ": " + d.where + ": id '" + d.id + "' is " +
                            describeEntity(it->second) + ", expected " + typeNameOf(d.expected));
    }
  }

  std::string doc_;
  AssetSource* assets_;
  std::unordered_map<std::string, Entity*> ids_;
  std::vector<Deferred> deferred_;
  std::string objectPath_, component_, field_;
  std::size_t objectCount_ = 0;
};

}  // namespace

std::vector<std::unique_ptr<Object>> DocumentLoader::build(const json& document,
                                                           const std::string& documentName,
                                                           AssetSource* assets) {
  Builder b(documentName, assets);
  return b.run(document);
}

std::vector<std::unique_ptr<Object>> DocumentLoader::buildFromText(std::string_view text,
                                                                   const std::string& documentName,
                                                                   AssetSource* assets) {
  json doc;
  try {
    doc = parseJson(text, documentName);
  } catch (const JsonError& e) {
    // The parser's message already begins with the document name, so only the exception type
    // changes.
    throw DocumentError(e.what());
  }
  return build(doc, documentName, assets);
}

void registerDocumentAssetLoaders() {
  auto& loaders = AssetLoaders::global();
  loaders.add(std::string(TextAsset::kAssetType),
              [](std::vector<std::uint8_t> bytes, const std::string&, AssetSource&) {
                auto a = std::make_shared<TextAsset>();
                a->text.assign(bytes.begin(), bytes.end());
                return a;
              });
  loaders.add(
      std::string(TemplateObject::kAssetType),
      [](std::vector<std::uint8_t> bytes, const std::string& path, AssetSource& from) {
        // The view borrows from bytes, which lives until the build is done. Passing the same
        // source on makes the template's own assets load from where the template came from.
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto roots = DocumentLoader::buildFromText(text, from.describe() + ":" + path, &from);
        if (roots.size() != 1)
          throw DocumentError(path + ": a template object document has exactly one root object");
        return std::make_shared<TemplateObject>(std::move(roots.front()));
      });
}

}  // namespace engine
