// Text hot paths: laying out a screen of styled overlays whose glyphs are already in the atlas
// (every frame an overlay changes), and the cold cost of a glyph seen for the first time
// (outline render, distance field, packing).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/NotoFonts.h"
#include "engine/text/TextLayout.h"

namespace {

using namespace engine;

const FontChain& chain() {
  static const FontChain fonts =
      NotoFonts().loadChain(std::vector<TextScript>{TextScript::Devanagari, TextScript::Arabic});
  return fonts;
}

struct Overlay {
  std::string text;
  TextStyle style;
};

std::vector<Overlay> overlays() {
  const char* texts[] = {
      "Happy Birthday Anna!",
      "Best friends forever",
      "Summer trip 2026 <3",
      "Ti\u1EBFng Vi\u1EC7t c\u00F3 d\u1EA5u",  // Vietnamese
      "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u094B\u0938\u094D\u0924\u094B\u0902",  // Hindi
      "\u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F \u0633\u0639\u064A\u062F",       // Arabic
      "Love you mom & dad",
      "Wedding day 12.06.",
      "Let's dance tonight",
      "Good vibes only!!",
  };
  std::vector<Overlay> out;
  for (int i = 0; i < 50; ++i) {
    Overlay o;
    o.text = texts[i % 10];
    o.style.fonts = chain();
    o.style.pixelSize = 24.0f + static_cast<float>((i * 7) % 60);
    o.style.bold = i % 3 == 0;
    o.style.italic = i % 4 == 1;
    o.style.underline = i % 5 == 2;
    o.style.characterSpacing = static_cast<float>(i % 4) * 5;
    o.style.align = static_cast<HorizontalAlign>(i % 3);
    o.style.verticalAlign = VerticalAlign::Middle;
    o.style.boxWidth = i % 2 ? 0.0f : 300.0f;
    o.style.boxHeight = 200;
    out.push_back(std::move(o));
  }
  return out;
}

void BM_Layout50StyledTexts(benchmark::State& state) {
  GlyphAtlas atlas({.width = 1024, .height = 1024});
  const auto items = overlays();
  for (const auto& o : items) TextLayout::build(o.text, o.style, atlas);  // warm the atlas
  const auto resets = atlas.resetCount();
  std::size_t glyphs = 0;
  for (auto _ : state) {
    for (const auto& o : items) {
      TextLayout l = TextLayout::build(o.text, o.style, atlas);
      glyphs += l.quads().size();
      benchmark::DoNotOptimize(l);
    }
  }
  if (atlas.resetCount() != resets) state.SkipWithError("atlas reset: glyphs were not cached");
  state.counters["quads"] =
      benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Layout50StyledTexts)->Unit(benchmark::kMicrosecond);

// One glyph rendered, converted and packed, at the three size buckets.
void BM_ColdGlyph(benchmark::State& state) {
  const Font& font = chain().primary();
  const float size = static_cast<float>(state.range(0));
  const std::uint32_t glyphCount = static_cast<std::uint32_t>(font.glyphCount());
  constexpr std::uint32_t kPerAtlas = 400;  // well under what one atlas holds: no reset timed
  auto atlas = std::make_unique<GlyphAtlas>(GlyphAtlas::Options{.width = 2048, .height = 2048});
  std::uint32_t glyph = 1, inAtlas = 0;
  for (auto _ : state) {
    if (inAtlas == kPerAtlas) {
      state.PauseTiming();
      atlas = std::make_unique<GlyphAtlas>(GlyphAtlas::Options{.width = 2048, .height = 2048});
      inAtlas = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(atlas->glyph(font, glyph, size));
    glyph = glyph + 1 < glyphCount ? glyph + 1 : 1;
    ++inAtlas;
  }
}
BENCHMARK(BM_ColdGlyph)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

// A long text of distinct ideographs at a large size, laid out on a fresh atlas and then once
// more as the next frame does: the cost of loading it and whether the second build is a cache hit.
void BM_LongCjkTextAtLargeSize(benchmark::State& state) {
  static const FontChain cjk = NotoFonts().loadChain(std::vector<TextScript>{TextScript::Chinese});
  std::string text;
  for (std::uint32_t cp = 0x4E00; cp < 0x4E00 + static_cast<std::uint32_t>(state.range(0)); ++cp) {
    text += static_cast<char>(0xE0 | (cp >> 12));
    text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (cp & 0x3F));
  }
  TextStyle style;
  style.fonts = cjk;
  style.pixelSize = 500;
  std::uint64_t resets = 0;
  for (auto _ : state) {
    GlyphAtlas atlas;
    TextLayout first = TextLayout::build(text, style, atlas);
    if (first.needsRebuild(atlas)) benchmark::DoNotOptimize(TextLayout::build(text, style, atlas));
    resets += atlas.resetCount();
  }
  state.counters["atlas resets"] =
      benchmark::Counter(static_cast<double>(resets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LongCjkTextAtLargeSize)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
