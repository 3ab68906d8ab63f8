// The font sizes the grow-font and shrink-font commands step through.
#pragma once

#include <array>
#include <cstdint>

namespace zeda {

class PredefinedFontSizeCollection {
 public:
  // In points.
  static constexpr std::array<int32_t, 16> Sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

  // Below 8 pt one point up; within the list the next larger entry; from 72 pt the next multiple
  // of 10. Double sizes in, double sizes out, clamped to 2 .. 3276.
  static int32_t CalculateNextDoubleFontSize(int32_t doubleFontSize) noexcept;
  // At or below 8 pt one point down; within the list the next smaller entry; above 72 pt down to
  // the multiple of 10 below (10 less on a multiple of 10), but never below 72.
  static int32_t CalculatePreviousDoubleFontSize(int32_t doubleFontSize) noexcept;
  static int32_t ValidateDoubleFontSize(int32_t doubleFontSize) noexcept;
  // A point size rounded to half points and clamped; NaN gives the smallest size.
  static int32_t ValidateFontSize(float points) noexcept;
};

}  // namespace zeda
