// The kept slideshow theme (the preview state's template object) started over: one instance
// under "PhotoslideshowTheme", in the preview and the export scene alike.
#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace orvel {

struct PlacementRequest;
struct PlacementSlot;

// Where a slideshow theme goes: under "PhotoslideshowTheme", as the shown instance.
PlacementRequest themePlacement(engine::World& world);
PlacementSlot themeSlot();

// Destroys the shown instance, if any, then instantiates the kept template object at the origin
// under "PhotoslideshowTheme" (local values kept) and, for a grid theme, shows only the current
// variant. Null, after logging why, when there is no kept theme or it gave no object.
engine::Object* rebuildSlideshowTheme(engine::World& world);
// Destroys the shown instance, if any.
void destroySlideshowTheme(engine::World& world);

}  // namespace orvel
