// Fonts and text measurement for the layout: what the layout needs to know of a font, and the
// width, caret positions and glyphs of a string set in it. Everything is in layout units of the
// resolution a font was created for (units per inch: 300 for the document unit, 1440 for twips,
// the screen's dots per inch for pixels). The layout and the page painter never see the libraries
// underneath; the painter gets the glyphs the layout measured, so what is drawn is what was laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeda::platform {

// A font as a document asks for it.
struct FontDescriptor {
  std::u16string family;         // as the document names it ("Calibri"); substitutes are found here
  int32_t sizeInHalfPoints = 22;  // the model's unit
  bool bold = false;
  bool italic = false;
  bool operator==(const FontDescriptor&) const = default;
};

struct FontDescriptorHash {
  size_t operator()(const FontDescriptor& d) const noexcept {
    size_t h = std::hash<std::u16string>()(d.family);
    h ^= (static_cast<size_t>(d.sizeInHalfPoints) << 2 | (d.bold ? 1u : 0u) << 1 | (d.italic ? 1u : 0u)) +
         0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

// The metrics the layout lines text up with, in layout units, each rounded on its own. Ascent and
// descent follow the fonts' Windows metrics, the way documents expect lines to be spaced:
// ascent + free = the design's Windows ascent, descent = its Windows descent, free = the internal
// leading (the part of ascent + descent above the em), externalLeading = what the design asks for
// beyond that between lines. lineSpacing = ascent + free + descent + externalLeading.
struct FontMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t free = 0;
  int32_t externalLeading = 0;
  int32_t lineSpacing = 0;
  // Advance widths of single characters, for marks and leaders.
  int32_t spaceWidth = 0;
  int32_t pilcrowWidth = 0;      // U+00B6
  int32_t dashWidth = 0;         // "-"
  int32_t dotWidth = 0;          // "."
  int32_t middleDotWidth = 0;    // U+00B7
  int32_t underscoreWidth = 0;   // "_"
  int32_t equalSignWidth = 0;    // "="
  int32_t nonBreakingSpaceWidth = 0;
  int32_t maxDigitWidth = 0;     // the widest of "0".."9"
  // Distances below the baseline (positive downwards) and thicknesses, at least 1 thick.
  int32_t underlinePosition = 0;
  int32_t underlineThickness = 1;
  // Above the baseline (positive upwards).
  int32_t strikeoutPosition = 0;
  int32_t strikeoutThickness = 1;
  // Script offsets (positive: the baseline moves down for subscripts, up for superscripts) and the
  // em size of the smaller text, from the font's own script metrics.
  int32_t subscriptOffset = 0;
  int32_t subscriptSize = 0;
  int32_t superscriptOffset = 0;
  int32_t superscriptSize = 0;
};

// One installed face, as the painter needs it to draw glyphs of a shaped string.
struct FontFaceInfo {
  std::string file;   // the font file fontconfig found
  int32_t index = 0;  // the face inside the file
  bool syntheticBold = false;    // bold was asked for and the family has no bold face
  bool syntheticItalic = false;  // likewise italic
  void* nativeHandle = nullptr;  // the library's face (FT_Face); valid while the font engine lives
};

// A glyph placed relative to the string's origin on the baseline, in layout units (fractions kept,
// so that painting at a higher resolution than the layout's stays exact).
struct PositionedGlyph {
  uint32_t glyphId = 0;
  float x = 0;
  float y = 0;
  uint32_t cluster = 0;  // the UTF-16 index of the first character the glyph shows
};

// Consecutive glyphs of one face: the string's font, or a fallback for characters it lacks.
struct GlyphRun {
  const FontFaceInfo* face = nullptr;  // owned by the font engine
  double emSize = 0;                   // the face's em in layout units
  std::vector<PositionedGlyph> glyphs;
};

struct ShapedText {
  int32_t width = 0;   // the advance of the whole string, rounded
  int32_t height = 0;  // the font's ascent + free + descent
  // caretPositions[i] is the distance from the origin to the caret after UTF-16 unit i (a
  // ligature's advance is shared out among its characters; the low half of a surrogate pair has
  // the pair's end). Non-decreasing; the last equals width.
  std::vector<int32_t> caretPositions;
  std::vector<GlyphRun> runs;
};

// A font at one size and resolution. Kerning and ligatures are on.
class IFont {
 public:
  virtual ~IFont() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // The family that was found for the descriptor (a substitute's name when the named family is
  // not installed).
  virtual const std::string& ResolvedFamily() const = 0;
  virtual const FontFaceInfo& Face() const = 0;
  // Characters the font has no glyph for are set in an installed font that has them, else shown
  // as the font's missing glyph; the string is measured either way, never refused.
  virtual ShapedText Shape(std::u16string_view text) const = 0;
  // The width alone, as Shape would give it.
  virtual int32_t MeasureWidth(std::u16string_view text) const = 0;
  // The number of UTF-16 units of the longest prefix that is no wider than maxWidth; never cuts a
  // surrogate pair; 0 when not even the first character fits.
  virtual size_t FitPrefix(std::u16string_view text, int32_t maxWidth) const = 0;
};

class IFontEngine {
 public:
  virtual ~IFontEngine() = default;
  // The same font object for the same descriptor and resolution for the engine's lifetime. A
  // family that is not installed falls back (fontconfig's substitutes first, then a default
  // sans-serif face); never fails while any font is installed.
  virtual std::shared_ptr<const IFont> GetFont(const FontDescriptor& descriptor, int32_t unitsPerInch) = 0;
};

// fontconfig, FreeType and HarfBuzz. One thread at a time, like the layout that asks it.
std::shared_ptr<IFontEngine> CreateFontEngine();

}  // namespace zeda::platform
