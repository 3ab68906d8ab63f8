/*
 * Measures what layout places. FontCache builds one FontInfo per descriptor from the font engine
 * and derives sub- and superscript sizes from a run's formatting. TextViewInfoCache shapes each
 * (text, font) pair once. Both maps hold their values through unique_ptr, so a returned reference
 * keeps its address while its entry stays, even across a rehash.
 */
#include "layout/BoxMeasurer.h"

#include <algorithm>

#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/UnitConverter.h"

namespace zeda::layout {

// The lookup uses KeyView, so a hit builds no std::u16string; the text is copied into a Key only
// on a miss. Fonts are matched by address, and FontCache hands out one FontInfo per descriptor.
const TextViewInfo& TextViewInfoCache::Measure(std::u16string_view text, const FontInfo& font) {
  auto found = entries_.find(KeyView{text, &font});
  if (found != entries_.end()) {
    ++hits_;
    return *found->second;
  }
  ++misses_;
  auto info = std::make_unique<TextViewInfo>();
  info->shaped = font.Font().Shape(text);
  // A row is as high as the font's line, whatever the glyphs of this string reach.
  info->shaped.height = font.Height();
  // Taken before the unique_ptr moves into the map; the pointee does not move, so the reference
  // stays valid.
  const TextViewInfo& result = *info;
  entries_.emplace(Key{std::u16string(text), &font}, std::move(info));
  return result;
}

const FontInfo& FontCache::GetFontInfo(const platform::FontDescriptor& descriptor) {
  auto found = fonts_.find(descriptor);
  if (found != fonts_.end()) return *found->second;
  auto info = std::make_unique<FontInfo>(engine_->GetFont(descriptor, unitsPerInch_), descriptor);
  const FontInfo& result = *info;
  fonts_.emplace(descriptor, std::move(info));
  return result;
}

const FontInfo& FontCache::GetFontInfo(const CharacterFormattingInfo& formatting) {
  platform::FontDescriptor descriptor;
  descriptor.family = formatting.GetFontName();
  // Never below one half-point, so a zero or negative size still asks the engine for a font.
  descriptor.sizeInHalfPoints = std::max(1, formatting.GetDoubleFontSize());
  descriptor.bold = formatting.GetFontBold();
  descriptor.italic = formatting.GetFontItalic();
  if (formatting.GetScript() != CharacterFormattingScript::Normal) {
    // The font's own script size when it has one, else two thirds, as text processors set them.
    const FontInfo& normal = GetFontInfo(descriptor);
    const platform::FontMetrics& m = normal.Metrics();
    // An em in layout units, at 144 half-points per inch. For example, 24 half-points at 300 units
    // per inch give 24 * 300 / 144 = 50. A script size of 33 then gives 24 * 33 / 50 = 15
    // half-points; without a usable one, 24 * 2 / 3 = 16.
    const int32_t em = std::max(1, descriptor.sizeInHalfPoints * unitsPerInch_ / 144);
    const int32_t scriptSize = formatting.GetScript() == CharacterFormattingScript::Subscript ? m.subscriptSize
                                                                                              : m.superscriptSize;
    if (scriptSize > 0 && scriptSize < em)
      descriptor.sizeInHalfPoints = std::max(1, static_cast<int32_t>(
                                                    static_cast<int64_t>(descriptor.sizeInHalfPoints) * scriptSize / em));
    else
      descriptor.sizeInHalfPoints = std::max(1, descriptor.sizeInHalfPoints * 2 / 3);
  }
  return GetFontInfo(descriptor);
}

int32_t UnitsPerInch(DocumentLayoutUnit unit, int32_t screenDpi) {
  switch (unit) {
    case DocumentLayoutUnit::Document: return 300;
    case DocumentLayoutUnit::Twip: return 1440;
    case DocumentLayoutUnit::Pixel: return screenDpi > 0 ? screenDpi : 96;
  }
  // Reached only for a value outside the listed units.
  return 300;
}

}  // namespace zeda::layout
