// "file://" requests: the bytes of a local file, read on a worker and seen done on the main
// thread. Only file URLs (or plain absolute paths) are read; anything else is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/WorkerOperation.h"

namespace engine {

class FileRequest : public WorkerOperation {
 public:
  // Starts reading at once. Bounded by limits::kFileRequestMaxBytes.
  static std::shared_ptr<FileRequest> get(const std::string& url);
  // "file:///a%20b/c.jpg" -> "/a b/c.jpg"; a plain path is returned as it is. Throws
  // std::invalid_argument for other schemes and for malformed escapes.
  static std::string pathFromUrl(const std::string& url);

  const std::string& url() const { return url_; }
  const std::string& path() const { return path_; }
  // Valid once done and ok().
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> takeBytes() { return std::move(bytes_); }

 private:
  std::string url_, path_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
