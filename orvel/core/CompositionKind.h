// What is being composed - a template over photos, a user video, a slideshow theme, a fast
// transition - and, per kind, the rules that differ: how the preview pauses, resumes, replays
// and runs each frame, how the export scene assembles it, and what its reset clears.
//
// The kind is stored as the export state's flags the host and the documents know
// (`ShowToast::isPhotoSlideshow`, `isDripSlideshow`, `ExportController::_IsFastTransition`,
// `IsSelectedVideo`); `startComposition` is the one writer
// of those flags and `currentCompositionKind` the one reader. Each kind's rules are one class in
// orvel/kinds, registered in orvel/kinds/KindTable.cpp.
#pragma once

#include <memory>
#include <string_view>

namespace Lumo {
class ApplyExportSetting;
}

namespace orvel {

class ExportController;
class SettingController;

// A grid theme is a slideshow theme with another layout, not a kind of its own.
enum class CompositionKind { Template, UserVideo, Slideshow, Drip, FastTransition };

inline constexpr CompositionKind kAllCompositionKinds[] = {
    CompositionKind::Template, CompositionKind::UserVideo, CompositionKind::Slideshow,
    CompositionKind::Drip, CompositionKind::FastTransition};

std::string_view compositionKindName(CompositionKind kind);

// The kind the export state describes now; Template when nothing else was started.
CompositionKind currentCompositionKind();

// Called by whoever starts a composition: sets the state flags of `kind` and clears the others'.
void startComposition(CompositionKind kind);

// One kind's rules. A kind overrides what differs from these defaults.
class KindRules {
 public:
  virtual ~KindRules() = default;
  virtual CompositionKind kind() const = 0;

  // Preview: the pause button stopped the clock / started it again; the players are the kind's.
  virtual void pause(SettingController&) const {}
  virtual void resume(SettingController&) const {}
  // Preview: the replay button, or the end of a run that starts over.
  virtual void replay(SettingController& preview) const = 0;
  // Preview: once a frame, before anything else of the settings reads the clock.
  virtual void everyFrame(SettingController&) const {}

  // Export scene: the export state has the composition; build it and start the recording (or
  // fail the export with a reason).
  virtual void assembleExport(Lumo::ApplyExportSetting& assembler,
                              ExportController& state) const = 0;
};

// Fills the table; the app calls it once with its type registration.
void registerKindRules(std::unique_ptr<KindRules> rules);

// The rules of `kind`; a kind nothing registered gets rules that refuse it by name.
const KindRules& kindRules(CompositionKind kind);
inline const KindRules& currentKindRules() { return kindRules(currentCompositionKind()); }

}  // namespace orvel
