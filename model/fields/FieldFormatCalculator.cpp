/*
 * Evaluates arithmetic text in two passes. InfixNotationParser::Parse scans the characters once
 * and turns them into postfix items, using an explicit operator stack.
 * MathematicalCalculator::Calculate then runs those items on a stack of doubles. GetOperation
 * supplies the priority, association and operand count that both passes consult. Every error is
 * raised as a FieldFormatException naming its kind.
 */
#include "model/fields/FieldFormatCalculator.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zeda {

using platform::CultureInfo;

namespace {

// Delimiters are skipped between tokens but also end a number, so "1 2" reads as two operands and
// raises the missing-operator error.
bool IsDelimiter(char16_t ch) {
  return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\v' || ch == u'\f' ||
         ch == u'\u00A0';
}

bool IsDigit(char16_t ch) {
  return ch >= u'0' && ch <= u'9';
}

struct StackEntry {
  bool parenthesis = false;
  OperationType operation = OperationType::Addition;
};

// Names a single code unit, which is enough for ")", "%" and the first unit of the decimal
// separator.
[[noreturn]] void ThrowSyntaxError(char16_t ch) {
  throw FieldFormatException(FieldFormatError::SyntaxError, std::u16string_view(&ch, 1));
}

// The message names the whole character, both halves of a surrogate pair.
[[noreturn]] void ThrowSyntaxErrorAt(std::u16string_view text, size_t index) {
  // Only a high surrogate followed by a low one counts as a pair; a lone half, or a high one at
  // the end of the text, is named alone.
  const bool pair = text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size() &&
                    text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF;
  throw FieldFormatException(FieldFormatError::SyntaxError, text.substr(index, pair ? 2 : 1));
}

// Digits beyond the range of a double give infinity (or zero), as the runtime's conversion does.
double ToDouble(const std::string& text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // The text holds only digits and at most one '.'; with no '.', find gives npos, so a 400-digit
    // integer becomes infinity, while a tiny fraction like "0.000…1" becomes zero.
    const bool wholePartNonZero = text.find_first_of("123456789") < text.find('.');
    return wholePartNonZero ? HUGE_VAL : 0.0;
  }
  return value;
}

}  // namespace

const Operation& GetOperation(OperationType type) noexcept {
  // Indexed by the enum's value, so the rows must stay in the declaration order of OperationType.
  static constexpr Operation kOperations[] = {
      {OperationType::Addition, OperationPriority::Low, Association::Left, 2},
      {OperationType::Subtraction, OperationPriority::Low, Association::Left, 2},
      {OperationType::Multiplication, OperationPriority::Medium, Association::Left, 2},
      {OperationType::Division, OperationPriority::Medium, Association::Left, 2},
      {OperationType::Power, OperationPriority::High, Association::Right, 2},
      {OperationType::Percentage, OperationPriority::Highest, Association::Right, 1},
      {OperationType::Negation, OperationPriority::Highest, Association::Right, 1},
  };
  return kOperations[static_cast<size_t>(type)];
}

std::vector<PostfixItem> InfixNotationParser::Parse(std::u16string_view text) const {
  // An empty culture separator falls back to "."; the digits are always rebuilt with '.' for
  // from_chars.
  const std::u16string_view separator = culture_.decimalSeparator.empty()
                                            ? std::u16string_view(u".")
                                            : std::u16string_view(culture_.decimalSeparator);
  std::vector<PostfixItem> output;
  std::vector<StackEntry> stack;
  // afterOperand tells a binary minus from a prefix one and catches two operands in a row;
  // afterPercentage rejects "5%%"; anyOperand rejects text such as "()" that holds no number.
  bool afterOperand = false;
  bool afterPercentage = false;
  bool anyOperand = false;

  auto pushOperator = [&](OperationType type) {
    const Operation& operation = GetOperation(type);
    while (!stack.empty() && !stack.back().parenthesis) {
      const Operation& top = GetOperation(stack.back().operation);
      // Pops while the top binds tighter, or equally for a left-associative operator: "8-2-1"
      // gives 8 2 - 1 - (5), but "2^3^2" keeps the first ^ and is 2^9 = 512; a pending negation
      // pops before ^, so "-2^2" is 4.
      const bool popTop = top.priority > operation.priority ||
                          (top.priority == operation.priority && operation.association == Association::Left);
      if (!popTop) break;
      output.push_back({true, 0, top.type});
      stack.pop_back();
    }
    stack.push_back({false, type});
  };

  size_t i = 0;
  while (i < text.size()) {
    const char16_t ch = text[i];
    if (IsDelimiter(ch)) {
      ++i;
      continue;
    }
    // A number may begin with the separator, as ".5"; a lone separator is rejected once the number
    // is read.
    if (IsDigit(ch) || text.substr(i).starts_with(separator)) {
      if (afterOperand) throw FieldFormatException(FieldFormatError::MissingOperator);
      std::string number;
      bool hasSeparator = false;
      while (i < text.size()) {
        if (IsDigit(text[i])) {
          number += static_cast<char>(text[i]);
          ++i;
        } else if (text.substr(i).starts_with(separator)) {
          // A second separator, as in "1.2.3", is a syntax error naming the separator.
          if (hasSeparator) ThrowSyntaxError(separator[0]);
          hasSeparator = true;
          number += '.';
          i += separator.size();
        } else {
          break;
        }
      }
      if (number == ".") ThrowSyntaxError(separator[0]);
      output.push_back({false, ToDouble(number), OperationType::Addition});
      afterOperand = true;
      afterPercentage = false;
      anyOperand = true;
      continue;
    }
    ++i;
    const bool percentage = ch == u'%';
    if (percentage) {
      // A percent sign is allowed only once, right after a number or ")"; "(%" and "5%%" are
      // syntax errors.
      if (!afterOperand || afterPercentage) ThrowSyntaxError(ch);
      // Binds tighter than anything that can be on the stack, so it applies to the operand just read.
      output.push_back({true, 0, OperationType::Percentage});
      afterPercentage = true;
      continue;
    }
    // Any other character ends a run of percentages, so "5%+3%" parses.
    afterPercentage = false;
    switch (ch) {
      case u'(':
        stack.push_back({true, OperationType::Addition});
        afterOperand = false;
        break;
      case u')':
        while (!stack.empty() && !stack.back().parenthesis) {
          output.push_back({true, 0, stack.back().operation});
          stack.pop_back();
        }
        // An empty stack means this ")" had no matching "(".
        if (stack.empty()) ThrowSyntaxError(ch);
        stack.pop_back();
        // A closed group counts as an operand; "(" does not check this, so "(2)(3)" parses into
        // two operands.
        afterOperand = true;
        break;
      case u'-':
        // "2*-3" reaches here after "*", so the minus is a negation and the result is -6.
        if (afterOperand) {
          pushOperator(OperationType::Subtraction);
        } else {
          // A prefix operator applies to what follows, so it takes nothing off the stack.
          stack.push_back({false, OperationType::Negation});
        }
        afterOperand = false;
        break;
      case u'+':
        // "+" is always binary; "+3" leaves an addition with one operand, which Calculate reports
        // as an unexpected end.
        pushOperator(OperationType::Addition), afterOperand = false;
        break;
      case u'*':
        pushOperator(OperationType::Multiplication), afterOperand = false;
        break;
      case u'/':
        pushOperator(OperationType::Division), afterOperand = false;
        break;
      case u'^':
        pushOperator(OperationType::Power), afterOperand = false;
        break;
      default:
        // i was advanced past the character already, so i - 1 is its index.
        ThrowSyntaxErrorAt(text, i - 1);
    }
  }
  while (!stack.empty()) {
    // A "(" still on the stack was never closed.
    if (stack.back().parenthesis) throw FieldFormatException(FieldFormatError::UnexpectedEndOfFormula);
    output.push_back({true, 0, stack.back().operation});
    stack.pop_back();
  }
  if (!anyOperand) throw FieldFormatException(FieldFormatError::UnexpectedEndOfFormula);
  return output;
}

double MathematicalCalculator::Calculate(std::u16string_view text, const CultureInfo& culture) {
  const std::vector<PostfixItem> items = InfixNotationParser(culture).Parse(text);
  std::vector<double> operands;
  for (const PostfixItem& item : items) {
    if (!item.isOperation) {
      operands.push_back(item.number);
      continue;
    }
    const Operation& operation = GetOperation(item.operation);
    // Catches operators that lack operands, as in "2*" or "+3".
    if (operands.size() < static_cast<size_t>(operation.operandCount))
      throw FieldFormatException(FieldFormatError::UnexpectedEndOfFormula);
    const double right = operands.back();
    if (operation.operandCount == 1) {
      // A unary operation replaces the top operand, so "50%" is 0.5.
      operands.back() = item.operation == OperationType::Negation ? -right : right / 100;
      continue;
    }
    operands.pop_back();
    double& left = operands.back();
    switch (item.operation) {
      case OperationType::Addition:
        left += right;
        break;
      case OperationType::Subtraction:
        left -= right;
        break;
      case OperationType::Multiplication:
        left *= right;
        break;
      case OperationType::Division:
        if (right == 0) throw FieldFormatException(FieldFormatError::ZeroDivide);
        left /= right;
        break;
      case OperationType::Power:
        left = std::pow(left, right);
        break;
      default:
        break;
    }
  }
  // A well-formed expression leaves one operand; leftovers, as in "(2)(3)", are summed to 5.
  double sum = 0;
  for (const double operand : operands) sum += operand;
  return sum;
}

}  // namespace zeda
