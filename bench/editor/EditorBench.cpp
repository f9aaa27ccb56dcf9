// A preview frame (720 x 1280, headless, drawn) of the hearts particle template with 10 styled
// text overlays and 10 stickers over it, against the same template without them. Target: under
// 1.5 times the bare template's frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchPreview.h"
#include "orvel/core/HostRecords.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/StickerManager.h"

namespace {

// Drives the editor with host messages until the wanted overlays stand over the template, then
// times single core steps. The constructor does all the setup and waits for a sign of completion
// from the template, each text and each sticker, which keeps that work out of the measured loop.
// The same benchmark runs with 0 and with 10 overlays, so the two figures can be set against each
// other.
const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

std::string bundle(const std::string& name) {
  return (kContent / "bundles" / (name + ".bundle")).string();
}

struct Preview : orvel::bench::BenchPreview {
  explicit Preview(int overlays) : BenchPreview("orvel-bench-editor") {
    orvel::UserData r;
    r.ParticleBundlePath = bundle("particle_hearts");
    r.PrefabName = "Hearts";
    r.SongPath = (kContent / "songs" / "beat_75s.wav").string();
    r.AudioStartTime = "0";
    r.AudioEndTime = "60";
    r.CurrentSize = "0";
    r.IsVideo = "0";
    send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    waitFor([&] { return count("TemplateLoaded") > 0; });
    const char* styles[] = {"style_sunset", "style_headline", "style_starry", "style_devanagari",
                            "style_arabic"};
    const char* stickers[] = {"sticker_heart", "sticker_star",  "sticker_sparkle",
                              "sticker_halo",  "sticker_swirl", "sticker_glow"};
    for (int i = 0; i < overlays; ++i) {
      // Taken before the text is sent: the count carries over from earlier passes, so only a rise
      // above this value shows that this overlay's controller has opened. Waiting for a count
      // above zero would already succeed on the second pass.
      const std::size_t opened = count("openTextController");
      send("TextControll", "AddText", bundle(styles[i % 5]));
      send("LoadText", "NEXT_EditText", "");
      waitFor([&] { return count("openTextController") > opened; });
      send("EditStickerTextData", "EditStickerText",
           orvel::toJson(orvel::TextData{"", "", {"Text number " + std::to_string(i)}}));
      send("LoadText", "OnTextColorChange", i % 2 ? "#FFD700?#FF4081" : "#FFFFFF");
      // Spreads ten texts evenly, from -540 at i = 0 to 540 at i = 9, while the rotation goes from
      // 0 to 27.
      send("LoadText", "YPosition", std::to_string(-540 + i * 120));
      send("LoadText", "Rotate", std::to_string(i * 3));
      auto* manager = sticker::EditText::StickerManager::instance;
      const std::size_t had = manager->count();
      // Six stickers serve ten overlays, so i = 6 starts again at the first.
      send("StickerManager", "AddSticker", bundle(stickers[i % 6]));
      waitFor([&] { return manager->count() > had; });
    }
    for (int i = 0; i < 30; ++i) core->step();  // glyphs in the atlas, layouts made
  }
};

void BM_PreviewFrame(benchmark::State& state) {
  Preview p(static_cast<int>(state.range(0)));
  for (auto _ : state) p.core->step();
  state.counters["texts"] = static_cast<double>(state.range(0));
  state.counters["stickers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PreviewFrame)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
