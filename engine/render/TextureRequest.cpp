/*
 * Decodes an image on a worker and delivers it as a new texture or into an existing one. Without a
 * target, the job builds the texture itself. With one, the job leaves the image in decoded_, and
 * Texture::settle() moves it over once the request is done. A decoding failure leaves the job as
 * an exception.
 */
#include "engine/render/TextureRequest.h"

#include <stdexcept>

#include "engine/image/ImageDecoder.h"
#include "engine/io/FileRequest.h"
#include "engine/render/Texture.h"

namespace engine {

std::shared_ptr<Texture> TextureRequest::texture() const {
  if (!ok()) return nullptr;
  // With a target this can be null even after success, if the target has been destroyed meanwhile.
  return texture_ ? texture_ : into_.lock();
}

std::shared_ptr<TextureRequest> TextureRequest::get(const std::string& url, DecodeOptions options) {
  auto op = std::make_shared<TextureRequest>();
  op->url_ = url;
  // The raw capture avoids a reference cycle should the operation hold its own job; run() is given
  // the owning pointer beside it.
  run(op, [raw = op.get(), options] {
    std::string path = FileRequest::pathFromUrl(raw->url_);
    auto result = ImageDecoder(options).decodeFile(path);
    if (!result) throw std::runtime_error(result.error());  // names the file already
    auto texture = std::make_shared<Texture>(1, 1);
    texture->setPixels(std::move(result).value());
    raw->texture_ = std::move(texture);
  });
  return op;
}

std::shared_ptr<TextureRequest> TextureRequest::decode(std::vector<std::uint8_t> bytes,
                                                       std::shared_ptr<Texture> into) {
  auto op = std::make_shared<TextureRequest>();
  if (into) {
    // The target takes the pixels when it next settles after publication, so in a headless run
    // the frame that shows them does not depend on the worker's timing.
    op->into_ = into;
    // Set before the job starts. A second decode into the same texture replaces the pointer, so
    // the result of the first no longer reaches the texture.
    into->pending_ = op;
    run(op, [raw = op.get(), bytes = std::move(bytes)] {
      auto result = ImageDecoder().decode(bytes);
      if (!result) throw std::runtime_error(result.error());
      raw->decoded_ = std::move(result).value();
    });
    return op;
  }
  run(op, [raw = op.get(), bytes = std::move(bytes)] {
    auto result = ImageDecoder().decode(bytes);
    if (!result) throw std::runtime_error(result.error());
    auto texture = std::make_shared<Texture>(1, 1);
    texture->setPixels(std::move(result).value());
    raw->texture_ = std::move(texture);
  });
  return op;
}

}  // namespace engine
