// The calculated field types.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/fields/CalculatedFields.h"
#include "model/fields/DateTimeFieldFormatter.h"
#include "model/fields/DocumentVariables.h"
#include "model/fields/FieldCalculatorService.h"
#include "model/fields/FieldResultFormatting.h"
#include "model/fields/FieldServices.h"
#include "model/fields/FieldUpdater.h"
#include "model/fields/NumericFieldFormatter.h"
#include "model/formatting/DocumentCache.h"
#include "model/history/HistoryItems.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "platform/TextEncoding.h"

namespace zeda {

namespace {

// The document's clock when it has one (a fixed moment in tests), else the system's.
platform::DateTimeValue Now(const PieceTable& pieceTable) {
  // Uses the model's date-time service when one is registered, so a fixed moment can be supplied;
  // otherwise the system clock.
  if (const DocumentModel* model = pieceTable.GetDocumentModel())
    if (auto* service = model->Services().GetService<platform::IDateTimeService>()) return service->Now();
  return platform::SystemDateTimeService().Now();
}

InputPosition StartOf(PieceTable& pieceTable) {
  // Only the piece table is set; the other members keep their default values.
  InputPosition position;
  position.pieceTable = &pieceTable;
  return position;
}

// A result document holding one run that the layout writes.
std::shared_ptr<DocumentModel> LayoutDependentResult(const PieceTable& source,
                                                     std::shared_ptr<const FieldResultFormatting> formatting) {
  // The inserted run carries the formatting object, so the layout can write the number later, once
  // pages are known.
  std::shared_ptr<DocumentModel> model(source.GetDocumentModel()->GetFieldResultModel());
  InputPosition position = StartOf(*model->MainPieceTable());
  model->MainPieceTable()->InsertLayoutDependentTextRunCore(position, std::move(formatting));
  return model;
}

// A result document holding the given range of the source story, formatting and nested fields
// included.
std::shared_ptr<DocumentModel> CopyRange(const PieceTable& source, DocumentLogInterval interval, bool copyVariables) {
  std::shared_ptr<DocumentModel> model(source.GetDocumentModel()->GetFieldResultModel());
  // An invalid or empty interval gives an empty result document, not an error.
  if (!interval.IsValid() || interval.length <= 0) return model;
  DocumentModelCopyOptions options;
  options.copyDocumentVariables = copyVariables;
  options.sourcePieceTable = &source;
  options.selectionRanges = {{interval.start, interval.length}};
  // Copies the selected range, with formatting and nested fields, to offset 0 of the result's main
  // story.
  DocumentModelCopyCommand(*source.GetDocumentModel(), *model->MainPieceTable(), 0, options).Execute();
  return model;
}

// The text pattern of IF: "*" any run of characters, "?" one character.
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern) {
  // Greedy matching with backtracking. star remembers the last '*', and mark is where its match
  // began. On a mismatch the star takes one more character. "a*c" against "abc": 'a' matches, '*'
  // sets star, 'b' fails against 'c', the star takes 'b', then 'c' matches. Matching is
  // case-sensitive, and '?' needs exactly one character.
  size_t t = 0, p = 0, star = std::u16string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
      ++t, ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = t;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Trailing stars match the empty rest, so "ab*" matches "ab".
  return p == pattern.size();
}

// An unknown operator sets known to false and returns false. IfField does not read known, so such
// an IF takes its false branch.
bool TestComparison(int32_t comparison, const std::u16string& op, bool& known) {
  known = true;
  if (op == u"=") return comparison == 0;
  if (op == u"<>") return comparison != 0;
  if (op == u">=") return comparison >= 0;
  if (op == u">") return comparison > 0;
  if (op == u"<") return comparison < 0;
  if (op == u"<=") return comparison <= 0;
  known = false;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MERGEFIELD

const FieldSwitchSet& MergefieldField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\b", u"\\f"};
  return set;
}

void MergefieldField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  // Argument 0 is the data field name. \b and \f give the text before and after, \m asks for a
  // mapped name, and \v sets vertical formatting.
  dataFieldName_ = switches_->GetArgumentAsString(0);
  textBefore_ = switches_->GetString(u"b");
  textAfter_ = switches_->GetString(u"f");
  mapped_ = switches_->GetBool(u"m");
  verticalFormatting_ = switches_->GetBool(u"v");
}

CalculatedFieldValue MergefieldField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode,
                                                             Field& field) {
  DocumentModel* model = pieceTable.GetDocumentModel();
  auto* service = model->Services().GetService<IFieldDataService>();
  // With no bound data service the value is Invalid, which Update turns into the placeholder.
  if (!service || !service->BoundMode()) return CalculatedFieldValue::Invalid();
  // With no data mode, the field shows its data field's name, for example "<<FirstName>>".
  if (mode == MailMergeDataMode::None) return CalculatedFieldValue(MailMergePlaceholder(dataFieldName_));
  std::optional<FieldRawValue> answer = service->GetFieldValue(dataFieldName_, mapped_, mode, pieceTable, field);
  // A missing, null or empty value gives GetNullValue. So the \b and \f text never surrounds an
  // empty value.
  if (!answer || std::holds_alternative<std::monostate>(*answer)) return GetNullValue();
  std::u16string text = GetValueText(CalculatedFieldValue(*answer));
  if (text.empty()) return GetNullValue();
  // Without \b or \f the raw value is kept, so date and number pictures still see a date or
  // number.
  if (!textBefore_ && !textAfter_) return CalculatedFieldValue(*answer);
  // With them the value becomes text, for example "Dear " + "Ann" + ",". A later # picture then
  // fails to parse it and the text is left as it is.
  return CalculatedFieldValue(textBefore_.value_or(u"") + text + textAfter_.value_or(u""));
}

// ---------------------------------------------------------------------------------------------
// DATE, TIME, CREATEDATE

UpdateFieldOperationTypes DateField::GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const {
  // DATE always updates normally, and on load only when the load options ask for date fields.
  UpdateFieldOperationTypes types{UpdateFieldOperationType::Normal};
  if (options && options->updateDateField) types.Add(UpdateFieldOperationType::Load);
  return types;
}

void DateField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  useLunarCalendar_ = switches_->GetBool(u"h");
  useSakaEraCalendar_ = switches_->GetBool(u"s");
  useLastFormat_ = switches_->GetBool(u"l");
}

CalculatedFieldValue DateField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  return CalculatedFieldValue(FieldRawValue(Now(pieceTable)));
}

UpdateFieldOperationTypes TimeField::GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const {
  // Same as DATE, but keyed on the time flag of the load options.
  UpdateFieldOperationTypes types{UpdateFieldOperationType::Normal};
  if (options && options->updateTimeField) types.Add(UpdateFieldOperationType::Load);
  return types;
}

CalculatedFieldValue TimeField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  return CalculatedFieldValue(FieldRawValue(Now(pieceTable)));
}

// TIME's default and picture formatting use TimeFieldFormatter, where DATE uses the date
// formatter.
std::u16string TimeField::FormatDateTimeDefault(const platform::DateTimeValue& value) const {
  TimeFieldFormatter formatter;
  formatter.SetUseCurrentCultureDateTimeFormat(useCurrentCultureDateTimeFormat_);
  return formatter.Format(u"", false, value);
}

std::u16string TimeField::FormatDateTime(const std::u16string& picture, const platform::DateTimeValue& value) const {
  TimeFieldFormatter formatter;
  formatter.SetUseCurrentCultureDateTimeFormat(useCurrentCultureDateTimeFormat_);
  return formatter.Format(picture, true, value);
}

void CreateDateField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  useLunarCalendar_ = switches_->GetBool(u"h");
  useSakaEraCalendar_ = switches_->GetBool(u"s");
}

CalculatedFieldValue CreateDateField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  return CalculatedFieldValue(FieldRawValue(Now(pieceTable)));
}

// ---------------------------------------------------------------------------------------------
// INCLUDEPICTURE

const FieldSwitchSet& IncludePictureField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\c"};
  return set;
}

UpdateFieldOperationTypes IncludePictureField::GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const {
  // Without \d only normal updates refresh the picture. With \d it is also refreshed on load,
  // copy, paste and export.
  if (!doNotSaveData_) return {UpdateFieldOperationType::Normal};
  return {UpdateFieldOperationType::Normal, UpdateFieldOperationType::Load, UpdateFieldOperationType::Copy,
          UpdateFieldOperationType::PasteFromIE, UpdateFieldOperationType::CreateModelForExport};
}

void IncludePictureField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  documentName_ = switches_->GetArgumentAsString(0);
  graphicsFilter_ = switches_->GetString(u"c");
  doNotSaveData_ = switches_->GetBool(u"d");
}

// Candidates are the name as written and the name with each doubled backslash reduced to one. For
// a relative name (no "://" and relative as a path), each of those is also tried prefixed with the
// document's folder. When the document has no file name, the executable's folder is used instead.
std::vector<std::u16string> IncludePictureField::GetCandidateLocations(const PieceTable& pieceTable) const {
  std::vector<std::u16string> candidates{documentName_};
  std::u16string reduced;
  for (size_t i = 0; i < documentName_.size(); ++i) {
    reduced += documentName_[i];
    // Skips the second backslash of a pair, so "a\\\\b" as written becomes "a\\b".
    if (documentName_[i] == u'\\' && i + 1 < documentName_.size() && documentName_[i + 1] == u'\\') ++i;
  }
  if (reduced != documentName_) candidates.push_back(reduced);
  const std::string utf8 = platform::Utf16ToUtf8(documentName_);
  bool relative = !utf8.empty() && utf8.find("://") == std::string::npos && std::filesystem::path(utf8).is_relative();
  if (relative) {
    const std::string& fileName = pieceTable.GetDocumentModel()->DocumentFileName();
    std::filesystem::path base;
    if (!fileName.empty()) base = std::filesystem::path(fileName).parent_path();
    else if (std::error_code ec; std::filesystem::exists("/proc/self/exe", ec))
      base = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (!base.empty()) {
      // The count is taken first so that only the earlier candidates are prefixed, not the ones
      // added in this loop.
      size_t count = candidates.size();
      for (size_t i = 0; i < count; ++i)
        candidates.push_back(platform::Utf8ToUtf16((base / platform::Utf16ToUtf8(candidates[i])).string()));
    }
  }
  return candidates;
}

CalculatedFieldValue IncludePictureField::GetCalculatedValueCore(PieceTable&, MailMergeDataMode, Field&) {
  // Pictures come into documents with the picture classes of the readers; until a picture can be
  // placed in a result, the field keeps what it shows.
  return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
}

// ---------------------------------------------------------------------------------------------
// IF

FieldResultOptions IfField::GetCharacterFormatFlag() const {
  // Without a MERGEFORMAT or CHARFORMAT keyword, IF asks that the field code's formatting not be
  // applied to its copied result.
  FieldResultOptions options = CalculatedFieldBase::GetCharacterFormatFlag();
  if (options.Empty()) return {FieldResultOption::DoNotApplyFieldCodeFormatting};
  return options;
}

// Two numbers compare by value, so "10" > "9". Otherwise = and <> with '*' or '?' on the right use
// wildcard matching. Anything else compares UTF-16 code units, so "abc" < "abd" and the case of
// letters matters.
bool IfField::Compare(const std::u16string& first, const std::u16string& op, const std::u16string& second) const {
  auto a = CalculatedFieldBase::TryParseNumber(first);
  auto b = CalculatedFieldBase::TryParseNumber(second);
  bool known;
  if (a && b) {
    double difference = *a - *b;
    // The difference is reduced to its sign, so TestComparison sees -1, 0 or 1.
    int32_t comparison = difference > 0 ? 1 : (difference < 0 ? -1 : 0);
    return TestComparison(comparison, op, known);
  }
  if ((op == u"=" || op == u"<>") && second.find_first_of(u"*?") != std::u16string::npos) {
    bool matches = WildcardMatch(first, second);
    return op == u"=" ? matches : !matches;
  }
  // compare may return any magnitude; it is normalized to -1, 0 or 1 on the next line.
  int32_t comparison = first.compare(second);
  return TestComparison(comparison < 0 ? -1 : (comparison > 0 ? 1 : 0), op, known);
}

CalculatedFieldValue IfField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  // Arguments 0 to 2 are the left operand, the operator and the right operand. Arguments 3 and 4
  // are the document ranges of the true and false texts.
  bool holds = Compare(switches_->GetArgumentAsString(0), switches_->GetArgumentAsString(1),
                       switches_->GetArgumentAsString(2));
  DocumentLogInterval interval = switches_->GetArgumentAsDocumentInterval(holds ? 3 : 4);
  // The chosen range is copied with its formatting and document variables. A missing branch gives
  // an empty document.
  return CalculatedFieldValue(CopyRange(pieceTable, interval, true));
}

// ---------------------------------------------------------------------------------------------
// HYPERLINK

const FieldSwitchSet& HyperlinkField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\l", u"\\o", u"\\t"};
  return set;
}

HyperlinkInfo HyperlinkField::GetHyperlinkInfo() const {
  HyperlinkInfo info;
  std::u16string uri = switches_->GetArgumentAsString(0);
  // Each run of four backslashes becomes two. The search restarts from the start, so longer runs
  // keep shrinking until fewer than four remain.
  for (size_t pos; (pos = uri.find(u"\\\\\\\\")) != std::u16string::npos;) uri.replace(pos, 4, u"\\\\");
  info.navigateUri = std::move(uri);
  info.anchor = switches_->GetString(u"l").value_or(u"");
  info.target = switches_->GetString(u"t").value_or(u"");
  info.toolTip = switches_->GetString(u"o").value_or(u"");
  return info;
}

CalculatedFieldValue HyperlinkField::Update(PieceTable& pieceTable, MailMergeDataMode, Field& field) {
  DocumentModel* model = pieceTable.GetDocumentModel();
  // When the document does not allow hyperlinks, the field keeps its old result.
  if (!model->DocumentCapabilities().HyperlinksAllowed())
    return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
  HyperlinkInfo info = GetHyperlinkInfo();
  const HyperlinkInfo* held = pieceTable.GetHyperlinkInfo(field.Index());
  // A history item is added only when the info changed, so repeated updates add no undo steps.
  if (!held || !(*held == info))
    model->History().Execute(
        std::make_unique<ChangeHyperlinkInfoHistoryItem>(&pieceTable, field.Index(), std::make_unique<HyperlinkInfo>(info)));
  // Only an empty result gets text: the URI, or the anchor when there is no URI. Text the user
  // already has stays.
  if (pieceTable.GetFieldResultLength(field) == 0) {
    const std::u16string& text = info.navigateUri.empty() ? info.anchor : info.navigateUri;
    if (!text.empty()) pieceTable.ChangeFieldResult(&field, text);
  }
  return CalculatedFieldValue::Null({FieldResultOption::HyperlinkField});
}

CalculatedFieldValue HyperlinkField::GetCalculatedValueCore(PieceTable&, MailMergeDataMode, Field&) {
  return CalculatedFieldValue::Null({FieldResultOption::HyperlinkField});
}

// ---------------------------------------------------------------------------------------------
// PAGE, NUMPAGES

CalculatedFieldValue PageField::Update(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) {
  // Skips the base Update, so PAGE never shows a mail-merge placeholder and is not passed through
  // ApplyFieldFormatting. The formatting object applies the # and * switches itself.
  return GetCalculatedValueCore(pieceTable, mode, field);
}

CalculatedFieldValue PageField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field& field) {
  auto formatting = std::make_shared<PageFieldResultFormatting>(numericFormatting_, generalFormatting_);
  DocumentModel* model = pieceTable.GetDocumentModel();
  // An exact number is written only in the main story, when a layout service exists and knows the
  // page. Otherwise a layout-dependent run is inserted so each page can write its own number.
  if (pieceTable.GetIsMain())
    if (auto* layout = model->Services().GetService<IDocumentLayoutService>()) {
      // The page is looked up at the position of the run where the field code starts.
      auto page = layout->GetPageNumber(pieceTable, pieceTable.GetRunLogPosition(field.Code().start));
      // Written as the page itself writes it, so a picture or a number format is not lost.
      if (page)
        return CalculatedFieldValue(formatting->GetValue(*page, NumberingFormat::Decimal,
                                                         model->FieldOptions().throwExceptionOnInvalidFormatSwitch));
    }
  return CalculatedFieldValue(LayoutDependentResult(pieceTable, std::move(formatting)));
}

CalculatedFieldValue NumPagesField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  DocumentModel* model = pieceTable.GetDocumentModel();
  // Headers, footers and text boxes get a layout-written run. Elsewhere the layout's page count is
  // used, or, without a layout, the page count stored in the document's properties.
  if (pieceTable.GetIsHeaderFooter() || pieceTable.GetIsTextBox())
    return CalculatedFieldValue(LayoutDependentResult(
        pieceTable, std::make_shared<NumPagesFieldResultFormatting>(numericFormatting_, generalFormatting_)));
  if (auto* layout = model->Services().GetService<IDocumentLayoutService>())
    return CalculatedFieldValue(FieldRawValue(static_cast<int64_t>(layout->GetPageCount())));
  // A count nobody knows is not zero pages: the result the document brought stays.
  if (model->ExtendedProperties().pages <= 0) return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
  return CalculatedFieldValue(FieldRawValue(static_cast<int64_t>(model->ExtendedProperties().pages)));
}

// ---------------------------------------------------------------------------------------------
// TOC, TC

const FieldSwitchSet& TocField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\o", u"\\n", u"\\t", u"\\l", u"\\f", u"\\a",
                                     u"\\b", u"\\c", u"\\d", u"\\p", u"\\s"};
  return set;
}

const FieldSwitchSet& TocEntryField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\f", u"\\l"};
  return set;
}

void TocEntryField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  text_ = switches_->GetArgumentAsString(0);
  identifier_ = switches_->GetString(u"f");
  // With no \l switch the entry level is 1.
  level_ = switches_->GetBool(u"l") ? switches_->GetInt(u"l") : 1;
  omitPageNumber_ = switches_->GetBool(u"n");
}

// ---------------------------------------------------------------------------------------------
// PAGEREF

void PageRefField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  bookmarkName_ = switches_->GetArgumentAsString(0);
  createHyperlink_ = switches_->GetBool(u"h");
  relativePosition_ = switches_->GetBool(u"p");
}

// Resolves the bookmark and its page once; GetCalculatedValueCore calls this itself if it was not
// called first. A resolution service may find the bookmark in another story. With no bookmark,
// story or layout, pageNumber_ stays empty.
void PageRefField::BeforeCalculateFields(PieceTable& pieceTable, Field&) {
  prepared_ = true;
  DocumentModel* model = pieceTable.GetDocumentModel();
  const Bookmark* bookmark = nullptr;
  const PieceTable* story = &pieceTable;
  if (auto* resolution = model->Services().GetService<BookmarkResolutionService>()) {
    bookmark = resolution->FindBookmarkByName(bookmarkName_);
    story = resolution->BookmarkPieceTable();
  } else {
    bookmark = pieceTable.Bookmarks().FindByName(bookmarkName_);
  }
  if (!bookmark || !story) return;
  if (auto* layout = model->Services().GetService<IDocumentLayoutService>())
    pageNumber_ = layout->GetPageNumber(*story, bookmark->NormalizedStart());
}

CalculatedFieldValue PageRefField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field& field) {
  if (!prepared_) BeforeCalculateFields(pieceTable, field);
  // An unknown page gives a null result.
  if (!pageNumber_) return CalculatedFieldValue::Null();
  if (!createHyperlink_) return CalculatedFieldValue(FieldRawValue(static_cast<int64_t>(*pageNumber_)));
  std::shared_ptr<DocumentModel> model(pieceTable.GetDocumentModel()->GetFieldResultModel());
  PieceTable* target = model->MainPieceTable();
  std::u16string number;
  // The digits are ASCII, so each char widens to one char16_t.
  for (char ch : std::to_string(*pageNumber_)) number += static_cast<char16_t>(ch);
  // Builds a nested hyperlink to the bookmark whose result is the page number; for example,
  // bookmark Intro on page 3 gives HYPERLINK \l "Intro" showing "3". It is updated at once so its
  // hyperlink info is stored.
  int32_t index = target->CreateField(0, u"HYPERLINK \\l \"" + bookmarkName_ + u"\"", number);
  target->GetFieldUpdater().UpdateField(*target->Fields()[index], MailMergeDataMode::None);
  return CalculatedFieldValue(std::move(model));
}

// ---------------------------------------------------------------------------------------------
// DOCVARIABLE

UpdateFieldOperationTypes DocVariableField::GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const {
  UpdateFieldOperationTypes types{UpdateFieldOperationType::Load, UpdateFieldOperationType::Copy,
                                  UpdateFieldOperationType::Normal, UpdateFieldOperationType::CreateModelForExport};
  // A variable that gave an empty value last time is not recalculated on load, so the result saved
  // in the file stays.
  if (emptyValue_) types.Remove(UpdateFieldOperationType::Load);
  return types;
}

CalculatedFieldValue DocVariableField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  DocumentModel* model = pieceTable.GetDocumentModel();
  std::vector<std::u16string> arguments;
  // Arguments after the variable name are passed along to the variable lookup.
  for (int32_t i = 1; i < switches_->ArgumentCount(); ++i) arguments.push_back(switches_->GetArgumentAsString(i));
  FieldRawValue value = model->GetVariableValue(switches_->GetArgumentAsString(0), arguments);
  // A rich variable value is copied into a fresh result document, and field-code formatting is not
  // applied to it. A null rich pointer is treated as no value.
  if (auto* rich = std::get_if<std::shared_ptr<DocumentModel>>(&value)) {
    if (*rich) {
      std::shared_ptr<DocumentModel> result(model->GetFieldResultModel());
      DocumentModelCopyOptions options;
      options.copyDocumentVariables = true;
      DocumentModelCopyCommand(**rich, *result->MainPieceTable(), 0, options).Execute();
      return CalculatedFieldValue(std::move(result), {FieldResultOption::DoNotApplyFieldCodeFormatting,
                                                      FieldResultOption::SuppressMergeUseFirstParagraphStyle});
    }
    value = std::monostate{};
  }
  CalculatedFieldValue result(value);
  // Recorded for GetAllowedUpdateFieldTypes. The rich path returns before this line and leaves the
  // flag as it was.
  emptyValue_ = result.IsEmpty() || (result.IsText() && result.Text().empty());
  return result;
}

// ---------------------------------------------------------------------------------------------
// SEQ

const FieldSwitchSet& SequenceField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\r", u"\\s"};
  return set;
}

void SequenceField::Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) {
  CalculatedFieldBase::Initialize(pieceTable, std::move(switches));
  hasIdentifier_ = switches_->ArgumentCount() > 0;
  identifier_ = switches_->GetArgumentAsString(0);
  repeatCurrent_ = switches_->GetBool(u"c");
  hideResult_ = switches_->GetBool(u"h");
  resetValue_ = switches_->GetNullableInt(u"r");
}

CalculatedFieldValue SequenceField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field& field) {
  // Without an identifier the value is INT32_MIN, and no counter is advanced.
  if (!hasIdentifier_) return CalculatedFieldValue(FieldRawValue(static_cast<int64_t>(INT32_MIN)));
  // The sequential-fields collection computes the counter for this identifier at this field's
  // index.
  int32_t value = pieceTable.Fields().SequentialFields().CalculateCounterValue(pieceTable, identifier_, field.Index());
  // \h hides the number only when no * keyword is given.
  if (hideResult_ && generalFormatting_.empty()) return CalculatedFieldValue::Null();
  return CalculatedFieldValue(FieldRawValue(static_cast<int64_t>(value)));
}

// ---------------------------------------------------------------------------------------------
// SHAPE

CalculatedFieldValue ShapeField::Update(PieceTable&, MailMergeDataMode, Field&) {
  // SHAPE never recalculates; its old result always stays.
  return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
}

// ---------------------------------------------------------------------------------------------
// SYMBOL

const FieldSwitchSet& SymbolField::GetSwitchesWithArguments() const {
  static const FieldSwitchSet set = {u"\\f", u"\\s"};
  return set;
}

FieldResultOptions SymbolField::GetCharacterFormatFlag() const {
  FieldResultOptions options = CalculatedFieldBase::GetCharacterFormatFlag();
  options.Add(FieldResultOption::DoNotApplyFieldCodeFormatting);
  return options;
}

std::optional<char16_t> SymbolField::GetCharacter() const {
  std::u16string text = switches_->GetArgumentAsString(0);
  int64_t code = 0;
  size_t i = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    char16_t ch = text[i];
    int digit = ch >= u'0' && ch <= u'9' ? ch - u'0'
                : base == 16 && ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                : base == 16 && ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                                           : -1;
    if (digit < 0) return std::nullopt;
    code = code * base + digit;
    if (code > 0xFFFF) return std::nullopt;
  }
  if (switches_->GetBool(u"u")) return static_cast<char16_t>(code);
  if (code > 255) return std::nullopt;
  const uint8_t byte = static_cast<uint8_t>(code);
  platform::DecodeDamage damage;
  std::u16string converted = platform::Decode(std::span<const uint8_t>(&byte, 1), "WINDOWS-1252", &damage);
  if (converted.size() != 1 || damage.count != 0) return std::nullopt;
  return converted[0];
}

CalculatedFieldValue SymbolField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  std::optional<char16_t> ch = GetCharacter();
  if (!ch) return CalculatedFieldValue::Null();
  std::shared_ptr<DocumentModel> model(pieceTable.GetDocumentModel()->GetFieldResultModel());
  PieceTable* target = model->MainPieceTable();
  InputPosition position = StartOf(*target);
  auto fontName = switches_->GetString(u"f");
  auto size = switches_->GetNullableInt(u"s");
  // Formatting starts from the empty entry of the cache and is set only for a non-empty \f font
  // name or a positive \s size. The size is doubled into half-points, and values above 1638 are
  // ignored.
  if (fontName || (size && *size > 0)) {
    CharacterFormattingCache& cache = model->Cache().CharacterFormattingCache();
    CharacterFormattingBase formatting = cache.GetItem(CharacterFormattingCache::EmptyCharacterFormattingIndex);
    if (fontName && !fontName->empty()) formatting.SetFontName(*fontName);
    if (size && *size > 0 && *size <= 1638) formatting.SetDoubleFontSize(*size * 2);
    position.characterPropertiesIndex = cache.GetItemIndex(formatting);
  }
  // The result is one symbol run, carrying this formatting index.
  target->InsertFieldSymbolRunCore(position, *ch);
  return CalculatedFieldValue(std::move(model));
}

}  // namespace zeda
