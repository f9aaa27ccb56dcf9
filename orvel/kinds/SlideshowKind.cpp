// Photo slideshow and drip themes: the theme object runs the photos and ends the run itself.
#include <memory>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/SettingController.h"

namespace orvel {
namespace {

class SlideshowKind final : public KindRules {
 public:
  explicit SlideshowKind(CompositionKind kind) : kind_(kind) {}
  CompositionKind kind() const override { return kind_; }

  void pause(SettingController&) const override {
    engine::log::error("Slideshow song player is not available in this build: nothing to pause");
  }
  void resume(SettingController&) const override {
    engine::log::error("Slideshow song player is not available in this build: nothing to resume");
  }

  void replay(SettingController& preview) const override {
    engine::World& world = *preview.world();
    world.clock().setTimeScale(1);
    ShowToast* state = ShowToast::instance;
    if (!state) return;
    engine::guarded("Slideshow theme not destroyed: ", [&] {
      if (auto* old = state->showPreview.get()) world.destroy(old);
    });
    engine::guarded("Slideshow theme not rebuilt: ", [&] {
      if (!state->SpamMovieTheme || !state->SpamMovieTheme->root())
        throw std::runtime_error("no slideshow theme loaded");
      engine::Object* theme =
          world.instantiate(*state->SpamMovieTheme->root(), engine::Vec3{}, engine::Quat{});
      if (!theme) throw std::runtime_error("the theme gave no instance");
      if (auto* parent = world.find("PhotoslideshowTheme")) theme->setParent(parent, false);
      // Kept as the shown instance, so the next replay removes this one and not only the first.
      state->showPreview = theme;
    });
    setActive(preview.ReplayButton_MainPreview, false);
    engine::log::error(
        "Slideshow song player is not available in this build: the theme replays without its "
        "song");
  }

  void assembleExport(Lumo::ApplyExportSetting& assembler, ExportController&) const override {
    assembler.assembleSlideshow();
  }

 private:
  CompositionKind kind_;
};

}  // namespace

std::unique_ptr<KindRules> makeSlideshowKind() {
  return std::make_unique<SlideshowKind>(CompositionKind::Slideshow);
}
std::unique_ptr<KindRules> makeDripKind() {
  return std::make_unique<SlideshowKind>(CompositionKind::Drip);
}

}  // namespace orvel
