// Registers the text and sticker editor's components with the engine's reflection.
#pragma once

namespace orvel {
void registerEditorTypes();
}
