// The templates the export scene instantiated, published by its assembler so that the beat
// settings reach them without the preview depending on the export scene. Weak references: they
// read as null once the export scene is gone.
#pragma once

#include "engine/scene/Ref.h"

namespace engine {
class Object;
}

namespace orvel {

struct ExportComposition {
  engine::Ref<engine::Object> particle;  // the particle template instance
  engine::Ref<engine::Object> theme;     // the single-image template instance
  engine::Ref<engine::Object> multiple;  // the multiple-image template instance
};

// The one record of the process.
ExportComposition& exportComposition();

}  // namespace orvel
