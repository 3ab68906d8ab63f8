/*
 * Parses a numeric picture into up to three patterns of typed character ranges, then writes a
 * double through the pattern its sign selects. The NumberFieldFormatInfo constructor cuts the
 * picture to length and runs Parse, which feeds each character to NumberPattern::AddCharacter.
 * FormatCore then picks a pattern with ChoosePattern, rounds the value to that pattern's fraction
 * length, and turns it into plain decimal digits with FixedShortest. It fills the integer ranges
 * right to left into a reversed buffer and the fraction ranges left to right. With no picture,
 * FormatNumberDefault writes the number instead.
 */
#include "model/fields/NumericFieldFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zeda {

using platform::CultureInfo;

namespace {

// Caps the rounding scale at 10^10, so a picture with twelve fraction masks still rounds at the
// tenth digit.
constexpr int32_t kMaxFractionDigits = 10;

// FractionLength counts only these kinds after the separator, so text, signs and commas there add
// no fraction digits.
bool IsMask(NumberFormatRangeType type) {
  return type == NumberFormatRangeType::StartNumberMask || type == NumberFormatRangeType::NumberMask ||
         type == NumberFormatRangeType::Terminator;
}

// The shortest digits that read back as `value`, written without an exponent: 1e300 is a one and
// 300 zeros, not the 301 digits of the double's exact binary value.
std::string FixedShortest(double value) {
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that round-trip. Example: 1234.5
  // becomes "1.2345e+03", the digits "12345" and exponent 3, so the point goes after four digits
  // and the result is "1234.5".
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t exponentAt = text.find('e');
  std::string digits;
  for (const char ch : text.substr(0, exponentAt))
    if (ch != '.') digits += ch;
  int exponent = 0;
  const std::string_view exponentText = text.substr(exponentAt + 1);
  // from_chars does not accept a leading '+', so it is skipped; a '-' is parsed as part of the
  // exponent.
  std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), exponent);
  // The point goes after digit number `exponent + 1`.
  const int pointAt = exponent + 1;
  // A negative or zero point position pads zeros after "0.". Example: 0.05 is "5e-02", so pointAt
  // is -1 and the result is "0.05".
  if (pointAt <= 0) return "0." + std::string(static_cast<size_t>(-pointAt), '0') + digits;
  // When the point falls at or past the last digit, there is no fraction and no point is written;
  // zero comes out as "0".
  if (static_cast<size_t>(pointAt) >= digits.size())
    return digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0');
  return digits.substr(0, static_cast<size_t>(pointAt)) + "." + digits.substr(static_cast<size_t>(pointAt));
}

// Away from zero at the fraction's last digit, by adding just under a half: 2.5 under the picture
// "0" gives 2, 2.6 gives 3.
double RoundForPicture(double value, int32_t fractionLength) {
  // From 2^52 on a double has no fraction, and scaling it could overflow to infinity.
  if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0) return value;
  // A fraction length of 0 gives a scale of 1, which rounds to a whole number.
  const double scale = std::pow(10.0, std::min(fractionLength, kMaxFractionDigits));
  double scaled = value * scale;
  // Example for a negative value with one fraction digit: -1.25 scales to -12.5, becomes
  // -12.999999999999, truncates to -12 and returns -1.2.
  scaled += value < 0 ? -0.499999999999 : 0.499999999999;
  return std::trunc(scaled) / scale;
}

// A negative value always gets "-", whatever sign character the picture has. Zero, NaN, and a
// positive value under "-" get a space, which is trimmed only if it ends the result.
std::u16string_view SignText(char16_t sign, double value) {
  if (value < 0) return u"-";
  if (sign == u'+' && value > 0) return u"+";
  return u" ";
}

// The integer part is produced from the right, so its pieces are appended reversed.
void AppendReversed(std::u16string& target, std::u16string_view text) {
  // "ab" is stored as "ba", and the final reversal of the buffer turns it back into "ab".
  target.append(text.rbegin(), text.rend());
}

}  // namespace

void NumberPattern::AddCharacter(int32_t index, NumberFormatRangeType type, bool mergeable) {
  // The `end == index` test stops merging across a skipped character such as a lone backslash.
  // Example: "0##" gives StartNumberMask [0,1) and then NumberMask [1,3).
  const bool merge = mergeable && !mergingReset_ && !ranges_.empty() && ranges_.back().type == type &&
                     ranges_.back().end == index;
  // A reset affects only the next character, whether or not that character would have merged.
  mergingReset_ = false;
  if (merge) {
    ++ranges_.back().end;
    return;
  }
  ranges_.push_back({index, index + 1, type});
}

bool NumberPattern::HasSign() const noexcept {
  return std::any_of(ranges_.begin(), ranges_.end(), [](const NumberFormatRange& range) {
    return range.type == NumberFormatRangeType::Sign;
  });
}

bool NumberPattern::HasGroupSeparator() const noexcept {
  return std::any_of(ranges_.begin(), ranges_.end(), [](const NumberFormatRange& range) {
    return range.type == NumberFormatRangeType::GroupSeparator;
  });
}

int32_t NumberPattern::SeparatorIndex() const noexcept {
  // The result is an index into the ranges, not into the picture. Parse adds at most one separator
  // per pattern, because a '.' in the fraction state becomes text.
  for (size_t i = 0; i < ranges_.size(); ++i)
    if (ranges_[i].type == NumberFormatRangeType::DecimalSeparator) return static_cast<int32_t>(i);
  return -1;
}

int32_t NumberPattern::FractionLength() const noexcept {
  const int32_t separator = SeparatorIndex();
  if (separator < 0) return 0;
  int32_t length = 0;
  // Example: "0.0#" has a separator range at index 1 followed by NumberMask [2,4), so the length
  // is 2.
  for (size_t i = static_cast<size_t>(separator) + 1; i < ranges_.size(); ++i)
    if (IsMask(ranges_[i].type)) length += ranges_[i].end - ranges_[i].start;
  return length;
}

NumberFieldFormatInfo::NumberFieldFormatInfo(std::u16string_view formatString)
    : formatString_(formatString.substr(0, MaxFormatLength)) {
  Parse();
}

const NumberPattern& NumberFieldFormatInfo::ChoosePattern(double value) const noexcept {
  // NaN uses the negative pattern when there is one. Negative zero is not below 0, so it takes the
  // zero pattern, or else the positive one.
  if ((value < 0 || std::isnan(value)) && !negativePattern_.IsEmpty()) return negativePattern_;
  if (value == 0 && !zeroPattern_.IsEmpty()) return zeroPattern_;
  return positivePattern_;
}

void NumberFieldFormatInfo::Parse() {
  using Type = NumberFormatRangeType;
  using State = NumberFormatParserState;
  // The order matches the ';' sections: the first is positive, the second negative, the third
  // zero.
  NumberPattern* patterns[] = {&positivePattern_, &negativePattern_, &zeroPattern_};
  size_t patternIndex = 0;
  State state = State::Start;
  State stateBeforeText = State::Start;
  size_t backslashes = 0;
  // The loop stops at Finish, so everything after a third ';' is ignored.
  for (size_t i = 0; i < formatString_.size() && state != State::Finish; ++i) {
    NumberPattern& pattern = *patterns[patternIndex];
    const auto index = static_cast<int32_t>(i);
    const char16_t ch = formatString_[i];
    // Inside single quotes every character, including a backslash or ';', is literal text.
    if (state == State::EmbedText) {
      if (ch == u'\'') {
        state = stateBeforeText;
        // The closing quote is not stored. The reset keeps the quoted text from merging with text
        // that follows it.
        pattern.ResetMerging();
      } else {
        pattern.AddCharacter(index, Type::Text);
      }
      continue;
    }
    if (ch == u'\\') {
      // Every second backslash of a run is a literal one.
      if (++backslashes % 2 == 0) pattern.AddCharacter(index, Type::Text);
      continue;
    }
    // The escape matters only for '"'. "\#" still acts as a digit mask.
    const bool escaped = backslashes % 2 == 1;
    backslashes = 0;
    if (ch == u'"') {
      if (!escaped) throw FieldFormatException(FieldFormatError::SyntaxError, u"\"");
      pattern.AddCharacter(index, Type::Text);
      continue;
    }
    if (ch == u';') {
      // Switching to Finish here keeps patterns[3] from ever being read on a third ';'.
      if (++patternIndex == std::size(patterns)) {
        state = State::Finish;
      } else {
        state = State::Start;
      }
      continue;
    }
    const bool digitMask = ch == u'#' || ch == u'0';
    // Only the first mask of a section is unmergeable and marked StartNumberMask, or Terminator if
    // it is an 'x'.
    if (state == State::Start && (digitMask || ch == u'x')) {
      pattern.AddCharacter(index, digitMask ? Type::StartNumberMask : Type::Terminator, false);
      state = State::IntegerPart;
      continue;
    }
    // A '.' taken straight from Start, as in ".00", leaves the pattern with no integer mask at
    // all.
    if (state != State::FractionPart && ch == u'.') {
      pattern.AddCharacter(index, Type::DecimalSeparator, false);
      state = State::FractionPart;
      continue;
    }
    if (state != State::Start && (digitMask || ch == u'x')) {
      pattern.AddCharacter(index, Type::NumberMask);
      continue;
    }
    switch (ch) {
      case u',':
        pattern.AddCharacter(index, Type::GroupSeparator);
        break;
      case u'+':
      case u'-':
        // A sign never merges, and it resets merging so the next character starts a fresh range.
        pattern.AddCharacter(index, Type::Sign, false);
        pattern.ResetMerging();
        break;
      case u'\'':
        stateBeforeText = state;
        state = State::EmbedText;
        pattern.ResetMerging();
        break;
      default:
        pattern.AddCharacter(index, Type::Text);
        break;
    }
  }
  // The quote check comes after the loop, because a ';' inside quotes is text and cannot reach
  // Finish.
  if (state == State::EmbedText) throw FieldFormatException(FieldFormatError::UnmatchedQuotes);
}

std::u16string NumericFieldFormatter::Format(std::u16string_view picture, bool hasPicture, double value) {
  if (!hasPicture) return FormatNumberDefault(value, Culture());
  // The picture is parsed again on every call, and its exceptions pass to the caller.
  return FormatCore(NumberFieldFormatInfo(picture), value);
}

std::u16string NumericFieldFormatter::FormatCore(const NumberFieldFormatInfo& info, double value) const {
  using Type = NumberFormatRangeType;
  const NumberPattern& pattern = info.ChoosePattern(value);
  // For example, under ";0" a positive value gets the empty first section and yields an empty
  // string.
  if (pattern.IsEmpty()) return {};
  const CultureInfo& culture = Culture();
  const std::u16string_view format = info.FormatString();
  const std::vector<NumberFormatRange>& ranges = pattern.Ranges();

  // The digits come from the number written as text. The mask separator is the one that text is
  // written with; it is cut at that same place, so the digits do not depend on it.
  std::string integerDigits;
  std::string fractionDigits;
  // Rounding comes before the digits are taken, so the fraction digits already fit the masks.
  const double rounded = RoundForPicture(value, pattern.FractionLength());
  // For NaN or an infinite value the digits stay empty, so masks show only zeros and spaces.
  if (std::isfinite(rounded)) {
    const std::string text = FixedShortest(std::fabs(rounded));
    const size_t point = text.find('.');
    integerDigits = text.substr(0, point);
    if (point != std::string::npos) fractionDigits = text.substr(point + 1);
    // Clearing "0" makes 0.5 under "#.00" come out as " .50": the '#' shows a space rather than a
    // zero.
    if (integerDigits == "0") integerDigits.clear();
  }

  const std::u16string& groupSeparator =
      customSeparators_.FieldResultGroupSeparator().value_or(culture.groupSeparator);
  const bool grouping = pattern.HasGroupSeparator() && culture.groupSize > 0;
  // The max with 1 keeps the modulo below well-defined when the culture's group size is 0.
  const auto groupSize = static_cast<size_t>(std::max(culture.groupSize, 1));
  size_t digitsWritten = 0;
  std::u16string integerPart;  // reversed
  auto writeDigit = [&](char16_t digit) {
    // Counting from the units digit, the separator goes before every groupSize-th digit: 1234567
    // with size 3 gives "1,234,567". Zeros filled by '0' masks are counted as well.
    if (grouping && digitsWritten > 0 && digitsWritten % groupSize == 0)
      AppendReversed(integerPart, groupSeparator);
    integerPart += digit;
    ++digitsWritten;
  };
  size_t digitsLeft = integerDigits.size();
  auto writeMask = [&](char16_t mask) {
    if (digitsLeft > 0) {
      writeDigit(static_cast<char16_t>(integerDigits[--digitsLeft]));
    } else if (mask == u'0') {
      writeDigit(u'0');
    } else {
      // A blank mask position writes a space that is not counted for grouping.
      integerPart += u' ';
    }
  };

  const int32_t separatorIndex = pattern.SeparatorIndex();
  const size_t integerEnd = separatorIndex >= 0 ? static_cast<size_t>(separatorIndex) : ranges.size();
  // The ranges are walked from right to left, so digits are used from the units upward.
  for (size_t r = integerEnd; r-- > 0;) {
    const NumberFormatRange& range = ranges[r];
    const std::u16string_view text =
        format.substr(static_cast<size_t>(range.start), static_cast<size_t>(range.end - range.start));
    switch (range.type) {
      case Type::Text:
        AppendReversed(integerPart, text);
        break;
      case Type::Sign:
        AppendReversed(integerPart, SignText(text[0], value));
        break;
      case Type::NumberMask:
        for (size_t k = text.size(); k-- > 0;) writeMask(text[k]);
        break;
      case Type::StartNumberMask:
        // The leftmost mask takes every digit still left. Example: "#0" with 12345 gives '5' to
        // the '0' mask and "1234" to the '#'.
        if (digitsLeft == 0) writeMask(text[0]);
        while (digitsLeft > 0) writeDigit(static_cast<char16_t>(integerDigits[--digitsLeft]));
        // A picture without a sign of its own still shows that a number is negative, unless the
        // number has a pattern of its own.
        if (value < 0 && pattern.Type() == NumberPatternType::Positive && !pattern.HasSign())
          integerPart += u'-';
        break;
      case Type::Terminator:
        writeMask(text[0]);
        // Higher digits are dropped. Example: "x0" with 1234 writes '4', then '3' for the 'x',
        // giving "34".
        digitsLeft = 0;
        break;
      default:
        break;
    }
  }
  // Reversing the buffer puts the integer part in reading order.
  std::u16string result(integerPart.rbegin(), integerPart.rend());

  if (separatorIndex >= 0) {
    const std::u16string& decimalSeparator =
        customSeparators_.FieldResultDecimalSeparator().value_or(culture.decimalSeparator);
    size_t nextFraction = 0;
    // The walk starts at the separator range itself, so the decimal separator is written first.
    for (size_t r = static_cast<size_t>(separatorIndex); r < ranges.size(); ++r) {
      const NumberFormatRange& range = ranges[r];
      const std::u16string_view text =
          format.substr(static_cast<size_t>(range.start), static_cast<size_t>(range.end - range.start));
      switch (range.type) {
        case Type::DecimalSeparator:
          result += decimalSeparator;
          break;
        case Type::Text:
          result += text;
          break;
        case Type::Sign:
          result += SignText(text[0], value);
          break;
        case Type::StartNumberMask:
        case Type::NumberMask:
        case Type::Terminator:
          // Fraction digits beyond the masks are dropped. When no digit is left, an 'x' mask
          // writes nothing.
          for (const char16_t mask : text) {
            if (nextFraction < fractionDigits.size()) {
              result += static_cast<char16_t>(fractionDigits[nextFraction++]);
            } else if (mask == u'0') {
              result += u'0';
            } else if (mask == u'#') {
              result += u' ';
            }
          }
          break;
        default:
          break;
      }
    }
  }
  while (!result.empty() && result.back() == u' ') result.pop_back();
  return result;
}

std::u16string FormatNumberDefault(double value, const CultureInfo& culture) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
  const double magnitude = std::fabs(value);
  char buffer[64];
  // Exponent form only where fixed digits would run long, as the runtime writes numbers.
  const bool fixed = magnitude == 0 || (magnitude < 1e15 && magnitude >= 1e-5);
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                 fixed ? std::chars_format::fixed : std::chars_format::scientific)
                       .ptr;
  std::u16string text;
  for (const char* p = buffer; p != end; ++p) {
    if (*p == '.') {
      // Only the decimal point is localized, because no group separator is ever written here.
      text += culture.decimalSeparator;
    } else {
      text += *p == 'e' ? u'E' : static_cast<char16_t>(*p);
    }
  }
  return text;
}

}  // namespace zeda
