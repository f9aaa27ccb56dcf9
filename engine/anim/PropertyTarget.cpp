/*
 * Binds an animation curve to one number or flag on an object, a transform or a component, then
 * writes values to it. Resolving does the name lookups and checks once and stores the outcome as a
 * kind, a channel and references. Applying switches on that kind and trusts the checks already
 * made, such as the channel range. Component fields go either straight to a float's address or
 * through the reflection layer's JSON form, which also covers integers, flags and single elements
 * of tuples.
 */
#include "engine/anim/PropertyTarget.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/doc/FieldJson.h"
#include "engine/scene/FieldType.h"
#include "engine/scene/Reflect.h"

namespace engine {

namespace {

// Field writes from curves carry plain values only.
class ValueOnlyContext : public ReadContext {
 public:
  // Handed to readField when a value is applied. Throwing here stops a curve value from being
  // taken as a reference or an asset.
  void deferRef(const nlohmann::json&, std::type_index, std::function<bool(Entity*)>) override {
    throw std::runtime_error("a curve cannot write a reference");
  }
  std::shared_ptr<Asset> asset(const std::string&, std::string_view) override {
    throw std::runtime_error("a curve cannot write an asset");
  }
};

// Position and colour letters share the same indices, so "color.g" and "position.y" both select
// element 1.
int channelOf(std::string_view s) {
  if (s == "x" || s == "r") return 0;
  if (s == "y" || s == "g") return 1;
  if (s == "z" || s == "b") return 2;
  if (s == "w" || s == "a") return 3;
  return -1;
}

}  // namespace

// kind_ is set only after a binding has passed its checks, so every error return leaves it None
// and the target invalid, even when object_ is already filled in.
PropertyTarget PropertyTarget::resolve(Object& root, const CurveBinding& b, std::string& error) {
  PropertyTarget t;
  Object* o = b.path.empty() ? &root : root.findChild(b.path);
  if (!o) {
    error = cat("no object '", b.path, "' below '", root.name(), "'");
    return t;
  }
  std::string_view prop = b.property;
  // "position.x" splits into head "position" and channel 0. Without a dot, find gives npos and the
  // head is the whole property. "position." and "a.x.y" have a suffix that is no channel letter
  // and are refused.
  std::string_view head = prop.substr(0, prop.find('.'));
  const int channel = head.size() < prop.size() ? channelOf(prop.substr(head.size() + 1)) : -1;
  const bool hasChannel = head.size() < prop.size();
  if (hasChannel && channel < 0) {
    error = cat("'", b.property, "' names no channel (x, y, z, w or r, g, b, a)");
    return t;
  }
  t.object_ = o;
  t.channel_ = channel;

  if (b.component.empty() || b.component == "Transform" || b.component == "Object") {
    struct Builtin {
      std::string_view name;
      Kind kind;
      int channels;
    };
    static constexpr Builtin kBuiltins[] = {
        {"position", Kind::Position, 3},   {"rotation", Kind::Rotation, 3},
        {"scale", Kind::Scale, 3},         {"anchoredPosition", Kind::Anchored, 2},
        {"sizeDelta", Kind::SizeDelta, 2}, {"active", Kind::Active, 0}};
    for (const Builtin& bi : kBuiltins) {
      if (bi.name != head) continue;
      // "anchoredPosition.z" is refused because channel 2 is not below 2, and "position" alone
      // because a vector needs an axis. "active" has 0 channels and must come without a suffix.
      if (bi.channels == 0 ? hasChannel : (channel < 0 || channel >= bi.channels)) {
        error = cat("'", b.property, "' needs ", bi.channels == 0 ? "no channel" : "an axis");
        return t;
      }
      t.kind_ = bi.kind;
      return t;
    }
    error = cat("'", b.property, "' is not a transform or object property");
    return t;
  }

  const TypeInfo* type = TypeRegistry::global().find(b.component);
  if (!type) {
    error = cat("no component type '", b.component, "'");
    return t;
  }
  Component* c = nullptr;
  // Takes the first component whose type is the named one or derives from it. Fields are then
  // looked up on its actual type, so those of the derived type can be animated too.
  for (std::size_t i = 0; i < o->componentCount() && !c; ++i)
    if (const TypeInfo* ti = o->component(i)->typeInfo(); ti && ti->isA(*type)) c = o->component(i);
  if (!c) {
    error = cat("object '", o->name(), "' has no ", b.component);
    return t;
  }
  t.component_ = c;
  // Handled before the field lookup, so plain "enabled" means the component's own switch and not a
  // reflected field of that name.
  if (head == "enabled" && !hasChannel) {
    t.kind_ = Kind::Enabled;
    return t;
  }
  const FieldInfo* f = c->typeInfo()->findField(head);
  if (!f) {
    error = cat(b.component, " has no field '", head, "'");
    return t;
  }
  t.field_ = f;
  if (hasChannel) {
    // Writes the field out once to learn its form. A channel needs an array with a number at that
    // index: channel 3 of a three-element value fails, since 3 <= 3.
    auto current = writeField(*f, c);
    if (!current.is_array() || static_cast<int>(current.size()) <= channel ||
        !current[channel].is_number()) {
      error = cat(b.component, ".", head, " has no channel ", channel);
      return t;
    }
    t.kind_ = Kind::Json;
    return t;
  }
  // Floats are written through their address; a double (also reported as Float) must not be.
  if (f->type->shape == FieldShape::Float)
    t.kind_ = Kind::Float;
  else if (f->kind == FieldKind::Float || f->kind == FieldKind::Int || f->kind == FieldKind::Bool)
    t.kind_ = Kind::Json;
  else
    error = cat(b.component, ".", head, " is not a number or flag");
  return t;
}

// Depends on the order of Kind: those before Enabled need only the object, the rest also need
// their component. Put a new kind on the matching side.
bool PropertyTarget::alive() const { return object_ && (component_ || kind_ < Kind::Enabled); }

void PropertyTarget::apply(float v) const {
  Object* o = object_.get();
  if (!o) return;
  Transform& tr = o->transform();
  // Works on a copy and returns it for the setter, so the other axes keep their current values.
  // Indexing from x relies on the axes being consecutive floats.
  auto setAxis = [&](auto vec) {
    float* f = &vec.x;
    f[channel_] = v;
    return vec;
  };
  switch (kind_) {
    case Kind::None:
      return;
    case Kind::Position:
      tr.setLocalPosition(setAxis(tr.localPosition()));
      return;
    case Kind::Rotation:
      tr.setLocalEulerAngles(setAxis(tr.localEulerAngles()));
      return;
    case Kind::Scale:
      tr.setLocalScale(setAxis(tr.localScale()));
      return;
    case Kind::Anchored:
      tr.setAnchoredPosition(setAxis(tr.anchoredPosition()));
      return;
    case Kind::SizeDelta:
      tr.setSizeDelta(setAxis(tr.sizeDelta()));
      return;
    case Kind::Active:
      // Sets the flag only when it changes, so a curve holding a steady value does not call
      // setActive every time. Exactly 0.5 counts as off.
      if (o->activeSelf() != (v > 0.5f)) o->setActive(v > 0.5f);
      return;
    default:
      break;
  }
  Component* c = component_.get();
  if (!c) return;
  if (kind_ == Kind::Enabled) {
    if (c->enabled() != (v > 0.5f)) c->setEnabled(v > 0.5f);
    return;
  }
  if (kind_ == Kind::Float) {
    *static_cast<float*>(field_->address(c)) = v;
    return;
  }
  ValueOnlyContext ctx;
  if (channel_ >= 0) {
    // Replaces one element and reads the whole value back: [1, 2, 3] with channel 1 and v = 9
    // becomes [1, 9, 3].
    nlohmann::json j = writeField(*field_, c);
    j[channel_] = v;
    readField(*field_, c, j, ctx);
  } else if (field_->kind == FieldKind::Bool) {
    readField(*field_, c, v > 0.5f, ctx);
  } else if (field_->kind == FieldKind::Int) {
    // Rounds to nearest with halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A cast alone
    // would truncate.
    readField(*field_, c, static_cast<long long>(std::lround(v)), ctx);
  } else {
    readField(*field_, c, v, ctx);
  }
}

}  // namespace engine
