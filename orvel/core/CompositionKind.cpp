/*
 * Translates between a composition's kind and flags spread over two singletons, and finds the
 * rules object for a kind. Registration puts each object in a table slot indexed by its enum
 * value, and lookup reads the same slot. An empty slot yields a fallback object that logs an error
 * when asked to replay or export.
 */
#include "orvel/core/CompositionKind.h"

#include <array>
#include <string>

#include "engine/core/Log.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"

namespace orvel {
namespace {

constexpr std::size_t kKinds = std::size(kAllCompositionKinds);

// Built on the first call, so registration does not depend on the order in which statics are
// initialised; each slot starts null.
std::array<std::unique_ptr<KindRules>, kKinds>& table() {
  static std::array<std::unique_ptr<KindRules>, kKinds> rules;
  return rules;
}

// What a kind without registered rules does: says so wherever it is asked to act.
class MissingKind final : public KindRules {
 public:
  explicit MissingKind(CompositionKind kind) : kind_(kind) {}
  CompositionKind kind() const override { return kind_; }
  // Pause, resume and everyFrame keep their empty defaults, so a kind without rules does not log
  // an error on each frame.
  void replay(SettingController&) const override { complain(); }
  void assembleExport(Lumo::ApplyExportSetting&, ExportController&) const override { complain(); }

 private:
  void complain() const {
    engine::log::error(
        engine::cat("Compositions of kind ", compositionKindName(kind_), " are not available"));
  }
  CompositionKind kind_;
};

}  // namespace

std::string_view compositionKindName(CompositionKind kind) {
  switch (kind) {
    case CompositionKind::Template:
      return "template";
    case CompositionKind::UserVideo:
      return "user video";
    case CompositionKind::Slideshow:
      return "slideshow";
    case CompositionKind::Drip:
      return "drip";
    case CompositionKind::FastTransition:
      return "fast transition";
  }
  return "unknown";
}

CompositionKind currentCompositionKind() {
  const ExportController* ec = ExportController::instance;
  const ShowToast* state = ShowToast::instance;
  // The order decides when several flags are set: drip, then slideshow, then fast transition, then
  // user video. With no flag set, or neither singleton present, the result is Template.
  if (state && state->isDripSlideshow) return CompositionKind::Drip;
  if (state && state->isPhotoSlideshow) return CompositionKind::Slideshow;
  if (ec && ec->_IsFastTransition) return CompositionKind::FastTransition;
  if (ec && ec->IsSelectedVideo) return CompositionKind::UserVideo;
  return CompositionKind::Template;
}

void startComposition(CompositionKind kind) {
  if (ExportController* ec = ExportController::instance) {
    // Each flag is assigned the result of a comparison, so the old kind is cleared in the same
    // step: Drip after FastTransition sets isDripSlideshow and turns _IsFastTransition off.
    // Template leaves all four false.
    ec->_IsFastTransition = kind == CompositionKind::FastTransition;
    ec->IsSelectedVideo = kind == CompositionKind::UserVideo;
  }
  if (ShowToast* state = ShowToast::instance) {
    state->isDripSlideshow = kind == CompositionKind::Drip;
    state->isPhotoSlideshow = kind == CompositionKind::Slideshow;
  }
}

void registerKindRules(std::unique_ptr<KindRules> rules) {
  if (!rules) return;
  // Registering a kind again destroys its earlier rules, so references kindRules returned for them
  // must no longer be used.
  table()[static_cast<std::size_t>(rules->kind())] = std::move(rules);
}

const KindRules& kindRules(CompositionKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  if (const auto& rules = table()[i]) return *rules;
  // Entries must follow the enumerator order, because the kind's value is the index: Drip is 3 and
  // picks the fourth.
  static const std::array<MissingKind, kKinds> missing = {
      MissingKind(CompositionKind::Template), MissingKind(CompositionKind::UserVideo),
      MissingKind(CompositionKind::Slideshow), MissingKind(CompositionKind::Drip),
      MissingKind(CompositionKind::FastTransition)};
  return missing[i];
}

}  // namespace orvel
