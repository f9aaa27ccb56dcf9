#include "orvel/preview/PhotoRequest.h"

#include <algorithm>

#include "engine/core/Text.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureRequest.h"
#include "orvel/core/HostCalls.h"
#include "orvel/preview/PreviewTextures.h"

namespace orvel {

unsigned photoDecodeSide(int screenWidth, int screenHeight) {
  constexpr int kRecordingSide = 1280;  // the longer side of every 720 recording
  const PreviewTextureSizes s = previewTextureSizes(screenWidth, screenHeight);
  const int largest =
      std::max({s.portrait.width, s.portrait.height, s.instaPortrait.height, s.square.width,
                s.landscape.width, s.landscape.height, kRecordingSide});
  return std::min(kPhotoDecodeSide, static_cast<unsigned>(largest));
}

namespace {
std::shared_ptr<engine::TextureRequest> startRead(const std::string& path) {
  engine::DecodeOptions options;
  options.atLeastSide = photoDecodeSide(engine::Screen::width(), engine::Screen::height());
  return engine::TextureRequest::get("file://" + path, options);
}
}  // namespace

void PhotoReads::start(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) reads_.emplace_back(path, startRead(path));
}

std::shared_ptr<engine::TextureRequest> PhotoReads::take(const std::string& path) {
  for (auto it = reads_.begin(); it != reads_.end(); ++it)
    if (it->first == path) {
      std::shared_ptr<engine::TextureRequest> read = std::move(it->second);
      reads_.erase(it);
      return read;
    }
  return nullptr;
}

engine::Routine requestPhoto(std::string path, std::shared_ptr<engine::Sprite>* out,
                             PhotoReads* early) {
  std::shared_ptr<engine::TextureRequest> read = early ? early->take(path) : nullptr;
  if (!read) read = startRead(path);
  // A read started early may be done already: taken at once, so photos decoded side by side
  // go into place in one frame rather than one a frame.
  if (!read->isDone()) {
    auto done = engine::request(read);
    co_await done;
  }
  if (auto texture = read->texture()) {
    *out =
        std::make_shared<engine::Sprite>(texture, engine::Rect{}, engine::Vec2{0.5f, 0.5f}, 100.0f);
    co_return;
  }
  // The reader's message names the file already; the report names it once, by itself.
  std::string why = read->error();
  if (engine::startsWith(why, path + ": ")) why.erase(0, path.size() + 2);
  reportLoadFailure("photo", path, why);
}

}  // namespace orvel
