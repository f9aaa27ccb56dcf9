/*
 * Checks that fonts load from bytes or files, and that the Noto fonts are found script by script.
 * Bytes are read with Font::readFile, cut or altered, then passed to Font::fromBytes and, if they
 * load, on to TextLayout::build. TextError is the one accepted way to fail; another exception type
 * fails the test. Most tests need the Noto fonts to be present on the machine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/Limits.h"
#include "engine/text/Font.h"
#include "engine/text/NotoFonts.h"
#include "engine/text/TextError.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixtures.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

Font::Bytes bytesOf(std::vector<std::uint8_t> v) {
  return std::make_shared<const FontBytes>(std::move(v));
}

TEST(Font, RejectsBytesThatAreNotAUsableFont) {
  auto real = Font::readFile(NotoFonts().find(TextScript::Latin)->path);
  // The 12-byte header is followed by 16-byte table records, so 64 bytes hold three whole records
  // and part of a fourth, but no table data.
  std::vector<std::uint8_t> truncated(real->begin(), real->begin() + 64);
  std::vector<std::uint8_t> headerOnly(real->begin(),
                                       real->begin() + 12);  // sfnt header, no tables
  std::vector<std::uint8_t> garbage(4096);
  // The low byte of i * 131 + 7 runs 7, 138, 13, 144 and so on, so the data does not start like a
  // font.
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
  struct Case {
    const char* name;
    Font::Bytes bytes;
    int face;
  } cases[] = {
      {"null", nullptr, 0},
      {"empty", bytesOf({}), 0},
      {"garbage", bytesOf(garbage), 0},
      {"truncated", bytesOf(truncated), 0},
      {"header only", bytesOf(headerOnly), 0},
      {"face index past the file's faces", real, 5},
      {"negative face index", real, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Font::fromBytes(c.bytes, c.face, c.name), TextError);
  }
}

TEST(Font, RejectsMissingAndOversizedFilesBeforeReading) {
  EXPECT_THROW(Font::fromFile("/nonexistent/font.ttf"), TextError);
  // A sparse file: over the limit on disk without writing the bytes.
  const fs::path big = fs::temp_directory_path() / "orvel-text-oversized.ttf";
  { std::ofstream(big, std::ios::binary).put('\0'); }
  // One byte over the limit. The file is all zeros and would fail as a font too, so the message
  // check below is what shows that its size was the reason.
  fs::resize_file(big, limits::kFontMaxFileBytes + 1);
  try {
    Font::fromFile(big.string());
    ADD_FAILURE() << "oversized font loaded";
  } catch (const TextError& e) {
    EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
  }
  fs::remove(big);
}

// Users pick fonts from anywhere: a damaged file must fail cleanly or draw something, whatever
// part of it is damaged. Runs under the sanitizers in CI.
TEST(Font, DamagedFontsFailCleanlyOrLayOut) {
  const auto real = Font::readFile(NotoFonts().find(TextScript::Latin)->path);
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps modulo 2^32 and the seed is fixed, so every run does the same damage
  // and a failing round can be repeated.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  GlyphAtlas atlas;
  int laidOut = 0, rejected = 0;
  for (int round = 0; round < 40; ++round) {
    // Each round damages a fresh copy, so damage does not pile up between rounds.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(real->begin(), real->end());
    // Half the rounds hit the table directory and headers, half anywhere in the file.
    const std::size_t span = round % 2 ? bytes->size() : 2048;
    for (int k = 0; k < 24; ++k) (*bytes)[next() % span] = static_cast<std::uint8_t>(next() >> 24);
    // Rounds 4, 9 and 14 keep a third, a half and a quarter of the bytes: 4 % 3 is 1, so round 4
    // divides by 3.
    if (round % 5 == 4) bytes->resize(bytes->size() / (2 + round % 3));  // and cut short
    try {
      TextStyle style;
      style.fonts = FontChain({Font::fromBytes(bytesOf(*bytes), 0, "damaged")});
      style.pixelSize = 40;
      style.bold = round % 3 == 0;
      style.italic = round % 4 == 0;
      const TextLayout l = TextLayout::build("Quick fox, Vi\u1EC7t 123 ffi", style, atlas);
      // The accented letter is three UTF-8 bytes but one codepoint, so 25 bytes count as 23
      // whatever the damaged font contains.
      EXPECT_EQ(l.codepointCount(), 23u);
      ++laidOut;
    } catch (const TextError&) {
      ++rejected;
    }
  }
  EXPECT_GT(laidOut, 0);  // the damage reached the shaper and rasteriser, not only the loader
  EXPECT_GT(rejected, 0);
}

TEST(Font, LoadsAFaceWithSaneMetrics) {
  auto font = testing::notoFont(TextScript::Latin);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->familyName(), "Noto Sans");
  EXPECT_FALSE(font->isBold());
  EXPECT_TRUE(testing::notoFont(TextScript::Latin, true)->isBold());
  EXPECT_NE(font->glyphIndex(U'A'), 0u);
  EXPECT_FALSE(font->hasGlyph(0x0915));  // Devanagari KA lives in another font
  const FontMetrics m = font->metrics(100);
  EXPECT_GT(m.ascender, 50);
  EXPECT_LT(m.descender, -10);
  EXPECT_LT(m.underlinePosition, 0);
  EXPECT_GT(m.underlineThickness, 0);
  // Loading the path in the label again must give another id: the id tells loaded fonts apart, not
  // files.
  EXPECT_NE(testing::notoFont(TextScript::Latin)->id(), Font::fromFile(font->label())->id());
}

TEST(NotoFonts, FindsEveryScriptTheAppIsSoldIn) {
  NotoFonts noto;
  const struct {
    TextScript script;
    char32_t sample;
  } cases[] = {
      {TextScript::Latin, U'A'},        {TextScript::Vietnamese, 0x1EC7},
      {TextScript::Devanagari, 0x0915}, {TextScript::Gujarati, 0x0A95},
      {TextScript::Gurmukhi, 0x0A15},   {TextScript::Korean, 0xD55C},
      {TextScript::Chinese, 0x4E2D},    {TextScript::Arabic, 0x0628},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(textScriptName(c.script));
    auto loc = noto.find(c.script);
    ASSERT_TRUE(loc);
    EXPECT_TRUE(testing::notoFont(c.script)->hasGlyph(c.sample));
  }
  EXPECT_NE(noto.find(TextScript::Korean)->faceIndex, noto.find(TextScript::Chinese)->faceIndex);

  // Eight scripts need six fonts, as Vietnamese shares the Latin one and a single CJK face serves
  // both Korean and Chinese.
  const FontChain chain = noto.loadChain();
  EXPECT_EQ(chain.primary().familyName(), "Noto Sans");
  // Latin, Devanagari, Gujarati, Gurmukhi, Arabic and one CJK face: shared files load once.
  EXPECT_EQ(chain.size(), 6u);
  for (const auto& c : cases) EXPECT_TRUE(chain.at(chain.pick(c.sample)).hasGlyph(c.sample));
}

TEST(NotoFonts, MissingFontsLeaveAShorterChain) {
  const fs::path empty = fs::temp_directory_path() / "orvel-text-no-fonts";
  // Succeeds as well when an earlier run left the directory behind.
  fs::create_directories(empty);
  NotoFonts noto(empty.string());
  EXPECT_FALSE(noto.find(TextScript::Arabic));
  EXPECT_TRUE(noto.loadChain().empty());
}

}  // namespace
}  // namespace engine
