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

engine::Routine requestPhoto(std::string path, std::shared_ptr<engine::Sprite>* out) {
  engine::DecodeOptions options;
  options.atLeastSide = photoDecodeSide(engine::Screen::width(), engine::Screen::height());
  std::shared_ptr<engine::TextureRequest> read =
      engine::TextureRequest::get("file://" + path, options);
  auto done = engine::request(read);
  co_await done;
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
