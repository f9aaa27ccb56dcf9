// Small pieces the text and sticker editors share: their index-aligned lists lose an entry at
// once while objects are destroyed at the end of the frame, and a selection button follows the
// holder the fingers move.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {
class Object;
}

namespace sticker::EditText {

template <typename T>
void eraseAt(std::vector<T>& list, std::size_t i) {
  if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

// Destroyed at the end of the frame; null is fine.
void destroyLater(engine::Object* o);

// `button` takes the moved holder's local position and rotation and its size at scale 1
// (width, height) times the holder's x scale.
void followHolder(engine::Object& button, const engine::Object& holder, float width, float height);

}  // namespace sticker::EditText
