// Registers the slideshow, grid and drip components.
#pragma once

namespace orvel {
void registerSlideshowTypes();
}
