// Conversions between the model unit (twips, 1/1440 inch) and the units of files and of layout.
// Integer results are rounded half away from zero, so a value and its negation convert
// symmetrically; results towards twips saturate at the 32-bit range instead of wrapping.
#pragma once

#include <cstdint>
#include <memory>

namespace zeda {

enum class DocumentLayoutUnit : uint8_t {
  Document,  // 1/300 inch
  Twip,
  Pixel,
};

class DocumentModelUnitToLayoutUnitConverter {
 public:
  virtual ~DocumentModelUnitToLayoutUnitConverter() = default;
  virtual int32_t ToLayoutUnits(int32_t twips) const = 0;
  virtual int32_t ToModelUnits(int32_t layoutUnits) const = 0;
};

class DocumentModelUnitTwipsConverter {
 public:
  static constexpr int32_t TwipsPerInch = 1440;

  // Points: 20 twips each.
  static int32_t TwipsToPoints(int32_t twips) noexcept;
  static float TwipsToPointsF(int32_t twips) noexcept;
  static int32_t PointsToTwips(int64_t points) noexcept;
  static int32_t PointsToTwipsF(double points) noexcept;
  // Pixels at `dpi` (which must be positive; an argument error names "dpi").
  static int32_t TwipsToPixels(int32_t twips, float dpi);
  static int32_t PixelsToTwips(int64_t pixels, float dpi);
  // Hundredths of an inch.
  static int32_t TwipsToHundredthsOfInch(int32_t twips) noexcept;
  static int32_t HundredthsOfInchToTwips(int64_t value) noexcept;
  // Hundredths of a millimetre, rounded or not.
  // Finer than twips: the whole 32-bit twips range needs 64 bits.
  static int64_t TwipsToHundredthsOfMillimeter(int32_t twips) noexcept;
  static float TwipsToHundredthsOfMillimeterF(int32_t twips) noexcept;
  static int32_t HundredthsOfMillimeterToTwips(int64_t value) noexcept;
  static int32_t HundredthsOfMillimeterToTwipsF(double value) noexcept;
  static double TwipsToMillimeters(int32_t twips) noexcept;
  static int32_t MillimetersToTwips(double value) noexcept;
  static double TwipsToCentimeters(int32_t twips) noexcept;
  static int32_t CentimetersToTwips(double value) noexcept;
  static double TwipsToInches(int32_t twips) noexcept;
  static int32_t InchesToTwips(double value) noexcept;
  // Picas: 12 points, 240 twips.
  static double TwipsToPicas(int32_t twips) noexcept;
  static int32_t PicasToTwips(double value) noexcept;
  // Layout documents: 1/300 inch.
  static int32_t TwipsToDocuments(int32_t twips) noexcept;
  static int32_t DocumentsToTwips(int64_t value) noexcept;
  // EMU: 914400 per inch, 635 per twip; exact in 64 bits.
  static int64_t TwipsToEmu(int32_t twips) noexcept;
  static int32_t EmuToTwips(int64_t emu) noexcept;
  // FD: fixed-point 16.16 degrees of shape rotation, to and from the model's angle unit, 1/60000
  // of a degree.
  static int32_t FDToModelAngle(int64_t fd) noexcept;
  static int64_t ModelAngleToFD(int32_t angle) noexcept;

  // The converter to the layout unit; `dpi` is used by Pixel.
  static std::unique_ptr<DocumentModelUnitToLayoutUnitConverter> CreateConverterToLayoutUnits(DocumentLayoutUnit unit,
                                                                                               float dpi);
};

}  // namespace zeda
