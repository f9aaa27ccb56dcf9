#include "orvel/kinds/KindTable.h"

#include <memory>

#include "orvel/core/CompositionKind.h"

namespace orvel {

// One row per kind; each maker is defined in the kind's own file.
std::unique_ptr<KindRules> makeTemplateKind();        // TemplateKind.cpp
std::unique_ptr<KindRules> makeUserVideoKind();       // UserVideoKind.cpp
std::unique_ptr<KindRules> makeSlideshowKind();       // SlideshowKind.cpp
std::unique_ptr<KindRules> makeDripKind();            // SlideshowKind.cpp
std::unique_ptr<KindRules> makeFastTransitionKind();  // FastTransitionKind.cpp

void registerCompositionKinds() {
  static bool done = false;
  if (done) return;
  done = true;
  for (auto make : {&makeTemplateKind, &makeUserVideoKind, &makeSlideshowKind, &makeDripKind,
                    &makeFastTransitionKind})
    registerKindRules(make());
}

}  // namespace orvel
