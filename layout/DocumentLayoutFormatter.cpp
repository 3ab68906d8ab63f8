/*
 * Adapts the main-text formatting controller to the layout worker's interface. FormatNextRow
 * passes one row to the controller and tells the listener which pages it has completed, and
 * reports the last page as final once. Position queries read the controller's driver while it is
 * in the main text and clamp to the last paragraph otherwise. After a change, ResetFrom and
 * BeginParagraphFormattingFrom cut the controller back and keep restartParagraph_, so a request at
 * or after it does nothing; Reset and SetMeasurer replace the controller outright.
 */
#include "layout/DocumentLayoutFormatter.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/tables/Table.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"

namespace zeda::layout {

DocumentLayoutFormatter::DocumentLayoutFormatter(DocumentModel& model, BoxMeasurer& measurer, DocumentLayout& layout)
    : model_(model),
      measurer_(&measurer),
      layout_(layout),
      controller_(std::make_unique<DocumentFormattingController>(model, measurer, layout)) {}

PieceTable& DocumentLayoutFormatter::GetPieceTable() const { return *model_.MainPieceTable(); }

FormattingProcess DocumentLayoutFormatter::FormatNextRow() {
  const size_t pages = layout_.Pages().size();
  // With 3 pages before the row and 5 after, pages 2 and 3 are reported complete and page 4 stays
  // open; the first page appearing from none reports nothing.
  const FormattingProcess result = controller_->FormatNextRow();
  // A new page means the one before it is done.
  if (listener_ && layout_.Pages().size() > pages && pages > 0)
    for (size_t i = pages - 1; i + 1 < layout_.Pages().size(); ++i)
      listener_->OnPageFormattingComplete(static_cast<int32_t>(i), false);
  // Any row that is not Finish clears the flag, so a finish after a restart is reported again.
  if (result == FormattingProcess::Finish && listener_ && !layout_.Pages().empty() && !finishedReported_) {
    finishedReported_ = true;
    listener_->OnPageFormattingComplete(PageCount() - 1, true);
  }
  if (result != FormattingProcess::Finish) finishedReported_ = false;
  return result;
}

ParagraphIndex DocumentLayoutFormatter::CurrentParagraphIndex() const {
  const ParagraphIndex count = model_.MainPieceTable()->Paragraphs().Count();
  // Endnotes come after the whole main text.
  if (!controller_->InMainStory() || controller_->IsFinished()) return std::max(0, count - 1);
  // The driver's index can run past the last paragraph and is held to count - 1.
  return std::min(controller_->Formatter().CurrentParagraphIndex(), count - 1);
}

FormatterPosition DocumentLayoutFormatter::CurrentRowFormatterPosition() const {
  PieceTable& main = *model_.MainPieceTable();
  const ParagraphIndex paragraph = CurrentParagraphIndex();
  if (paragraph < 0) return {};
  const Paragraph& p = *main.Paragraphs()[paragraph];
  // After the main text, the position is the last paragraph's last run; between paragraphs it is
  // the start of the next paragraph.
  if (!controller_->InMainStory() || controller_->IsFinished()) return {p.GetLastRunIndex(), 0};
  if (auto at = controller_->Formatter().CurrentRowFormatterPosition()) return *at;
  return {p.GetFirstRunIndex(), 0};
}

bool DocumentLayoutFormatter::IsInsideTable() const {
  return controller_->InMainStory() && !controller_->IsFinished() && controller_->Formatter().IsInsideTable();
}

void DocumentLayoutFormatter::BeginParagraphFormattingFrom(ParagraphIndex paragraphIndex) {
  // With restartParagraph_ at 10, a request for 12 returns at once; one for 7 cuts back, perhaps
  // to an earlier paragraph when that page starts mid-paragraph.
  if (paragraphIndex >= restartParagraph_) return;
  restartParagraph_ = controller_->ResetFrom(paragraphIndex);
}

void DocumentLayoutFormatter::SetMeasurer(BoxMeasurer& measurer) {
  measurer_ = &measurer;
  // A new measurer makes every measured width stale, so layout starts again from paragraph 0.
  controller_ = std::make_unique<DocumentFormattingController>(model_, measurer, layout_);
  restartParagraph_ = 0;
}

void DocumentLayoutFormatter::Reset() {
  controller_ = std::make_unique<DocumentFormattingController>(model_, *measurer_, layout_);
  restartParagraph_ = 0;
  finishedReported_ = false;
}

DocumentModelPosition DocumentLayoutFormatter::ResetFrom(const DocumentModelPosition& from) {
  PieceTable& main = *model_.MainPieceTable();
  finishedReported_ = false;
  // A change beyond what is laid out costs nothing: layout gets there as it goes on.
  if (controller_->InMainStory() && !controller_->IsFinished() &&
      from.paragraphIndex > controller_->Formatter().CurrentParagraphIndex()) {
    // Moving restartParagraph_ back to the current paragraph lets a later request for an earlier
    // paragraph still cut back.
    restartParagraph_ = controller_->Formatter().CurrentParagraphIndex();
    return from;
  }
  restartParagraph_ = controller_->ResetFrom(from.paragraphIndex);
  return DocumentModelPosition::FromParagraphStart(&main, restartParagraph_);
}

void DocumentLayoutFormatter::ResetBoxCaches(ParagraphIndex from, ParagraphIndex to) {
  // Boxes are measured afresh whenever a paragraph is laid out; what a table's column widths were
  // worked out from is not, and goes.
  PieceTable& main = *model_.MainPieceTable();
  const ParagraphIndex count = main.Paragraphs().Count();
  // Clamped to existing paragraphs; the inner loop climbs through parent cells so each enclosing
  // table, nested ones included, drops its cache.
  for (ParagraphIndex p = std::max(0, from); p <= std::min(to, count - 1); ++p)
    for (TableCell* cell = main.Paragraphs()[p]->GetCell(); cell; cell = cell->GetTable()->GetParentCell())
      cell->GetTable()->ResetCachedLayoutInfo();
}

std::unique_ptr<IPageFinisher> DocumentLayoutFormatter::CreatePageFinisher() {
  return CreateParagraphFinalPageFinisher(model_, layout_);
}

namespace {
// The first row of the main text on the page, inside tables too.
const Row* FirstRow(const Column& column) {
  // A table at or above the first plain row comes first; if none of its cells holds a row, the
  // plain row, possibly null, is answered.
  const Row* row = column.rows.empty() ? nullptr : &column.rows.front();
  if (!column.tables.empty() && (!row || column.tables.front()->Top() <= row->bounds.y))
    for (const auto& cell : column.tables.front()->cells)
      if (const Row* inner = FirstRow(cell->content)) return inner;
  return row;
}
}  // namespace

DocumentLogPosition DocumentLayoutFormatter::PageStartLogPosition(int32_t pageIndex) const {
  PieceTable& main = *model_.MainPieceTable();
  const Page& page = *layout_.Pages().at(static_cast<size_t>(pageIndex));
  // Only main-text areas count: the first row of a real paragraph decides, by its first box's run
  // position plus offset, or its paragraph's start when boxless.
  for (const PageArea& area : page.areas) {
    if (area.pieceTable != &main) continue;
    for (const Column& column : area.columns) {
      const Row* row = FirstRow(column);
      if (!row || row->paragraphIndex < 0) continue;
      if (!row->boxes.empty())
        return main.GetRunLogPosition(row->boxes.front().start.runIndex) + row->boxes.front().start.offset;
      return main.Paragraphs()[row->paragraphIndex]->GetLogPosition();
    }
  }
  return main.GetDocumentEndLogPosition();
}

DocumentModelPosition DocumentLayoutFormatter::PageLastPosition(int32_t pageIndex) const {
  PieceTable& main = *model_.MainPieceTable();
  // A page ends one position before the next begins, held at 0.
  if (pageIndex + 1 < PageCount())
    return DocumentModelPosition::FromLogPosition(&main, std::max(0, PageStartLogPosition(pageIndex + 1) - 1));
  if (controller_->IsFinished()) return DocumentModelPosition::FromDocumentEnd(&main);
  const FormatterPosition at = CurrentRowFormatterPosition();
  return DocumentModelPosition::FromLogPosition(&main, main.GetRunLogPosition(at.runIndex) + at.offset);
}

}  // namespace zeda::layout
