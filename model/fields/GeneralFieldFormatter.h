// The "\*" switch: a keyword that writes a number in words, numerals or other digits ("roman",
// "cardtext"), or changes the case of text ("caps", "upper").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/fields/FieldFormatter.h"

namespace zeda {

// A table of keywords. A keyword is looked up with its case deciding: when its first character is
// upper-case the upper-cased keyword is tried first ("Roman" finds "ROMAN"), then always the
// lower-cased one ("Upper" finds "upper").
class GeneralKeywordFormatter {
 public:
  virtual ~GeneralKeywordFormatter() = default;
  // The table's spelling of `keyword`, or empty when the table does not have it.
  std::u16string_view FindKeyword(std::u16string_view keyword) const;

 protected:
  // The table's own copy of `exactKeyword`, or empty.
  virtual std::u16string_view LookupKeyword(std::u16string_view exactKeyword) const = 0;
};

// "ALPHABETIC", "alphabetic", "arabic", "arabicdash", "cardtext", "circlenum", "dbchar", "dbnum1",
// "kanjinum1", "dollartext", "gb1" to "gb4", "hex", "ordinal", "ordtext", "ROMAN", "roman",
// "sbchar", "zodiac1" to "zodiac3".
class GeneralNumberFormatter final : public GeneralKeywordFormatter {
 public:
  // `keyword` as FindKeyword returned it. Raises FieldFormatException ("Error: number cannot be
  // represented in the specified format.") for a value outside the keyword's range or one that
  // has no integer form.
  std::u16string Format(std::u16string_view keyword, double value,
                        const platform::CultureInfo& culture) const;

 protected:
  std::u16string_view LookupKeyword(std::u16string_view exactKeyword) const override;
};

enum class GeneralStringConversion : uint8_t { Caps, FirstCap, Lower, Upper };

// "caps", "firstcap", "lower", "upper" over plain text.
class GeneralStringFormatter : public GeneralKeywordFormatter {
 public:
  // `keyword` as FindKeyword returned it.
  std::u16string Format(std::u16string_view keyword, std::u16string_view text) const;
  static std::optional<GeneralStringConversion> GetConversion(std::u16string_view exactKeyword);

 protected:
  std::u16string_view LookupKeyword(std::u16string_view exactKeyword) const override;
};

// The same keywords over the runs of a rich value: the text is converted character by character as
// if the runs were one text (a word that spans runs is one word), and every run keeps its length,
// so the runs keep their formatting.
class GeneralDocumentModelStringFormatter final : public GeneralStringFormatter {
 public:
  // Raises FieldFormatException ("Error! Unknown switch argument.") for another keyword.
  void FormatRuns(std::u16string_view keyword, std::vector<std::u16string>& runTexts) const;
};

// Applies one "\*" keyword: number keywords first, then the case keywords.
class GeneralFieldFormatter : public FieldFormatter {
 public:
  // A number keyword takes `numericValue`, else the value of `text` as an expression ("2+3*4"),
  // else it leaves `text` as it is. Raises FieldFormatException for a keyword no formatter knows
  // and for a number the keyword cannot write.
  std::u16string Format(std::optional<double> numericValue, std::u16string_view text,
                        std::u16string_view keyword) const;
  // Whether the keyword changes rich content in place rather than replacing it with text.
  static bool IsGeneralDocumentModelStringFormatter(std::u16string_view keyword);
  // "MERGEFORMAT", "MERGEFORMATINET" and "CHARFORMAT" in any case: options of the result that
  // the chain of formatters skips.
  static bool IsResultOptionKeyword(std::u16string_view keyword);

  const GeneralNumberFormatter& NumberFormatter() const noexcept { return numberFormatter_; }
  const GeneralStringFormatter& StringFormatter() const noexcept { return stringFormatter_; }
  const GeneralDocumentModelStringFormatter& DocumentModelStringFormatter() const noexcept {
    return documentModelStringFormatter_;
  }

 private:
  GeneralNumberFormatter numberFormatter_;
  GeneralStringFormatter stringFormatter_;
  GeneralDocumentModelStringFormatter documentModelStringFormatter_;
};

}  // namespace zeda
