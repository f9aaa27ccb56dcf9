// Registering a type's fields and methods: the builder a class's `reflect` receives. Each field
// is described once by FieldTraits (engine/scene/FieldType.h) and lands in the registry
// (engine/scene/Reflect.h), which this header does not need.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "engine/core/Text.h"
#include "engine/scene/FieldType.h"

namespace engine {

// Turns member pointers into type-erased callbacks, so that a field or method of T can be reached
// through a void* and a name. A class's reflect calls field, method and onChange on the builder,
// which wraps each pointer in a lambda and hands it to the out-of-line registry functions. Method
// arguments arrive as text and are converted inside the lambda, so a bad number shows up when the
// method is invoked, not when it is registered. recordInfo takes the same path for reflected types
// that are not components.
struct TypeInfo;

// The registry's side of the builder, kept out of line so registrations need no registry header.
void addReflectedField(TypeInfo& info, std::string name, const FieldType& type,
                       std::function<void*(void*)> address);
void addReflectedMethod(TypeInfo& info, std::string name, ArgKind kind,
                        std::function<void(void*, std::string_view)> invoke);
void setChangeHook(TypeInfo& info, std::function<void(void*, std::string_view)> hook);

template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <typename F>
  TypeBuilder& field(std::string name, F T::*member) {
    // The lambda casts straight back to T*, so the void* passed in must have been made from a T*,
    // not from a pointer to one of its bases.
    addReflectedField(info_, std::move(name), fieldTypeOf<F>(),
                      [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); });
    return *this;
  }

  // `fn` is told the name of each field set by name on an object of this type.
  template <typename C>
  TypeBuilder& onChange(void (C::*fn)(std::string_view field)) {
    setChangeHook(info_, [fn](void* o, std::string_view f) { (static_cast<T*>(o)->*fn)(f); });
    return *this;
  }

  // C is deduced apart from T because &T::fn has the type of the class that declares fn; this lets
  // inherited methods register too.
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)()) {
    return addMethod(std::move(name), ArgKind::None,
                     [fn](void* o, std::string_view) { (static_cast<T*>(o)->*fn)(); });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(std::string)) {
    return addMethod(std::move(name), ArgKind::String, [fn](void* o, std::string_view a) {
      (static_cast<T*>(o)->*fn)(std::string(a));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(const std::string&)) {
    // The text is copied into a temporary string that lives until the call returns, so a method
    // that keeps the reference must copy it.
    return addMethod(std::move(name), ArgKind::String, [fn](void* o, std::string_view a) {
      (static_cast<T*>(o)->*fn)(std::string(a));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(int)) {
    return addMethod(std::move(name), ArgKind::Int, [fn](void* o, std::string_view a) {
      auto v = parseInt(a);
      // The range is checked before the cast, so 2147483648 throws with the offending text instead
      // of being narrowed.
      if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        throw std::invalid_argument("'" + std::string(a) +
                                    "' is not an integer from -2147483648 to 2147483647");
      (static_cast<T*>(o)->*fn)(static_cast<int>(*v));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(float)) {
    return addMethod(std::move(name), ArgKind::Float, [fn](void* o, std::string_view a) {
      auto v = parseDouble(a);
      // Checked as a double first: 1e39 lies above the float maximum of about 3.4e38 and throws.
      if (!v || std::abs(*v) > std::numeric_limits<float>::max())
        throw std::invalid_argument("'" + std::string(a) + "' is not a number in float range");
      (static_cast<T*>(o)->*fn)(static_cast<float>(*v));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(bool)) {
    // Unlike the numeric overloads this one rejects no text: whatever is not one of the three
    // spellings, such as "TRUE" or "yes", means false.
    return addMethod(std::move(name), ArgKind::Bool, [fn](void* o, std::string_view a) {
      (static_cast<T*>(o)->*fn)(a == "true" || a == "1" || a == "True");
    });
  }

 private:
  TypeBuilder& addMethod(std::string name, ArgKind kind,
                         std::function<void(void*, std::string_view)> invoke) {
    addReflectedMethod(info_, std::move(name), kind, std::move(invoke));
    return *this;
  }
  TypeInfo& info_;
};

template <Reflected T>
requires(!std::derived_from<T, Component>) const TypeInfo& recordInfo() {
  return recordTypeInfo(std::type_index(typeid(T)), [](TypeInfo& info) {
    TypeBuilder<T> b(info);
    T::reflect(b);
  });
}

}  // namespace engine
