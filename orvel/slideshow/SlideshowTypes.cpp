/*
 * Ties each component class of the slideshow, grid and drip themes to a name in the engine's
 * registry. The work is one flat run of calls that share no state here.
 */
#include "orvel/slideshow/SlideshowTypes.h"

#include "engine/scene/Register.h"
#include "orvel/slideshow/Anim_event.h"
#include "orvel/slideshow/BWThemeImageLoop.h"
#include "orvel/slideshow/CopyText.h"
#include "orvel/slideshow/CopyTextMesh.h"
#include "orvel/slideshow/LoadDripData.h"
#include "orvel/slideshow/LoadSlideshow.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/SlideshowHandler.h"
#include "orvel/slideshow/StopCapturing.h"
#include "orvel/slideshow/StopGridTheme.h"
#include "orvel/slideshow/VideoImageFlip.h"
#include "orvel/slideshow/VideoImageLoop.h"
#include "orvel/slideshow/VideoMakerData.h"
#include "orvel/slideshow/VideoProgressManager.h"

namespace orvel {

void registerSlideshowTypes() {
  // The name is a string of its own, so renaming the class does not change it. Both must be kept
  // in step by hand, and a new component needs its own line here.
  engine::registerComponent<LoadSlideshow>("LoadSlideshow");
  engine::registerComponent<VideoMakerData>("VideoMakerData");
  engine::registerComponent<MusicSelectFromSDCard>("MusicSelectFromSDCard");
  engine::registerComponent<VideoImageLoop>("VideoImageLoop");
  engine::registerComponent<Anim_event>("Anim_event");
  engine::registerComponent<BWThemeImageLoop>("BWThemeImageLoop");
  engine::registerComponent<StopGridTheme>("StopGridTheme");
  engine::registerComponent<VideoImageFlip>("VideoImageFlip");
  engine::registerComponent<CopyText>("CopyText");
  engine::registerComponent<CopyTextMesh>("CopyTextMesh");
  engine::registerComponent<LoadDripData>("LoadDripData");
  engine::registerComponent<SlideshowHandler>("SlideshowHandler");
  // The last two classes live in other namespaces but are registered under their bare names, so a
  // class of the same name in another namespace would ask for the same entry.
  engine::registerComponent<Lumo::VideoProgressManager>("VideoProgressManager");
  engine::registerComponent<Memora::StopCapturing>("StopCapturing");
}

}  // namespace orvel
