// The result of a PAGE or NUMPAGES field, which only the layout knows: the number it supplies,
// written through the field's "\#" picture and "\*" keywords.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/numbering/NumberingFormat.h"

namespace zeda {

// Held by a layout-dependent run: a copy of its field's switches, so the layout can write the
// result on every pass without reading the field code.
class FieldResultFormatting {
 public:
  // `numericFormatting`: the "\#" picture, nullopt without one; `generalFormatting`: every "\*"
  // argument in the order written.
  FieldResultFormatting(std::optional<std::u16string> numericFormatting,
                        std::vector<std::u16string> generalFormatting)
      : numericFormatting_(std::move(numericFormatting)), generalFormatting_(std::move(generalFormatting)) {}
  virtual ~FieldResultFormatting() = default;
  virtual std::unique_ptr<FieldResultFormatting> Clone() const = 0;

  // The text for `number` (the page's number or the page count); `pageNumberingFormat` is the
  // number format of the section's page numbering. A switch that cannot be applied raises
  // FieldFormatException when `throwExceptionOnInvalidFormatSwitch` is on (the field options'
  // default), else the result is the number in decimal digits.
  std::u16string GetValue(int32_t number, NumberingFormat pageNumberingFormat,
                          bool throwExceptionOnInvalidFormatSwitch = true) const;
  // Whether the number is known only after the first layout pass (the page count).
  virtual bool GetRecalculateOnSecondaryFormatting() const noexcept = 0;

  const std::optional<std::u16string>& NumericFormatting() const noexcept { return numericFormatting_; }
  const std::vector<std::u16string>& GeneralFormatting() const noexcept { return generalFormatting_; }

 protected:
  // The text when the field has neither a picture nor a keyword; `text` is the number in the
  // default form.
  virtual std::u16string ApplyImplicitFormatting(std::u16string text, int32_t number,
                                                 NumberingFormat pageNumberingFormat) const {
    return text;
  }

 private:
  std::u16string GetValueCore(int32_t number, NumberingFormat pageNumberingFormat) const;

  std::optional<std::u16string> numericFormatting_;
  std::vector<std::u16string> generalFormatting_;
};

// PAGE: the page's number, in the section's page number format unless switches say otherwise.
class PageFieldResultFormatting final : public FieldResultFormatting {
 public:
  using FieldResultFormatting::FieldResultFormatting;
  std::unique_ptr<FieldResultFormatting> Clone() const override;
  bool GetRecalculateOnSecondaryFormatting() const noexcept override { return false; }

 protected:
  std::u16string ApplyImplicitFormatting(std::u16string text, int32_t number,
                                         NumberingFormat pageNumberingFormat) const override;
};

// NUMPAGES: the number of pages, which changes as the layout adds pages.
class NumPagesFieldResultFormatting final : public FieldResultFormatting {
 public:
  using FieldResultFormatting::FieldResultFormatting;
  std::unique_ptr<FieldResultFormatting> Clone() const override;
  bool GetRecalculateOnSecondaryFormatting() const noexcept override { return true; }
};

}  // namespace zeda
