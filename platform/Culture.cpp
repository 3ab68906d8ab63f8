/*
 * Builds a CultureInfo from the POSIX locales the environment selects, or from one named locale.
 * Numeric and time items are read separately, each from its own locale opened with newlocale.
 * Items come from nl_langinfo_l, are decoded from that locale's codeset into UTF-16, and replace
 * the CultureInfo defaults only where a non-empty readable value comes back. The strftime date and
 * time formats are tokenized and rewritten into pattern letters such as dd, MMM and tt.
 * CurrentCulture returns the innermost ScopedCulture when one is active, otherwise a system
 * culture cached on first use and rebuilt by RefreshCurrentCulture.
 */
#include "platform/Culture.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "platform/TextEncoding.h"

namespace zeda::platform {

namespace {

// Either pattern letters or a single literal character, never both.
struct PatternToken {
  std::u16string field;  // pattern letters; empty for a literal
  char16_t literal = 0;
};

// Day, month or year fields, names included (ddd, MMMM); used only to find the date separator.
bool IsDateField(const PatternToken& token) {
  if (token.field.empty()) return false;
  const char16_t letter = token.field[0];
  return letter == u'd' || letter == u'M' || letter == u'y';
}

// Composite conversions are expanded and tokenized again, so %D yields MM, '/', dd, '/', yy.
std::u16string_view CompositeExpansion(char16_t conversion) {
  switch (conversion) {
    case u'r':
      return u"%I:%M:%S %p";
    case u'T':
      return u"%H:%M:%S";
    case u'R':
      return u"%H:%M";
    case u'D':
      return u"%m/%d/%y";
    case u'F':
      return u"%Y-%m-%d";
    default:
      return {};
  }
}

// The letters of one conversion; `unpadded` for the glibc "-" flag (no leading zero).
std::u16string_view FieldLetters(char16_t conversion, bool unpadded) {
  switch (conversion) {
    case u'd':
      return unpadded ? u"d" : u"dd";
    case u'e':
      return u"d";
    case u'm':
      return unpadded ? u"M" : u"MM";
    case u'Y':
      return u"yyyy";
    case u'y':
      return u"yy";
    case u'b':
    case u'h':
      return u"MMM";
    case u'B':
      return u"MMMM";
    case u'a':
      return u"ddd";
    case u'A':
      return u"dddd";
    case u'H':
      return unpadded ? u"H" : u"HH";
    case u'k':
      return u"H";
    case u'I':
      return unpadded ? u"h" : u"hh";
    case u'l':
      return u"h";
    case u'M':
      return unpadded ? u"m" : u"mm";
    case u'S':
      return unpadded ? u"s" : u"ss";
    case u'p':
    case u'P':
      return u"tt";
    default:
      return {};
  }
}

// Appends to `tokens` and calls itself for composites. "%d.%m.%Y" gives dd, '.', MM, '.', yyyy. A
// trailing '%', alone or followed only by flags, ends the scan with nothing added.
void Tokenize(std::u16string_view format, std::vector<PatternToken>& tokens) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      tokens.push_back({{}, format[i]});
      continue;
    }
    bool unpadded = false;
    // Flags, a field width and the E and O modifiers change only how a part is padded or which
    // digits it uses.
    while (i + 1 < format.size() &&
           std::u16string_view(u"-_0^#123456789EO").find(format[i + 1]) != std::u16string_view::npos) {
      // Any '-' in the run of flags makes the field unpadded: "%-d" gives d, while "%_d" still
      // gives dd.
      unpadded = unpadded || format[i + 1] == u'-';
      ++i;
    }
    if (i + 1 >= format.size()) break;
    const char16_t conversion = format[++i];
    if (conversion == u'%') {
      tokens.push_back({{}, u'%'});
    } else if (conversion == u'n' || conversion == u't') {
      tokens.push_back({{}, u' '});
    } else if (const std::u16string_view expansion = CompositeExpansion(conversion); !expansion.empty()) {
      Tokenize(expansion, tokens);
    } else if (const std::u16string_view letters = FieldLetters(conversion, unpadded); !letters.empty()) {
      tokens.push_back({std::u16string(letters), 0});
    }
  }
}

// Names of the C locale keep the defaults; nothing is loaded for them.
bool IsCLocaleName(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale the environment selects for one category, in the order setlocale(LC_ALL, "") uses.
std::string EnvironmentLocaleName(const char* categoryVariable) {
  for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Owns one newlocale result; locale_t{} marks failure, and then no item is read.
class LocaleHandle {
 public:
  LocaleHandle(int mask, const std::string& name) : locale_(newlocale(mask, name.c_str(), locale_t{})) {}
  ~LocaleHandle() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  bool IsValid() const noexcept { return locale_ != locale_t{}; }

  // One item in UTF-16; nullopt when it is not in the locale's codeset as declared.
  std::optional<std::u16string> Item(nl_item item) const {
    const char* text = nl_langinfo_l(item, locale_);
    if (text == nullptr) return std::u16string();
    const std::string_view bytes(text);
    try {
      return Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                    nl_langinfo_l(CODESET, locale_));
    } catch (const EncodingError&) {
      return std::nullopt;
    }
  }
  // Undecoded, for GROUPING, whose bytes are numbers rather than text.
  const char* Raw(nl_item item) const { return nl_langinfo_l(item, locale_); }

 private:
  locale_t locale_;
};

// Keeps the English value of every item the locale does not give in a readable form.
void Assign(std::u16string& target, const std::optional<std::u16string>& value) {
  // An empty or undecodable value leaves the target as it was.
  if (value && !value->empty()) target = *value;
}

// Each reader loads LC_CTYPE of the same locale too: it names the codeset the other items are in.
bool ReadNumeric(const std::string& name, CultureInfo& culture) {
  if (IsCLocaleName(name)) return true;
  const LocaleHandle locale(LC_CTYPE_MASK | LC_NUMERIC_MASK, name);
  if (!locale.IsValid()) return false;
  Assign(culture.decimalSeparator, locale.Item(RADIXCHAR));
  // An empty group separator is real: such a locale writes no separators.
  if (const auto separator = locale.Item(THOUSEP)) culture.groupSeparator = *separator;
  const char* grouping = locale.Raw(GROUPING);
  // CHAR_MAX (or a negative char) means "no further grouping"; the first group decides.
  culture.groupSize = grouping != nullptr && grouping[0] > 0 && grouping[0] < 127 ? grouping[0] : 0;
  if (culture.groupSeparator.empty()) culture.groupSize = 0;
  return true;
}

bool ReadTime(const std::string& name, CultureInfo& culture) {
  if (IsCLocaleName(name)) return true;
  const LocaleHandle locale(LC_CTYPE_MASK | LC_TIME_MASK, name);
  if (!locale.IsValid()) return false;
  // MON_1+i and DAY_1+i walk consecutive items; index 0 is January and, for days, Sunday.
  for (int i = 0; i < 12; ++i) {
    Assign(culture.monthNames[static_cast<size_t>(i)], locale.Item(static_cast<nl_item>(MON_1 + i)));
    Assign(culture.abbreviatedMonthNames[static_cast<size_t>(i)],
           locale.Item(static_cast<nl_item>(ABMON_1 + i)));
  }
  for (int i = 0; i < 7; ++i) {
    Assign(culture.dayNames[static_cast<size_t>(i)], locale.Item(static_cast<nl_item>(DAY_1 + i)));
    Assign(culture.abbreviatedDayNames[static_cast<size_t>(i)],
           locale.Item(static_cast<nl_item>(ABDAY_1 + i)));
  }
  Assign(culture.amDesignator, locale.Item(AM_STR));
  Assign(culture.pmDesignator, locale.Item(PM_STR));
  // Only the date format reports a separator, and only the time format loses its seconds.
  if (const auto dateFormat = locale.Item(D_FMT); dateFormat && !dateFormat->empty())
    culture.shortDatePattern = PatternFromPosixFormat(*dateFormat, &culture.dateSeparator, false);
  if (const auto timeFormat = locale.Item(T_FMT); timeFormat && !timeFormat->empty())
    culture.shortTimePattern = PatternFromPosixFormat(*timeFormat, nullptr, true);
  return true;
}

// Numeric and time values may come from different locales, as LC_NUMERIC and LC_TIME can differ.
CultureInfo SystemCulture() {
  CultureInfo culture;
  // A category the system cannot load leaves its English values, as the C library falls back to "C".
  ReadNumeric(EnvironmentLocaleName("LC_NUMERIC"), culture);
  ReadTime(EnvironmentLocaleName("LC_TIME"), culture);
  return culture;
}

// Function-local, so nothing is constructed before main and the system culture is read only when
// a formatter first needs it.
std::optional<CultureInfo>& SystemCultureSlot() {
  static std::optional<CultureInfo> slot;
  return slot;
}
const CultureInfo*& OverrideSlot() {
  static const CultureInfo* override = nullptr;
  return override;
}

}  // namespace

std::u16string PatternFromPosixFormat(std::u16string_view format, std::u16string* dateSeparator,
                                      bool dropSeconds) {
  std::vector<PatternToken> tokens;
  Tokenize(format, tokens);
  if (dropSeconds) {
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].field.empty() || tokens[i].field[0] != u's') continue;
      size_t first = i;
      while (first > 0 && tokens[first - 1].field.empty() && tokens[first - 1].literal != u' ') --first;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(first),
                   tokens.begin() + static_cast<std::ptrdiff_t>(i + 1));
      break;
    }
  }
  char16_t separator = 0;
  if (dateSeparator != nullptr) {
    // The separator is the first non-space literal between two date fields; for "%d.%m.%Y" it is
    // '.', which is output as '/' while dateSeparator receives ".", giving "dd/MM/yyyy".
    for (size_t i = 1; i + 1 < tokens.size(); ++i) {
      if (tokens[i].field.empty() && tokens[i].literal != u' ' && IsDateField(tokens[i - 1]) &&
          IsDateField(tokens[i + 1])) {
        separator = tokens[i].literal;
        *dateSeparator = std::u16string(1, separator);
        break;
      }
    }
  }
  std::u16string pattern;
  for (const PatternToken& token : tokens) {
    if (!token.field.empty()) {
      pattern += token.field;
      continue;
    }
    const char16_t ch = token.literal;
    // Every occurrence of the separator is replaced, outside the date fields too.
    if (separator != 0 && ch == separator) {
      pattern += u'/';
      continue;
    }
    // Letters and the quote, backslash, slash and percent signs are escaped so they are read as
    // literals: "%Hh%M" gives "HH\hmm".
    const bool special = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'\'' ||
                         ch == u'"' || ch == u'\\' || ch == u'/' || ch == u'%';
    if (special) pattern += u'\\';
    pattern += ch;
  }
  return pattern;
}

std::optional<CultureInfo> CultureFromLocale(const std::string& localeName) {
  CultureInfo culture;
  // Either reader failing to load the locale gives nullopt; a C locale name gives the defaults.
  if (!ReadNumeric(localeName, culture) || !ReadTime(localeName, culture)) return std::nullopt;
  return culture;
}

const CultureInfo& CurrentCulture() {
  if (const CultureInfo* override = OverrideSlot()) return *override;
  auto& slot = SystemCultureSlot();
  // Read on first use only; later environment changes need RefreshCurrentCulture.
  if (!slot) slot = SystemCulture();
  return *slot;
}

void RefreshCurrentCulture() {
  // Replaces the cache; an active ScopedCulture still takes precedence over it.
  SystemCultureSlot() = SystemCulture();
}

// Keeps the previous override so nested scopes undo in reverse order; the override points at this
// object's own culture_, valid while the scope lives.
ScopedCulture::ScopedCulture(CultureInfo culture) : culture_(std::move(culture)), previous_(OverrideSlot()) {
  OverrideSlot() = &culture_;
}

ScopedCulture::~ScopedCulture() {
  OverrideSlot() = previous_;
}

}  // namespace zeda::platform
