// The outcome of an image operation: a value, or a one-line error fit for the log. Nothing in
// engine/image throws across its API, so worker threads can call it without a guard of their own.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

template <typename T>
class ImageResult {
 public:
  static ImageResult success(T value) {
    ImageResult r;
    r.value_.emplace(std::move(value));
    return r;
  }
  static ImageResult failure(std::string error) {
    ImageResult r;
    r.error_ = error.empty() ? std::string("unknown failure") : std::move(error);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Valid only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  // Empty when ok().
  const std::string& error() const { return error_; }

 private:
  ImageResult() = default;
  std::optional<T> value_;
  std::string error_;
};

template <>
class ImageResult<void> {
 public:
  static ImageResult success() { return ImageResult(); }
  static ImageResult failure(std::string error) {
    ImageResult r;
    r.error_ = error.empty() ? std::string("unknown failure") : std::move(error);
    return r;
  }

  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  ImageResult() = default;
  std::string error_;
};

}  // namespace engine
