// A preview frame (720 x 1280, headless, drawn) of the hearts particle template with 10 styled
// text overlays and 10 stickers over it, against the same template without them. Target: under
// 1.5 times the bare template's frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"
#include "orvel/core/HostRecords.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/StickerManager.h"

namespace {

const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

std::string bundle(const std::string& name) {
  return (kContent / "bundles" / (name + ".bundle")).string();
}

struct Preview {
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  explicit Preview(int overlays) {
    orvel::CoreOptions o;
    o.dataDir = std::filesystem::temp_directory_path() / "orvel-bench-editor";
    o.screenWidth = 720;
    o.screenHeight = 1280;
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    core->scenes().loadScene("_PreviewScreen");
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
      const std::size_t opened = count("openTextController");
      send("TextControll", "AddText", bundle(styles[i % 5]));
      send("LoadText", "NEXT_EditText", "");
      waitFor([&] { return count("openTextController") > opened; });
      send("EditStickerTextData", "EditStickerText",
           orvel::toJson(orvel::TextData{"", "", {"Text number " + std::to_string(i)}}));
      send("LoadText", "OnTextColorChange", i % 2 ? "#FFD700?#FF4081" : "#FFFFFF");
      send("LoadText", "YPosition", std::to_string(-540 + i * 120));
      send("LoadText", "Rotate", std::to_string(i * 3));
      auto* manager = sticker::EditText::StickerManager::instance;
      const std::size_t had = manager->count();
      send("StickerManager", "AddSticker", bundle(stickers[i % 6]));
      waitFor([&] { return manager->count() > had; });
    }
    for (int i = 0; i < 30; ++i) core->step();  // glyphs in the atlas, layouts made
  }
  void send(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  std::size_t count(const std::string& method) const {
    std::size_t n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  template <typename F>
  void waitFor(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until) {
      core->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
