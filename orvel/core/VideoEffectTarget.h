// Where a video effect draws the user's video and where the composition takes it from: one
// texture per aspect, the same for the preview and the export, 16:9 included.
#pragma once

#include <memory>

#include "orvel/core/Aspect.h"

namespace engine {
class Object;
class RenderTexture;
}  // namespace engine

namespace orvel {

class ExportController;

// The export state's video texture of `aspect` (the preview's, handed over when it made them).
std::shared_ptr<engine::RenderTexture>& videoEffectTexture(ExportController& ec, Aspect aspect);

// Points the effect's camera and its picture at the video texture of the composition's aspect.
// An effect left pointing elsewhere shows an empty picture: a white sheet over the composition.
void pointVideoEffect(engine::Object* effect, ExportController& ec);

}  // namespace orvel
