// FreeType and HarfBuzz handles behind a Font; only the text module's sources include this.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "engine/text/Font.h"

namespace engine {

struct Font::Impl {
  Bytes bytes;                   // both libraries read from these; they outlive the handles below
  FT_Library library = nullptr;  // one per font: FreeType handles are not shared across threads
  FT_Face face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;  // scale = units per em: shaping results are in font units

  ~Impl();
};

}  // namespace engine
