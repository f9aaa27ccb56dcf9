#include "orvel/core/ResetSteps.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel {
namespace {

// Steps run by stage whatever order their owners came in, a failing step does not keep the
// others from running, and a step leaves with its owner.
TEST(ResetSteps, RunByStageSurviveAFailureAndLeaveWithTheirOwner) {
  std::vector<std::string> ran;
  std::optional<ResetStep> templates(std::in_place, ResetStage::Templates, "templates",
                                     [&] { ran.push_back("templates"); });
  ResetStep song(ResetStage::Song, "song", [&] {
    ran.push_back("song");
    throw std::runtime_error("no player");
  });
  ResetStep state(ResetStage::ExportState, "state", [&] { ran.push_back("state"); });
  ResetStep later(ResetStage::ExportState, "state 2", [&] { ran.push_back("state 2"); });

  runResetSteps();
  EXPECT_EQ(ran, (std::vector<std::string>{"state", "state 2", "song", "templates"}));

  ran.clear();
  templates.reset();
  ResetStep moved = std::move(song);
  runResetSteps();
  EXPECT_EQ(ran, (std::vector<std::string>{"state", "state 2", "song"}));
}

}  // namespace
}  // namespace orvel
