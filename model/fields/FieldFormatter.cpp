/*
 * Maps each FieldFormatError to the text the user sees. It builds FieldFormatException from that
 * text, converting the UTF-16 argument to UTF-8 because std::invalid_argument holds a narrow
 * string.
 */
#include "model/fields/FieldFormatter.h"

#include "platform/TextEncoding.h"

namespace zeda {

std::string FieldFormatErrorText(FieldFormatError error, std::string_view argument) {
  switch (error) {
    case FieldFormatError::NumberCannotBeRepresented:
      return "Error: number cannot be represented in the specified format.";
    case FieldFormatError::UnmatchedQuotes:
      return "Error: pattern string contains unmatched quotes.";
    case FieldFormatError::UnknownSwitchArgument:
      return "Error! Unknown switch argument.";
    case FieldFormatError::SyntaxError:
      // Only this error uses the argument: a stray percent sign gives "Syntax Error, %.".
      return "Syntax Error, " + std::string(argument) + ".";
    case FieldFormatError::MissingOperator:
      return "!Missing operator.";
    case FieldFormatError::UnexpectedEndOfFormula:
      return "!Unexpected end of formula.";
    case FieldFormatError::ZeroDivide:
      return "!Zero divide.";
    case FieldFormatError::FormulaTooLong:
      return "!Formula too long.";
  }
  // Reached only for a value outside the enumerators, which gives empty text.
  return {};
}

FieldFormatException::FieldFormatException(FieldFormatError error, std::u16string_view argument)
    : std::invalid_argument(FieldFormatErrorText(error, platform::Utf16ToUtf8(argument))), error_(error) {}

}  // namespace zeda
