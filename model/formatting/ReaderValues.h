// What readers do with values a file gives out of range: the editing setters refuse them, but a
// damaged or foreign file must load, so every reader brings its numbers into range here, the same
// way for every format, before it hands them to a setter.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/FontSizes.h"
#include "model/formatting/ParagraphFormatting.h"

namespace zeda::reader {

inline int32_t ClampInt(int64_t value, int32_t low, int32_t high) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// Half points, 1 pt to 1638 pt, as the font size list clamps them.
inline int32_t DoubleFontSize(int64_t halfPoints) noexcept {
  return PredefinedFontSizeCollection::ValidateDoubleFontSize(ClampInt(halfPoints, INT32_MIN, INT32_MAX));
}
inline int32_t Indent(int64_t twips) noexcept { return ClampInt(twips, -MaxIndent, MaxIndent); }
inline int32_t Spacing(int64_t twips) noexcept { return ClampInt(twips, 0, MaxSpacing); }
inline int32_t OutlineLevel(int64_t level) noexcept { return ClampInt(level, 0, MaxOutlineLevel); }
// Not a number reads as single spacing's factor.
inline float LineSpacing(double value) noexcept {
  if (!std::isfinite(value)) return 1.0f;
  return static_cast<float>(std::clamp(value, 0.0, static_cast<double>(MaxLineSpacing)));
}

// A picture's shown side in twips: at least one, at most 2^22 (about 2,900 inches), so that it and
// its size in any layout unit stay well inside 32 bits; not a number reads as one.
inline constexpr double MaxPictureLength = 4194304.0;
inline float PictureLength(double twips) noexcept {
  if (!(twips >= 1.0)) return 1.0f;
  return static_cast<float>(std::min(twips, MaxPictureLength));
}

// An enumeration read as a number: an unknown value falls back to the given one.
template <typename E>
E Enum(int64_t value, int32_t count, E fallback) noexcept {
  return value >= 0 && value < count ? static_cast<E>(value) : fallback;
}
inline UnderlineType Underline(int64_t value) noexcept {
  return Enum(value, UnderlineTypeCount, UnderlineType::Single);
}
inline StrikeoutType Strikeout(int64_t value) noexcept {
  return Enum(value, StrikeoutTypeCount, StrikeoutType::Single);
}
inline ParagraphAlignment Alignment(int64_t value) noexcept {
  return Enum(value, ParagraphAlignmentCount, ParagraphAlignment::Left);
}
inline ParagraphLineSpacing LineSpacingType(int64_t value) noexcept {
  return Enum(value, ParagraphLineSpacingCount, ParagraphLineSpacing::Single);
}

}  // namespace zeda::reader
