// The arithmetic a number keyword applies to text that is not a number ("2+3*4" is 14): the four
// operations, powers, percentages and negation, with parentheses.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/fields/FieldFormatter.h"

namespace zeda {

enum class OperationType : uint8_t {
  Addition,
  Subtraction,
  Multiplication,
  Division,
  Power,
  Percentage,  // "%" after an operand: divides it by 100
  Negation,    // "-" where an operand is expected
};

enum class OperationPriority : uint8_t { Lowest = 0, Low = 1, Medium = 2, High = 3, Highest = 4 };

enum class Association : uint8_t { Left = 0, Right = 1 };

struct Operation {
  OperationType type = OperationType::Addition;
  OperationPriority priority = OperationPriority::Low;
  Association association = Association::Left;
  int32_t operandCount = 2;
};

const Operation& GetOperation(OperationType type) noexcept;

// One item of an expression in postfix order: a number, or an operation on the items before it.
struct PostfixItem {
  bool isOperation = false;
  double number = 0;
  OperationType operation = OperationType::Addition;
};

// Turns an infix expression into postfix order (shunting-yard). Parentheses are kept on an explicit
// stack, so nesting depth costs memory in proportion to the text and never the call stack.
class InfixNotationParser {
 public:
  explicit InfixNotationParser(const platform::CultureInfo& culture) : culture_(culture) {}
  // Raises FieldFormatException: "!Missing operator." for an operand right after another one,
  // "Syntax Error, %s." for a character that has no place, "!Unexpected end of formula." for an
  // unclosed parenthesis or a text without operands.
  std::vector<PostfixItem> Parse(std::u16string_view text) const;

 private:
  const platform::CultureInfo& culture_;
};

class MathematicalCalculator {
 public:
  // The value of `text`; numbers are read with the culture's decimal separator. Besides the
  // parser's errors, raises "!Unexpected end of formula." when an operation lacks operands and
  // "!Zero divide." for a division by zero. Operands left over without an operation ("(2)(3)")
  // are added.
  static double Calculate(std::u16string_view text, const platform::CultureInfo& culture);
};

}  // namespace zeda
