// While the edit panel is open the preview holds still: song and seek bar stop, and go on when
// the panel closes.
#pragma once

namespace sticker::EditText {

void pausePreviewForPanel();
void resumePreviewAfterPanel();

}  // namespace sticker::EditText
