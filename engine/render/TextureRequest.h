// Reads an image file into a texture on a worker thread: "file://" URLs or plain paths, bytes
// read and decoded (bounded, EXIF-upright) off the main thread, seen done at a frame boundary.
// A bad, truncated or missing file leaves error() set (naming the file once) and no texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/ImageDecoder.h"
#include "engine/scene/WorkerOperation.h"

namespace engine {

class Texture;

class TextureRequest : public WorkerOperation {
 public:
  // Starts at once; main thread. Bounded by limits::kImageMaxFileBytes and the image limits.
  // `options` can decode a photo smaller than it is stored (DecodeOptions::atLeastSide).
  static std::shared_ptr<TextureRequest> get(const std::string& url, DecodeOptions options = {});
  // Decodes bytes already in memory into `into` (or a new texture when null): the texture takes
  // the decoded size and pixels when the operation completes, and is untouched on failure.
  static std::shared_ptr<TextureRequest> decode(std::vector<std::uint8_t> bytes,
                                                std::shared_ptr<Texture> into = nullptr);

  const std::string& url() const { return url_; }
  // Valid once done: the texture, or null on failure.
  std::shared_ptr<Texture> texture() const;

 private:
  friend class Texture;
  std::string url_;
  std::shared_ptr<Texture> texture_;
  // decode() into an existing texture: weak, since that texture holds this operation until it
  // takes the pixels.
  std::weak_ptr<Texture> into_;
  Image decoded_;  // decode(): handed to the target texture once published
};

}  // namespace engine
