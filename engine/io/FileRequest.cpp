/*
 * Turns a file URL into a local path and reads that file's bytes on a worker. get() stores the URL
 * in a new operation and gives run() a job that resolves the path before reading, so a refused URL
 * throws inside the job, not in get() itself.
 */
#include "engine/io/FileRequest.h"

#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Text.h"
#include "engine/doc/AssetSource.h"

namespace engine {

std::string FileRequest::pathFromUrl(const std::string& url) {
  std::string rest;
  if (startsWith(url, "file://")) {
    rest = url.substr(7);
  } else if (url.find("://") != std::string::npos) {
    throw std::invalid_argument("only file:// URLs can be read: '" + url + "'");
  } else {
    return url;
  }
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out.push_back(rest[i]);
      continue;
    }
    // Both digits must be present: for "%2" at the very end, i + 2 equals the size and the URL is
    // refused.
    if (i + 2 >= rest.size()) throw std::invalid_argument("bad escape in '" + url + "'");
    auto hex = [&](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      throw std::invalid_argument("bad escape in '" + url + "'");
    };
    // "%20" gives 2 * 16 + 0 = 32, a space. Bytes of 0x80 and above pass through one at a time, so
    // escaped UTF-8 survives.
    char c = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
    if (c == '\0') throw std::invalid_argument("NUL in '" + url + "'");
    out.push_back(c);
    i += 2;
  }
  return out;
}

std::shared_ptr<FileRequest> FileRequest::get(const std::string& url) {
  auto op = std::make_shared<FileRequest>();
  op->url_ = url;
  run(op, [raw = op.get()] {
    raw->path_ = pathFromUrl(raw->url_);
    raw->bytes_ = readFileBytes(raw->path_, limits::kFileRequestMaxBytes);
  });
  return op;
}

}  // namespace engine
