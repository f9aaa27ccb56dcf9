// The plain values reflected fields hand out and take by name (see engine/scene/Reflect.h).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// The coarse kind of a field, as callers choose how to treat it.
enum class FieldKind { Bool, Int, Float, String, Other };

// A plain field value handed out and taken by name: a flag, an integer, a number, a text
// (also an enumeration's name) or a short list of floats (vectors, colours, rotations).
struct Value {
  using Floats = std::vector<float>;
  std::variant<std::monostate, bool, long long, double, std::string, Floats> data;

  Value() = default;
  Value(bool b) : data(b) {}
  Value(int i) : data(static_cast<long long>(i)) {}
  Value(long long i) : data(i) {}
  Value(float f) : data(static_cast<double>(f)) {}
  Value(double d) : data(d) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(Floats f) : data(std::move(f)) {}

  bool empty() const { return std::holds_alternative<std::monostate>(data); }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&data);
  }
  // A number of either kind; nullopt for anything else.
  std::optional<double> number() const;
};

}  // namespace engine
