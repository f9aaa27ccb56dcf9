/*
 * Enters the export scene's six component classes in the engine's registry through one call, each
 * under a string name.
 */
#include "orvel/export/ExportTypes.h"

#include "engine/scene/Register.h"
#include "orvel/export/AddAudioLoding.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/Capture.h"
#include "orvel/export/CaptureController.h"
#include "orvel/export/EditTextData.h"
#include "orvel/export/ReplayCam.h"

namespace orvel {

void registerExportTypes() {
  // The names leave out the C++ namespace, so classes from Lumo, orvel and VarnexLumo are told
  // apart by class name alone.
  engine::registerComponent<Lumo::ApplyExportSetting>("ApplyExportSetting");
  engine::registerComponent<AddAudioLoding>("AddAudioLoding");
  engine::registerComponent<EditTextData>("EditTextData");
  engine::registerComponent<VarnexLumo::ReplayCam>("ReplayCam");
  engine::registerComponent<Lumo::CaptureController>("CaptureController");
  engine::registerComponent<Lumo::Capture>("Capture");
}

}  // namespace orvel
