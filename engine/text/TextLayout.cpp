/*
 * Turns UTF-8 text into positioned glyphs, lines, underlines and atlas quads. build() checks the
 * style, decodes the text and lets a TextLayoutBuilder fill the layout. Paragraph by paragraph,
 * the builder resolves bidi levels, scripts and fonts, shapes everything once to measure it,
 * wraps, then appends each line's glyphs in visual order. place() runs last, since alignment needs
 * all the lines, and ends by making the quads. Paragraph fields are overwritten each time, so the
 * steps depend on their order. Afterwards the layout compares atlas counters with the ones it
 * stored to tell whether its UVs or rectangles are out of date.
 */
#include "engine/text/TextLayout.h"

#include <fribidi.h>
#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/text/TextError.h"
#include "engine/text/detail/FontImpl.h"

namespace engine {

std::string_view horizontalAlignName(HorizontalAlign align) {
  switch (align) {
    case HorizontalAlign::Left:
      return "left";
    case HorizontalAlign::Center:
      return "center";
    case HorizontalAlign::Right:
      return "right";
    case HorizontalAlign::Justified:
      return "justified";
  }
  return "left";
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr float kNoWidth = std::numeric_limits<float>::infinity();

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF become U+FFFD, one per bad
// byte, so a broken text still shows where it broke.
std::u32string decodeUtf8(std::string_view s) {
  // A character takes at most four bytes, so a longer input must exceed the limit. Testing this
  // first avoids reserving memory for it.
  if (s.size() > 4 * limits::kTextMaxCodepoints) {
    throw TextError(cat("text of ", s.size(), " bytes is longer than the limit of ",
                        limits::kTextMaxCodepoints, " characters"));
  }
  std::u32string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    int len = 0;
    // min is the smallest value that needs this many bytes. A stray continuation byte, or one from
    // 0xF8 up, matches no branch and leaves len at 0, which marks it bad.
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
      len = 1;
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
      min = 0x10000;
    }
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // The bytes C0 AF decode to 0x2F, below the two-byte minimum of 0x80, so the overlong slash is
    // refused.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    out.push_back(ok ? cp : kReplacement);
    // After a failure just one byte is skipped, so a good character right behind it survives: E2
    // 82 41 gives two U+FFFD and then "A".
    i += ok ? len : 1;
    // The byte test above lets through up to four times too many ASCII characters, so the count is
    // checked as well.
    if (out.size() > limits::kTextMaxCodepoints) {
      throw TextError(
          cat("text is longer than the limit of ", limits::kTextMaxCodepoints, " characters"));
    }
  }
  return out;
}

bool isParagraphBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }

// Spaces a line may end on; they do not count towards its width.
bool isBreakingSpace(char32_t c) {
  // U+2007 is excluded because it is a no-break space. U+00A0 is not listed either, so both count
  // towards a line's width and are not stretched by justification.
  return c == U' ' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
         c == 0x3000;
}

bool isMarkLike(hb_unicode_funcs_t* uf, char32_t c) {
  // The joiners U+200C and U+200D are format characters, which the category test below would miss,
  // yet they must stay in the font of the letter they act on.
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xE0100 && c <= 0xE01EF)) {
    return true;
  }
  switch (hb_unicode_general_category(uf, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

bool isNeutralScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Used when the style names no language. The language can select regional glyph forms, so Han text
// without one gets Simplified Chinese forms where the font offers them. Other scripts return
// HB_LANGUAGE_INVALID, and shape() then sets none.
hb_language_t defaultLanguage(hb_script_t script) {
  switch (script) {
    case HB_SCRIPT_DEVANAGARI: {
      static const hb_language_t lang = hb_language_from_string("hi", -1);
      return lang;
    }
    case HB_SCRIPT_GUJARATI: {
      static const hb_language_t lang = hb_language_from_string("gu", -1);
      return lang;
    }
    case HB_SCRIPT_GURMUKHI: {
      static const hb_language_t lang = hb_language_from_string("pa", -1);
      return lang;
    }
    case HB_SCRIPT_ARABIC: {
      static const hb_language_t lang = hb_language_from_string("ar", -1);
      return lang;
    }
    case HB_SCRIPT_HANGUL: {
      static const hb_language_t lang = hb_language_from_string("ko", -1);
      return lang;
    }
    case HB_SCRIPT_HAN: {
      static const hb_language_t lang = hb_language_from_string("zh-Hans", -1);
      return lang;
    }
    default:
      return HB_LANGUAGE_INVALID;
  }
}

struct BufferDeleter {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

// A stretch of text that can be shaped in one call: one level, one script, one font. The range is
// half-open, an odd level means right to left, and font is an index into the style's chain.
struct Run {
  std::size_t start, end;  // paragraph-local codepoints
  FriBidiLevel level;
  hb_script_t script;
  std::size_t font;
};

// One glyph as HarfBuzz returned it, scaled to pixels. yOffset still points up; line() flips it.
struct Shaped {
  std::uint32_t glyph, cluster;  // cluster paragraph-local
  float advance, xOffset, yOffset;
  bool unsafeToBreak;  // the text may not be cut before this glyph's cluster without reshaping
};

}  // namespace

// Lays out one text and is then discarded: run() is called once. It keeps references to the text,
// style, atlas and layout, so these must outlive it.
class TextLayoutBuilder {
 public:
  TextLayoutBuilder(const std::u32string& text, const TextStyle& style, GlyphAtlas& atlas,
                    TextLayout& out)
      : text_(text), style_(style), atlas_(atlas), out_(out), buffer_(hb_buffer_create()) {
    uf_ = hb_unicode_funcs_get_default();
    // Spacing is a percentage of the size: 10 at 40 pixels adds 4 pixels after a cluster.
    spacing_ = style.characterSpacing / 100.0f * style.pixelSize;
    // An infinite width makes any measured line fit, so unwrapped text needs no separate path
    // through the wrapping loop.
    maxWidth_ = style.wrap && style.boxWidth > 0 ? style.boxWidth : kNoWidth;
    if (!style.language.empty()) language_ = hb_language_from_string(style.language.c_str(), -1);
    // Line metrics come from the primary font alone, so a line drawn partly in a fallback font
    // keeps the same pitch as its neighbours.
    const FontMetrics m = style.fonts.primary().metrics(style.pixelSize);
    ascent_ = m.ascender;
    // Font metrics point up and the layout points down, hence the sign changes. With ascender 30,
    // descender -10, no gap and line spacing 5, descent_ is 10 and pitch_ is 45.
    descent_ = -m.descender;
    pitch_ = m.ascender - m.descender + m.lineGap + style.lineSpacing;
    underlineCentre_ = -m.underlinePosition;
    underlineThickness_ = m.underlineThickness;
  }

  void run() {
    const std::u32string& text = text_;
    out_.codepoints_ = text.size();
    std::size_t start = 0;
    // The loop includes i == size, so the last paragraph needs no closing break. Empty text still
    // gives one empty line, and "a\n" gives two lines.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !isParagraphBreak(text[i])) continue;
      paragraph(text, start, i);
      // CR followed by LF is one break: in "a\r\nb" the paragraphs are [0, 1) and [3, 4), with no
      // empty one between.
      if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n') ++i;
      start = i + 1;
    }
    place();
  }

 private:
  void paragraph(const std::u32string& text, std::size_t begin, std::size_t end) {
    // Everything below uses paragraph-local indices; adding base_ turns them back into positions
    // in the whole text.
    base_ = begin;
    para_.assign(text.begin() + static_cast<std::ptrdiff_t>(begin),
                 text.begin() + static_cast<std::ptrdiff_t>(end));
    for (char32_t& c : para_) {
      // A tab is replaced one for one, so indices still match the original text.
      if (c == U'\t') c = U' ';
    }
    const std::size_t n = para_.size();
    analyse();

    // Measure once in logical order: advance per cluster start, for line breaking.
    std::vector<float> advance(n + 1, 0.0f);
    clusterStart_.assign(n + 1, false);
    clusterStart_[n] = true;
    // While measuring, shape() may look at the whole paragraph; line() later narrows this to one
    // line.
    contextStart_ = 0;
    contextEnd_ = n;
    measuredRuns_ = runs(0, n, levels_);
    measured_.resize(measuredRuns_.size());
    for (std::size_t i = 0; i < measuredRuns_.size(); ++i) {
      shape(measuredRuns_[i], measured_[i]);
      for (const Shaped& g : measured_[i]) {
        // A cluster's whole advance is booked on the codepoint it is reported at. The others it
        // covers stay at 0 and are not marked as starts, so emergencyBreak() will not cut there.
        advance[g.cluster] += g.advance;
        clusterStart_[g.cluster] = true;
      }
    }
    prefix_.assign(n + 1, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      prefix_[i + 1] = prefix_[i] + advance[i] + (clusterStart_[i] ? spacing_ : 0.0f);
    }
    // Taken before wrapping, so the preferred width is that of the widest unwrapped paragraph.
    out_.preferredWidth_ = std::max(out_.preferredWidth_, measure(0, n));

    // Greedy wrapping over the break opportunities; a word wider than the box breaks between
    // characters rather than overflowing.
    std::vector<char> breaks(n, LINEBREAK_NOBREAK);
    if (n > 0) {
      set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(para_.data()), n,
                           style_.language.empty() ? nullptr : style_.language.c_str(),
                           breaks.data());
    }
    std::vector<std::size_t> candidates;
    // breaks[i] speaks of the gap after character i, so the candidate is i + 1. The final
    // character is left out because n is appended separately, which guarantees that the
    // paragraph's end is a candidate even when it has no other break.
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (breaks[i] == LINEBREAK_ALLOWBREAK || breaks[i] == LINEBREAK_MUSTBREAK) {
        candidates.push_back(i + 1);
      }
    }
    candidates.push_back(n);

    // Reordering a line changes levels, so it works on a copy. FriBidi permutes map_ in place, so
    // it must start out as the identity.
    workLevels_ = levels_;
    map_.resize(n);
    for (std::size_t i = 0; i < n; ++i) map_[i] = static_cast<FriBidiStrIndex>(i);

    std::size_t lineStart = 0, lastFit = 0;
    std::size_t c = 0;
    // With a width of 100 and candidates at 5, 10 and 15 measuring 40, 85 and 130, the line is cut
    // at 10. Candidate 15 is then tried again from there, because c does not advance after a cut.
    while (c < candidates.size()) {
      const std::size_t b = candidates[c];
      // An emergency cut can land exactly on the candidate, which is then used up.
      if (b <= lineStart) {
        ++c;
        continue;
      }
      if (measure(lineStart, b) <= maxWidth_) {
        lastFit = b;
        if (b == n) break;
        ++c;
        continue;
      }
      // Both choices lie beyond lineStart, so each cut makes progress and the loop ends.
      std::size_t cut = lastFit > lineStart ? lastFit : emergencyBreak(lineStart, b);
      line(lineStart, cut, cut == n);
      lineStart = cut;
      lastFit = lineStart;
    }
    // Emits the tail that fitted, and gives an empty paragraph its one empty line. If the last cut
    // already reached n there is nothing left to do.
    if (lineStart < n || n == 0) line(lineStart, n, true);
  }

  // Bidi levels, resolved scripts and the fallback font of every codepoint of the paragraph.
  void analyse() {
    const std::size_t n = para_.size();
    const auto* str = reinterpret_cast<const FriBidiChar*>(para_.data());
    types_.resize(n);
    levels_.assign(n, 0);
    std::vector<FriBidiBracketType> brackets(n);
    // FRIBIDI_PAR_ON leaves the direction to the text; the call below replaces baseDir_ with the
    // direction it resolved.
    baseDir_ = style_.direction == TextDirection::LeftToRight   ? FRIBIDI_PAR_LTR
               : style_.direction == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL
                                                                : FRIBIDI_PAR_ON;
    if (n > 0) {
      fribidi_get_bidi_types(str, static_cast<FriBidiStrIndex>(n), types_.data());
      fribidi_get_bracket_types(str, static_cast<FriBidiStrIndex>(n), types_.data(),
                                brackets.data());
      // A result of 0 means failure; the paragraph is then laid out plainly left to right.
      if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets.data(),
                                              static_cast<FriBidiStrIndex>(n), &baseDir_,
                                              levels_.data()) == 0) {
        levels_.assign(n, 0);
        baseDir_ = FRIBIDI_PAR_LTR;
      }
    } else if (baseDir_ == FRIBIDI_PAR_ON) {
      baseDir_ = FRIBIDI_PAR_LTR;
    }
    rtl_ = FRIBIDI_IS_RTL(baseDir_);

    // Neutral characters (spaces, digits, punctuation, marks) take the script around them.
    scripts_.resize(n);
    // This pass carries the last real script forward. Neutrals at the very start have nothing
    // before them and stay invalid until the first real script is copied back: in "1 a" both the
    // digit and the space become Latin. Text with no real script at all becomes Common.
    hb_script_t last = HB_SCRIPT_INVALID;
    for (std::size_t i = 0; i < n; ++i) {
      hb_script_t s = hb_unicode_script(uf_, para_[i]);
      if (isNeutralScript(s)) s = last;
      scripts_[i] = s;
      if (s != HB_SCRIPT_INVALID) last = s;
    }
    hb_script_t first = HB_SCRIPT_COMMON;
    for (hb_script_t s : scripts_) {
      if (s != HB_SCRIPT_INVALID) {
        first = s;
        break;
      }
    }
    for (hb_script_t& s : scripts_) {
      if (s != HB_SCRIPT_INVALID) break;
      s = first;
    }

    // Marks stay with their base's font; neutral characters stay with the font before them when
    // it has them, so a space does not split a Devanagari word into runs of two fonts.
    fonts_.resize(n);
    const FontChain& chain = style_.fonts;
    for (std::size_t i = 0; i < n; ++i) {
      // The character's own script is asked for again below, because scripts_ no longer shows
      // which characters were neutral.
      const char32_t cp = para_[i];
      if (i > 0 && isMarkLike(uf_, cp)) {
        fonts_[i] = fonts_[i - 1];
      } else if (i > 0 && isNeutralScript(hb_unicode_script(uf_, cp)) &&
                 chain.at(fonts_[i - 1]).hasGlyph(cp)) {
        fonts_[i] = fonts_[i - 1];
      } else {
        fonts_[i] = chain.pick(cp);
      }
    }
  }

  std::vector<Run> runs(std::size_t start, std::size_t end,
                        const std::vector<FriBidiLevel>& levels) {
    // Splits wherever level, script or font changes, in logical order. Levels are a parameter
    // because measuring uses levels_ while a line uses workLevels_, where trailing spaces may have
    // been reset.
    std::vector<Run> out;
    for (std::size_t i = start; i < end; ++i) {
      if (!out.empty() && out.back().level == levels[i] && out.back().script == scripts_[i] &&
          out.back().font == fonts_[i]) {
        out.back().end = i + 1;
      } else {
        out.push_back({i, i + 1, levels[i], scripts_[i], fonts_[i]});
      }
    }
    return out;
  }

  void shape(const Run& r, std::vector<Shaped>& out) {
    out.clear();
    const Font& font = style_.fonts.at(r.font);
    // One buffer serves all calls. Clearing its contents also resets direction, script and
    // language, so they are set again for each run.
    hb_buffer_t* buf = buffer_.get();
    hb_buffer_clear_contents(buf);
    // Context for joining and reordering comes from the text around the run, but never from
    // across a line break: a letter at the end of a line takes its final form.
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(para_.data() + contextStart_),
                        static_cast<int>(contextEnd_ - contextStart_),
                        static_cast<unsigned>(r.start - contextStart_),
                        static_cast<int>(r.end - r.start));
    // For a right-to-left run HarfBuzz returns the glyphs already in visual order, so line() can
    // move the pen rightwards for both directions.
    hb_buffer_set_direction(buf, (r.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, r.script);
    // A language given by the style wins over the script's default for all runs.
    const hb_language_t lang =
        language_ != HB_LANGUAGE_INVALID ? language_ : defaultLanguage(r.script);
    if (lang != HB_LANGUAGE_INVALID) hb_buffer_set_language(buf, lang);
    hb_buffer_set_flags(
        buf, static_cast<hb_buffer_flags_t>((r.start == contextStart_ ? HB_BUFFER_FLAG_BOT : 0) |
                                            (r.end == contextEnd_ ? HB_BUFFER_FLAG_EOT : 0)));
    hb_shape(font.impl().hbFont, buf, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // From font units to pixels: an advance of 500 at 1000 units per em and size 40 becomes 20
    // pixels.
    const float scale = style_.pixelSize / static_cast<float>(font.unitsPerEm());
    // Synthetic bold draws wider glyphs, so advances grow too, by 2 pixels at size 48. The
    // condition matches the one makeQuads() uses to request the bold shape.
    const float embolden = style_.bold && !font.isBold() ? style_.pixelSize / 24.0f : 0.0f;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      float adv = static_cast<float>(pos[i].x_advance) * scale;
      // Marks with no advance keep none, or they would push the following letter away.
      if (adv > 0) adv += embolden;
      // HarfBuzz counts clusters from the start of the context it was given, so contextStart_ is
      // added to make them paragraph-local. The clamp keeps them below the run's end.
      const std::uint32_t cluster =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(contextStart_) + info[i].cluster,
                                  static_cast<std::uint32_t>(r.end - 1));
      const bool unsafe =
          (hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
      out.push_back({info[i].codepoint, cluster, adv, static_cast<float>(pos[i].x_offset) * scale,
                     static_cast<float>(pos[i].y_offset) * scale, unsafe});
    }
  }

  // Width of [start, end) as one line: trailing spaces and the spacing after the last
  // character do not count.
  float measure(std::size_t start, std::size_t end) const {
    while (end > start && isBreakingSpace(para_[end - 1])) --end;
    // Without this, a range of nothing but spaces would come out as minus one spacing.
    if (end <= start) return 0.0f;
    // For "ab " with advances of 10 and spacing 2, prefix_ is 0, 12, 24, 36. The space is dropped
    // and the width is 24 - 0 - 2 = 22.
    return prefix_[end] - prefix_[start] - spacing_;
  }

  // The furthest character boundary before `limit` that still fits; at least one character.
  std::size_t emergencyBreak(std::size_t start, std::size_t limit) const {
    // Zero stands for "nothing fits", since a usable cut is at least start + 1.
    std::size_t best = 0;
    for (std::size_t i = start + 1; i < limit; ++i) {
      if (!clusterStart_[i]) continue;
      if (measure(start, i) > maxWidth_) break;
      best = i;
    }
    if (best > start) return best;
    // Not even the first cluster fits, so it is taken anyway and overflows. Otherwise a box
    // narrower than one character would stop the wrapping from advancing.
    for (std::size_t i = start + 1; i <= limit; ++i) {
      if (clusterStart_[i]) return i;
    }
    return limit;
  }

  void line(std::size_t start, std::size_t end, bool lastOfParagraph) {
    TextLine tl;
    tl.start = static_cast<std::uint32_t>(base_ + start);
    tl.end = static_cast<std::uint32_t>(base_ + end);
    tl.rightToLeft = rtl_;
    tl.firstGlyph = static_cast<std::uint32_t>(out_.glyphs_.size());
    const auto lineIndex = static_cast<std::uint32_t>(out_.lines_.size());

    // Spaces from here to the end are laid out like other glyphs but left out of the line's width.
    std::size_t trailing = end;
    while (trailing > start && isBreakingSpace(para_[trailing - 1])) --trailing;

    std::vector<Run> lineRuns;
    if (end > start) {
      // Reorders [start, end) in place: rule L1 resets trailing spaces to the paragraph level in
      // workLevels_, and map_ becomes visual position -> logical index.
      if (fribidi_reorder_line(0, types_.data(), static_cast<FriBidiStrIndex>(end - start),
                               static_cast<FriBidiStrIndex>(start), baseDir_, workLevels_.data(),
                               nullptr, map_.data()) == 0) {
        // If reordering fails the line keeps its logical order.
        for (std::size_t i = start; i < end; ++i) map_[i] = static_cast<FriBidiStrIndex>(i);
      }
      visualPos_.resize(para_.size());
      // The inverse of map_. For a right-to-left letter followed by "12", map_ is 1, 2, 0, so the
      // digits sit at visual positions 0 and 1 and the letter at 2.
      for (std::size_t v = start; v < end; ++v) visualPos_[static_cast<std::size_t>(map_[v])] = v;
      lineRuns = runs(start, end, workLevels_);
      // Runs do not interleave visually, so comparing the positions of their first characters is
      // enough to order them from left to right.
      std::sort(lineRuns.begin(), lineRuns.end(), [&](const Run& a, const Run& b) {
        return visualPos_[a.start] < visualPos_[b.start];
      });
    }

    float pen = 0, inkLeft = kNoWidth, inkRight = -kNoWidth;
    // Set before any run is fetched: shapedLineRun() compares run edges with these bounds, and
    // shape() must not see text beyond the line.
    contextStart_ = start;
    contextEnd_ = end;
    for (const Run& r : lineRuns) {
      // The reference points into measured_, slice_ or shaped_ and may be overwritten by the next
      // call, so the glyphs are copied out here.
      const std::vector<Shaped>& shaped = shapedLineRun(r);
      for (std::size_t i = 0; i < shaped.size(); ++i) {
        const Shaped& g = shaped[i];
        LaidOutGlyph lg;
        lg.glyphId = g.glyph;
        lg.font = static_cast<std::uint32_t>(r.font);
        lg.cluster = static_cast<std::uint32_t>(base_ + g.cluster);
        lg.line = lineIndex;
        // HarfBuzz offsets point up and the layout points down. x is relative to the pen start and
        // y to the baseline until place() adds both.
        lg.origin = {pen + g.xOffset, -g.yOffset};
        lg.advance = g.advance;
        lg.rightToLeft = (r.level & 1) != 0;
        // In a right-to-left line the trailing spaces come first visually, so the ink may begin
        // well right of pen 0; that is why the left edge is tracked too.
        if (g.cluster < trailing) {
          inkLeft = std::min(inkLeft, pen);
          inkRight = std::max(inkRight, pen + g.advance);
        }
        pen += g.advance;
        // Spacing is added once, after the last glyph of a cluster, as prefix_ counted it. A base
        // letter and its mark are therefore not pulled apart.
        if (i + 1 == shaped.size() || shaped[i + 1].cluster != g.cluster) pen += spacing_;
        out_.glyphs_.push_back(lg);
      }
    }
    // The bounds start out crossed and stay so when the line is empty or all spaces; both then
    // become 0.
    if (inkLeft > inkRight) inkLeft = inkRight = 0;
    tl.left = inkLeft;  // relative to the pen start until place() aligns it
    tl.width = inkRight - inkLeft;
    tl.glyphCount = static_cast<std::uint32_t>(out_.glyphs_.size()) - tl.firstGlyph;
    out_.lines_.push_back(tl);
    // A paragraph's last line is not stretched when justifying.
    justifiable_.push_back(!lastOfParagraph);
  }

  // The glyphs of a line run, taken from the paragraph's measuring pass where HarfBuzz says
  // that is exact: the measured run has the same level, script and font, and the line does not
  // cut it where shaping depends on what lies across the cut (Arabic joining, Indic clusters:
  // HarfBuzz's unsafe-to-break flag). Anything else is shaped again with the line as its only
  // context, so that a letter at a break takes its final or initial form.
  const std::vector<Shaped>& shapedLineRun(const Run& r) {
    // Measured runs are sorted by start, so the run just before the first one starting later is
    // the one that contains r.start.
    auto it = std::upper_bound(measuredRuns_.begin(), measuredRuns_.end(), r.start,
                               [](std::size_t start, const Run& m) { return start < m.start; });
    if (it == measuredRuns_.begin()) return reshape(r);
    --it;
    const Run& m = *it;
    // A trailing space whose level was reset for this line, for example, no longer matches its
    // measured run.
    if (m.end < r.end || m.level != r.level || m.script != r.script || m.font != r.font) {
      return reshape(r);
    }
    const std::vector<Shaped>& glyphs =
        measured_[static_cast<std::size_t>(it - measuredRuns_.begin())];
    // Cut inside the measured run: breaking before the cluster must be safe. At the measured
    // run's own edge the line drops context the run was shaped with (unless it was a space).
    auto safeCut = [&](std::size_t at, bool insideRun) {
      // The paragraph's ends were also the context's ends while measuring, so nothing changes
      // there.
      if (at == 0 || at == para_.size()) return true;
      if (!insideRun) return isBreakingSpace(para_[at - 1]) || isBreakingSpace(para_[at]);
      bool clusterStartsHere = false;
      for (const Shaped& g : glyphs) {
        if (g.cluster != at) continue;
        if (g.unsafeToBreak) return false;
        clusterStartsHere = true;
      }
      // If no glyph starts at this position, the cut falls inside a cluster and the measured
      // glyphs cannot be divided.
      return clusterStartsHere;
    };
    // Only edges that coincide with the line's own ends lose neighbouring text; edges inside the
    // line still have it.
    const bool startCut = r.start == contextStart_;
    const bool endCut = r.end == contextEnd_;
    if ((startCut && !safeCut(r.start, r.start > m.start)) ||
        (endCut && !safeCut(r.end, r.end < m.end))) {
      return reshape(r);
    }
    if (r.start == m.start && r.end == m.end) return glyphs;
    slice_.clear();
    // Filtering by cluster keeps the glyphs in visual order, so it works for both directions.
    for (const Shaped& g : glyphs) {
      if (g.cluster >= r.start && g.cluster < r.end) slice_.push_back(g);
    }
    return slice_;
  }

  const std::vector<Shaped>& reshape(const Run& r) {
    // shaped_ is shared by all reshaped runs, so the result lasts until the next one.
    shape(r, shaped_);
    return shaped_;
  }

  // Alignment, vertical placement, quads and underlines, once every line is known.
  void place() {
    float widest = 0;
    for (const TextLine& l : out_.lines_) widest = std::max(widest, l.width);
    // Without a box, lines are aligned against the widest of them.
    const float frame = style_.boxWidth > 0 ? style_.boxWidth : widest;
    const std::size_t lineCount = out_.lines_.size();
    // The first line counts its full height and later ones one pitch each: ascent 30, descent 10
    // and pitch 45 give 130 for three lines.
    const float height =
        lineCount == 0 ? 0.0f : ascent_ + descent_ + static_cast<float>(lineCount - 1) * pitch_;
    out_.preferredHeight_ = height;
    float top = 0;
    if (style_.boxHeight > 0) {
      // Text taller than the box gets a negative top, so in the middle position it sticks out
      // equally above and below.
      if (style_.verticalAlign == VerticalAlign::Middle) top = (style_.boxHeight - height) / 2;
      if (style_.verticalAlign == VerticalAlign::Bottom) top = style_.boxHeight - height;
    }

    for (std::size_t li = 0; li < lineCount; ++li) {
      TextLine& l = out_.lines_[li];
      l.baseline = top + ascent_ + static_cast<float>(li) * pitch_;
      l.top = l.baseline - ascent_;
      l.bottom = l.baseline + descent_;
      HorizontalAlign align = style_.align;
      float extraPerSpace = 0;
      if (align == HorizontalAlign::Justified) {
        std::size_t spaces = 0;
        for (std::uint32_t g = l.firstGlyph; g < l.firstGlyph + l.glyphCount; ++g) {
          if (isJustifiableSpace(out_.glyphs_[g], l)) ++spaces;
        }
        // A line already as wide as the frame, or one without inner spaces, is left alone.
        if (justifiable_[li] && spaces > 0 && frame > l.width) {
          // A frame of 300 and a line of 270 with three spaces adds 10 pixels to each.
          extraPerSpace = (frame - l.width) / static_cast<float>(spaces);
        }
        align = l.rightToLeft ? HorizontalAlign::Right : HorizontalAlign::Left;
      }
      // Cancels the ink's own offset, so that the first visible glyph, not a space before it,
      // meets the frame's edge.
      float shift = -l.left;
      if (align == HorizontalAlign::Center) shift += (frame - l.width) / 2;
      if (align == HorizontalAlign::Right) shift += frame - l.width;
      if (extraPerSpace > 0) l.width = frame;
      float extra = 0;
      for (std::uint32_t g = l.firstGlyph; g < l.firstGlyph + l.glyphCount; ++g) {
        LaidOutGlyph& lg = out_.glyphs_[g];
        lg.origin.x += shift + extra;
        lg.origin.y += l.baseline;
        // Added after the space itself has been placed, so the gap opens behind it and later
        // glyphs carry the sum of all gaps so far.
        if (extraPerSpace > 0 && isJustifiableSpace(lg, l)) extra += extraPerSpace;
      }
      l.left += shift;
      if (style_.underline && l.width > 0) {
        // The font gives the centre of the stroke; subtracting half the thickness gives its top
        // edge.
        const float y = l.baseline + underlineCentre_ - underlineThickness_ / 2;
        out_.underlines_.push_back({{l.left, y},
                                    {l.left + l.width, y + underlineThickness_},
                                    static_cast<std::uint32_t>(li)});
      }
    }
    makeQuads();
  }

  bool isJustifiableSpace(const LaidOutGlyph& g, const TextLine& l) const {
    // Clusters are positions in the whole text by now, hence text_ below rather than para_, which
    // holds just the last paragraph.
    if (g.cluster < l.start || g.cluster >= l.end) return false;
    std::uint32_t trailing = l.end;
    while (trailing > l.start && isBreakingSpace(text_[trailing - 1])) --trailing;
    return g.cluster < trailing && isBreakingSpace(text_[g.cluster]);
  }

  void makeQuads() {
    // A reset of the atlas while this text adds its glyphs invalidates the quads made before
    // it; the second pass then finds them all in the fresh atlas.
    std::unordered_set<std::uint64_t> distinct;
    // Glyph ids are only unique within a font, so the font index goes into the upper 32 bits of
    // the key.
    for (const LaidOutGlyph& lg : out_.glyphs_)
      distinct.insert(static_cast<std::uint64_t>(lg.font) << 32 | lg.glyphId);
    const float atlasSize = GlyphAtlas::sizeForText(style_.pixelSize, distinct.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::uint64_t resets = atlas_.resetCount();
      out_.quads_.clear();
      for (std::size_t gi = 0; gi < out_.glyphs_.size(); ++gi) {
        LaidOutGlyph& lg = out_.glyphs_[gi];
        // Stays -1 for glyphs without ink, and clears the index left by an abandoned first pass.
        lg.quad = -1;
        const Font& font = style_.fonts.at(lg.font);
        const GlyphSynthesis synth{style_.bold && !font.isBold(),
                                   style_.italic && !font.isItalic()};
        const AtlasGlyph e = atlas_.glyph(font, lg.glyphId, atlasSize, synth);
        if (e.empty()) continue;
        // The bitmap was made at bucket size: drawn at 48 pixels from bucket 64 the factor is
        // 0.75, so 32 texels cover 24 pixels.
        const float s = style_.pixelSize / static_cast<float>(e.bucket);
        GlyphQuad q;
        // The entry's top is measured upwards from the baseline, so it is subtracted to get the
        // quad's upper edge.
        q.min = {lg.origin.x + e.left * s, lg.origin.y - e.top * s};
        q.max = {q.min.x + static_cast<float>(e.width) * s,
                 q.min.y + static_cast<float>(e.height) * s};
        q.atlasX = e.x;
        q.atlasY = e.y;
        q.atlasWidth = e.width;
        q.atlasHeight = e.height;
        q.index = static_cast<std::uint32_t>(out_.quads_.size());
        q.glyph = static_cast<std::uint32_t>(gi);
        lg.quad = static_cast<std::int32_t>(out_.quads_.size());
        out_.quads_.push_back(q);
      }
      // With no reset during this pass, all the rectangles collected belong to the same atlas
      // contents.
      if (atlas_.resetCount() == resets) break;
    }
    // Done after the loop because the atlas may have grown along the way, which changes the
    // divisor for quads made earlier.
    out_.refreshUvs(atlas_);
    out_.atlasResets_ = atlas_.resetCount();
  }

  const std::u32string& text_;
  const TextStyle& style_;
  GlyphAtlas& atlas_;
  TextLayout& out_;
  std::unique_ptr<hb_buffer_t, BufferDeleter> buffer_;
  hb_unicode_funcs_t* uf_ = nullptr;
  hb_language_t language_ = HB_LANGUAGE_INVALID;
  float spacing_ = 0, maxWidth_ = kNoWidth;
  float ascent_ = 0, descent_ = 0, pitch_ = 0, underlineCentre_ = 0, underlineThickness_ = 0;

  // The paragraph being laid out.
  std::size_t base_ = 0;
  // Paragraph-local bounds: the whole paragraph while measuring, one line afterwards.
  std::size_t contextStart_ = 0, contextEnd_ = 0;  // what shape() may look at around a run
  std::u32string para_;
  std::vector<FriBidiCharType> types_;
  std::vector<FriBidiLevel> levels_, workLevels_;
  FriBidiParType baseDir_ = FRIBIDI_PAR_LTR;
  bool rtl_ = false;
  std::vector<hb_script_t> scripts_;
  std::vector<std::size_t> fonts_;
  std::vector<bool> clusterStart_;
  // One entry more than the paragraph has codepoints; a difference of two entries is a width
  // including spacing.
  std::vector<float> prefix_;
  std::vector<FriBidiStrIndex> map_;
  std::vector<std::size_t> visualPos_;
  std::vector<Shaped> shaped_, slice_;
  std::vector<Run> measuredRuns_;
  // Parallel to measuredRuns_: entry i holds the glyphs of run i.
  std::vector<std::vector<Shaped>> measured_;
  // One flag per line of the whole text, parallel to the layout's lines; unlike its neighbours it
  // is not restarted for each paragraph.
  std::vector<bool> justifiable_;
};

TextLayout TextLayout::build(std::string_view utf8, const TextStyle& style, GlyphAtlas& atlas) {
  // The builder's constructor reads the primary font at once, so an empty chain has to be stopped
  // here.
  if (style.fonts.empty()) throw TextError("text style has no font");
  // Written as a negated comparison so that NaN is rejected too.
  if (!(style.pixelSize > 0) || style.pixelSize > static_cast<float>(limits::kTextMaxPixelSize)) {
    throw TextError(cat("text size ", style.pixelSize, " is outside 0..", limits::kTextMaxPixelSize,
                        " pixels"));
  }
  static std::once_flag breakTables;
  // The line-breaking tables are shared by the whole process, so concurrent first calls must not
  // both initialise them.
  std::call_once(breakTables, [] { init_linebreak(); });

  std::u32string text = decodeUtf8(utf8);
  TextLayout layout;
  TextLayoutBuilder(text, style, atlas, layout).run();
  return layout;
}

// Growth leaves texel rectangles where they were, so refreshUvs() is enough to bring the quads up
// to date.
bool TextLayout::uvsStale(const GlyphAtlas& atlas) const {
  return atlas.resizeCount() != atlasResizes_;
}

// After a reset the stored rectangles may hold other glyphs, so the text has to be built again.
bool TextLayout::needsRebuild(const GlyphAtlas& atlas) const {
  return atlas.resetCount() != atlasResets_;
}

void TextLayout::refreshUvs(const GlyphAtlas& atlas) {
  const float w = static_cast<float>(atlas.width());
  const float h = static_cast<float>(atlas.height());
  for (GlyphQuad& q : quads_) {
    // Texel 64 in an atlas 256 wide is 0.25; once the atlas is 512 wide the same texel is 0.125.
    q.uvMin = {static_cast<float>(q.atlasX) / w, static_cast<float>(q.atlasY) / h};
    q.uvMax = {static_cast<float>(q.atlasX + q.atlasWidth) / w,
               static_cast<float>(q.atlasY + q.atlasHeight) / h};
  }
  // Recording the count is what makes uvsStale() return false until the next growth.
  atlasResizes_ = atlas.resizeCount();
}

}  // namespace engine
