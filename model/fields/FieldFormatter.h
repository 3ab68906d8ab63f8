// What every field result formatter shares: the error it raises and the culture it writes with.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Culture.h"

namespace zeda {

enum class FieldFormatError : uint8_t {
  NumberCannotBeRepresented,
  UnmatchedQuotes,
  UnknownSwitchArgument,
  SyntaxError,  // names the offending character
  MissingOperator,
  UnexpectedEndOfFormula,
  ZeroDivide,
  FormulaTooLong,
};

// A formatting switch that cannot be applied. what() is the text the user sees in place of the
// result ("Error! Unknown switch argument."); a field update that meets it keeps the old result.
class FieldFormatException : public std::invalid_argument {
 public:
  // `argument` fills the "%s" of the syntax error and is ignored by the other errors.
  explicit FieldFormatException(FieldFormatError error, std::u16string_view argument = {});
  FieldFormatError Error() const noexcept { return error_; }

 private:
  FieldFormatError error_;
};

// The text of an error, "%s" filled with `argument` (UTF-8).
std::string FieldFormatErrorText(FieldFormatError error, std::string_view argument = {});

// Keywords and function names compare in upper case, Latin letters only.
inline std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& ch : result)
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  return result;
}

// Formatters read the process's culture at each call, so a changed locale takes effect on the
// next field update without rebuilding them.
class FieldFormatter {
 public:
  virtual ~FieldFormatter() = default;

 protected:
  static const platform::CultureInfo& Culture() { return platform::CurrentCulture(); }
};

}  // namespace zeda
