// The number forms of the "\*" keywords that list numbering does not offer: enclosed and
// parenthesised numbers, full-width digits, ideographs, the zodiac cycles and hexadecimal.
// A form made of single characters falls back to decimal digits for a number it has no
// character for.
#pragma once

#include "model/numbering/NumberConverters.h"

namespace zeda {

// 0 to 50 in a circle.
class DecimalEnclosedCircleNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// 1 to 20 followed by a full stop, as one character.
class DecimalEnclosedFullstopNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// 1 to 20 in parentheses, as one character.
class DecimalParenthesizedCharacterNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// The ideographs for 1 to 10 in parentheses, as one character.
class IdeographParenthesizedNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// Decimal digits and minus sign in their full-width forms.
class DecimalFullWidthNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// Each decimal digit as its ideograph (0 is U+3007), a negative number after "-".
class IdeographDigitalNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// The ten heavenly stems for 1 to 10.
class IdeographTraditionalNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// The twelve earthly branches for 1 to 12.
class IdeographZodiacNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// The sixty stem and branch pairs of the sexagenary cycle for 1 to 60.
class IdeographZodiacTraditionalNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// Upper-case hexadecimal digits without padding; a negative number is "-" and its magnitude.
class HexNumberConverter final : public OrdinalBasedNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

}  // namespace zeda
