#include "model/commands/PieceTableCommands.h"
#include "model/tables/TableCellsManager.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/history/HistoryItems.h"

namespace zeda {

void CustomPieceTableCommand::Execute() {
  DocumentModelUpdateScope update(GetDocumentModel());
  HistoryTransaction transaction(GetDocumentModel().History());
  CalculateExecutionParameters();
  CalculateApplyChangesParameters();
  try {
    ExecuteCore();
  } catch (...) {
    // Whatever part of the change happened is recorded and must still reach the layout.
    try {
      ApplyChanges();
    } catch (...) {
    }
    throw;
  }
  ApplyChanges();
  result_ = true;
}

// ---------------------------------------------------------------------------------------------
// Insertion

void PieceTableInsertObjectAtLogPositionCommand::CalculateExecutionParameters() {
  paragraphIndex_ = pieceTable_->FindParagraphIndex(logPosition_);
}

void PieceTableInsertObjectAtLogPositionCommand::CalculateApplyChangesParameters() {
  applyChangesParagraphIndex_ = paragraphIndex_;
  if (!pieceTable_->GetIsMain() || paragraphIndex_ == 0) return;
  // Inserting into the last paragraph of a section but the first also reaches the paragraph
  // before it, whose layout depends on the section break that follows.
  const auto& sections = GetDocumentModel().Sections();
  SectionIndex s = sections.LookupSectionIndexByParagraphIndex(paragraphIndex_);
  if (s > 0 && s < sections.Count() && sections[s]->LastParagraphIndex() == paragraphIndex_)
    applyChangesParagraphIndex_ = paragraphIndex_ - 1;
}

void PieceTableInsertObjectAtLogPositionCommand::ApplyChanges() {
  const auto& paragraphs = pieceTable_->Paragraphs();
  ParagraphIndex last = std::min(LastChangedParagraphIndex(), paragraphs.Count() - 1);
  ParagraphIndex first = std::min(applyChangesParagraphIndex_, last);
  if (first < 0) return;
  pieceTable_->ApplyChanges(ChangeType(), paragraphs[first]->GetFirstRunIndex(), paragraphs[last]->GetLastRunIndex());
}

void PieceTableInsertTextAtLogPositionCommand::ExecuteCore() {
  if (text_.empty()) return;
  DocumentModel& model = GetDocumentModel();
  DocumentHistory& history = model.History();
  ChunkedStringBuilder& buffer = pieceTable_->TextBuffer();
  LastInsertedRunInfo& info = model.GetLastInsertedRunInfo();
  const int32_t length = static_cast<int32_t>(text_.size());

  bool canMerge = history.SupportsTypingMerge() && info.run && info.historyItem && info.pieceTable == pieceTable_ &&
                  info.logPosition == logPosition_ &&
                  info.run->StartIndex() + info.run->GetLength() == buffer.Length() &&
                  info.runIndex >= 0 && info.runIndex < pieceTable_->Runs().Count() &&
                  pieceTable_->Runs()[info.runIndex] == info.run &&
                  !(forceVisible_ && info.run->GetHidden());
  if (canMerge) {
    buffer.Append(text_);
    history.Execute(std::make_unique<TextRunAppendTextHistoryItem>(pieceTable_, paragraphIndex_, info.runIndex,
                                                                   logPosition_, length, info.historyItem));
    info.logPosition = logPosition_ + length;
    RequestSplitByCharset(info.runIndex);
    return;
  }
  model.ResetMerging();
  pieceTable_->SplitRunAt(logPosition_);
  RunIndex r;
  pieceTable_->FindRunStartLogPosition(pieceTable_->Paragraphs()[paragraphIndex_], logPosition_, r);
  int32_t start = buffer.Length();
  buffer.Append(text_);
  history.Execute(
      std::make_unique<TextRunInsertedHistoryItem>(pieceTable_, paragraphIndex_, r, start, length, forceVisible_));
  if (history.SupportsTypingMerge())
    info.logPosition = logPosition_ + length;
  else
    model.ResetMerging();  // the item was not kept: nothing to extend
  RequestSplitByCharset(r);
}

void PieceTableInsertTextAtLogPositionCommand::RequestSplitByCharset(RunIndex runIndex) {
  // Typed text may hold characters the run's font lacks; the run is split when the update ends.
  GetDocumentModel().RequestRunSplitByCharset(pieceTable_, runIndex);
}

void PieceTableInsertParagraphAtLogPositionCommand::ExecuteCore() {
  auto& buffer = pieceTable_->TextBuffer();
  pieceTable_->SplitRunAt(logPosition_);
  RunIndex r;
  pieceTable_->FindRunStartLogPosition(pieceTable_->Paragraphs()[paragraphIndex_], logPosition_, r);
  int32_t start = buffer.Length();
  buffer.Append(IsSectionMark() ? Characters::SectionMark : Characters::ParagraphMark);
  GetDocumentModel().History().Execute(std::make_unique<ParagraphInsertedHistoryItem>(
      pieceTable_, paragraphIndex_, r, start, 0, 0, true, IsSectionMark()));
  paragraph_ = pieceTable_->Paragraphs()[paragraphIndex_];
}

void PieceTableInsertNoteRunAtLogPositionCommand::ExecuteCore() {
  auto& buffer = pieceTable_->TextBuffer();
  GetDocumentModel().ResetMerging();
  pieceTable_->SplitRunAt(logPosition_);
  RunIndex r;
  pieceTable_->FindRunStartLogPosition(pieceTable_->Paragraphs()[paragraphIndex_], logPosition_, r);
  const int32_t start = buffer.Length();
  buffer.Append(Characters::LayoutDependentTextMark);
  std::unique_ptr<FootNoteRunBase> run;
  if (endNote_)
    run = std::make_unique<EndNoteRun>(nullptr, start);
  else
    run = std::make_unique<FootNoteRun>(nullptr, start);
  run->SetNoteIndex(noteIndex_);
  pieceTable_->InheritFormatting(*run, paragraphIndex_, r);
  GetDocumentModel().History().Execute(
      std::make_unique<RunObjectInsertedHistoryItem>(pieceTable_, paragraphIndex_, r, std::move(run)));
}

void PieceTableInsertPlainTextAtLogPositionCommand::ExecuteCore() {
  DocumentLogPosition position = logPosition_;
  lastParagraphIndex_ = paragraphIndex_;
  size_t i = 0;
  while (i <= text_.size()) {
    size_t j = i;
    while (j < text_.size() && text_[j] != u'\r' && text_[j] != u'\n') ++j;
    if (j > i) {
      PieceTableInsertTextAtLogPositionCommand(pieceTable_, position, text_.substr(i, j - i), forceVisible_).Execute();
      position += static_cast<int32_t>(j - i);
    }
    if (j >= text_.size()) break;
    PieceTableInsertParagraphAtLogPositionCommand(pieceTable_, position, forceVisible_).Execute();
    ++position;
    ++lastParagraphIndex_;
    // CR LF and LF CR count as one break.
    if (j + 1 < text_.size() && text_[j + 1] != text_[j] && (text_[j + 1] == u'\r' || text_[j + 1] == u'\n')) ++j;
    i = j + 1;
  }
  // Inserted text is not typing: what is typed next starts an item of its own.
  GetDocumentModel().ResetMerging();
}

// ---------------------------------------------------------------------------------------------
// Deletion

bool PieceTableDeleteTextCommand::IsHiddenByParent(const Field& field) const {
  const Field* parent = field.Parent();
  if (!parent) return field.HideByParent();
  // The part of the parent that is not shown: its code when it shows its result, and the other way.
  if (parent->IsCodeView())
    return field.GetFirstRunIndex() > parent->Code().end && field.GetLastRunIndex() < parent->Result().end;
  return field.GetFirstRunIndex() > parent->Code().start && field.GetLastRunIndex() < parent->Code().end;
}

PieceTableDeleteTextCommand::Plan PieceTableDeleteTextCommand::MakePlan(RunIndex first, RunIndex last) const {
  const FieldCollection& fields = pieceTable_->Fields();
  const RunCollection& runs = pieceTable_->Runs();
  Plan plan;
  plan.first = first;
  plan.last = last;
  int32_t startField = fields.FindFieldIndexByRunIndex(first);
  int32_t endField = fields.FindFieldIndexByRunIndex(last);
  bool preserveFields = startField >= 0 || endField >= 0;
  if (startField >= 0 && startField == endField && !options_.leaveFieldIfResultIsRemoved) {
    const Field* f = fields[startField];
    RunIndex resultFirst = f->Code().end + 1;
    RunIndex resultLast = f->Result().end - 1;
    if (resultLast >= resultFirst && first <= resultFirst && last >= resultLast) {
      // The whole result of one field: the field goes with its code.
      plan.first = std::min(first, f->Code().start);
      plan.last = std::max(last, f->Result().end);
      preserveFields = false;
    }
  }
  auto inside = [&](const Field* f) { return f->GetFirstRunIndex() >= plan.first && f->GetLastRunIndex() <= plan.last; };
  plan.keep.assign(static_cast<size_t>(plan.last - plan.first + 1), false);
  auto protect = [&](RunIndex r) {
    if (r >= plan.first && r <= plan.last) plan.keep[static_cast<size_t>(r - plan.first)] = true;
  };
  for (int32_t i : fields.IndexesTouching(plan.first, plan.last)) {
    const Field* f = fields[i];
    if (inside(f)) {
      bool parentInside = f->Parent() && inside(f->Parent());
      if (!preserveFields || options_.forceRemoveInnerFields || parentInside || !IsHiddenByParent(*f)) {
        plan.fieldsToRemove.push_back(i);
        continue;
      }
    }
    if (!preserveFields) continue;
    if (options_.allowPartiallyDeletingField) {
      // Marks of this field are about to go: the field record cannot stay.
      bool losesMark = (f->Code().start >= plan.first && f->Code().start <= plan.last) ||
                       (f->Code().end >= plan.first && f->Code().end <= plan.last) ||
                       (f->Result().end >= plan.first && f->Result().end <= plan.last);
      if (losesMark && !inside(f)) plan.fieldsToRemove.push_back(i);
      continue;
    }
    protect(f->Code().start);
    protect(f->Code().end);
    protect(f->Result().end);
    if (options_.deleteHiddenFieldParts) continue;
    if (f->IsCodeView()) {
      for (RunIndex r = std::max(f->Result().start, plan.first); r < f->Result().end && r <= plan.last; ++r) protect(r);
    } else {
      for (RunIndex r = std::max(f->Code().start + 1, plan.first); r < f->Code().end && r <= plan.last; ++r) protect(r);
    }
  }
  std::sort(plan.fieldsToRemove.begin(), plan.fieldsToRemove.end(), std::greater<>());
  plan.fieldsToRemove.erase(std::unique(plan.fieldsToRemove.begin(), plan.fieldsToRemove.end()),
                            plan.fieldsToRemove.end());
  ProtectTableMarks(plan);
  plan.changesAnything = !plan.fieldsToRemove.empty();
  const RunIndex documentLastMark = runs.Count() - 1;
  for (RunIndex r = plan.first; r <= plan.last && !plan.changesAnything; ++r)
    if (!plan.keep[static_cast<size_t>(r - plan.first)] && r != documentLastMark) plan.changesAnything = true;
  return plan;
}

void PieceTableDeleteTextCommand::ProtectTableMarks(Plan& plan) const {
  const TableCellsManager& cells = pieceTable_->MyTables();
  if (cells.Empty()) return;
  const RunCollection& runs = pieceTable_->Runs();
  const auto& paragraphs = pieceTable_->Paragraphs();
  auto kept = [&](RunIndex r) { return plan.keep[static_cast<size_t>(r - plan.first)]; };
  const ParagraphIndex firstParagraph = runs[plan.first]->GetParagraph()->GetIndex();
  const ParagraphIndex lastParagraph = runs[plan.last]->GetParagraph()->GetIndex();
  // Last to first, as the runs go: a paragraph whose mark goes joins the nearest following one
  // that stays, which is in a cell of its own or not.
  ParagraphIndex nextStaying = lastParagraph + 1;
  for (ParagraphIndex p = lastParagraph; p >= firstParagraph; --p) {
    const Paragraph* paragraph = paragraphs[p];
    const RunIndex mark = paragraph->GetLastRunIndex();
    bool whole = paragraph->GetFirstRunIndex() >= plan.first && mark <= plan.last;
    for (RunIndex r = std::max(paragraph->GetFirstRunIndex(), plan.first); whole && r <= mark; ++r) whole = !kept(r);
    if (mark < plan.first || mark > plan.last || kept(mark)) {
      nextStaying = p;
      continue;
    }
    const TableCell* cell = cells.GetCell(p);
    bool keepMark = cell && cell->GetEndParagraphIndex() == p;
    // Taking the whole paragraph joins nothing; taking only its mark would pull the next staying
    // paragraph across a cell boundary.
    if (!keepMark && !whole && nextStaying < paragraphs.Count() && cells.GetCell(nextStaying) != cell) keepMark = true;
    if (keepMark) plan.keep[static_cast<size_t>(mark - plan.first)] = true;
    if (keepMark || !whole) nextStaying = p;
  }
}

PieceTableDeleteTextCommand::CoveredTables PieceTableDeleteTextCommand::FindCoveredTables(DocumentLogPosition start,
                                                                                        DocumentLogPosition end) const {
  CoveredTables covered;
  const auto& paragraphs = pieceTable_->Paragraphs();
  auto covers = [&](ParagraphIndex first, ParagraphIndex last) {
    return first >= 0 && last >= first && paragraphs[first]->GetLogPosition() >= start &&
           paragraphs[last]->GetEndLogPosition() < end;
  };
  for (const auto& table : pieceTable_->Tables()) {
    if (covers(table->GetStartParagraphIndex(), table->GetEndParagraphIndex())) {
      covered.tables.push_back(table.get());
      continue;
    }
    for (const auto& row : table->Rows())
      if (covers(row->GetStartParagraphIndex(), row->GetEndParagraphIndex())) covered.rows.push_back(row.get());
  }
  // A covered table nested in a covered table or row goes with it.
  std::stable_sort(covered.tables.begin(), covered.tables.end(),
                   [](const Table* a, const Table* b) { return a->GetNestedLevel() > b->GetNestedLevel(); });
  return covered;
}

void PieceTableDeleteTextCommand::ObtainAffectedRunRange(DocumentLogPosition start, DocumentLogPosition end,
                                                         RunIndex& first, RunIndex& last) const {
  const auto& paragraphs = pieceTable_->Paragraphs();
  pieceTable_->FindRunStartLogPosition(paragraphs[pieceTable_->FindParagraphIndex(start)], start, first);
  DocumentLogPosition lastChar = end - 1;
  pieceTable_->FindRunStartLogPosition(paragraphs[pieceTable_->FindParagraphIndex(lastChar)], lastChar, last);
}

void PieceTableDeleteTextCommand::ExecuteCore() {
  if (length_ <= 0) return;
  DocumentHistory& history = GetDocumentModel().History();
  const DocumentLogPosition documentEnd = pieceTable_->GetDocumentEndLogPosition();
  DocumentLogPosition start = logPosition_;
  DocumentLogPosition end =
      static_cast<DocumentLogPosition>(std::min<int64_t>(static_cast<int64_t>(start) + length_, documentEnd + 1));
  if (end <= start) return;
  const auto& paragraphs = pieceTable_->Paragraphs();
  if (options_.backspacePressed && end - start == 1) {
    // Backspace at the start of an empty paragraph takes that paragraph away instead of joining it
    // to the one above: the paragraph above keeps its formatting and its own mark, whose character
    // formatting the text typed next takes on. A paragraph holding only a section mark is a section
    // break, not an empty line: taking it would delete the section after the caret and give the
    // text above the page setup of the section below.
    const ParagraphIndex p = pieceTable_->FindParagraphIndex(start);
    if (p + 2 < paragraphs.Count() && paragraphs[p]->GetEndLogPosition() == start &&
        paragraphs[p + 1]->Length() == 1 &&
        pieceTable_->Runs()[paragraphs[p + 1]->GetLastRunIndex()]->Kind() != RunKind::Section) {
      ++start;
      ++end;
    }
  }
  // A selection that holds the document's last paragraph mark cannot take that mark with it. The
  // paragraph left at the end then looks like the selection's first one, as if the marks had joined.
  const ParagraphIndex firstParagraph = pieceTable_->FindParagraphIndex(start);
  const bool restyleLastParagraph = options_.documentLastParagraphSelected &&
                                    pieceTable_->FindParagraphIndex(end - 1) == paragraphs.Count() - 1 &&
                                    firstParagraph < paragraphs.Count() - 1;
  const Paragraph::FormattingState firstParagraphFormatting = paragraphs[firstParagraph]->GetFormattingState();

  // Decided on the runs as they are, so that a deletion that would change nothing (a range inside
  // a field code, or only the last paragraph mark) does not even split runs.
  RunIndex first, last;
  ObtainAffectedRunRange(start, end, first, last);
  const CoveredTables covered = FindCoveredTables(start, end);
  if (covered.Empty() && !MakePlan(first, last).changesAnything) return;

  // Whole tables and rows in the range lose their structure first; their paragraphs then go as
  // plain ones.
  for (Table* table : covered.tables)
    if (table->GetIndex() >= 0) pieceTable_->DeleteTableCore(table);
  for (TableRow* row : covered.rows) {
    Table* table = row->GetTable();
    if (table->GetIndex() < 0 || table->GetRow(row->GetIndex()) != row) continue;
    pieceTable_->DeleteEmptyTableRowCore(row);
    table->NormalizeTableCellVerticalMerging();
  }

  pieceTable_->SplitRunAt(start);
  if (end <= documentEnd) pieceTable_->SplitRunAt(end);
  ObtainAffectedRunRange(start, end, first, last);
  Plan plan = MakePlan(first, last);
  applyChangesRunIndex_ = plan.first;

  DocumentLogPosition rangeStart = pieceTable_->GetRunLogPosition(plan.first);
  DocumentLogPosition rangeEnd =
      pieceTable_->GetRunLogPosition(plan.last) + pieceTable_->Runs()[plan.last]->GetLength();
  BookmarkCollection& bookmarks = pieceTable_->Bookmarks();
  for (int32_t i = bookmarks.Count() - 1; i >= 0; --i) {
    Bookmark* b = bookmarks[i];
    bool collapsed = b->NormalizedStart() == b->NormalizedEnd();
    bool inside = collapsed ? (b->NormalizedStart() >= rangeStart && b->NormalizedEnd() <= rangeEnd)
                            : (b->NormalizedStart() > rangeStart && b->NormalizedEnd() < rangeEnd);
    if (inside) history.Execute(std::make_unique<DeleteBookmarkHistoryItem>(pieceTable_, b));
  }
  for (int32_t index : plan.fieldsToRemove)
    history.Execute(std::make_unique<RemoveFieldHistoryItem>(pieceTable_, index));
  // Stretches between kept runs, last first so that earlier indexes stay valid.
  RunIndex r = plan.last;
  while (r >= plan.first) {
    while (r >= plan.first && plan.keep[static_cast<size_t>(r - plan.first)]) --r;
    if (r < plan.first) break;
    RunIndex stretchEnd = r;
    while (r >= plan.first && !plan.keep[static_cast<size_t>(r - plan.first)]) --r;
    pieceTable_->DeleteRunRange(0, r + 1, stretchEnd);
  }
  const ParagraphIndex lastParagraph = paragraphs.Count() - 1;
  if (restyleLastParagraph && paragraphs[lastParagraph]->GetFormattingState() != firstParagraphFormatting)
    history.Execute(
        std::make_unique<ParagraphFormattingStateHistoryItem>(pieceTable_, lastParagraph, firstParagraphFormatting));
}

void PieceTableDeleteTextCommand::ApplyChanges() {
  if (applyChangesRunIndex_ < 0) return;
  RunIndex r = std::min(applyChangesRunIndex_, pieceTable_->Runs().Count() - 1);
  pieceTable_->ApplyChanges(DocumentModelChangeType::DeleteContent, r, r);
}

}  // namespace zeda
