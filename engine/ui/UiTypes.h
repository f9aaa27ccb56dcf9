// Registers the UI component types (widgets, scroll views, layout) for documents. Idempotent;
// the render types (canvases, images) are registered by engine/render.
#pragma once

namespace engine {

void registerUiTypes();

}  // namespace engine
