// Which characters the installed fonts can show. The model splits text runs whose font lacks some of
// their characters and gives those stretches a font that has them, so this layer answers two
// questions only: does this font cover the character, and which installed font does.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zeda::platform {

class IFontCoverage {
 public:
  virtual ~IFontCoverage() = default;
  // The font a family name resolves to on this system (an alias such as a metric-compatible
  // replacement included) has a glyph for the character. ASCII, control characters, the no-break
  // space and the soft hyphen count as covered: they are drawn as spaces and hyphens of any font.
  virtual bool Covers(std::u16string_view fontName, char32_t ch) = 0;
  // The family of an installed font that has the character, preferring one close to `fontName`;
  // empty when no installed font has it.
  virtual std::u16string FindSubstitute(std::u16string_view fontName, char32_t ch) = 0;
  // The index of the first character of `text` the font lacks (as Covers answers), or text.size().
  // A surrogate pair cut by the text's end counts as covered: the caller asks again with the whole
  // pair.
  virtual size_t FirstUncovered(std::u16string_view fontName, std::u16string_view text);
};

// The fonts fontconfig knows, with answers cached per font and per character. Not thread-safe, like
// the document model that asks it.
std::shared_ptr<IFontCoverage> CreateSystemFontCoverage();

}  // namespace zeda::platform
