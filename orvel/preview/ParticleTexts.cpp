/*
 * Stores a text record in the export state and writes its entries into the matching slots of the
 * current particle template.
 */
#include "orvel/preview/ParticleTexts.h"

#include <stdexcept>

#include "engine/scene/Object.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

void applyParticleTexts(const TextData& texts) {
  // Stored ahead of the early returns, so the export state takes even an empty record.
  if (auto* ec = ExportController::instance) ec->_myTextData_particle = texts;
  const std::vector<std::string>& d = texts.data;
  if (d.empty()) return;
  SettingController* settings = SettingController::instance;
  engine::Object* particle = settings ? settings->_CurrentParticle.get() : nullptr;
  ParticleData* data = particle ? particle->getComponent<ParticleData>() : nullptr;
  if (!data) return;
  std::vector<UserTextList>& slots = data->EditableText;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Looked up even for a slot without texts. With three slots and two entries, slots 0 and 1 get
    // their UI texts, then i = 2 throws before the second pass, so no _Lettrix text changes.
    const std::string& s = d.at(i);
    for (auto& text : slots[i]._Text) setText(text.get(), s);
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::string& s = d.at(i);
    for (auto& text : slots[i]._Lettrix) setText(text.get(), s);
  }
}

}  // namespace orvel
