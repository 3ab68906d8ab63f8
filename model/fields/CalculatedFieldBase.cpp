/*
 * Maps field type names to factory functions and runs the update and formatting steps that all
 * calculated fields share. Initialize has to run first: it stores the switch collection and pulls
 * out the @, #, * and $ switch values plus the model's culture settings, which the formatting
 * methods read later. Update then either returns a mail-merge placeholder or asks the subclass's
 * GetCalculatedValueCore for a raw value. ApplyFieldFormatting applies the date/time or numeric
 * picture and then each general keyword. Finally the character-format and mail-merge flags are
 * added. GetValueText turns each raw value variant into text, including a rich result document
 * whose runs are flattened.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/fields/CalculatedFields.h"
#include "model/fields/DateTimeFieldFormatter.h"
#include "model/fields/FieldServices.h"
#include "model/fields/GeneralFieldFormatter.h"
#include "model/fields/NumericFieldFormatter.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "platform/TextEncoding.h"

namespace zeda {

// ---------------------------------------------------------------------------------------------
// Registry

namespace {
using Creator = std::unique_ptr<CalculatedFieldBase> (*)();
template <typename T>
std::unique_ptr<CalculatedFieldBase> Make() {
  return std::make_unique<T>();
}
// Built once, on the first call, as a function-local static. The keys are views of string
// literals, which have static storage, so they stay valid. Lookup is an exact, case-sensitive
// match: "DATE" is found, "date" is not.
const std::unordered_map<std::u16string_view, Creator>& Registry() {
  static const std::unordered_map<std::u16string_view, Creator> registry = {
      {u"MERGEFIELD", &Make<MergefieldField>},
      {u"DATE", &Make<DateField>},
      {u"TIME", &Make<TimeField>},
      {u"CREATEDATE", &Make<CreateDateField>},
      {u"INCLUDEPICTURE", &Make<IncludePictureField>},
      {u"IF", &Make<IfField>},
      {u"HYPERLINK", &Make<HyperlinkField>},
      {u"PAGE", &Make<PageField>},
      {u"NUMPAGES", &Make<NumPagesField>},
      {u"TOC", &Make<TocField>},
      {u"TC", &Make<TocEntryField>},
      {u"PAGEREF", &Make<PageRefField>},
      {u"DOCVARIABLE", &Make<DocVariableField>},
      {u"SEQ", &Make<SequenceField>},
      {u"SHAPE", &Make<ShapeField>},
      {u"SYMBOL", &Make<SymbolField>},
  };
  return registry;
}
}  // namespace

// Returns null for any type name that is not in the registry, so callers must handle an unknown
// field type.
std::unique_ptr<CalculatedFieldBase> CalculatedFieldBase::CreateField(std::u16string_view fieldType) {
  const auto& registry = Registry();
  auto it = registry.find(fieldType);
  return it == registry.end() ? nullptr : it->second();
}

// For example, "MERGEFIELD" becomes "<<MERGEFIELD>>".
std::u16string CalculatedFieldBase::MailMergePlaceholder(std::u16string_view name) {
  return u"<<" + std::u16string(name) + u">>";
}

// The base type takes no switches with arguments. The empty set is a function-local static, so the
// returned reference stays valid after the call.
const FieldSwitchSet& CalculatedFieldBase::GetSwitchesWithArguments() const {
  static const FieldSwitchSet none;
  return none;
}

// Set entries keep their backslash, for example "\\b" in MergefieldField. The name passed in must
// use the same form to match.
bool CalculatedFieldBase::IsSwitchWithArgument(const std::u16string& switchName) const {
  return GetSwitchesWithArguments().count(switchName) != 0;
}

void CalculatedFieldBase::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  // A null collection is replaced by an empty one, so every later switches_-> call in this type
  // and its subclasses has an object to use.
  switches_ = switches ? std::move(switches) : std::make_unique<InstructionCollection>();
  dateAndTimeFormatting_ = switches_->GetString(u"@");
  numericFormatting_ = switches_->GetString(u"#");
  generalFormatting_ = switches_->GetStringArray(u"*");
  commonStringFormat_ = switches_->GetString(u"$");
  // Without a model, the culture date/time flag and the decimal separator keep their prior values.
  if (const DocumentModel* model = pieceTable.GetDocumentModel()) {
    useCurrentCultureDateTimeFormat_ = model->FieldOptions().useCurrentCultureDateTimeFormat;
    decimalSeparator_ = model->NumberDecimalSeparator();
  }
}

bool CalculatedFieldBase::InsertDefaultMailMergeText(const PieceTable& pieceTable) const {
  // A type whose mail-merge kind has the NonMailMerge bit never shows a placeholder. Any other
  // type shows one only when there is no data service or the service is not in bound mode.
  if ((static_cast<uint8_t>(MailMergeType()) & static_cast<uint8_t>(FieldMailMergeType::NonMailMerge)) != 0)
    return false;
  const DocumentModel* model = pieceTable.GetDocumentModel();
  auto* service = model ? model->Services().GetService<IFieldDataService>() : nullptr;
  return !service || !service->BoundMode();
}

FieldResultOptions CalculatedFieldBase::GetCharacterFormatFlag() const {
  // Walks from the last keyword to the first, so the last one wins. For example, "\* CHARFORMAT \*
  // MERGEFORMAT" yields MergeFormat. Keywords are ASCII-uppercased first, so matching ignores
  // case.
  for (auto it = generalFormatting_.rbegin(); it != generalFormatting_.rend(); ++it) {
    std::u16string upper = AsciiUpper(*it);
    if (upper == u"MERGEFORMAT" || upper == u"MERGEFORMATINET") return {FieldResultOption::MergeFormat};
    if (upper == u"CHARFORMAT") return {FieldResultOption::CharFormat};
  }
  return {};
}

CalculatedFieldValue CalculatedFieldBase::Update(PieceTable& pieceTable, MailMergeDataMode mailMergeDataMode,
                                                 Field& documentField) {
  // The placeholder path skips GetCalculatedValueCore and all formatting switches.
  if (InsertDefaultMailMergeText(pieceTable))
    return CalculatedFieldValue(MailMergePlaceholder(GetFieldTypeName()), GetCharacterFormatFlag());
  CalculatedFieldValue value = GetCalculatedValueCore(pieceTable, mailMergeDataMode, documentField);
  // An invalid value, such as MERGEFIELD without a bound data service, falls back to the same
  // placeholder instead of an empty result.
  if (value.IsInvalid())
    return CalculatedFieldValue(MailMergePlaceholder(GetFieldTypeName()), GetCharacterFormatFlag());
  // An empty separator set means numeric formatting uses its own separators. Only mail merge would
  // pass others.
  ApplyFieldFormatting(value, MailMergeCustomSeparators{});
  value.AddOptions(GetCharacterFormatFlag());
  if ((static_cast<uint8_t>(MailMergeType()) & static_cast<uint8_t>(FieldMailMergeType::MailMerge)) != 0)
    value.AddOptions({FieldResultOption::MailMergeField});
  return value;
}

// ---------------------------------------------------------------------------------------------
// Formatting chain

std::optional<double> CalculatedFieldBase::TryParseNumber(std::u16string_view text) {
  // Parses strictly with the current culture's separators and fails on any leftover text; it never
  // reads a partial number.
  const platform::CultureInfo& culture = platform::CurrentCulture();
  auto isSpace = [](char16_t ch) { return ch == u' ' || ch == u'\t' || ch == 0xA0 || ch == u'\r' || ch == u'\n'; };
  size_t begin = 0, end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  // Surrounding spaces, tabs, no-break spaces, CR and LF are trimmed first. Empty text, or text
  // longer than 400 units after trimming, is rejected.
  if (text.empty() || text.size() > 400) return std::nullopt;
  std::string ascii;
  size_t i = 0;
  if (text[i] == u'+' || text[i] == u'-') ascii += static_cast<char>(text[i++]);
  bool digits = false, decimals = false;
  auto startsWith = [&](const std::u16string& part) {
    return !part.empty() && text.substr(i, part.size()) == part;
  };
  // Builds an ASCII copy for from_chars. Digits are copied, the first decimal separator becomes
  // '.', and group separators are dropped. With "," for groups and "." for decimals, "1,234.5"
  // becomes "1234.5". Group positions are not checked, so "1,2,3" becomes 123.
  while (i < text.size()) {
    char16_t ch = text[i];
    if (ch >= u'0' && ch <= u'9') {
      ascii += static_cast<char>(ch);
      digits = true;
      ++i;
    } else if (!decimals && startsWith(culture.decimalSeparator)) {
      ascii += '.';
      decimals = true;
      i += culture.decimalSeparator.size();
    } else if (!decimals && digits && startsWith(culture.groupSeparator)) {
      i += culture.groupSeparator.size();
    } else {
      break;
    }
  }
  // At least one digit is required, so "-" or "." alone fail, while ".5" passes.
  if (!digits) return std::nullopt;
  // An exponent must have digits: "1e-3" parses, "1e" and "1e+" fail.
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ascii += static_cast<char>(text[i++]);
    bool exponentDigits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      ascii += static_cast<char>(text[i++]);
      exponentDigits = true;
    }
    if (!exponentDigits) return std::nullopt;
  }
  // Trailing text such as "12%" or "12abc" rejects the whole string.
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const char* first = ascii.data();
  // std::from_chars does not accept a leading '+', so it is skipped here.
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
  // Out-of-range input such as "1e400" makes from_chars report an error. Any non-finite result is
  // also rejected.
  if (ec != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::shared_ptr<DocumentModel> CalculatedFieldBase::CreateResultModel(const PieceTable& source) {
  // The returned shared_ptr owns the new result model obtained from the source's model.
  return std::shared_ptr<DocumentModel>(source.GetDocumentModel()->GetFieldResultModel());
}

std::u16string CalculatedFieldBase::FormatDateTimeDefault(const platform::DateTimeValue& value) const {
  DateTimeFieldFormatter formatter;
  formatter.SetUseCurrentCultureDateTimeFormat(useCurrentCultureDateTimeFormat_);
  // An empty picture with the picture flag off asks the formatter for its default layout.
  return formatter.Format(u"", false, value);
}

std::u16string CalculatedFieldBase::FormatDateTime(const std::u16string& picture,
                                                   const platform::DateTimeValue& value) const {
  DateTimeFieldFormatter formatter;
  formatter.SetUseCurrentCultureDateTimeFormat(useCurrentCultureDateTimeFormat_);
  return formatter.Format(picture, true, value);
}

std::u16string CalculatedFieldBase::GetValueText(const CalculatedFieldValue& value) const {
  const FieldRawValue& raw = value.RawValue();
  if (const auto* text = std::get_if<std::u16string>(&raw)) return *text;
  if (const auto* i = std::get_if<int64_t>(&raw)) return platform::Utf8ToUtf16(std::to_string(*i));
  if (const auto* d = std::get_if<double>(&raw)) {
    // NaN or infinity prints as "NaN" instead of a culture-formatted number.
    if (std::isnan(*d) || std::isinf(*d)) return u"NaN";
    return FormatNumberDefault(*d, platform::CurrentCulture());
  }
  if (const auto* dt = std::get_if<platform::DateTimeValue>(&raw)) return FormatDateTimeDefault(*dt);
  // A rich result is flattened. Text runs give their plain text, and paragraph or section runs
  // give "\r\n". A mark at or after the document end adds nothing, so the text has no trailing
  // line break. A null model gives empty text.
  if (const auto* model = std::get_if<std::shared_ptr<DocumentModel>>(&raw)) {
    if (!*model) return {};
    const PieceTable* main = (*model)->MainPieceTable();
    DocumentLogPosition end = main->GetDocumentEndLogPosition();
    std::u16string text;
    for (RunIndex r = 0; r < main->Runs().Count(); ++r) {
      const TextRunBase* run = main->Runs()[r];
      if (run->Kind() == RunKind::Paragraph || run->Kind() == RunKind::Section) {
        if (main->GetRunLogPosition(r) < end) text += u"\r\n";
        continue;
      }
      text += run->GetPlainText(*main);
    }
    return text;
  }
  return {};
}

// Only a value that already holds a date-time converts; date text is not parsed.
bool CalculatedFieldBase::TryConvertToDateTime(const CalculatedFieldValue& value,
                                               platform::DateTimeValue& result) const {
  if (const auto* dt = std::get_if<platform::DateTimeValue>(&value.RawValue())) {
    result = *dt;
    return true;
  }
  return false;
}

// Numbers are used as they are, and non-empty text goes through TryParseNumber. Date-times and
// documents do not convert here.
bool CalculatedFieldBase::TryConvertToDouble(const CalculatedFieldValue& value, double& result) const {
  const FieldRawValue& raw = value.RawValue();
  if (value.IsNumber()) {
    result = value.NumberValue();
    return true;
  }
  const std::u16string* text = std::get_if<std::u16string>(&raw);
  if (!text || text->empty()) return false;
  auto parsed = CalculatedFieldBase::TryParseNumber(*text);
  if (!parsed) return false;
  result = *parsed;
  return true;
}

bool CalculatedFieldBase::TryApplyDateAndTimeFormatting(CalculatedFieldValue& value, bool documentModelValue) {
  // Runs when an @ switch is present or the value is a date-time, so dates get the default layout
  // even without a picture.
  if (!dateAndTimeFormatting_ && !value.IsDateTime()) return false;
  platform::DateTimeValue dateTime;
  if (!TryConvertToDateTime(value, dateTime)) return false;
  std::u16string text = dateAndTimeFormatting_ ? FormatDateTime(*dateAndTimeFormatting_, dateTime)
                                               : FormatDateTimeDefault(dateTime);
  value.SetValueConvertedToString(std::move(text));
  return true;
}

bool CalculatedFieldBase::TryApplyNumericFormatting(CalculatedFieldValue& value,
                                                    const MailMergeCustomSeparators& customSeparators) {
  // Only a # switch triggers this. A rich result is flattened to text first, so a result document
  // holding "12.5" can still take a number picture.
  if (!numericFormatting_) return false;
  double number;
  if (value.IsDocumentModel()) {
    CalculatedFieldValue text(GetValueText(value));
    if (!TryConvertToDouble(text, number)) return false;
  } else if (!TryConvertToDouble(value, number)) {
    return false;
  }
  NumericFieldFormatter formatter;
  formatter.SetCustomSeparators(customSeparators);
  value.SetValueConvertedToString(formatter.Format(*numericFormatting_, true, number));
  return true;
}

void CalculatedFieldBase::ApplyFieldFormatting(CalculatedFieldValue& value,
                                               const MailMergeCustomSeparators& customSeparators) {
  // Date/time formatting comes first; the numeric picture is tried only when it did not apply.
  if (GetShouldApplyFormating()) {
    if (!TryApplyDateAndTimeFormatting(value, value.IsDocumentModel()))
      TryApplyNumericFormatting(value, customSeparators);
  }
  GeneralFieldFormatter general;
  for (const std::u16string& keyword : generalFormatting_) {
    // Keywords that this test flags are skipped here, because GetCharacterFormatFlag reads them
    // instead.
    if (GeneralFieldFormatter::IsResultOptionKeyword(keyword)) continue;
    // A rich result that has not been turned into text yet.
    if (value.IsDocumentModel() && !value.ConvertedToString()) {
      DocumentModel* model = value.GetDocumentModel();
      if (model && GeneralFieldFormatter::IsGeneralDocumentModelStringFormatter(keyword)) {
        // Case keywords work on the runs in place, so the rich result keeps its formatting.
        PieceTable* main = model->MainPieceTable();
        std::vector<std::u16string> texts;
        std::vector<RunIndex> indexes;
        // Gathers only Text runs, keeping their indexes, so case keywords see the text without
        // paragraph marks or special runs.
        for (RunIndex r = 0; r < main->Runs().Count(); ++r) {
          const TextRunBase* run = main->Runs()[r];
          if (run->Kind() != RunKind::Text) continue;
          texts.push_back(run->GetText(*main));
          indexes.push_back(r);
        }
        GeneralDocumentModelStringFormatter().FormatRuns(keyword, texts);
        for (size_t i = 0; i < indexes.size(); ++i) {
          const TextRunBase* run = main->Runs()[indexes[i]];
          // Writes the changed characters back in place, up to the shorter of the run's length and
          // the new text. Run lengths never change, so the positions of later runs stay valid.
          // Extra characters from a longer result are dropped.
          for (int32_t k = 0; k < run->GetLength() && k < static_cast<int32_t>(texts[i].size()); ++k)
            main->TextBuffer().SetChar(run->StartIndex() + k, texts[i][static_cast<size_t>(k)]);
        }
        continue;
      }
      // Any other keyword flattens the rich result to a string, and its formatting is lost.
      value.SetValueConvertedToString(general.Format(std::nullopt, GetValueText(value), keyword));
      continue;
    }
    std::optional<double> number;
    if (value.IsNumber()) number = value.NumberValue();
    std::u16string text = GetValueText(value);
    value.SetValueConvertedToString(general.Format(number, text, keyword));
  }
  // Every non-document value leaves as a string. A rich result that no keyword converted stays a
  // document.
  if (!value.IsDocumentModel() && !value.ConvertedToString()) value.SetValueConvertedToString(GetValueText(value));
}

}  // namespace zeda
