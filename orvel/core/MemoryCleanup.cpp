#include "orvel/core/MemoryCleanup.h"

#include <malloc.h>

#include "engine/core/Guard.h"
#include "engine/doc/AssetSource.h"

namespace orvel {

void CleanMomory() {
  engine::guarded("Failed To Clean Memory === ", [] {
    engine::AssetSource::releaseUnusedEverywhere();
    // The allocator keeps freed pages for reuse; after a big load (photos, a bundle) that is
    // memory the rest of the app cannot have.
    ::malloc_trim(0);
  });
}

}  // namespace orvel
