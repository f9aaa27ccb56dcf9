// What a host that drives the core without a person cannot learn from the host calls: where the
// editor surface is on the screen, so that scripted touches land on it, and how many stickers it
// holds. The C API offers the same (orvel_core_editor_surface, orvel_core_sticker_count); the
// app does not need them, as its user touches what is on the screen.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/core/Math.h"

namespace orvel::diagnostics {

// Screen pixels (as touches are fed: origin at the bottom-left) of editor points: the editor
// surface lies over the preview, editor (0, 0) in its middle, y up.
struct EditorOnScreen {
  engine::Vec2 origin;   // the pixel of editor (0, 0)
  engine::Vec2 perUnit;  // pixels per editor unit
  engine::Vec2 at(engine::Vec2 p) const {
    return {origin.x + p.x * perUnit.x, origin.y + p.y * perUnit.y};
  }
};

// None while the preview has no editor surface or it is not laid out.
std::optional<EditorOnScreen> editorSurfaceOnScreen();

// The stickers the editor holds now (0 without an editor).
std::size_t stickerCount();

}  // namespace orvel::diagnostics
