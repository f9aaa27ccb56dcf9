#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/CoreTypes.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/kinds/KindTable.h"

namespace orvel {
namespace {

// Every kind has its own row, and the kind a composition was started as is the one read back,
// whatever was started before it.
TEST(KindTable, EveryKindHasItsRulesAndStartingOneIsWhatIsReadBack) {
  registerCompositionKinds();
  for (CompositionKind kind : kAllCompositionKinds)
    EXPECT_EQ(kindRules(kind).kind(), kind) << compositionKindName(kind);

  registerCoreTypes();
  engine::World world;
  world.createObject("state")->addComponent<ExportController>();
  world.createObject("toast")->addComponent<ShowToast>();
  world.step();
  ASSERT_TRUE(ExportController::instance && ShowToast::instance);
  for (CompositionKind before : kAllCompositionKinds)
    for (CompositionKind kind : kAllCompositionKinds) {
      startComposition(before);
      startComposition(kind);
      EXPECT_EQ(currentCompositionKind(), kind)
          << compositionKindName(before) << " then " << compositionKindName(kind);
    }
}

}  // namespace
}  // namespace orvel
