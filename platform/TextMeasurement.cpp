/*
 * Measures and shapes UTF-16 text for the layout with fontconfig, FreeType and HarfBuzz.
 * FontEngine turns a descriptor's family and style into a loaded face (Resolve, then Match, then
 * LoadFace). It caches loaded faces, style resolutions, fonts per descriptor and resolution, and
 * per-character fallbacks, and it owns every LoadedFace that fonts refer to. Font derives
 * layout-unit metrics for one em size; its Shape takes a fast path for Latin text the face fully
 * covers, and otherwise splits the text into primary and fallback stretches, shapes each with
 * HarfBuzz and shares cluster advances out into caret positions. EmptyFont stands in with half-em
 * blanks when no face loads.
 */
#include "platform/TextMeasurement.h"

#include "platform/FontAliases.h"
#include "platform/SymbolFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/TextEncoding.h"

namespace zeda::platform {

namespace {

// High surrogates are D800-DBFF; low surrogates are DC00-DFFF, the range tested below.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The code point at i and the number of UTF-16 units it takes; a lone surrogate stands for itself.
std::pair<char32_t, size_t> CodePointAt(std::u16string_view text, size_t i) {
  // Precondition: i < text.size(). Example: D801 DC37 gives 0x10000 + (0x1 << 10) + 0x37 = 0x10437
  // and a length of 2.
  char16_t c = text[i];
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
    return {0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00), 2};
  return {c, 1};
}

// Characters every font is taken to show: they are drawn as blanks or never drawn, so a font that
// leaves them out of its tables must not send them to a fallback face.
bool IsBlankOrControl(char32_t ch) {
  return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0) || ch == 0xAD || (ch >= 0x200B && ch <= 0x200F) ||
         ch == 0x2028 || ch == 0x2029 || ch == 0xFEFF;
}

// Lets unique_ptr destroy fontconfig patterns on every return path of Match and FallbackFor.
struct PatternDeleter {
  void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// A face loaded once for every size: FreeType's face and HarfBuzz's font at the design's units.
struct LoadedFace {
  FontFaceInfo info;
  std::string family;
  FT_Face ftFace = nullptr;
  hb_font_t* hbFont = nullptr;
  // Replaced by LoadFace with the face's own value whenever that value is positive.
  int32_t unitsPerEm = 2048;
  // Nominal glyphs and advances of the Latin characters in font units, read once: most text is made
  // of them and needs neither shaping nor a second lookup. A zero glyph: the face lacks it.
  static constexpr char32_t kTableSize = 0x250;
  // Indexed by code point below kTableSize. LoadFace fills it, and IsSimple and ShapeSimple read
  // it without calling into HarfBuzz.
  std::vector<uint16_t> glyphTable;
  // Advances in font units, not layout units. LoadFace gives U+00A0 the space's advance when the
  // face lacks that character.
  std::vector<int32_t> advanceTable;

  uint32_t Glyph(char32_t ch) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hbFont, ch, &glyph) ? glyph : 0;
  }
  int32_t Advance(uint32_t glyph) const { return hb_font_get_glyph_h_advance(hbFont, glyph); }
  // Below kTableSize the answer comes from the table; above it, HarfBuzz is asked each time.
  bool Covers(char32_t ch) const {
    if (IsBlankOrControl(ch)) return true;
    if (ch < kTableSize) return glyphTable[ch] != 0;
    return Glyph(ch) != 0;
  }
};

class FontEngine;

class Font final : public IFont {
 public:
  // The engine and the face are kept as references into the engine, so the engine must outlive
  // every Font it hands out. scale_ turns font units into layout units: with an em of 220 and 2048
  // units per em it is 220 / 2048 = 0.107421875.
  Font(FontEngine& engine, LoadedFace& face, double emSize, FontFaceInfo info, const char16_t* symbolCharacters)
      : engine_(engine),
        face_(face),
        emSize_(emSize),
        scale_(emSize / face.unitsPerEm),
        info_(std::move(info)),
        symbolCharacters_(symbolCharacters) {
    ComputeMetrics();
  }

  const FontMetrics& Metrics() const override { return metrics_; }
  const std::string& ResolvedFamily() const override { return face_.family; }
  const FontFaceInfo& Face() const override { return info_; }
  ShapedText Shape(std::u16string_view text) const override;
  int32_t MeasureWidth(std::u16string_view text) const override;
  size_t FitPrefix(std::u16string_view text, int32_t maxWidth) const override;

 private:
  void ComputeMetrics();
  // Rounds font units to whole layout units, e.g. 1000 units at the scale above gives
  // lround(107.42) = 107.
  int32_t Round(double fontUnits) const { return static_cast<int32_t>(std::lround(fontUnits * scale_)); }
  // Gives 0 for a character the face lacks, which lets ComputeMetrics' widthOr fall back to
  // another width.
  int32_t CharWidth(char32_t ch) const {
    const uint32_t glyph = face_.Glyph(ch);
    return glyph ? Round(face_.Advance(glyph)) : 0;
  }
  // True when every unit of the text is a Latin character the face has (or a blank), so that the
  // text's glyphs are its characters' nominal glyphs side by side: kerning and ligatures are off.
  bool IsSimple(std::u16string_view text) const {
    // Works per UTF-16 unit, so any surrogate (D800 or above) makes the text not simple.
    for (char16_t c : text)
      if (c >= LoadedFace::kTableSize || (face_.glyphTable[c] == 0 && !IsBlankOrControl(c))) return false;
    return true;
  }
  void ShapeSimple(std::u16string_view text, ShapedText& out) const;
  void ShapeSegment(std::u16string_view text, size_t from, size_t to, const LoadedFace& face, double& pen,
                    std::vector<double>& clusterAdvance, std::vector<uint8_t>& clusterStart, ShapedText& out) const;

  FontEngine& engine_;
  LoadedFace& face_;
  double emSize_;
  double scale_;
  FontFaceInfo info_;
  FontMetrics metrics_;
  // A symbol font that is not installed: its codes are set as the characters they stand for.
  const char16_t* symbolCharacters_;
};

class FontEngine final : public IFontEngine {
 public:
  FontEngine() {
    // A null config_ disables Resolve's matching and FallbackFor; a failed FreeType init makes
    // LoadFace return null. Either way GetFont then gives EmptyFont.
    config_ = FcInitLoadConfigAndFonts();
    AddFamilySubstitutes(config_);
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~FontEngine() override {
    // The engine's own references to fonts are dropped before the faces those fonts point into are
    // released.
    fonts_.clear();
    for (auto& [key, face] : faces_) {
      if (face->hbFont) hb_font_destroy(face->hbFont);
      if (face->ftFace) FT_Done_Face(face->ftFace);
    }
    if (library_) FT_Done_FreeType(library_);
    // fontconfig's own caches are left to the process's end: finalizing them while another user of
    // the library in the process still holds a cache aborts inside the library.
    if (config_) FcConfigDestroy(config_);
  }

  std::shared_ptr<const IFont> GetFont(const FontDescriptor& descriptor, int32_t unitsPerInch) override {
    // The key holds the full descriptor, size included, plus the resolution, so each size at each
    // resolution gets its own Font object.
    Key key{descriptor, unitsPerInch};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const Resolved& resolved = Resolve(descriptor);
    const int32_t halfPoints = std::clamp(descriptor.sizeInHalfPoints, 1, 3276);
    // Half points over 144 per inch: 22 half points (11 pt) at 1440 units per inch gives 22 * 1440
    // / 144 = 220. The size is first clamped to 1..3276 and the resolution to at least 1.
    const double emSize = halfPoints * static_cast<double>(std::max(1, unitsPerInch)) / 144.0;
    std::shared_ptr<const IFont> font;
    if (resolved.face) {
      FontFaceInfo info = resolved.face->info;
      info.syntheticBold = resolved.syntheticBold;
      info.syntheticItalic = resolved.syntheticItalic;
      // The real symbol font maps its codes at U+F020-U+F0FF; a substitute does not have them.
      const char16_t* symbols = SymbolFontCharacters(descriptor.family);
      // A face that maps any of these three codes from the U+F020-U+F0FF range is taken as the
      // real symbol font, so no remapping is applied.
      if (symbols && (resolved.face->Glyph(0xF041) || resolved.face->Glyph(0xF06C) || resolved.face->Glyph(0xF0B7)))
        symbols = nullptr;
      font = std::make_shared<Font>(*this, *resolved.face, emSize, std::move(info), symbols);
    } else {
      font = std::make_shared<EmptyFont>(emSize);
    }
    fonts_.emplace(key, font);
    return font;
  }

  // The face to set a character in that `primary` lacks: fontconfig's best face for the character,
  // preferring ones like the primary; null when no installed face has it.
  const LoadedFace* FallbackFor(const LoadedFace& primary, char32_t ch) {
    // Combines the primary face's address with the code point. Null results are cached as well, so
    // a character no installed face has does not query fontconfig again.
    const uint64_t key = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&primary)) << 21) ^ ch;
    if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
    const LoadedFace* found = nullptr;
    if (config_) {
      PatternPtr pattern(FcPatternCreate());
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(primary.family.c_str()));
      FcCharSet* wanted = FcCharSetCreate();
      FcCharSetAddChar(wanted, ch);
      FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
      FcCharSetDestroy(wanted);
      FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
      FcDefaultSubstitute(pattern.get());
      FcResult result = FcResultNoMatch;
      // The family and the one-character charset steer fontconfig's sorting. With trimming off,
      // the whole sorted list is walked until a usable face turns up.
      FcFontSet* set = FcFontSort(config_, pattern.get(), FcFalse, nullptr, &result);
      if (set) {
        for (int i = 0; i < set->nfont && !found; ++i) {
          FcCharSet* charset = nullptr;
          // Checking fontconfig's charset first avoids loading a face that cannot have the
          // character. Glyph then confirms that HarfBuzz maps it, and the primary face itself is
          // skipped.
          if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
              !FcCharSetHasChar(charset, ch))
            continue;
          const LoadedFace* face = LoadFace(set->fonts[i]);
          if (face && face != &primary && face->Glyph(ch)) found = face;
        }
        FcFontSetDestroy(set);
      }
    }
    fallbacks_.emplace(key, found);
    return found;
  }

 private:
  // What is left when no font at all is installed: blanks of half an em, so that a layout still
  // comes out.
  class EmptyFont final : public IFont {
   public:
    // Example: an em of 220 gives ascent 176, descent 44, line spacing 220 and half_ 110. Every
    // character is then measured as 110 wide.
    explicit EmptyFont(double em) {
      const int32_t e = std::max(1, static_cast<int32_t>(std::lround(em)));
      metrics_.ascent = e * 8 / 10;
      metrics_.descent = e - metrics_.ascent;
      metrics_.lineSpacing = e;
      half_ = std::max(1, e / 2);
      metrics_.spaceWidth = metrics_.pilcrowWidth = metrics_.dashWidth = metrics_.dotWidth = half_;
      metrics_.middleDotWidth = metrics_.underscoreWidth = metrics_.equalSignWidth = half_;
      metrics_.nonBreakingSpaceWidth = metrics_.maxDigitWidth = half_;
      metrics_.underlinePosition = std::max(1, e / 10);
      metrics_.strikeoutPosition = e / 4;
      metrics_.subscriptOffset = metrics_.superscriptOffset = e / 3;
      metrics_.subscriptSize = metrics_.superscriptSize = e * 2 / 3;
    }
    const FontMetrics& Metrics() const override { return metrics_; }
    const std::string& ResolvedFamily() const override { return family_; }
    const FontFaceInfo& Face() const override { return info_; }
    ShapedText Shape(std::u16string_view text) const override {
      ShapedText out;
      out.height = metrics_.ascent + metrics_.descent;
      out.caretPositions.resize(text.size());
      for (size_t i = 0; i < text.size(); ++i) out.caretPositions[i] = static_cast<int32_t>(i + 1) * half_;
      out.width = static_cast<int32_t>(text.size()) * half_;
      return out;
    }
    int32_t MeasureWidth(std::u16string_view text) const override { return static_cast<int32_t>(text.size()) * half_; }
    size_t FitPrefix(std::u16string_view text, int32_t maxWidth) const override {
      // Each UTF-16 unit is half_ wide, so a maxWidth of 350 with half_ 110 fits 350 / 110 = 3
      // units. A negative maxWidth fits none.
      size_t n = std::min(text.size(), static_cast<size_t>(std::max(0, maxWidth) / half_));
      if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
      return n;
    }

   private:
    FontMetrics metrics_;
    int32_t half_ = 1;
    std::string family_;
    FontFaceInfo info_;
  };

  struct Key {
    FontDescriptor descriptor;
    int32_t unitsPerInch;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      // Mixes the resolution into the descriptor's hash; it must agree with Key's defaulted
      // equality.
      return FontDescriptorHash()(k.descriptor) * 31 + static_cast<size_t>(k.unitsPerInch);
    }
  };
  struct Resolved {
    LoadedFace* face = nullptr;
    bool syntheticBold = false;
    bool syntheticItalic = false;
  };
  // Size plays no part in this key, so every size of one family and style shares a single
  // resolution and a single LoadedFace.
  struct StyleKey {
    std::u16string family;
    bool bold;
    bool italic;
    bool operator<(const StyleKey& o) const { return std::tie(family, bold, italic) < std::tie(o.family, o.bold, o.italic); }
  };

  const Resolved& Resolve(const FontDescriptor& d) {
    StyleKey key{d.family, d.bold, d.italic};
    // Both successful and failed resolutions are cached. The returned reference stays valid
    // because std::map never moves its nodes.
    if (auto it = resolved_.find(key); it != resolved_.end()) return it->second;
    Resolved r;
    if (config_) {
      r = Match(Utf16ToUtf8(d.family), d.bold, d.italic);
      // A family fontconfig has never heard of ends at its default face; so does an empty name.
      if (!r.face) r = Match("sans-serif", d.bold, d.italic);
    }
    return resolved_.emplace(std::move(key), r).first->second;
  }

  Resolved Match(const std::string& family, bool bold, bool italic) {
    Resolved r;
    PatternPtr pattern(FcPatternCreate());
    // An empty family name adds no family, so fontconfig's defaults choose the face.
    if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Requiring a scalable face matches LoadFace, which refuses any face FreeType does not report
    // as scalable.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config_, pattern.get(), &result));
    if (!match) return r;
    r.face = LoadFace(match.get());
    if (!r.face) return r;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    // Synthetic flags record when the matched face does not provide the requested style. For
    // example, a bold request matched to a regular face gets syntheticBold, which the painter
    // reads from FontFaceInfo.
    r.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    r.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    return r;
  }

  // Faces are cached by file and face index, so families and fallbacks that reach the same face
  // share one LoadedFace. Failures are cached as null so a bad file is not opened again.
  LoadedFace* LoadFace(FcPattern* match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!library_ || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    const std::string path = reinterpret_cast<const char*>(file);
    const auto key = std::make_pair(path, index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
    auto face = std::make_unique<LoadedFace>();
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library_, path.c_str(), index, &ftFace) != 0 || !FT_IS_SCALABLE(ftFace)) {
      if (ftFace) FT_Done_Face(ftFace);
      faces_.emplace(key, nullptr);
      return nullptr;
    }
    face->ftFace = ftFace;
    face->unitsPerEm = ftFace->units_per_EM > 0 ? ftFace->units_per_EM : 2048;
    // HarfBuzz reads the file on its own, in design units: positions are scaled by the layout, not
    // rounded to the pixels of a size.
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    face->hbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    // With the scale equal to units per em, HarfBuzz reports advances and offsets in font units;
    // Font multiplies them by its own scale.
    hb_font_set_scale(face->hbFont, face->unitsPerEm, face->unitsPerEm);
    FcChar8* familyName = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &familyName) == FcResultMatch)
      face->family = reinterpret_cast<const char*>(familyName);
    face->info.file = path;
    face->info.index = index;
    // Points into the FT_Face that the engine's destructor frees, which is why the header ties its
    // validity to the engine.
    face->info.nativeHandle = ftFace;
    face->glyphTable.resize(LoadedFace::kTableSize);
    face->advanceTable.resize(LoadedFace::kTableSize);
    // Fills both tables once per face, so later simple text needs no HarfBuzz lookups for these
    // characters.
    for (char32_t ch = 0; ch < LoadedFace::kTableSize; ++ch) {
      const uint32_t glyph = face->Glyph(ch);
      face->glyphTable[ch] = static_cast<uint16_t>(glyph <= 0xFFFF ? glyph : 0);
      face->advanceTable[ch] = glyph ? face->Advance(glyph) : 0;
    }
    // A blank the face leaves out is as wide as its space.
    const int32_t space = face->advanceTable[' '];
    if (face->advanceTable[0xA0] == 0) face->advanceTable[0xA0] = space;
    return faces_.emplace(key, std::move(face)).first->second.get();
  }

  FcConfig* config_ = nullptr;
  FT_Library library_ = nullptr;
  // unique_ptr keeps each LoadedFace at a stable address, which Fonts, Resolved entries and
  // fallbacks_ all keep pointers to.
  std::map<std::pair<std::string, int>, std::unique_ptr<LoadedFace>> faces_;
  std::map<StyleKey, Resolved> resolved_;
  std::unordered_map<Key, std::shared_ptr<const IFont>, KeyHash> fonts_;
  std::unordered_map<uint64_t, const LoadedFace*> fallbacks_;
};

// The Windows extent comes from OS/2's usWinAscent and usWinDescent; an OS/2 version of 0xFFFF, or
// both fields zero, falls back to FreeType's ascender and descender.
void Font::ComputeMetrics() {
  FT_Face ft = face_.ftFace;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  double winAscent, winDescent;
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  } else {
    winAscent = ft->ascender;
    winDescent = -ft->descender;
  }
  // What the design asks for between lines beyond its Windows extent, the way Windows derives it
  // from the horizontal header.
  double external = 0;
  if (hhea) {
    const double hheaExtent = static_cast<double>(hhea->Ascender) - hhea->Descender;
    // Example: win 1854 + 434, hhea 1854 - (-434) = 2288 and a line gap of 67 gives 67 - (2288 -
    // 2288) = 67 units. A Windows extent that already exceeds the hhea extent by more than the gap
    // gives 0.
    external = std::max(0.0, hhea->Line_Gap - ((winAscent + winDescent) - hheaExtent));
  }
  const int32_t fullAscent = Round(winAscent);
  metrics_.descent = Round(winDescent);
  // Example at 2048 units per em and scale 220 / 2048: full ascent lround(199.16) = 199, descent
  // lround(46.62) = 47, free lround(25.78) = 26, ascent 199 - 26 = 173. Each value is rounded
  // separately, as the header says.
  metrics_.free = std::max(0, Round(winAscent + winDescent - face_.unitsPerEm));
  // Capping free at the full ascent keeps ascent from going negative.
  metrics_.free = std::min(metrics_.free, fullAscent);
  metrics_.ascent = fullAscent - metrics_.free;
  metrics_.externalLeading = Round(external);
  metrics_.lineSpacing = fullAscent + metrics_.descent + metrics_.externalLeading;

  const int32_t space = CharWidth(' ');
  metrics_.spaceWidth = space;
  auto widthOr = [&](char32_t ch, int32_t otherwise) {
    const int32_t w = CharWidth(ch);
    return w > 0 ? w : otherwise;
  };
  metrics_.pilcrowWidth = widthOr(0xB6, space);
  metrics_.dashWidth = widthOr('-', space);
  metrics_.dotWidth = widthOr('.', space);
  metrics_.middleDotWidth = widthOr(0xB7, metrics_.dotWidth);
  metrics_.underscoreWidth = widthOr('_', space);
  metrics_.equalSignWidth = widthOr('=', space);
  metrics_.nonBreakingSpaceWidth = widthOr(0xA0, space);
  int32_t digit = 0;
  for (char32_t c = '0'; c <= '9'; ++c) digit = std::max(digit, CharWidth(c));
  metrics_.maxDigitWidth = digit > 0 ? digit : space;

  const double em = face_.unitsPerEm;
  // FreeType's underline position is negative below the baseline; negating it gives the header's
  // positive-downwards distance.
  metrics_.underlinePosition = ft->underline_position != 0 ? std::max(1, Round(-ft->underline_position)) : std::max(1, Round(em * 0.1));
  metrics_.underlineThickness = std::max(1, Round(ft->underline_thickness > 0 ? ft->underline_thickness : em / 20));
  if (os2 && os2->version != 0xFFFF) {
    // OS/2 values that are zero or negative are replaced by fractions of the em.
    metrics_.strikeoutPosition = os2->yStrikeoutPosition > 0 ? Round(os2->yStrikeoutPosition) : Round(em * 0.26);
    metrics_.strikeoutThickness = std::max(1, Round(os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : em / 20));
    metrics_.subscriptOffset = os2->ySubscriptYOffset > 0 ? Round(os2->ySubscriptYOffset) : Round(em * 0.14);
    metrics_.subscriptSize = os2->ySubscriptYSize > 0 ? Round(os2->ySubscriptYSize) : Round(em * 0.65);
    metrics_.superscriptOffset = os2->ySuperscriptYOffset > 0 ? Round(os2->ySuperscriptYOffset) : Round(em * 0.48);
    metrics_.superscriptSize = os2->ySuperscriptYSize > 0 ? Round(os2->ySuperscriptYSize) : Round(em * 0.65);
  } else {
    metrics_.strikeoutPosition = Round(em * 0.26);
    metrics_.strikeoutThickness = metrics_.underlineThickness;
    metrics_.subscriptOffset = Round(em * 0.14);
    metrics_.subscriptSize = Round(em * 0.65);
    metrics_.superscriptOffset = Round(em * 0.48);
    metrics_.superscriptSize = Round(em * 0.65);
  }
}

// Precondition: IsSimple(text) holds and out.caretPositions already has one slot per unit. A blank
// the face lacks adds no glyph but still advances the pen by its table entry.
void Font::ShapeSimple(std::u16string_view text, ShapedText& out) const {
  GlyphRun run;
  run.face = &info_;
  run.emSize = emSize_;
  run.glyphs.reserve(text.size());
  double pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const uint32_t glyph = face_.glyphTable[c];
    if (glyph) run.glyphs.push_back({glyph, static_cast<float>(pen), 0.f, static_cast<uint32_t>(i)});
    pen += face_.advanceTable[c] * scale_;
    out.caretPositions[i] = static_cast<int32_t>(std::lround(pen));
  }
  out.width = static_cast<int32_t>(std::lround(pen));
  out.runs.push_back(std::move(run));
}

// Sets text[from, to) in one face and appends its glyphs at the pen, adding each glyph's advance to
// the character (cluster) it starts at.
void Font::ShapeSegment(std::u16string_view text, size_t from, size_t to, const LoadedFace& face, double& pen,
                        std::vector<double>& clusterAdvance, std::vector<uint8_t>& clusterStart, ShapedText& out) const {
  // The full text is given as context while only [from, to) is shaped, so the shaper sees
  // neighbouring characters. Cluster values are then indices into the whole text.
  hb_buffer_t* buffer = hb_buffer_create();
  // Monotone character clusters keep each character its own cluster unless glyphs actually join
  // them.
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(from), static_cast<int>(to - from));
  hb_buffer_guess_segment_properties(buffer);
  // Documents set text without kerning and with no optional ligatures unless a run asks for them.
  static const hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                          {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                          {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
  hb_shape(face.hbFont, buffer, features, 3);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  const double faceScale = emSize_ / face.unitsPerEm;
  GlyphRun run;
  run.face = &face.info;
  // Glyphs from the primary face point at the Font's own info_, so its synthetic bold and italic
  // flags reach the painter; fallback glyphs use the fallback face's plain info.
  if (&face == &face_) run.face = &info_;
  run.emSize = emSize_;
  run.glyphs.reserve(count);
  for (unsigned g = 0; g < count; ++g) {
    // The cap keeps every cluster a valid index into clusterAdvance and clusterStart.
    const uint32_t cluster = std::min<uint32_t>(infos[g].cluster, static_cast<uint32_t>(text.size() - 1));
    run.glyphs.push_back({infos[g].codepoint, static_cast<float>(pen + positions[g].x_offset * faceScale),
                          static_cast<float>(-positions[g].y_offset * faceScale), cluster});
    const double advance = positions[g].x_advance * faceScale;
    clusterAdvance[cluster] += advance;
    clusterStart[cluster] = 1;
    pen += advance;
  }
  hb_buffer_destroy(buffer);
  if (!run.glyphs.empty()) out.runs.push_back(std::move(run));
}

ShapedText Font::Shape(std::u16string_view text) const {
  std::u16string mapped;
  // mapped owns the remapped characters, so text must not be used after this function returns.
  if (symbolCharacters_) text = mapped = MapSymbolFontText(symbolCharacters_, text);
  ShapedText out;
  // The height includes free, so it is the full Windows ascent plus the descent.
  out.height = metrics_.ascent + metrics_.free + metrics_.descent;
  out.caretPositions.resize(text.size());
  if (text.empty()) return out;
  if (IsSimple(text)) {
    ShapeSimple(text, out);
    return out;
  }
  // Split the text into stretches of one face: the font's own, or a fallback for characters it lacks.
  std::vector<double> clusterAdvance(text.size(), 0.0);
  std::vector<uint8_t> clusterStart(text.size(), 0);
  double pen = 0;
  size_t start = 0;
  const LoadedFace* current = &face_;
  // Walks code points. A stretch is cut only where the chosen face changes, and characters no face
  // has stay in the primary face and show its missing glyph.
  for (size_t i = 0; i < text.size();) {
    auto [ch, units] = CodePointAt(text, i);
    const LoadedFace* face = &face_;
    if (!face_.Covers(ch)) {
      // Combining marks stay with the face of their base character.
      const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), ch);
      // The i > start test keeps a mark at the very start of a stretch from being forced into the
      // face chosen before it.
      if (i > start && (category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                        category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK))
        face = current;
      else if (const LoadedFace* fallback = engine_.FallbackFor(face_, ch))
        face = fallback;
    }
    if (face != current && i > start) {
      ShapeSegment(text, start, i, *current, pen, clusterAdvance, clusterStart, out);
      start = i;
    }
    current = face;
    i += units;
  }
  // The text is not empty here, so the last stretch always holds at least one unit.
  ShapeSegment(text, start, text.size(), *current, pen, clusterAdvance, clusterStart, out);

  // Share each cluster's advance out among its code points; a surrogate pair's low half carries the
  // pair's end.
  double caret = 0;
  // Example: an "fi" ligature as cluster 0 with an advance of 10 and no glyph starting at 1 gives
  // end 2 and two code points, each getting 5, so the carets are 5 and 10. A surrogate pair is one
  // code point, so both of its units get the caret after the pair.
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    while (end < text.size() && !clusterStart[end]) ++end;
    size_t codePoints = 0;
    for (size_t k = i; k < end; k += CodePointAt(text, k).second) ++codePoints;
    const double share = clusterAdvance[i] / static_cast<double>(std::max<size_t>(1, codePoints));
    for (size_t k = i; k < end;) {
      const size_t units = CodePointAt(text, k).second;
      caret += share;
      for (size_t u = 0; u < units && k + u < end; ++u) out.caretPositions[k + u] = static_cast<int32_t>(std::lround(caret));
      k += units;
    }
    i = end;
  }
  out.width = static_cast<int32_t>(std::lround(pen));
  // Sums of rounded-off shares may drift from the pen, so the last caret is pinned to width.
  if (!out.caretPositions.empty()) out.caretPositions.back() = out.width;
  return out;
}

int32_t Font::MeasureWidth(std::u16string_view text) const {
  std::u16string mapped;
  if (symbolCharacters_) text = mapped = MapSymbolFontText(symbolCharacters_, text);
  // Uses the same simple test as Shape. Advances are summed in font units and rounded once at the
  // end.
  if (IsSimple(text)) {
    int64_t sum = 0;
    for (char16_t c : text) sum += face_.advanceTable[c];
    return static_cast<int32_t>(std::lround(sum * scale_));
  }
  return Shape(text).width;
}

size_t Font::FitPrefix(std::u16string_view text, int32_t maxWidth) const {
  std::u16string mapped;
  if (symbolCharacters_) text = mapped = MapSymbolFontText(symbolCharacters_, text);
  if (IsSimple(text)) {
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      sum += face_.advanceTable[text[i]];
      // Returns i as soon as the rounded running width passes maxWidth, so the first i units fit;
      // a first character that is too wide gives 0.
      if (std::lround(sum * scale_) > maxWidth) return i;
    }
    return text.size();
  }
  const ShapedText shaped = Shape(text);
  size_t n = 0;
  while (n < text.size() && shaped.caretPositions[n] <= maxWidth) ++n;
  // Backs off the high half when the cut would fall inside a surrogate pair.
  if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
  return n;
}

}  // namespace

// The caller's shared_ptr owns the engine, and with it every face that fonts and glyph runs refer
// to.
std::shared_ptr<IFontEngine> CreateFontEngine() { return std::make_shared<FontEngine>(); }

}  // namespace zeda::platform
