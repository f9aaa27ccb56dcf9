// What going back to a fresh composition clears, owned by whoever holds the state: each
// subsystem registers its own named step, and the template loader's reset runs the list. The
// order of the stages is stated here and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvel {

enum class ResetStage : std::uint8_t {
  ExportState,  // the composition's record: aspect, photos, song, kind flags
  Settings,     // the settings component: finished flag, its buttons
  Song,         // the song player stopped, back on the built-in song, muted until the next load
  SeekBar,      // the seek bar stopped and empty
  Layout,       // side controls and the back support hidden
  Templates,    // the templates on screen, the loading panels, the loader's own record
  BackToMain,   // the full-screen layout put back when the user went home
  AfterAll,     // flags the steps above read, cleared last
};

// A registered step; it leaves the list when this is destroyed, so a step never outlives the
// component it belongs to.
class ResetStep {
 public:
  ResetStep() = default;
  ResetStep(ResetStage stage, std::string name, std::function<void()> step);
  ResetStep(ResetStep&& other) noexcept;
  ResetStep& operator=(ResetStep&& other) noexcept;
  ResetStep(const ResetStep&) = delete;
  ResetStep& operator=(const ResetStep&) = delete;
  ~ResetStep();

 private:
  std::uint64_t id_ = 0;
};

// Runs every registered step, stage by stage and in registration order within a stage. A step
// that throws is logged by name and the others still run.
void runResetSteps();

}  // namespace orvel
