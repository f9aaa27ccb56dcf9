// The export scene's assembly of a slideshow, grid or drip theme: the kept theme is rebuilt with
// the user's photos, and the recording runs for its running time.
#pragma once

namespace Lumo {
class ApplyExportSetting;
}

namespace orvel {

// Starts the assembly on the assembler (a frame later, once the scene is up); a theme that is
// missing or cannot be placed fails the export with its reason.
void assembleSlideshowExport(Lumo::ApplyExportSetting& assembler);

}  // namespace orvel
