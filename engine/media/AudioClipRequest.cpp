#include "engine/media/AudioClipRequest.h"

#include <stdexcept>

#include "engine/io/FileRequest.h"

namespace engine {

std::shared_ptr<AudioClipRequest> AudioClipRequest::get(const std::string& url, AudioRange keep) {
  auto op = std::make_shared<AudioClipRequest>();
  op->url_ = url;
  op->clip_ = std::make_shared<AudioClipAsset>(nullptr);
  run(op, [raw = op.get(), keep] {
    std::string path = FileRequest::pathFromUrl(raw->url_);
    std::string error;
    // The worker owns clip_ until the operation is published; the main thread reads it after.
    raw->clip_ = AudioClipAsset::decode(path, error, keep);
    if (!error.empty()) throw std::runtime_error(error);
  });
  return op;
}

}  // namespace engine
