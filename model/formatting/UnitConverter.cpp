/*
 * Converts lengths between twips and other units and builds converters from twips to a layout
 * unit. Integer ratios go through an exact 128-bit product and round halves away from zero;
 * floating results round the same way. Results that can grow are clamped to the int32 range
 * instead of wrapping. Conversions involving pixels reject a dpi that is not a positive finite
 * number.
 */
#include "model/formatting/UnitConverter.h"

#include <cmath>
#include <limits>

#include "model/core/Exceptions.h"

namespace zeda {

namespace {

constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

int32_t Saturate(int64_t value) noexcept {
  return static_cast<int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
}

// NaN gives 0, and values at or past the int32 limits are clamped before the cast, where the cast
// alone would be undefined. For example, 2.5 gives 3 and -2.5 gives -3.
int32_t SaturateRound(double value) noexcept {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // half away from zero
  if (rounded <= static_cast<double>(kMin)) return static_cast<int32_t>(kMin);
  if (rounded >= static_cast<double>(kMax)) return static_cast<int32_t>(kMax);
  return static_cast<int32_t>(rounded);
}

// value * num / den rounded half away from zero, in exact integer arithmetic.
int64_t MulDivRound(int64_t value, int64_t num, int64_t den) noexcept {
  // Integer division truncates toward zero, so moving the product half a divisor away from zero
  // first rounds halves outward. For example, 30 twips to points is (30+10)/20 = 2, and -30 gives
  // (-30-10)/20 = -2. The divisor must be positive, as every caller here passes.
  const __int128 product = static_cast<__int128>(value) * num;
  const __int128 half = den / 2;
  const __int128 q = product >= 0 ? (product + half) / den : (product - half) / den;
  if (q > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (q < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(q);
}

void CheckDpi(float dpi) {
  // The negated comparison also rejects NaN.
  if (!(dpi > 0.0f) || !std::isfinite(dpi)) throw ArgumentOutOfRangeException("dpi", "must be a positive number");
}

// Layout coordinates are truncated toward zero in 64-bit arithmetic, so that a length converted on
// its own and as part of a sum lands on the same unit however large the page.
class ToDocumentConverter final : public DocumentModelUnitToLayoutUnitConverter {
 public:
  // There are 300 document units per 1440 twips. The quotient always fits in 32 bits, so only the
  // reverse direction saturates. For example, 23 twips give 115/24, truncated to 4.
  int32_t ToLayoutUnits(int32_t twips) const override { return static_cast<int32_t>(static_cast<int64_t>(twips) * 5 / 24); }
  int32_t ToModelUnits(int32_t value) const override { return Saturate(static_cast<int64_t>(value) * 24 / 5); }
};

class ToTwipConverter final : public DocumentModelUnitToLayoutUnitConverter {
 public:
  int32_t ToLayoutUnits(int32_t twips) const override { return twips; }
  int32_t ToModelUnits(int32_t value) const override { return value; }
};

// Towards pixels a fraction rounds up unless it is below a hundredth, so a thin line or a small
// indent never vanishes; back to twips it truncates.
class ToPixelConverter final : public DocumentModelUnitToLayoutUnitConverter {
 public:
  explicit ToPixelConverter(float dpi) : dpi_(dpi) {}
  int32_t ToLayoutUnits(int32_t twips) const override {
    // At 96 dpi, 1 twip is 0.067 px and becomes 1, 15 twips are exactly 1 px and stay 1, and 16
    // twips are 1.067 px and become 2.
    return Saturate(static_cast<int64_t>(std::trunc(static_cast<double>(twips) * dpi_ / 1440.0 + 0.99)));
  }
  int32_t ToModelUnits(int32_t value) const override {
    if (dpi_ == 0) return 0;
    // At 96 dpi, 2 px give 30 twips.
    return Saturate(static_cast<int64_t>(std::trunc(static_cast<double>(value) * 1440.0 / dpi_)));
  }

 private:
  float dpi_;
};

}  // namespace

using C = DocumentModelUnitTwipsConverter;

int32_t C::TwipsToPoints(int32_t twips) noexcept { return static_cast<int32_t>(MulDivRound(twips, 1, 20)); }
float C::TwipsToPointsF(int32_t twips) noexcept { return static_cast<float>(twips / 20.0); }
int32_t C::PointsToTwips(int64_t points) noexcept { return Saturate(MulDivRound(points, 20, 1)); }
int32_t C::PointsToTwipsF(double points) noexcept { return SaturateRound(points * 20.0); }

// This rounds to nearest, unlike the pixel layout converter, so the two can differ by one pixel
// for the same length.
int32_t C::TwipsToPixels(int32_t twips, float dpi) {
  CheckDpi(dpi);
  return SaturateRound(static_cast<double>(twips) * dpi / TwipsPerInch);
}
int32_t C::PixelsToTwips(int64_t pixels, float dpi) {
  CheckDpi(dpi);
  return SaturateRound(static_cast<double>(pixels) * TwipsPerInch / dpi);
}

int32_t C::TwipsToHundredthsOfInch(int32_t twips) noexcept { return static_cast<int32_t>(MulDivRound(twips, 5, 72)); }
int32_t C::HundredthsOfInchToTwips(int64_t value) noexcept { return Saturate(MulDivRound(value, 72, 5)); }

// The result is 64-bit because the ratio exceeds one and a large twip count would not fit in 32
// bits. For example, 1440 twips give 2540.
int64_t C::TwipsToHundredthsOfMillimeter(int32_t twips) noexcept { return MulDivRound(twips, 127, 72); }
float C::TwipsToHundredthsOfMillimeterF(int32_t twips) noexcept { return static_cast<float>(twips * 127.0 / 72.0); }
int32_t C::HundredthsOfMillimeterToTwips(int64_t value) noexcept { return Saturate(MulDivRound(value, 72, 127)); }
int32_t C::HundredthsOfMillimeterToTwipsF(double value) noexcept { return SaturateRound(value * 72.0 / 127.0); }

double C::TwipsToMillimeters(int32_t twips) noexcept { return twips * 25.4 / TwipsPerInch; }
int32_t C::MillimetersToTwips(double value) noexcept { return SaturateRound(value * TwipsPerInch / 25.4); }
double C::TwipsToCentimeters(int32_t twips) noexcept { return twips * 2.54 / TwipsPerInch; }
int32_t C::CentimetersToTwips(double value) noexcept { return SaturateRound(value * TwipsPerInch / 2.54); }
double C::TwipsToInches(int32_t twips) noexcept { return static_cast<double>(twips) / TwipsPerInch; }
int32_t C::InchesToTwips(double value) noexcept { return SaturateRound(value * TwipsPerInch); }
double C::TwipsToPicas(int32_t twips) noexcept { return twips / 240.0; }
int32_t C::PicasToTwips(double value) noexcept { return SaturateRound(value * 240.0); }

// This rounds to nearest while the document layout converter truncates, so 23 twips give 5 here
// and 4 there.
int32_t C::TwipsToDocuments(int32_t twips) noexcept { return static_cast<int32_t>(MulDivRound(twips, 5, 24)); }
int32_t C::DocumentsToTwips(int64_t value) noexcept { return Saturate(MulDivRound(value, 24, 5)); }

// One twip is 635 EMU, and the 64-bit product cannot overflow for any 32-bit input.
int64_t C::TwipsToEmu(int32_t twips) noexcept { return static_cast<int64_t>(twips) * 635; }
int32_t C::EmuToTwips(int64_t emu) noexcept { return Saturate(MulDivRound(emu, 1, 635)); }

// An input of 65536 gives 60000 and 32768 gives 30000. The result is clamped after scaling.
int32_t C::FDToModelAngle(int64_t fd) noexcept { return Saturate(MulDivRound(fd, 60000, 65536)); }
int64_t C::ModelAngleToFD(int32_t angle) noexcept { return MulDivRound(angle, 65536, 60000); }

std::unique_ptr<DocumentModelUnitToLayoutUnitConverter> C::CreateConverterToLayoutUnits(DocumentLayoutUnit unit,
                                                                                         float dpi) {
  switch (unit) {
    case DocumentLayoutUnit::Document: return std::make_unique<ToDocumentConverter>();
    case DocumentLayoutUnit::Twip: return std::make_unique<ToTwipConverter>();
    // The dpi is checked before the converter is built, so it never divides by a bad dpi. A unit
    // value outside these cases leaves the switch and raises.
    case DocumentLayoutUnit::Pixel: CheckDpi(dpi); return std::make_unique<ToPixelConverter>(dpi);
  }
  throw ArgumentOutOfRangeException("unit");
}

}  // namespace zeda
