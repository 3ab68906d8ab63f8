/*
 * Turns calculated field values into document content and walks a story's fields in the order
 * nesting requires. FieldUpdater::UpdateFields sets an update budget and a field-count limit on
 * the outermost call, has the calculator service prepare every listed field with its nested
 * fields, then UpdateFieldRecursive updates fields inside a code first, the field itself next, and
 * fields inside its new result last. Each single update is an UpdateFieldOperation: Execute asks
 * the calculator service for a value, and inside one history transaction ReplaceResult deletes the
 * old result, inserts the new text or document, and applies code or MERGEFORMAT formatting. The
 * history items flip a field flag or swap a hyperlink record, so undo and redo are the same call,
 * and the PieceTable methods at the end check that the field belongs to the table before recording
 * them.
 */
#include "model/fields/FieldUpdater.h"

#include "model/core/Exceptions.h"

#include <algorithm>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/document/DocumentModel.h"
#include "model/fields/FieldCalculatorService.h"
#include "model/fields/Fields.h"
#include "model/fields/HyperlinkInfo.h"
#include "model/history/FormattingHistoryItems.h"
#include "model/history/HistoryItems.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda {

namespace {

// Deeper nesting than this is not met in documents; a crafted one stops here instead of exhausting
// the stack, its innermost fields keeping their results.
constexpr int32_t kMaxFieldNesting = 64;

// A run's character formatting as its pair of indexes; the two are compared together to tell
// whether anything changes.
struct RunFormatting {
  int32_t properties;
  int32_t style;
};

// Word characters are digits, ASCII letters, underscore, both apostrophes, hyphen, U+00C0 up to
// U+1FFF without U+00D7 and U+00F7, and everything from U+3040 on.
bool IsWordCharacter(char16_t ch) {
  return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'_' ||
         ch == u'\'' || ch == 0x2019 || ch == u'-' || (ch >= 0xC0 && ch != 0xD7 && ch != 0xF7 && ch < 0x2000) ||
         (ch >= 0x3040);
}
// Space, tab, no-break space and U+2000–U+200A; CR and LF are not blank, so GroupClass puts each
// in a group of its own.
bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == 0xA0 || (ch >= 0x2000 && ch <= 0x200A); }
// Groups: a run of word characters, a run of white space, or one other character.
int32_t GroupClass(char16_t ch) { return IsWordCharacter(ch) ? 1 : (IsBlank(ch) ? 2 : 0); }

// Sets the formatting of run `r` as one undoable step.
void SetRunFormatting(PieceTable& pieceTable, RunIndex r, RunFormatting formatting) {
  // The lambda below looks run `r` up again at each do and undo instead of keeping this pointer,
  // so it acts on whatever run sits at that index then.
  TextRunBase* run = pieceTable.Runs()[r];
  RunFormatting old{run->CharacterPropertiesIndex(), run->CharacterStyleIndex()};
  // Equal formatting records nothing, so no empty step reaches the history.
  if (old.properties == formatting.properties && old.style == formatting.style) return;
  PieceTable* table = &pieceTable;
  auto apply = [table, r](RunFormatting f) {
    TextRunBase* target = table->Runs()[r];
    target->SetCharacterPropertiesIndex(f.properties);
    target->SetCharacterStyleIndex(f.style);
    // Reports a Fields change over just the one run.
    table->ApplyChanges(DocumentModelChangeType::Fields, r, r);
  };
  // The first lambda sets the new pair and the second restores the old one.
  pieceTable.GetDocumentModel()->History().Execute(std::make_unique<StyleHistoryItem>(
      table, [apply, formatting] { apply(formatting); }, [apply, old] { apply(old); }));
}

// The runs covering [start, start + length).
std::pair<RunIndex, RunIndex> RunsOf(PieceTable& pieceTable, DocumentLogPosition start, int32_t length) {
  // Both run indexes are inclusive; callers loop from first to last with <=.
  RunInfo info = pieceTable.FindRunInfo(start, length);
  return {info.start.runIndex, info.end.runIndex};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Applying a result

RunIndex UpdateFieldOperation::FindCodeFormatRun(const Field& field) const {
  // Only runs strictly between the code start and end markers are looked at, and only Text runs;
  // CR and LF count as blank too, so a code whose first run is just a space followed by a run
  // holding "PAGE" answers the second run.
  const auto& runs = pieceTable_.Runs();
  for (RunIndex r = field.Code().start + 1; r < field.Code().end; ++r) {
    const TextRunBase* run = runs[r];
    if (run->Kind() != RunKind::Text) continue;
    std::u16string text = run->GetText(pieceTable_);
    for (char16_t ch : text)
      if (!IsBlank(ch) && ch != u'\r' && ch != u'\n') return r;
  }
  // Callers treat -1 as no code formatting to copy.
  return -1;
}

void UpdateFieldOperation::ApplyCodeFormatting(RunIndex codeFormatRun, DocumentLogPosition start, int32_t length) {
  // A blank code or an empty insertion leaves the formatting as inserted.
  if (codeFormatRun < 0 || length <= 0) return;
  const TextRunBase* source = pieceTable_.Runs()[codeFormatRun];
  RunFormatting formatting{source->CharacterPropertiesIndex(), source->CharacterStyleIndex()};
  auto [first, last] = RunsOf(pieceTable_, start, length);
  for (RunIndex r = first; r <= last; ++r) {
    RunKind kind = pieceTable_.Runs()[r]->Kind();
    // Field code markers and result end markers keep their own formatting; every other run in
    // range takes the code run's.
    if (kind == RunKind::FieldCodeStart || kind == RunKind::FieldCodeEnd || kind == RunKind::FieldResultEnd) continue;
    SetRunFormatting(pieceTable_, r, formatting);
  }
}

void UpdateFieldOperation::ApplyMergeFormat(const std::vector<std::pair<int32_t, int32_t>>& oldFormatting,
                                            RunIndex codeFormatRun, DocumentLogPosition start, int32_t length) {
  if (length <= 0) return;
  // Groups past the end of the old result take the code run's formatting, else the last old
  // group's, else the zero indexes.
  RunFormatting fallback{0, 0};
  if (codeFormatRun >= 0) {
    const TextRunBase* source = pieceTable_.Runs()[codeFormatRun];
    fallback = {source->CharacterPropertiesIndex(), source->CharacterStyleIndex()};
  } else if (!oldFormatting.empty()) {
    fallback = {oldFormatting.back().first, oldFormatting.back().second};
  }
  // Each group of the new text takes the formatting of the old group it replaces; the text is cut
  // into runs where that formatting changes.
  std::u16string text = pieceTable_.GetText(start, start + length);
  // Worked example: an old result "Hello world" gave three groups; new text "Hi there, all" has
  // six (Hi, space, there, comma, space, all), so the last three take the fallback.
  size_t group = 0;
  int32_t previousClass = -1;
  std::vector<std::pair<int32_t, RunFormatting>> changes;  // offset, formatting from there on
  for (size_t i = 0; i < text.size(); ++i) {
    int32_t cls = GroupClass(text[i]);
    // Each class-0 character starts a group by itself, so "a,," is three groups; a change of class
    // also starts one.
    bool startsGroup = i == 0 || cls == 0 || cls != previousClass;
    if (startsGroup && i > 0) ++group;
    previousClass = cls;
    RunFormatting f = group < oldFormatting.size() ? RunFormatting{oldFormatting[group].first, oldFormatting[group].second}
                                                   : fallback;
    // An offset is kept only where the formatting differs from the one before, so neighbouring
    // groups with equal formatting share one range.
    if (changes.empty() || changes.back().second.properties != f.properties || changes.back().second.style != f.style)
      changes.push_back({static_cast<int32_t>(i), f});
  }
  for (size_t c = 0; c < changes.size(); ++c) {
    DocumentLogPosition from = start + changes[c].first;
    DocumentLogPosition to = c + 1 < changes.size() ? start + changes[c + 1].first : start + length;
    // Splitting at both ends gives the range runs of its own, so setting their formatting does not
    // spill into text outside it.
    pieceTable_.SplitRunAt(from);
    if (to < start + length) pieceTable_.SplitRunAt(to);
    auto [first, last] = RunsOf(pieceTable_, from, to - from);
    for (RunIndex r = first; r <= last; ++r) {
      RunKind kind = pieceTable_.Runs()[r]->Kind();
      // Only runs carrying text take the formatting; markers of fields inside the new result keep
      // theirs.
      if (kind == RunKind::Text || kind == RunKind::LayoutDependentText || kind == RunKind::FieldSymbol)
        SetRunFormatting(pieceTable_, r, changes[c].second);
    }
  }
}

// The model-wide mergeUseFirstParagraphStyle option is cleared only for this delete and restored
// whether DeleteContent returns or throws.
void UpdateFieldOperation::DeleteRange(DocumentLogPosition start, int32_t length, bool suppressMergeUseFirstParagraphStyle) {
  if (length <= 0) return;
  DocumentModel& model = *pieceTable_.GetDocumentModel();
  EditingOptions& editing = model.EditingOptions();
  const bool saved = editing.mergeUseFirstParagraphStyle;
  if (suppressMergeUseFirstParagraphStyle) editing.mergeUseFirstParagraphStyle = false;
  try {
    DeleteContentOptions options;
    options.leaveFieldIfResultIsRemoved = true;
    options.deleteHiddenFieldParts = true;
    options.forceRemoveInnerFields = true;
    pieceTable_.DeleteContent(start, length, options);
  } catch (...) {
    editing.mergeUseFirstParagraphStyle = saved;
    throw;
  }
  editing.mergeUseFirstParagraphStyle = saved;
}

UpdateFieldOperationResult UpdateFieldOperation::ReplaceResult(Field& field, CalculateFieldResult& result) {
  CalculatedFieldValue& value = result.value;
  const FieldResultOptions options = value.Options();
  // MERGEFORMAT rules out code formatting; otherwise code formatting applies unless the value opts
  // out.
  const bool mergeFormat = options.Contains(FieldResultOption::MergeFormat);
  const bool codeFormatting = !mergeFormat && !options.Contains(FieldResultOption::DoNotApplyFieldCodeFormatting);
  const RunIndex codeFormatRun = FindCodeFormatRun(field);
  const auto& runs = pieceTable_.Runs();

  // The formatting of the old result, group by group, for MERGEFORMAT.
  std::vector<std::pair<int32_t, int32_t>> oldFormatting;
  if (mergeFormat) {
    int32_t previousClass = -1;
    // The old result lies between the code end marker and the result end marker; only Text runs
    // contribute groups.
    for (RunIndex r = field.Code().end + 1; r < field.Result().end; ++r) {
      const TextRunBase* run = runs[r];
      if (run->Kind() != RunKind::Text) continue;
      std::u16string text = run->GetText(pieceTable_);
      for (size_t i = 0; i < text.size(); ++i) {
        int32_t cls = GroupClass(text[i]);
        // Grouping follows ApplyMergeFormat's rules so the lists line up; previousClass carries
        // across runs, so a word split over two runs is one group with the first run's formatting.
        if (oldFormatting.empty() || cls == 0 || cls != previousClass)
          oldFormatting.emplace_back(run->CharacterPropertiesIndex(), run->CharacterStyleIndex());
        previousClass = cls;
      }
    }
  }

  // Text with paragraph breaks goes in as a document of its own.
  std::shared_ptr<DocumentModel> rich = value.SharedDocumentModel();
  std::u16string text;
  // A text value holding CR or LF is put into a document of its own and inserted through the rich
  // path; clearing the text leaves that path as the only one taken.
  if (!rich) {
    text = value.Text();
    if (text.find_first_of(u"\r\n") != std::u16string::npos) {
      // The shared_ptr takes ownership of the model GetFieldResultModel answers.
      rich = std::shared_ptr<DocumentModel>(pieceTable_.GetDocumentModel()->GetFieldResultModel());
      rich->MainPieceTable()->InsertPlainText(0, text);
      text.clear();
    } else {
      // Single-line text has each U+001D turned into a space before insertion.
      for (auto& ch : text)
        if (ch == 0x1D) ch = u' ';
    }
  }

  // Answers how many positions were inserted, so the formatting passes cover exactly the new
  // content.
  auto insertContent = [&](DocumentLogPosition position) -> int32_t {
    if (rich) {
      const int32_t before = pieceTable_.GetDocumentEndLogPosition();
      DocumentModelCopyOptions copyOptions;
      pieceTable_.InsertDocumentModelContent(*rich, position, copyOptions);
      // The length of copied content is not known beforehand, so it is measured as the growth of
      // the document end position.
      const int32_t inserted = pieceTable_.GetDocumentEndLogPosition() - before;
      if (codeFormatting) ApplyCodeFormatting(codeFormatRun, position, inserted);
      return inserted;
    }
    // An empty text inserts nothing and answers 0, which makes both formatting passes return at
    // once.
    if (text.empty()) return 0;
    pieceTable_.InsertText(position, text);
    const int32_t inserted = static_cast<int32_t>(text.size());
    if (codeFormatting) ApplyCodeFormatting(codeFormatRun, position, inserted);
    return inserted;
  };

  const bool suppress = options.Contains(FieldResultOption::SuppressMergeUseFirstParagraphStyle);
  UpdateFieldOperationResult outcome;
  outcome.suppressUpdateInnerCodeFields = options.Contains(FieldResultOption::SuppressUpdateInnerCodeFields);
  // In final mail merge a merge field is replaced outright: a field from 10 to the result end
  // marker at 25 gets its content inserted at 26, then positions 10–25 are deleted, leaving the
  // content at 10.
  if (mailMergeDataMode_ == MailMergeDataMode::FinalMerging && options.Contains(FieldResultOption::MailMergeField)) {
    const DocumentLogPosition fieldStart = pieceTable_.GetRunLogPosition(field.Code().start);
    const DocumentLogPosition afterField = pieceTable_.GetRunLogPosition(field.Result().end) + 1;
    insertContent(afterField);
    DeleteRange(fieldStart, afterField - fieldStart, suppress);
    outcome.result = UpdateFieldResult::FieldUpdatedAndCodeDeleted;
    return outcome;
  }
  // The result starts one past the code end marker; the old result is deleted before the new
  // content is inserted at the same place, and MERGEFORMAT runs last over what was inserted.
  const DocumentLogPosition resultStart = pieceTable_.GetRunLogPosition(field.Code().end) + 1;
  DeleteRange(resultStart, pieceTable_.GetFieldResultLength(field), suppress);
  const int32_t inserted = insertContent(resultStart);
  if (mergeFormat) ApplyMergeFormat(oldFormatting, codeFormatRun, resultStart, inserted);
  outcome.result = UpdateFieldResult::FieldUpdated;
  return outcome;
}

// An exception from the calculator leaves the document untouched and the field not updated;
// without a service the field gets a null value for a normal update.
UpdateFieldOperationResult UpdateFieldOperation::Execute(Field& field, UpdateFieldOperationType updateType) {
  DocumentModel& model = *pieceTable_.GetDocumentModel();
  std::optional<CalculateFieldResult> result;
  try {
    if (auto* service = model.Services().GetService<IFieldCalculatorService>())
      result = service->CalculateField(pieceTable_, field, updateType, mailMergeDataMode_);
    else
      result = CalculateFieldResult{CalculatedFieldValue::Null(), {UpdateFieldOperationType::Normal}};
  } catch (...) {
    return UpdateFieldOperationResult::NotUpdated();
  }
  // Nothing changes when the value does not cover this kind of update or asks to keep the old
  // result.
  if (!result || !result->updateType.Contains(updateType) ||
      result->value.Options().Contains(FieldResultOption::KeepOldResult))
    return UpdateFieldOperationResult::NotUpdated();
  // The update scope and the transaction gather everything below into one undoable step.
  DocumentModelUpdateScope update(model);
  HistoryTransaction transaction(model.History());
  // Hyperlink fields keep their result; only a field showing its code is switched back.
  if (result->value.Options().Contains(FieldResultOption::HyperlinkField)) {
    if (field.IsCodeView()) pieceTable_.ToggleFieldCodes(&field);
    return {UpdateFieldResult::FieldUpdated, false};
  }
  try {
    // A null record removes the field's hyperlink record through the history, so undo brings it
    // back.
    if (pieceTable_.IsHyperlinkField(field.Index()))
      model.History().Execute(std::make_unique<ChangeHyperlinkInfoHistoryItem>(&pieceTable_, field.Index(), nullptr));
    UpdateFieldOperationResult outcome = ReplaceResult(field, *result);
    // A deleted field has nothing to toggle; any other field showing its code is switched to show
    // the new result.
    if (outcome.result != UpdateFieldResult::FieldUpdatedAndCodeDeleted && field.IsCodeView())
      pieceTable_.ToggleFieldCodes(&field);
    return outcome;
  } catch (...) {
    // What was recorded stays undoable; the field counts as not updated.
    return UpdateFieldOperationResult::NotUpdated();
  }
}

// ---------------------------------------------------------------------------------------------
// Walking the fields

MailMergeDataMode FieldUpdater::GetMailMergeDataMode() const {
  // Read from the model at each update rather than kept.
  return pieceTable_.GetDocumentModel()->GetMailMergeDataMode();
}

// Keeps only direct children of `parent`, in list order.
std::vector<Field*> FieldUpdater::GetFieldsToUpdate(const std::vector<Field*>& fields, const Field* parent) {
  std::vector<Field*> result;
  for (Field* field : fields)
    if (field->Parent() == parent) result.push_back(field);
  return result;
}

// Only top-level fields are listed; nested ones are reached through recursion.
void FieldUpdater::UpdateFields(UpdateFieldOperationType updateType) {
  std::vector<Field*> all;
  const FieldCollection& fields = pieceTable_.Fields();
  for (int32_t i = 0; i < fields.Count(); ++i)
    if (!fields[i]->Parent()) all.push_back(fields[i]);
  UpdateFields(all, updateType);
}

void FieldUpdater::UpdateFields(const std::vector<Field*>& fieldsToUpdate, UpdateFieldOperationType updateType) {
  if (fieldsToUpdate.empty()) return;
  DocumentModel& model = *pieceTable_.GetDocumentModel();
  DocumentModelUpdateScope update(model);
  // The sequential numbering counters start over for this walk.
  pieceTable_.Fields().SequentialFields().ClearCounters();
  // Fields may come and go while results are replaced; the walk holds on to the objects, which
  // stay alive as long as they are in the collection.
  std::vector<Field*> fields = fieldsToUpdate;
  // Only a call made with no budget running sets budget and limit; a call made while one runs
  // shares them. A story of 100 fields gets 656 updates and a limit of 2400 fields.
  const bool outermost = updateBudget_ <= 0;
  if (outermost) {
    updateBudget_ = 4 * static_cast<int64_t>(pieceTable_.Fields().Count()) + 256;
    fieldLimit_ = 4 * pieceTable_.Fields().Count() + 2000;
  }
  // Zeroes the budget when the outermost call leaves, also by exception, so the next call sets it
  // afresh.
  struct ResetBudget {
    int64_t& budget;
    bool active;
    ~ResetBudget() {
      if (active) budget = 0;
    }
  } resetBudget{updateBudget_, outermost};
  // Every field is prepared before any is updated.
  for (Field* field : fields) PrepareFieldAndNestedFields(*field, updateType);
  for (Field* field : fields)
    if (field->Index() >= 0 && pieceTable_.Fields()[field->Index()] == field) UpdateFieldRecursive(*field, updateType, 0);
}

void FieldUpdater::UpdateFieldAndNestedFields(Field* field) {
  // A null field is ignored.
  if (!field) return;
  UpdateFields(std::vector<Field*>{field}, UpdateFieldOperationType::Normal);
}

void FieldUpdater::PrepareFieldAndNestedFields(Field& field, UpdateFieldOperationType updateType) {
  auto* service = pieceTable_.GetDocumentModel()->Services().GetService<IFieldCalculatorService>();
  if (!service) return;
  const FieldCollection& fields = pieceTable_.Fields();
  // The collection is ordered by last run, so the fields from the first one ending at or after
  // this field's first run up to this field are its nested fields and itself.
  for (int32_t i = fields.LowerBoundByLastRun(field.GetFirstRunIndex()); i < fields.Count() && i <= field.Index(); ++i)
    service->PrepareField(pieceTable_, *fields[i], updateType);
}

std::vector<Field*> FieldUpdater::GetInnerCodeFields(const Field& field) const {
  std::vector<Field*> result;
  const FieldCollection& fields = pieceTable_.Fields();
  // Direct children lying wholly inside the code: their result ends before this field's code end
  // marker.
  for (int32_t i = fields.LowerBoundByLastRun(field.GetFirstRunIndex()); i < field.Index(); ++i) {
    Field* child = fields[i];
    if (child->Parent() == &field && child->Result().end < field.Code().end) result.push_back(child);
  }
  return result;
}

std::vector<Field*> FieldUpdater::GetInnerResultFields(const Field& field) const {
  std::vector<Field*> result;
  const FieldCollection& fields = pieceTable_.Fields();
  // Direct children starting after the code end marker, that is inside the result.
  for (int32_t i = fields.LowerBoundByLastRun(field.GetFirstRunIndex()); i < field.Index(); ++i) {
    Field* child = fields[i];
    if (child->Parent() == &field && child->Code().start > field.Code().end) result.push_back(child);
  }
  return result;
}

void FieldUpdater::UpdateFieldRecursive(Field& field, UpdateFieldOperationType updateType, int32_t depth) {
  // Stops for a field marked not to update, nesting deeper than kMaxFieldNesting, a spent budget,
  // or a story whose field count passed the limit.
  if (field.DisableUpdate() || depth > kMaxFieldNesting || updateBudget_ <= 0 ||
      pieceTable_.Fields().Count() > fieldLimit_)
    return;
  // Every attempt costs one unit, whether or not the field ends up updated.
  --updateBudget_;
  // A field still counts only while the collection holds this object at its own index.
  auto alive = [this](Field* f) { return f->Index() >= 0 && f->Index() < pieceTable_.Fields().Count() && pieceTable_.Fields()[f->Index()] == f; };
  for (Field* child : GetInnerCodeFields(field))
    if (alive(child)) UpdateFieldRecursive(*child, updateType, depth + 1);
  // Checked again after the nested fields, whose results may have grown the story.
  if (!alive(&field) || pieceTable_.Fields().Count() > fieldLimit_) return;
  UpdateFieldOperationResult outcome = UpdateField(field, GetMailMergeDataMode(), updateType);
  // A deleted field has no result to walk; a value may also ask that the fields of its new result
  // be left alone.
  if (outcome.result == UpdateFieldResult::FieldUpdatedAndCodeDeleted || outcome.suppressUpdateInnerCodeFields) return;
  if (!alive(&field)) return;
  auto* service = pieceTable_.GetDocumentModel()->Services().GetService<IFieldCalculatorService>();
  for (Field* child : GetInnerResultFields(field)) {
    if (!alive(child) || !service) continue;
    auto parsed = service->ParseField(pieceTable_, *child);
    // Result fields are parsed again; ones that do not parse and PAGEREF fields are not updated
    // here.
    if (parsed && parsed->GetFieldTypeName() != u"PAGEREF") UpdateFieldRecursive(*child, updateType, depth + 1);
  }
}

UpdateFieldOperationResult FieldUpdater::UpdateField(Field& field, MailMergeDataMode mailMergeDataMode,
                                                     UpdateFieldOperationType updateType) {
  // Checked here too since this method is public.
  if (field.DisableUpdate()) return UpdateFieldOperationResult::NotUpdated();
  DocumentModelUpdateScope update(*pieceTable_.GetDocumentModel());
  // A fresh operation for each field, carrying the given mail merge mode.
  return UpdateFieldOperation(pieceTable_, mailMergeDataMode).Execute(field, updateType);
}

// ---------------------------------------------------------------------------------------------
// History items

void ToggleFieldFlagHistoryItem::Toggle() {
  // The field is looked up by index at each flip, and the change is reported over its whole run
  // span with the subclass's change type.
  Field* field = pieceTable_->Fields()[fieldIndex_];
  Flip(*field);
  pieceTable_->ApplyChanges(ChangeType(), field->GetFirstRunIndex(), field->GetLastRunIndex());
}

void ToggleFieldCodesHistoryItem::Flip(Field& field) const { field.SetIsCodeView(!field.IsCodeView()); }
void ToggleFieldLockedHistoryItem::Flip(Field& field) const { field.SetLocked(!field.Locked()); }

ChangeHyperlinkInfoHistoryItem::ChangeHyperlinkInfoHistoryItem(PieceTable* pieceTable, int32_t fieldIndex,
                                                               std::unique_ptr<HyperlinkInfo> info)
    : HistoryItem(pieceTable), fieldIndex_(fieldIndex), info_(std::move(info)) {}
ChangeHyperlinkInfoHistoryItem::~ChangeHyperlinkInfoHistoryItem() = default;

void ChangeHyperlinkInfoHistoryItem::Swap() {
  HyperlinkInfoCollection& infos = pieceTable_->HyperlinkInfos();
  std::unique_ptr<HyperlinkInfo> current;
  // A copy of the record in force, if any, becomes info_, and the held record is installed;
  // swapping twice restores the first state, so an item built with null removes the record and its
  // undo re-adds it.
  if (const HyperlinkInfo* held = infos.TryGetHyperlinkInfo(fieldIndex_)) current = std::make_unique<HyperlinkInfo>(*held);
  infos.Remove(fieldIndex_);
  if (info_) infos.Add(fieldIndex_, *info_);
  info_ = std::move(current);
}

// ---------------------------------------------------------------------------------------------
// Piece table operations

namespace {
void CheckOwnField(const FieldCollection& fields, const Field* field) {
  // Throws unless the field is non-null and sits at its own index in this collection.
  if (!field || field->Index() < 0 || field->Index() >= fields.Count() || fields[field->Index()] != field)
    throw ArgumentException("field", "not a field of this piece table");
}
}  // namespace

FieldUpdater& PieceTable::GetFieldUpdater() {
  // Created at first request and owned by the piece table.
  if (!fieldUpdater_) fieldUpdater_ = std::make_unique<FieldUpdater>(*this);
  return *fieldUpdater_;
}

void PieceTable::ToggleFieldCodes(Field* field) {
  CheckOwnField(fields_, field);
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ToggleFieldCodesHistoryItem>(this, field->Index()));
}

// Only fields whose state differs get an item, so fields already matching record nothing.
void PieceTable::ToggleAllFieldCodes(bool showCodes) {
  DocumentModelUpdateScope update(*documentModel_);
  for (int32_t i = 0; i < fields_.Count(); ++i)
    if (fields_[i]->IsCodeView() != showCodes)
      documentModel_->History().Execute(std::make_unique<ToggleFieldCodesHistoryItem>(this, i));
}

void PieceTable::ToggleFieldLocked(Field* field) {
  CheckOwnField(fields_, field);
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ToggleFieldLockedHistoryItem>(this, field->Index()));
}

void PieceTable::ChangeFieldResult(Field* field, std::u16string_view text) {
  CheckOwnField(fields_, field);
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // The result starts one past the code end marker.
  const DocumentLogPosition start = GetRunLogPosition(field->Code().end) + 1;
  DeleteContentOptions options;
  options.leaveFieldIfResultIsRemoved = true;
  options.deleteHiddenFieldParts = true;
  // Delete and insert happen only for a non-empty result or text; afterwards a field showing its
  // code is switched to its result.
  if (int32_t length = GetFieldResultLength(*field); length > 0) DeleteContent(start, length, options);
  if (!text.empty()) InsertPlainText(start, text);
  if (field->IsCodeView()) ToggleFieldCodes(field);
}

void PieceTable::ChangeFieldCode(Field* field, std::u16string_view text) {
  CheckOwnField(fields_, field);
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // The code text lies strictly between the markers: a start marker at 10 and end marker at 17
  // give start 11 and length 6.
  const DocumentLogPosition start = GetRunLogPosition(field->Code().start) + 1;
  const int32_t length = GetRunLogPosition(field->Code().end) - start;
  DeleteContentOptions options;
  options.deleteHiddenFieldParts = true;
  if (length > 0) DeleteContent(start, length, options);
  if (!text.empty()) InsertPlainText(start, text);
  // The field is switched to show its code so the new code is visible.
  if (!field->IsCodeView()) ToggleFieldCodes(field);
}

}  // namespace zeda
