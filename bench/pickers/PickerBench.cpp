// A preview frame (720 x 1280, headless, drawn) of a transition over six sample photos with the
// transition picker built, closed against open (every item's live thumbnail drawn each frame).
// Target: open under twice closed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchPreview.h"
#include "orvel/core/HostRecords.h"

namespace {

const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

struct Preview : orvel::bench::BenchPreview {
  explicit Preview(bool open) : BenchPreview("orvel-bench-pickers") {
    orvel::UserData r;
    for (const char* name :
         {"landscape", "portrait", "square", "upside_down", "portrait_rotated", "tall_rotated"})
      r.imagesPath.push_back((kContent / "photos" / (std::string(name) + ".jpg")).string());
    r.TransitionBundlePath = (kContent / "bundles" / "transition_slide.bundle").string();
    r.TransitionPrefabName = "SlideLeft";
    r.IsUserPlusModual = "0";
    r.CurrentSize = "0";
    r.IsVideo = "0";
    send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    waitFor([&] { return count("TemplateLoaded") > 0; });
    send("LivePreviewCreator", "GenerateLivePreviewForTransition", "0");
    if (open) send("LivePreviewCreator", "ActivateTransitionSelector", "");
    for (int i = 0; i < 30; ++i) core->step();
  }
};

void BM_PreviewFrameWithTransitionPicker(benchmark::State& state) {
  Preview p(state.range(0) != 0);
  for (auto _ : state) p.core->step();
  state.counters["open"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PreviewFrameWithTransitionPicker)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
