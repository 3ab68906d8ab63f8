#include "model/formatting/FontSizes.h"

#include <algorithm>
#include <cmath>

#include "model/formatting/CharacterFormatting.h"

namespace zeda {

int32_t PredefinedFontSizeCollection::ValidateDoubleFontSize(int32_t doubleFontSize) noexcept {
  return std::clamp(doubleFontSize, MinDoubleFontSize, MaxDoubleFontSize);
}

int32_t PredefinedFontSizeCollection::ValidateFontSize(float points) noexcept {
  if (std::isnan(points)) return MinDoubleFontSize;
  const double doubled = std::round(static_cast<double>(points) * 2.0);
  return static_cast<int32_t>(std::clamp(doubled, double{MinDoubleFontSize}, double{MaxDoubleFontSize}));
}

// Worked in half points so that odd double sizes (10.5 pt) step like their neighbours.
int32_t PredefinedFontSizeCollection::CalculateNextDoubleFontSize(int32_t doubleFontSize) noexcept {
  const int32_t size = ValidateDoubleFontSize(doubleFontSize);
  int32_t next = 0;
  if (size < Sizes.front() * 2) {
    next = size + 2;
  } else if (size < Sizes.back() * 2) {
    for (int32_t entry : Sizes)
      if (entry * 2 > size) {
        next = entry * 2;
        break;
      }
  } else {
    next = (size / 20 + 1) * 20;
  }
  return ValidateDoubleFontSize(next);
}

int32_t PredefinedFontSizeCollection::CalculatePreviousDoubleFontSize(int32_t doubleFontSize) noexcept {
  const int32_t size = ValidateDoubleFontSize(doubleFontSize);
  int32_t previous = 0;
  if (size <= Sizes.front() * 2) {
    previous = size - 2;
  } else if (size <= Sizes.back() * 2) {
    for (int32_t entry : Sizes)
      if (entry * 2 < size) previous = entry * 2;
  } else {
    previous = size % 20 == 0 ? size - 20 : size / 20 * 20;
    if (previous <= Sizes.back() * 2) previous = Sizes.back() * 2;
  }
  return ValidateDoubleFontSize(previous);
}

}  // namespace zeda
