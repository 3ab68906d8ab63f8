/*
 * Writes the number the layout supplies for a PAGE or NUMPAGES field. The "\#" picture goes first,
 * then each "\*" keyword rewrites the text in order. Only when neither applies does the subclass's
 * ApplyImplicitFormatting choose the form. GetValue can turn a switch error into plain decimal
 * digits.
 */
#include "model/fields/FieldResultFormatting.h"

#include "model/fields/GeneralFieldFormatter.h"
#include "model/fields/NumericFieldFormatter.h"
#include "model/numbering/NumberConverters.h"

namespace zeda {

std::u16string FieldResultFormatting::GetValue(int32_t number, NumberingFormat pageNumberingFormat,
                                               bool throwExceptionOnInvalidFormatSwitch) const {
  try {
    return GetValueCore(number, pageNumberingFormat);
  } catch (const FieldFormatException&) {
    // Rethrows the same exception so the caller sees the original error kind.
    if (throwExceptionOnInvalidFormatSwitch) throw;
    // The fallback ignores every switch, including any that worked.
    return DecimalNumberConverter().ConvertNumber(number);
  }
}

std::u16string FieldResultFormatting::GetValueCore(int32_t number,
                                                   NumberingFormat pageNumberingFormat) const {
  NumericFieldFormatter numericFormatter;
  // Runs even without a picture, passing an empty one with the flag false; its text is what the
  // keywords and the implicit form start from.
  std::u16string text = numericFormatter.Format(numericFormatting_.value_or(std::u16string()),
                                                numericFormatting_.has_value(), number);
  const GeneralFieldFormatter generalFormatter;
  bool keywordApplied = false;
  for (const std::u16string& keyword : generalFormatting_) {
    // Result-option keywords are skipped and do not count as applied, so a field with only those
    // still gets the implicit form.
    if (GeneralFieldFormatter::IsResultOptionKeyword(keyword)) continue;
    text = generalFormatter.Format(std::nullopt, text, keyword);
    keywordApplied = true;
  }
  if (keywordApplied || numericFormatting_) return text;
  return ApplyImplicitFormatting(std::move(text), number, pageNumberingFormat);
}

std::unique_ptr<FieldResultFormatting> PageFieldResultFormatting::Clone() const {
  return std::make_unique<PageFieldResultFormatting>(*this);
}

std::u16string PageFieldResultFormatting::ApplyImplicitFormatting(std::u16string, int32_t number,
                                                                  NumberingFormat pageNumberingFormat) const {
  // PAGE takes the section's page number format; NUMPAGES keeps the base version, which returns
  // the text unchanged.
  return OrdinalBasedNumberConverter::CreateConverter(pageNumberingFormat)->ConvertNumber(number);
}

std::unique_ptr<FieldResultFormatting> NumPagesFieldResultFormatting::Clone() const {
  return std::make_unique<NumPagesFieldResultFormatting>(*this);
}

}  // namespace zeda
