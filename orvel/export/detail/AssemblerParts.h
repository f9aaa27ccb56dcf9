// What the export assembler's files share and nobody else needs.
#pragma once

#include <memory>

#include "engine/doc/DocumentLoader.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportController.h"

namespace engine {
class RenderTexture;
}

namespace Lumo {

// The export state's composition texture of `aspect`.
inline std::shared_ptr<engine::RenderTexture>& compositionTexture(orvel::ExportController& ec,
                                                                  orvel::Aspect aspect) {
  return orvel::byAspect(aspect, ec._RenderTexture_720X1280, ec._RenderTexture_720X900,
                         ec._RenderTexture_720X720, ec._RenderTexture_1280X720);
}

// The root object of a template, null without one.
inline const engine::Object* rootOf(const std::shared_ptr<engine::TemplateObject>& t) {
  return t ? t->root() : nullptr;
}

}  // namespace Lumo
