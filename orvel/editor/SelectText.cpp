/*
 * Takes the host's text record from JSON to the particle template on screen. EditText parses and
 * stores the record, then hands it to LoadText, which fills the slots and restarts the clock,
 * music and seek bar if the preview was paused. LoadText can also be called with a ready record,
 * but does not store it.
 */
#include "orvel/editor/SelectText.h"

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/preview/ParticleTexts.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {

SelectText* SelectText::instance = nullptr;

void SelectText::reflect(engine::TypeBuilder<SelectText>& t) {
  t.method("EditText", &SelectText::EditText);
}

void SelectText::awake() { instance = this; }

void SelectText::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SelectText::EditText(std::string json) {
  engine::log::info(engine::cat("EditText ", json));
  std::string error;
  std::optional<EditableTextData> record = parseEditableTextData(json, &error);
  if (!record) {
    engine::log::error(engine::cat("EditText: not an editable-text record (", error,
                                   "); the texts are unchanged"));
    return;
  }
  _EditableTextData = *record;
  LoadText(*record);
}

void SelectText::LoadText(const EditableTextData& record) {
  engine::guarded("Error -- EXCEPTION TO SET TEXT IN PARTICLE === ", [&] {
    // If this throws, the rest of the lambda is skipped, so a paused preview stays paused.
    applyParticleTexts(record._myTextData_particle);
    SettingController* settings = SettingController::instance;
    ExportController* ec = ExportController::instance;
    if (settings && settings->_IsPaused && ec) {
      world()->clock().setTimeScale(1);
      if (auto* music = SelectMusic::instance) music->PlaySound();
      if (auto* bar = SeekbarManager::instance) bar->StartSeekBaars(ec->endTime - ec->startTime);
    }
  });
  // Runs whether or not the texts could be applied. While this flag is set, the sticker reset step
  // in StickerManager keeps the user's stickers.
  if (auto* loader = TemplateLoader::instance) loader->IsCanvasChange = false;
  CleanMomory();
}

}  // namespace orvel
