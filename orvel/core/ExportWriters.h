// What the editors over the preview store for the export scene when an export starts (the texts,
// stickers and video placement): the preview runs the writer without knowing the editors, which
// set it while they are in the scene.
#pragma once

#include <functional>

namespace orvel {

// Replaces the writer (an empty one clears it).
void setExportWriter(std::function<void()> writer);
// Runs it, wrapped: a failure is logged and the export goes on with what was written.
void runExportWriter();

}  // namespace orvel
