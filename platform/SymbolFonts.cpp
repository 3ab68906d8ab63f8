/*
 * Maps the byte codes of two symbol fonts to Unicode characters. Each font has a 224-entry table,
 * built at compile time and indexed by code minus 0x20. SymbolFontCharacters picks a table by
 * family name, ignoring ASCII case, and MapSymbolFontText rewrites text through that table one
 * unit at a time.
 */
#include "platform/SymbolFonts.h"

#include <array>
#include <cctype>

namespace zeda::platform {

namespace {

using Table = std::array<char16_t, 224>;

// The published encoding of the symbol font: Greek letters, mathematical signs, arrows, card
// suits and the pieces of large brackets.
constexpr Table MakeSymbol() {
  // Value-initialized, so every code that no row fills stays 0, which MapSymbolFontText reads as
  // no mapping.
  Table t{};
  const char16_t row20[] = u" !\u2200#\u2203%&\u220B()\u2217+,\u2212./0123456789:;<=>?";
  // Codes 0x20-0x3F land at indices 0-31; the literal's terminating null is not copied.
  for (int i = 0; i < 32; ++i) t[static_cast<size_t>(i)] = row20[i];
  const char16_t row40[] =
      u"\u2245\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C\u039D\u039F"
      u"\u03A0\u0398\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396[\u2234]\u22A5_"
      u"\u203E\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5\u03BA\u03BB\u03BC\u03BD\u03BF"
      u"\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6{|}\u223C";
  // Codes 0x40-0x7E land at indices 0x20-0x5E; code 0x7F stays 0.
  for (int i = 0; i < 63; ++i) t[static_cast<size_t>(0x20 + i)] = row40[i];
  const char16_t rowA0[] =
      u"\u20AC\u03D2\u2032\u2264\u2044\u221E\u0192\u2663\u2666\u2665\u2660\u2194\u2190\u2191\u2192\u2193"
      u"\u00B0\u00B1\u2033\u2265\u00D7\u221D\u2202\u2022\u00F7\u2260\u2261\u2248\u2026\u23D0\u23AF\u21B5"
      u"\u2135\u2111\u211C\u2118\u2297\u2295\u2205\u2229\u222A\u2283\u2287\u2284\u2282\u2286\u2208\u2209"
      u"\u2220\u2207\u00AE\u00A9\u2122\u220F\u221A\u22C5\u00AC\u2227\u2228\u21D4\u21D0\u21D1\u21D2\u21D3"
      u"\u25CA\u27E8\u00AE\u00A9\u2122\u2211\u239B\u239C\u239D\u23A1\u23A2\u23A3\u23A7\u23A8\u23A9\u23AA"
      u"\u0000\u27E9\u222B\u2320\u23AE\u2321\u239E\u239F\u23A0\u23A4\u23A5\u23A6\u23AB\u23AC\u23AD";
  // Codes 0xA0-0xFE land at indices 0x80-0xDE; codes 0x80-0x9F and 0xFF stay 0, as does the code
  // whose entry in this row is U+0000.
  for (int i = 0; i < 95; ++i) t[static_cast<size_t>(0x80 + i)] = rowA0[i];
  return t;
}

// The dingbat font's codes that documents use for bullets, check boxes, marks and arrows.
constexpr Table MakeWingdings() {
  Table t{};
  struct Pair {
    char16_t code, character;
  };
  // Only the listed codes get a character; every other entry of this table stays 0.
  constexpr Pair pairs[] = {
      {0x21, u'\u270F'}, {0x22, u'\u2702'}, {0x23, u'\u2701'}, {0x28, u'\u260E'}, {0x29, u'\u2706'},
      {0x2A, u'\u2709'}, {0x36, u'\u231B'}, {0x37, u'\u2328'}, {0x3E, u'\u2707'}, {0x3F, u'\u270D'},
      {0x41, u'\u270C'}, {0x45, u'\u261C'}, {0x46, u'\u261E'}, {0x47, u'\u261D'}, {0x48, u'\u261F'},
      {0x4A, u'\u263A'}, {0x4C, u'\u2639'}, {0x4E, u'\u2620'}, {0x50, u'\u2690'},
      {0x52, u'\u263C'}, {0x54, u'\u2744'}, {0x56, u'\u271E'}, {0x58, u'\u2720'}, {0x59, u'\u2721'},
      {0x5A, u'\u262A'}, {0x5B, u'\u262F'}, {0x5C, u'\u0950'}, {0x5D, u'\u2638'}, {0x5E, u'\u2648'},
      {0x5F, u'\u2649'}, {0x60, u'\u264A'}, {0x61, u'\u264B'}, {0x62, u'\u264C'}, {0x63, u'\u264D'},
      {0x64, u'\u264E'}, {0x65, u'\u264F'}, {0x66, u'\u2650'}, {0x67, u'\u2651'}, {0x68, u'\u2652'},
      {0x69, u'\u2653'}, {0x6C, u'\u25CF'}, {0x6D, u'\u274D'}, {0x6E, u'\u25A0'}, {0x6F, u'\u25A1'},
      {0x70, u'\u25FB'}, {0x71, u'\u2751'}, {0x72, u'\u2752'}, {0x73, u'\u2B27'}, {0x74, u'\u29EB'},
      {0x75, u'\u25C6'}, {0x76, u'\u2756'}, {0x77, u'\u2B25'}, {0x78, u'\u2327'}, {0x79, u'\u2353'},
      {0x7A, u'\u2318'}, {0x7B, u'\u2740'}, {0x7C, u'\u273F'}, {0x7D, u'\u275D'}, {0x7E, u'\u275E'},
      {0x80, u'\u24EA'}, {0x81, u'\u2460'}, {0x82, u'\u2461'}, {0x83, u'\u2462'}, {0x84, u'\u2463'},
      {0x85, u'\u2464'}, {0x86, u'\u2465'}, {0x87, u'\u2466'}, {0x88, u'\u2467'}, {0x89, u'\u2468'},
      {0x8A, u'\u2469'}, {0x8B, u'\u24FF'}, {0x8C, u'\u2776'}, {0x8D, u'\u2777'}, {0x8E, u'\u2778'},
      {0x8F, u'\u2779'}, {0x90, u'\u277A'}, {0x91, u'\u277B'}, {0x92, u'\u277C'}, {0x93, u'\u277D'},
      {0x94, u'\u277E'}, {0x95, u'\u277F'}, {0x9E, u'\u00B7'}, {0x9F, u'\u2022'},
      {0xA1, u'\u25CB'}, {0xA4, u'\u25C9'}, {0xA5, u'\u25CE'}, {0xA7, u'\u25AA'}, {0xA8, u'\u25FB'},
      {0xAA, u'\u2726'}, {0xAB, u'\u2605'}, {0xAC, u'\u2736'}, {0xAD, u'\u2734'}, {0xAE, u'\u2739'},
      {0xAF, u'\u2735'}, {0xB1, u'\u2316'}, {0xB2, u'\u2727'}, {0xB4, u'\u2370'}, {0xB5, u'\u272A'},
      {0xB6, u'\u2730'}, {0xD5, u'\u232B'}, {0xD6, u'\u2326'}, {0xD8, u'\u27A2'}, {0xDF, u'\u2B05'},
      {0xE0, u'\u27A1'}, {0xE1, u'\u2B06'}, {0xE2, u'\u2B07'}, {0xE8, u'\u2794'}, {0xEF, u'\u21E6'},
      {0xF0, u'\u21E8'}, {0xF1, u'\u21E7'}, {0xF2, u'\u21E9'}, {0xF3, u'\u2B04'}, {0xF4, u'\u21F3'},
      {0xFB, u'\u2717'}, {0xFC, u'\u2713'}, {0xFD, u'\u2612'}, {0xFE, u'\u2611'},
  };
  // Every listed code is at least 0x21, so code minus 0x20 stays within the 224 entries.
  for (const Pair& p : pairs) t[static_cast<size_t>(p.code - 0x20)] = p.character;
  return t;
}

// Built at compile time, so the pointers SymbolFontCharacters returns stay valid for the whole
// program.
constexpr Table kSymbol = MakeSymbol();
constexpr Table kWingdings = MakeWingdings();

// Ignores case for ASCII only: units from 128 up must match exactly, and names of different length
// never match.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = a[i] < 128 ? static_cast<char16_t>(std::tolower(a[i])) : a[i];
    const char16_t y = b[i] < 128 ? static_cast<char16_t>(std::tolower(b[i])) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// "SYMBOL" and "symbol" both give the symbol table; any other family name gives null.
const char16_t* SymbolFontCharacters(std::u16string_view family) noexcept {
  if (SameName(family, u"Symbol")) return kSymbol.data();
  if (SameName(family, u"Wingdings")) return kWingdings.data();
  return nullptr;
}

// `characters` must be a table from SymbolFontCharacters, not null; each unit is replaced by at
// most one unit, so the result keeps the input's length.
std::u16string MapSymbolFontText(const char16_t* characters, std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Example: U+F041 becomes code 0x41 and is looked up at index 0x21; a plain 0x41 is looked up
    // the same way, while U+F000-U+F01F are left as they are.
    const char16_t code = c >= 0xF020 && c <= 0xF0FF ? static_cast<char16_t>(c - 0xF000) : c;
    // Codes below 0x20 or above 0xFF, and codes whose entry is 0, keep their original unit.
    if (code >= 0x20 && code <= 0xFF && characters[code - 0x20] != 0) c = characters[code - 0x20];
  }
  return out;
}

}  // namespace zeda::platform
