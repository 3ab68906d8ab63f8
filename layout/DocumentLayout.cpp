/*
 * Lays out stories into pages. DocumentFormatter walks one piece table's paragraphs through a
 * state machine, feeding the character and row formatters and asking an IColumnHost for columns.
 * DocumentFormattingController is that host for the main story and for endnotes, opening pages,
 * areas and columns as rows need room and applying each section's geometry at section marks.
 * Headers, footers and footnotes are laid out by their own DocumentFormatter into a single-column
 * host. Counters number notes by log position, so numbers survive relayout; ResetFrom cuts the
 * pages back to one that starts cleanly, and FinishDocument completes pages, numbers lines and
 * redoes headers showing the page count.
 */
#include "layout/DocumentLayout.h"

#include <algorithm>
#include <cstdlib>

#include "model/document/ContentType.h"
#include "model/document/DocumentModel.h"
#include "model/fields/FieldResultFormatting.h"
#include "model/formatting/UnitConverter.h"
#include "model/numbering/NumberConverters.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "model/styles/Styles.h"
#include "model/tables/Table.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "model/text/VisibleTextFilter.h"

namespace zeda::layout {

// --- Counters --------------------------------------------------------------------------------------

int32_t Counter::Increment(DocumentLogPosition position) {
  // items_ stays sorted by position; lower_bound finds the first item at or after it.
  auto it = std::lower_bound(items_.begin(), items_.end(), position,
                             [](const auto& item, DocumentLogPosition p) { return item.first < p; });
  // A position already numbered keeps its number, so laying the same reference out again does not
  // advance the counter.
  if (it != items_.end() && it->first == position) return it->second;
  // The new item takes the counter's next value, and the insert at `it` keeps the order.
  const int32_t value = lastValue_++;
  items_.insert(it, {position, value});
  return value;
}

void Counter::ResetFrom(DocumentLogPosition position) {
  auto it = std::lower_bound(items_.begin(), items_.end(), position,
                             [](const auto& item, DocumentLogPosition p) { return item.first < p; });
  // Drops every item at or after the position. For example, items {10: 1, 20: 2, 30: 3} reset from
  // 20 leave {10: 1}.
  items_.erase(it, items_.end());
  // Numbering goes on after the last kept value (2 in that example), or from 1 when nothing is
  // left.
  lastValue_ = items_.empty() ? 1 : items_.back().second + 1;
}

// --- Driving the rows of a story ---------------------------------------------------------------------

DocumentFormatter::DocumentFormatter(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer,
                                     IColumnHost& host)
    : model_(model),
      pieceTable_(pieceTable),
      characterFormatter_(pieceTable, measurer),
      tables_(model, pieceTable, measurer, host),
      rowFormatter_(model, pieceTable, measurer, tables_) {}

// Loops through the states that format nothing (skipped, invisible or ended paragraphs) until one
// row is formatted or the story ends. Each formatted row answers Continue; only Final answers
// Finish, and it does so on every later call too.
FormattingProcess DocumentFormatter::FormatNextRow() {
  const ParagraphIndex count = pieceTable_.Paragraphs().Count();
  for (;;) {
    switch (state_) {
      case State::BeginParagraphFormatting:
        // Past the last paragraph, including an empty story, the next pass ends the story.
        if (paragraphIndex_ >= count) {
          state_ = State::Final;
          continue;
        }
        // The tables formatter may answer a new top for the paragraph's rows, and the row
        // formatter starts from it.
        if (auto top = tables_.BeginParagraph(paragraphIndex_, rowFormatter_.CurrentRowTop())) rowFormatter_.SetCurrentRowTop(*top);
        // Paragraphs the tables formatter marks as skipped get no boxes and no rows.
        if (tables_.IsParagraphSkipped()) {
          ++paragraphIndex_;
          continue;
        }
        // boxes_ is refilled for each paragraph and handed to the row formatter, which works on it
        // until EndParagraphFormatting.
        characterFormatter_.Format(paragraphIndex_, boxes_);
        if (boxes_.boxes.empty()) {
          // Nothing of the paragraph is visible.
          ++paragraphIndex_;
          continue;
        }
        rowFormatter_.BeginParagraphFormatting(boxes_);
        state_ = State::ContinueParagraphFormatting;
        continue;
      case State::ContinueParagraphFormatting: {
        const FormattingProcess result = rowFormatter_.FormatNextRow();
        if (result == FormattingProcess::RestartFromTheStartOfRow) {
          // The table row moved on: its first cell is laid out again there.
          rowFormatter_.EndParagraphFormatting();
          // Layout goes on from the paragraph the tables formatter names, which can be before the
          // current one. This call formats no further row.
          paragraphIndex_ = tables_.TakeRestartParagraph();
          state_ = State::BeginParagraphFormatting;
          return FormattingProcess::Continue;
        }
        // Finish from the row formatter only moves the state on.
        if (result == FormattingProcess::Finish) state_ = State::EndParagraphFormatting;
        // One call formats one row; the paragraph's end is reported on the next call.
        return FormattingProcess::Continue;
      }
      case State::EndParagraphFormatting: {
        // Read before EndParagraphFormatting, while the paragraph's rows are still current.
        const bool sectionEnds = rowFormatter_.EndedWithSectionMark();
        rowFormatter_.EndParagraphFormatting();
        ++paragraphIndex_;
        state_ = paragraphIndex_ < count ? State::BeginParagraphFormatting : State::Final;
        // The callback gets the paragraph after the section mark and is skipped after the last
        // paragraph. Hosts that never set it, such as header and footer formatters, get no section
        // handling.
        if (sectionEnds && paragraphIndex_ < count && onSectionEnd_) onSectionEnd_(paragraphIndex_);
        continue;
      }
      case State::Final:
        // The end of the story may close an open table and answer a new row top.
        if (auto top = tables_.EndStory()) rowFormatter_.SetCurrentRowTop(*top);
        return FormattingProcess::Finish;
    }
  }
}

// --- Headers and footers ----------------------------------------------------------------------------

namespace {
// The one column a header or footer story is laid out in: as wide as the page's text, and so high
// that nothing moves on; page fields show the number of the page the story is for.
class HeaderFooterColumnHost final : public IColumnHost {
 public:
  // Every column request answers the same column, so a story never moves to another column or
  // page.
  HeaderFooterColumnHost(Column& column, std::function<std::u16string(RunIndex)> text)
      : column_(column), text_(std::move(text)) {}
  Column& CurrentColumn() override { return column_; }
  Column& GetNextColumn() override { return column_; }
  Column& GetNextPageColumn() override { return column_; }
  bool SupportsBreaks() const override { return false; }
  bool IsMainStory() const override { return false; }
  std::u16string GetLayoutDependentText(RunIndex runIndex) override { return text_(runIndex); }
  // Every row fits, so nothing in the story is pushed on.
  bool CanFitRow(const Column&, int32_t, int32_t) const override { return true; }

 private:
  Column& column_;
  std::function<std::u16string(RunIndex)> text_;
};

int32_t ContentBottom(const Column& column) { return ColumnContentBottom(column); }

// Moves the column's bounds and its content by the same amount, keeping them together.
void MoveColumn(Column& column, int32_t dy) {
  column.bounds.y += dy;
  ShiftColumnContent(column, dy);
}

// Answers "1" for a run that is not layout-dependent, for one without field result formatting, and
// when the value cannot be formed. A NUMPAGES field gets the page count; other fields get the page
// number.
std::u16string PageFieldText(const PieceTable& pieceTable, RunIndex runIndex, int32_t pageNumber, int32_t pageCount,
                             NumberingFormat pageFormat) {
  const TextRunBase* run = pieceTable.Runs()[runIndex];
  if (run->Kind() != RunKind::LayoutDependentText) return u"1";
  const auto& formatting = static_cast<const LayoutDependentTextRun*>(run)->GetFieldResultFormatting();
  if (!formatting) return std::u16string(u"1");
  const bool count = dynamic_cast<const NumPagesFieldResultFormatting*>(formatting.get()) != nullptr;
  try {
    return formatting->GetValue(count ? pageCount : pageNumber, pageFormat, false);
  } catch (const std::exception&) {
    return u"1";
  }
}
}  // namespace

// --- The main controller ---------------------------------------------------------------------------

DocumentFormattingController::DocumentFormattingController(DocumentModel& model, BoxMeasurer& measurer,
                                                           DocumentLayout& layout)
    : model_(model), measurer_(measurer), layout_(layout) {
  // A new controller starts with the first page and column open and a formatter at paragraph 0.
  Reset();
}

DocumentFormattingController::~DocumentFormattingController() = default;

void DocumentFormattingController::Reset() {
  // Order matters: the section index and page bounds are set before GetNextColumn opens the first
  // page from them, and ApplySectionLineGrid returns early until formatter_ exists.
  storyPieceTable_ = model_.MainPieceTable();
  layout_.Pages().clear();
  layout_.Counters().Reset();
  currentSectionIndex_ = 0;
  nextAreaIndex_ = 0;
  nextColumnIndex_ = 0;
  nextPageOrdinalType_ = SectionStartType::Continuous;
  firstPageOfSection_ = true;
  nextSection_ = false;
  finished_ = false;
  columnsBounds_.clear();
  CalculatePageBounds();
  GetNextColumn();
  endNotes_.clear();
  nextEndNote_ = 0;
  endNotesCollected_ = false;
  carriedFootNote_.reset();
  formatter_ = std::make_unique<DocumentFormatter>(model_, *model_.MainPieceTable(), measurer_, *this);
  formatter_->onSectionEnd_ = [this](ParagraphIndex next) { BeginNextSectionFormatting(next); };
  ApplySectionLineGrid();
}

bool DocumentFormattingController::InMainStory() const noexcept {
  // A null story piece table counts as the main story.
  return storyPieceTable_ == nullptr || storyPieceTable_ == model_.MainPieceTable();
}

const Row* DocumentFormattingController::FirstRow(const Page& page) {
  // Null when the page has no area, its first area has no column, or that column has no row.
  if (page.areas.empty() || page.areas.front().columns.empty()) return nullptr;
  const Column& column = page.areas.front().columns.front();
  return column.rows.empty() ? nullptr : &column.rows.front();
}

std::pair<ParagraphIndex, bool> DocumentFormattingController::PageStart(const Page& page) const {
  // Answers where a page's main text begins and whether it begins at a paragraph's first row. Only
  // a main-story first area counts; otherwise the answer is -1.
  if (page.areas.empty() || page.areas.front().pieceTable != model_.MainPieceTable() ||
      page.areas.front().columns.empty())
    return {-1, false};
  const Column& column = page.areas.front().columns.front();
  const Row* row = column.rows.empty() ? nullptr : &column.rows.front();
  const TableViewInfo* table = column.tables.empty() ? nullptr : column.tables.front().get();
  // A table at or above the first row starts the page, answered by its start paragraph and never
  // as clean.
  if (table && (!row || table->Top() <= row->bounds.y)) {
    const Table* model = table->table;
    return {model ? model->GetStartParagraphIndex() : -1, false};
  }
  if (!row) return {-1, false};
  return {row->paragraphIndex, (row->processingFlags & static_cast<uint16_t>(RowProcessingFlag::FirstParagraphRow)) != 0};
}

ParagraphIndex DocumentFormattingController::ResetFrom(ParagraphIndex paragraphIndex) {
  PieceTable& main = *model_.MainPieceTable();
  const ParagraphIndex count = main.Paragraphs().Count();
  // With no paragraphs the index becomes 0.
  paragraphIndex = std::clamp(paragraphIndex, 0, std::max(0, count - 1));
  // A table is laid out again from its start.
  if (count > 0)
    if (TableCell* cell = main.Paragraphs()[paragraphIndex]->GetCell()) {
      // A paragraph in a table restarts from the outermost table's first paragraph.
      Table* table = cell->GetTable();
      while (table->GetParentCell()) table = table->GetParentCell()->GetTable();
      paragraphIndex = table->GetStartParagraphIndex();
    }
  auto& pages = layout_.Pages();
  // The last page starting at or before the paragraph, then back to one that starts cleanly.
  size_t page = pages.size();
  // Finds the last page whose start is at or before the paragraph. For example, pages starting at
  // paragraphs 0, 5 and 12 with paragraph 7 leave `page` at 1; with no such page it ends at 0.
  while (page > 0) {
    const auto [start, clean] = PageStart(*pages[page - 1]);
    --page;
    if (start >= 0 && start <= paragraphIndex) break;
  }
  // Walks back from that page until one starts cleanly; page 0 is never tested, since it means
  // starting over.
  while (page > 0) {
    const auto [start, clean] = PageStart(*pages[page]);
    // The first row's spacing before is laid out as it stands (it may have moved on to the page
    // without it, or collapsed with the paragraph before). A page the changed paragraph starts
    // will not do: the paragraph may have been sent on whole (orphan control, lines kept
    // together, or its spacing) and fit at the foot of the page before once it changed.
    const bool unchangedTop = FirstRow(*pages[page]) && start >= 0 && start < paragraphIndex;
    // A page that goes on with a footnote from the page before starts cleanly only with it.
    if (clean && unchangedTop && !pages[page]->footNoteContinued) {
      // A paragraph kept with this one may have been moved here; start before it.
      Paragraph* previous = start > 0 ? main.Paragraphs()[start - 1] : nullptr;
      // Accepts the page unless the paragraph before its start keeps with next, in which case the
      // search goes on one page back.
      if (!previous || !previous->GetMergedParagraphFormatting().GetKeepWithNext()) break;
    }
    --page;
  }
  if (page == 0) {
    // No page qualifies, so the whole layout starts over from the first paragraph.
    Reset();
    return 0;
  }
  const Page& old = *pages[page];
  const ParagraphIndex start = PageStart(old).first;
  // The kept page's first row keeps its spacing before; -1 when the page has no first row.
  const int32_t firstSpacingBefore = FirstRow(old) ? FirstRow(old)->spaceBefore : -1;
  const int32_t sectionIndex = old.areas.front().sectionIndex;
  const bool firstPageOfSection = old.firstPageOfSection;
  // Freeing hundreds of pages would cost more than laying one out again: the pages cut off are
  // freed a few at a time as layout goes on.
  for (size_t i = page; i < pages.size(); ++i) retiredPages_.push_back(std::move(pages[i]));
  pages.resize(page);
  // Note counters forget positions from the restart page on, so notes before it keep their numbers
  // and later ones are numbered again.
  layout_.Counters().ResetFrom(main.Paragraphs()[start]->GetLogPosition());
  storyPieceTable_ = &main;
  currentSectionIndex_ = sectionIndex;
  ApplySectionLineGrid();
  nextAreaIndex_ = 0;
  nextColumnIndex_ = 0;
  nextSection_ = false;
  firstPageOfSection_ = firstPageOfSection;
  const SectionStartType startType = GetGeneralSectionInfo(*model_.Sections()[sectionIndex]).StartType();
  // A section's first page with an odd or even start gets that start type back, so the page opened
  // next can receive a blank page before it as on the first pass.
  nextPageOrdinalType_ = firstPageOfSection && (startType == SectionStartType::OddPage || startType == SectionStartType::EvenPage)
                             ? startType
                             : SectionStartType::Continuous;
  finished_ = false;
  endNotes_.clear();
  nextEndNote_ = 0;
  endNotesCollected_ = false;
  carriedFootNote_.reset();
  columnsBounds_.clear();
  CalculatePageBounds();
  // Reopens a page after the kept ones, completing the last kept page first.
  GetNextColumn();
  formatter_ = std::make_unique<DocumentFormatter>(model_, main, measurer_, *this);
  formatter_->onSectionEnd_ = [this](ParagraphIndex next) { BeginNextSectionFormatting(next); };
  // The new formatter starts at the restart paragraph and forces the saved spacing before onto its
  // first row.
  formatter_->BeginParagraphFormattingFrom(start);
  formatter_->RowFormatter().OverrideNextSpacingBefore(firstSpacingBefore);
  return start;
}

void DocumentFormattingController::CalculatePageBounds() {
  const Section& section = *model_.Sections()[currentSectionIndex_];
  const auto& converter = model_.LayoutUnitConverter();
  // Page size and margins are converted to layout units. Top and bottom margins are taken as
  // magnitudes, whatever their sign.
  const PageInfo& page = GetPageInfo(section);
  const MarginsInfo& margins = GetMarginsInfo(section);
  pageBounds_ = {0, 0, converter.ToLayoutUnits(page.Width()), converter.ToLayoutUnits(page.Height())};
  const int32_t left = converter.ToLayoutUnits(margins.Left());
  const int32_t top = converter.ToLayoutUnits(std::abs(margins.Top()));
  const int32_t right = pageBounds_.width - converter.ToLayoutUnits(margins.Right());
  const int32_t bottom = pageBounds_.height - converter.ToLayoutUnits(std::abs(margins.Bottom()));
  // A page smaller than its margins still has a body of one unit, so that layout advances.
  pageClientBounds_ = {left, top, std::max(1, right - left), std::max(1, bottom - top)};
}

void DocumentFormattingController::CalculateColumnsBounds() {
  const Section& section = *model_.Sections()[currentSectionIndex_];
  const auto& converter = model_.LayoutUnitConverter();
  const ColumnsInfo& columns = GetColumnsInfo(section);
  // Header and footer layout may have changed the current page's client bounds; before any page
  // exists, the section's own bounds are used.
  const int32_t areaWidth = currentPageClientBounds_.width > 0 ? currentPageClientBounds_.width : pageClientBounds_.width;
  columnsBounds_.clear();
  columnsBoundsWidth_ = areaWidth;
  const int32_t count = std::max(1, columns.ColumnCount());
  // Equal columns split the width left after the gaps. With a width of 901, three columns and gaps
  // of 50, the width is 801: columns of 267 at x 0, 317 and 634.
  if (columns.EqualWidthColumns() && count > 1) {
    const int32_t spacing = converter.ToLayoutUnits(columns.Space());
    const int32_t width = areaWidth - spacing * (count - 1);
    int32_t x = 0;
    for (int32_t i = 0; i < count; ++i) {
      // Zero or negative columns still get one unit, so that every row advances.
      const int32_t w = std::max(1, width / count + (i < width % count ? 1 : 0));
      columnsBounds_.push_back({x, w});
      x += w + spacing;
    }
    return;
  }
  if (columns.EqualWidthColumns() || columns.Columns().empty()) {
    // Equal widths with one column, or no column list, give one column as wide as the area.
    columnsBounds_.push_back({0, std::max(1, areaWidth)});
    return;
  }
  // Explicit columns take the widths and following spaces the section gives, placed left to right.
  int32_t x = 0;
  for (const ColumnInfo& column : columns.Columns()) {
    const int32_t w = std::max(1, converter.ToLayoutUnits(column.Width()));
    columnsBounds_.push_back({x, w});
    x += w + converter.ToLayoutUnits(column.Space());
  }
}

// Always the last column of the last area of the last page.
Column& DocumentFormattingController::CurrentColumn() { return LastPage().areas.back().columns.back(); }

Column& DocumentFormattingController::GetNextColumn() {
  // Index 0 means the previous columns are used up: a new area, and maybe a new page, is opened
  // first.
  if (nextColumnIndex_ == 0) GetNextPageArea();
  if (columnsBounds_.empty()) CalculateColumnsBounds();
  PageArea& area = LastPage().areas.back();
  // Wraps round the section's columns. With two columns the calls open columns 0 and 1, then the
  // third call starts a new area.
  const size_t index = static_cast<size_t>(nextColumnIndex_) % columnsBounds_.size();
  Column column;
  column.bounds = {area.bounds.x + columnsBounds_[index].first, area.bounds.y, columnsBounds_[index].second,
                   area.bounds.height};
  nextColumnIndex_ = static_cast<int32_t>((index + 1) % columnsBounds_.size());
  area.columns.push_back(std::move(column));
  return area.columns.back();
}

Column& DocumentFormattingController::GetNextPageColumn() {
  // Resetting both indices forces a new page through GetNextPageArea.
  nextColumnIndex_ = 0;
  nextAreaIndex_ = 0;
  return GetNextColumn();
}

PageArea& DocumentFormattingController::GetNextPageArea() {
  LayoutRectangle bounds;
  // A positive nextAreaIndex_ asks for a new area below the page's last one on the same page.
  if (nextAreaIndex_ > 0 && !layout_.Pages().empty()) {
    // Below the page's last area, which ends where its content does.
    PageArea& above = LastPage().areas.back();
    int32_t bottom = above.bounds.y;
    for (const Column& column : above.columns) bottom = std::max(bottom, ContentBottom(column));
    // The area above shrinks to its content, and its columns with it.
    above.bounds.height = bottom - above.bounds.y;
    for (Column& column : above.columns) column.bounds.height = above.bounds.height;
    bounds = currentPageClientBounds_;
    bounds.height = currentPageClientBounds_.Bottom() - bottom;
    bounds.y = bottom;
    // With no room left below, a new page is opened instead.
    if (bounds.height <= 0) nextAreaIndex_ = 0;
  }
  if (nextAreaIndex_ == 0 || layout_.Pages().empty()) {
    GetNextPage();
    bounds = currentPageClientBounds_;
  }
  // Each call consumes the request; the next area is on a new page unless a caller asks again.
  nextAreaIndex_ = 0;
  PageArea area;
  area.bounds = bounds;
  area.sectionIndex = currentSectionIndex_;
  area.pieceTable = storyPieceTable_ ? storyPieceTable_ : model_.MainPieceTable();
  LastPage().areas.push_back(std::move(area));
  return LastPage().areas.back();
}

Page& DocumentFormattingController::GetNextPage() {
  if (!layout_.Pages().empty()) {
    // The page being left gets its footnotes placed and is marked complete; an odd or even section
    // start may then add a blank page before the new one.
    CompleteCurrentPageFormatting();
    AddBlankPageForSectionStart();
  }
  footNotesHeight_ = 0;
  // The new page is a section's first when a section just began or the controller was reset or
  // restarted at one.
  const bool first = nextSection_ || firstPageOfSection_;
  auto page = std::make_unique<Page>();
  page->bounds = pageBounds_;
  page->clientBounds = pageClientBounds_;
  page->pageIndex = static_cast<int32_t>(layout_.Pages().size());
  page->pageOrdinal = NextPageOrdinal(first);
  page->numPages = model_.ExtendedProperties().pages;
  nextPageOrdinalType_ = SectionStartType::Continuous;
  layout_.Pages().push_back(std::move(page));
  Page& added = *layout_.Pages().back();
  added.firstPageOfSection = first;
  // Headers and footers are laid out before the body bounds are taken, because they can shrink the
  // page's client bounds.
  FormatHeaderFooter(added, true, first);
  FormatHeaderFooter(added, false, first);
  currentPageClientBounds_ = added.clientBounds;
  // Columns are recomputed when the body width differs from the one they were made for.
  if (columnsBoundsWidth_ != currentPageClientBounds_.width) columnsBounds_.clear();
  nextSection_ = false;
  firstPageOfSection_ = false;
  // The rest of a note carried from the previous page opens this page's notes and reserves their
  // height at once.
  if (carriedFootNote_) {
    footNotesHeight_ = FootNoteSeparatorHeight(*carriedFootNote_) + carriedFootNote_->bounds.height;
    added.footNotes.push_back(std::move(*carriedFootNote_));
    added.footNoteContinued = true;
    carriedFootNote_.reset();
  }
  // During layout the page count only grows; FinishDocument sets the final one.
  layout_.SetPageCount(std::max(layout_.GetPageCount(), static_cast<int32_t>(layout_.Pages().size())));
  return added;
}

int32_t DocumentFormattingController::NextPageOrdinal(bool firstOfSection) const {
  const PageNumberingInfo& numbering = GetPageNumberingInfo(*model_.Sections()[currentSectionIndex_]);
  // A section's first page restarting its numbering takes the section's first number; otherwise
  // the number follows the last page's, or is 1 on the first page.
  if (firstOfSection && !numbering.ContinueNumbering()) return numbering.FirstPageNumber();
  return layout_.Pages().empty() ? 1 : LastPage().pageOrdinal + 1;
}

// Odd and even are the page numbers' parity, not the pages' places: a section restarting at 1
// after page 1 starts on the next page, and one restarting at 2 after page 2 gets a blank page
// first (a document's numbers are what a reader of the printed book sees). The blank page takes
// the number after the previous page's, which gives a continued section the parity it asks for.
void DocumentFormattingController::AddBlankPageForSectionStart() {
  const SectionStartType start = nextPageOrdinalType_;
  // Only odd- and even-page starts can need a blank page.
  if (start != SectionStartType::OddPage && start != SectionStartType::EvenPage) return;
  const bool wantsOdd = start == SectionStartType::OddPage;
  // One blank page at most: after a restart no second one would change the parity.
  if (LastPage().blank || (NextPageOrdinal(true) % 2 != 0) == wantsOdd) return;
  const Page& previous = LastPage();
  auto page = std::make_unique<Page>();
  page->bounds = previous.bounds;
  page->clientBounds = previous.clientBounds;
  page->pageIndex = static_cast<int32_t>(layout_.Pages().size());
  page->pageOrdinal = previous.pageOrdinal + 1;
  page->numPages = model_.ExtendedProperties().pages;
  page->blank = true;
  const int32_t section = currentSectionIndex_;
  // The blank page's header and footer come from the previous page's section, and the current
  // section is restored afterwards.
  if (!previous.areas.empty()) currentSectionIndex_ = previous.areas.back().sectionIndex;
  layout_.Pages().push_back(std::move(page));
  Page& added = LastPage();
  FormatHeaderFooter(added, true, false);
  FormatHeaderFooter(added, false, false);
  // A blank page has no body, so its layout is complete at once.
  added.primaryFormattingComplete = true;
  currentSectionIndex_ = section;
}

void DocumentFormattingController::CompleteCurrentPageFormatting() {
  // Footnotes are moved to the page bottom before the page is marked complete.
  PlaceFootNotes(LastPage());
  LastPage().primaryFormattingComplete = true;
}

int32_t DocumentFormattingController::ColumnBottomLimit(const Column& column) const {
  int32_t bottom = column.bounds.Bottom();
  // Room reserved for the page's footnotes raises the limit above the column's own bottom.
  if (footNotesHeight_ > 0) bottom = std::min(bottom, currentPageClientBounds_.Bottom() - footNotesHeight_);
  return bottom;
}

bool DocumentFormattingController::CanFitRow(const Column& column, int32_t rowTop, int32_t rowHeight) const {
  // The first row of a column always fits, so each column takes at least one row.
  if (column.rows.empty()) return true;
  int32_t bottom = column.bounds.Bottom();
  if (footNotesHeight_ > 0) bottom = std::min(bottom, currentPageClientBounds_.Bottom() - footNotesHeight_);
  return rowTop + rowHeight <= bottom;
}

// Footnotes go to the bottom of the page that holds their references; the body gives up the room.
void DocumentFormattingController::OnRowEnded(const Row& row) {
  // Only rows flagged with footnote references in the main story lay out notes.
  if (!(row.processingFlags & static_cast<uint16_t>(RowProcessingFlag::ContainsFootNotes))) return;
  if (storyPieceTable_ != model_.MainPieceTable()) return;
  PieceTable& main = *model_.MainPieceTable();
  Page& page = LastPage();
  for (const Box& box : row.boxes) {
    if (box.type != BoxType::LayoutDependentTextBox) continue;
    const TextRunBase* run = main.Runs()[box.start.runIndex];
    if (run->Kind() != RunKind::FootNote) continue;
    const int32_t noteIndex = static_cast<const FootNoteRun*>(run)->NoteIndex();
    // References to notes the model does not hold, or holding no piece table, are skipped.
    if (noteIndex < 0 || noteIndex >= static_cast<int32_t>(model_.FootNotes().size())) continue;
    PieceTable* notePieceTable = model_.FootNotes()[static_cast<size_t>(noteIndex)]->GetPieceTable();
    if (!notePieceTable) continue;
    // The reference's number comes from the counter by its position, so the note's mark matches
    // it.
    const std::u16string number = GetLayoutDependentText(box.start.runIndex);
    PageArea area;
    area.sectionIndex = currentSectionIndex_;
    area.pieceTable = notePieceTable;
    // The area starts at y 0 in a column of a fixed large height; PlaceFootNotes moves it to the
    // page bottom later.
    area.bounds = {currentPageClientBounds_.x, 0, currentPageClientBounds_.width, 0x1FFFFFFF};
    Column column;
    column.bounds = area.bounds;
    area.columns.push_back(std::move(column));
    Column& target = area.columns.back();
    const Section& section = *model_.Sections()[currentSectionIndex_];
    const int32_t pageNumber = page.pageOrdinal;
    // Within the note its own mark shows the reference's number, and page fields show this page's
    // number.
    HeaderFooterColumnHost host(target, [&](RunIndex runIndex) -> std::u16string {
      const RunKind kind = notePieceTable->Runs()[runIndex]->Kind();
      if (kind == RunKind::FootNote || kind == RunKind::EndNote) return number;
      return PageFieldText(*notePieceTable, runIndex, pageNumber, layout_.GetPageCount(),
                           GetPageNumberingInfo(section).NumberingFormat());
    });
    // The note is laid out whole by its own formatter, without going through this controller.
    DocumentFormatter formatter(model_, *notePieceTable, measurer_, host);
    while (formatter.FormatNextRow() != FormattingProcess::Finish) {
    }
    const int32_t height = ContentBottom(target);
    area.bounds.height = target.bounds.height = height;
    // Only the page's first note pays for the separator line above the notes.
    const int32_t separator = page.footNotes.empty() ? FootNoteSeparatorHeight(area) : 0;
    // What does not fit between the row and the page bottom goes on at the top of the next page's
    // notes; the note's first row stays with its reference, whatever room there is.
    const int32_t room = currentPageClientBounds_.Bottom() - footNotesHeight_ - separator - row.bounds.Bottom();
    // A note is split only when none is carried yet, it has more than one row and it holds no
    // table.
    if (height > room && !carriedFootNote_ && target.rows.size() > 1 && target.tables.empty()) {
      size_t kept = 1;
      while (kept < target.rows.size() && target.rows[kept].bounds.Bottom() <= room) ++kept;
      if (kept < target.rows.size()) {
        PageArea rest;
        rest.sectionIndex = area.sectionIndex;
        rest.pieceTable = area.pieceTable;
        Column moved;
        const int32_t top = target.rows[kept].bounds.y;
        for (size_t i = kept; i < target.rows.size(); ++i) {
          Row& carried = target.rows[i];
          // Carried rows move up so the first of them starts at y 0 on the next page.
          ShiftRow(carried, 0, -top);
          moved.rows.push_back(std::move(carried));
        }
        target.rows.resize(kept);
        const int32_t restHeight = ContentBottom(moved);
        moved.bounds = {area.bounds.x, 0, area.bounds.width, restHeight};
        rest.bounds = moved.bounds;
        rest.columns.push_back(std::move(moved));
        carriedFootNote_ = std::move(rest);
        const int32_t keptHeight = ContentBottom(target);
        area.bounds.height = target.bounds.height = keptHeight;
      }
    }
    // The reserved height grows, so later rows on the page stop above all the notes.
    footNotesHeight_ += separator + area.bounds.height;
    page.footNotes.push_back(std::move(area));
  }
}

// The separator line above the first note of a page takes a line of the note's text.
int32_t DocumentFormattingController::FootNoteSeparatorHeight(const PageArea& area) {
  // Zero when the note has no rows.
  if (area.columns.empty() || area.columns.front().rows.empty()) return 0;
  const Row& first = area.columns.front().rows.front();
  return first.bounds.height - first.spaceBefore;
}

void DocumentFormattingController::PlaceFootNotes(Page& page) {
  if (page.footNotes.empty()) return;
  int32_t notes = 0;
  // Notes stack upwards from the client bottom in their order. With a bottom of 3000 and notes 100
  // and 60 high, they land at 2840 and 2940.
  for (const PageArea& area : page.footNotes) notes += area.bounds.height;
  int32_t y = page.clientBounds.Bottom() - notes;
  for (PageArea& area : page.footNotes) {
    const int32_t dy = y - area.bounds.y;
    area.bounds.y = y;
    for (Column& column : area.columns) MoveColumn(column, dy);
    y += area.bounds.height;
  }
}

void DocumentFormattingController::FormatHeaderFooter(Page& page, bool header, bool firstPageOfSection) {
  Section& section = *model_.Sections()[currentSectionIndex_];
  // The first-page flag and the page's parity choose which header or footer object applies.
  SectionHeaderFooterBase* object =
      header ? section.Headers().CalculateActualObject(firstPageOfSection, page.IsEven())
             : section.Footers().CalculateActualObject(firstPageOfSection, page.IsEven());
  if (!object || !object->GetPieceTable()) return;
  PieceTable& pieceTable = *object->GetPieceTable();
  const auto& converter = model_.LayoutUnitConverter();
  const MarginsInfo& margins = GetMarginsInfo(section);
  const int32_t half = page.bounds.height / 2;
  // A header region starts at its offset from the page top; a footer region ends at its offset
  // above the page bottom. Each is half the page high.
  LayoutRectangle available{page.clientBounds.x, 0, page.clientBounds.width, half};
  if (header)
    available.y = converter.ToLayoutUnits(margins.HeaderOffset());
  else
    available.y = page.bounds.height - converter.ToLayoutUnits(margins.FooterOffset()) - half;

  auto area = std::make_shared<HeaderFooterPageArea>();
  area->sectionIndex = currentSectionIndex_;
  area->pieceTable = &pieceTable;
  area->bounds = available;
  Column column;
  // The column is laid out in a fixed large height and trimmed to its content afterwards.
  column.bounds = {available.x, available.y, available.width, 0x1FFFFFFF};
  area->columns.push_back(std::move(column));
  Column& target = area->columns.back();
  const int32_t pageNumber = page.pageOrdinal;
  const NumberingFormat pageFormat = GetPageNumberingInfo(section).NumberingFormat();
  const int32_t numPages = std::max(layout_.GetPageCount(), page.numPages);
  page.headerFooterNumPages = numPages;
  HeaderFooterColumnHost host(target, [&](RunIndex runIndex) {
    return PageFieldText(pieceTable, runIndex, pageNumber, numPages, pageFormat);
  });
  DocumentFormatter formatter(model_, pieceTable, measurer_, host);
  // A header stops at half the page below its offset, a footer where it would pass its offset
  // above the page bottom; the row that crosses the limit goes, unless it is the first.
  const int32_t limit = header ? available.y + half : page.bounds.height - converter.ToLayoutUnits(margins.FooterOffset());
  while (formatter.FormatNextRow() != FormattingProcess::Finish) {
    // The first row always stays, even when it crosses the limit.
    if (target.rows.size() > 1 && target.rows.back().bounds.Bottom() > limit) {
      target.rows.pop_back();
      break;
    }
  }
  const int32_t contentBottom = ContentBottom(target);
  // Never negative, so an empty header or footer has height 0.
  const int32_t contentHeight = std::max(0, contentBottom - available.y);
  if (header) {
    area->contentBounds = {available.x, available.y, available.width, contentHeight};
  } else {
    // A footer grows upwards from its offset above the page bottom.
    const int32_t bottom = page.bounds.height - converter.ToLayoutUnits(margins.FooterOffset());
    // Moves the footer so its content ends on the offset line. With a page height of 3300 and an
    // offset of 150, the content's bottom moves to 3150.
    MoveColumn(target, bottom - contentBottom);
    area->contentBounds = {available.x, bottom - contentHeight, available.width, contentHeight};
  }
  target.bounds.height = contentHeight;
  target.bounds.y = area->contentBounds.y;
  area->bounds = area->contentBounds;
  if (header) {
    // With a non-negative top margin, a header reaching below the body's top pushes the body down;
    // a negative margin leaves the body where the margin puts it.
    if (margins.Top() >= 0 && area->contentBounds.Bottom() > page.clientBounds.y) {
      const int32_t bottom = page.clientBounds.Bottom();
      page.clientBounds.y = area->contentBounds.Bottom();
      // The body keeps its bottom and stays at least one unit high.
      page.clientBounds.height = std::max(1, bottom - page.clientBounds.y);
    }
    page.header = std::move(area);
  } else {
    // A footer reaching above the body's bottom shortens the body, unless the bottom margin is
    // negative.
    if (margins.Bottom() >= 0 && area->contentBounds.y < page.clientBounds.Bottom())
      page.clientBounds.height = std::max(1, area->contentBounds.y - page.clientBounds.y);
    page.footer = std::move(area);
  }
}

std::u16string DocumentFormattingController::GetLayoutDependentText(RunIndex runIndex) {
  // Text depends on the story being laid out: the main story, or an endnote's story while endnotes
  // are formatted.
  PieceTable& pieceTable = storyPieceTable_ ? *storyPieceTable_ : *model_.MainPieceTable();
  const TextRunBase* run = pieceTable.Runs()[runIndex];
  const Section& section = *model_.Sections()[currentSectionIndex_];
  // A note's own mark shows the number of its reference.
  if (&pieceTable != model_.MainPieceTable() && (run->Kind() == RunKind::FootNote || run->Kind() == RunKind::EndNote))
    return currentNoteNumber_;
  if (run->Kind() == RunKind::FootNote || run->Kind() == RunKind::EndNote) {
    const bool endNote = run->Kind() == RunKind::EndNote;
    const FootNoteInfo& info = endNote ? GetEndNoteInfo(section) : GetFootNoteInfo(section);
    // A custom mark from the section's note settings replaces the number.
    if (!info.CustomMark().empty()) return info.CustomMark();
    const int32_t number = layout_.Counters()
                               .GetCounter(endNote ? Counters::kEndNotes : Counters::kFootNotes)
                               .Increment(pieceTable.GetRunLogPosition(runIndex));
    return OrdinalBasedNumberConverter::CreateConverter(info.NumberingFormat())->ConvertNumber(number);
  }
  // Any other field sees the last page's number and the highest page count known so far.
  return PageFieldText(pieceTable, runIndex, LastPage().pageOrdinal,
                       std::max({layout_.GetPageCount(), LastPage().numPages,
                                 static_cast<int32_t>(layout_.Pages().size())}),
                       GetPageNumberingInfo(section).NumberingFormat());
}

void DocumentFormattingController::BalanceColumns(PageArea& area) {
  const size_t count = columnsBounds_.size();
  // Fewer than two columns, an empty area, or line numbers already placed leave the area as it is.
  if (count < 2 || area.columns.empty() || !area.lineNumbers.empty()) return;
  // Only text moves: rows whose notes or breaks tie them to their place, and tables, stay as laid out.
  std::vector<std::pair<Row*, size_t>> rows;
  for (size_t c = 0; c < area.columns.size(); ++c) {
    Column& column = area.columns[c];
    if (!column.tables.empty()) return;
    for (Row& row : column.rows) {
      constexpr uint16_t notes = static_cast<uint16_t>(RowProcessingFlag::ContainsFootNotes) |
                                 static_cast<uint16_t>(RowProcessingFlag::ContainsEndNotes);
      if (row.processingFlags & notes) return;
      for (const Box& box : row.boxes)
        if (box.type == BoxType::PageBreakBox || box.type == BoxType::ColumnBreakBox) return;
      // Each row records the column it was laid out in, modulo the column count, to work out its
      // horizontal shift.
      rows.emplace_back(&row, c % count);
    }
  }
  if (rows.empty()) return;
  // Rows keep the width they were laid out in: columns of other widths (beyond the unit equal
  // columns may differ by) would need them laid out again.
  for (size_t c = 1; c < count; ++c)
    if (std::abs(columnsBounds_[c].second - columnsBounds_[0].second) > 1) return;
  const int32_t top = area.bounds.y;
  // The columns each row lands in, filling columns of height `height` in turn; empty when they do
  // not take all the rows.
  auto fill = [&](int32_t height, std::vector<size_t>* placement) {
    size_t column = 0;
    int32_t used = 0;
    for (const auto& [row, from] : rows) {
      const int32_t h = row->bounds.height;
      // A row opens the next column only when the current one already holds a row and would
      // overflow; a lone row taller than `height` stays.
      if (used > 0 && used + h > height) {
        if (++column >= count) return false;
        used = 0;
      }
      used += h;
      if (placement) placement->push_back(column);
    }
    return true;
  };
  int32_t high = 0, low = 0;
  for (const Column& column : area.columns) high = std::max(high, ContentBottom(column) - top);
  for (const auto& [row, from] : rows) low = std::max(low, row->bounds.height);
  // When the rows do not fit at the tallest current height, the area is left as it is.
  if (!fill(high, nullptr)) return;
  // Binary search for the smallest height that fits. With five rows of 10 and two columns, 30 fits
  // (three and two rows) and 29 does not, so the rows land in columns 0, 0, 0, 1, 1.
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (fill(middle, nullptr)) high = middle;
    else low = middle + 1;
  }
  std::vector<size_t> placement;
  fill(high, &placement);
  // Only the columns that receive rows are kept, up to the last one used.
  std::deque<Column> balanced(static_cast<size_t>(placement.back()) + 1);
  for (size_t c = 0; c < balanced.size(); ++c)
    balanced[c].bounds = {area.bounds.x + columnsBounds_[c].first, top, columnsBounds_[c].second, area.bounds.height};
  std::vector<int32_t> used(balanced.size(), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& row = *rows[i].first;
    const size_t to = placement[i];
    const int32_t dx = columnsBounds_[to].first - columnsBounds_[rows[i].second].first;
    // Shifts each row to its new column and stacks it under the rows already there.
    ShiftRow(row, dx, top + used[to] - row.bounds.y);
    used[to] += row.bounds.height;
    balanced[to].rows.push_back(std::move(row));
  }
  area.columns = std::move(balanced);
}

void DocumentFormattingController::ApplySectionLineGrid() {
  const auto& sections = model_.Sections();
  // Without a formatter, or with a section index out of range, nothing is set.
  if (!formatter_ || currentSectionIndex_ < 0 || currentSectionIndex_ >= sections.Count()) return;
  const GeneralSectionInfo& general = GetGeneralSectionInfo(*sections[currentSectionIndex_]);
  const bool lines = general.GridType() == DocumentGridType::Lines || general.GridType() == DocumentGridType::LinesAndChars;
  // Pitch 0 means no line grid; only line grids with a positive pitch are applied.
  formatter_->RowFormatter().SetLineGridPitch(
      lines && general.GridLinePitch() > 0 ? model_.LayoutUnitConverter().ToLayoutUnits(general.GridLinePitch()) : 0);
}

void DocumentFormattingController::BeginNextSectionFormatting(ParagraphIndex nextParagraph) {
  const SectionIndex index = model_.Sections().LookupSectionIndexByParagraphIndex(nextParagraph);
  // Called by the formatter after each section mark; a paragraph of the same section, or of none,
  // changes nothing.
  if (index < 0 || index == currentSectionIndex_) return;
  // Columns that end where a continuous section begins share their text evenly, so that the new
  // section starts below the shortest layout of it rather than below one full column.
  if (GetGeneralSectionInfo(*model_.Sections()[index]).StartType() == SectionStartType::Continuous &&
      !layout_.Pages().empty() && !LastPage().areas.empty())
    BalanceColumns(LastPage().areas.back());
  // The column counts before and after the switch decide whether a column start opens a new area.
  const int32_t previousColumnCount = static_cast<int32_t>(columnsBounds_.size());
  currentSectionIndex_ = index;
  const Section& section = *model_.Sections()[index];
  const SectionStartType start = GetGeneralSectionInfo(section).StartType();
  ApplySectionLineGrid();
  // The page controller: the parity rule for the next page, the note counters, the page geometry.
  nextPageOrdinalType_ =
      start == SectionStartType::OddPage || start == SectionStartType::EvenPage ? start : SectionStartType::Continuous;
  // Footnote and endnote counters restart at the section's starting number when its settings ask
  // for it.
  if (GetFootNoteInfo(section).NumberingRestartType() == LineNumberingRestart::NewSection)
    layout_.Counters().GetCounter(Counters::kFootNotes).SetNextValue(GetFootNoteInfo(section).StartingNumber());
  if (GetEndNoteInfo(section).NumberingRestartType() == LineNumberingRestart::NewSection)
    layout_.Counters().GetCounter(Counters::kEndNotes).SetNextValue(GetEndNoteInfo(section).StartingNumber());
  CalculatePageBounds();
  nextSection_ = true;
  columnsBounds_.clear();
  CalculateColumnsBounds();
  const int32_t columnCount = static_cast<int32_t>(columnsBounds_.size());
  const bool columnsChanged = columnCount != previousColumnCount;
  // The page areas and columns. A continuous section goes on below the previous one on the same
  // page; a column start with the same columns goes on in the next column.
  switch (start) {
    case SectionStartType::NextPage:
    case SectionStartType::OddPage:
    case SectionStartType::EvenPage:
      nextAreaIndex_ = 0;
      nextColumnIndex_ = 0;
      break;
    case SectionStartType::Continuous:
      // A continuous section goes on in a new area below the previous one. nextSection_ is
      // cleared, so a page it runs onto is not marked first of section.
      nextAreaIndex_ = static_cast<int32_t>(LastPage().areas.size());
      nextColumnIndex_ = 0;
      nextSection_ = false;
      break;
    case SectionStartType::Column:
      // With the same columns, nextColumnIndex_ is left as it is, so layout goes on in the next
      // column, or on a new page after the last column.
      if (columnsChanged) {
        nextAreaIndex_ = static_cast<int32_t>(LastPage().areas.size());
        nextColumnIndex_ = 0;
        nextSection_ = false;
      }
      break;
  }
  // Page starts, and column starts that change the columns, mark the next page as the section's
  // first.
  if (start != SectionStartType::Continuous && !(start == SectionStartType::Column && !columnsChanged))
    firstPageOfSection_ = true;
  // The rows: what came after the previous paragraph is forgotten; the next row opens the next column.
  formatter_->RowFormatter().BeginSectionFormatting(false);
  Column& next = GetNextColumn();
  // Rows of the new section start at the top of the column just opened.
  formatter_->RowFormatter().SetCurrentRowTop(next.bounds.y);
}

FormattingProcess DocumentFormattingController::FormatNextRow() {
  // Frees one page cut off by ResetFrom per call, spreading the cost over layout.
  if (!retiredPages_.empty()) retiredPages_.pop_back();
  if (finished_) return FormattingProcess::Finish;
  FormattingProcess result = formatter_->FormatNextRow();
  if (result == FormattingProcess::Finish) {
    // After the main story, each endnote is laid out as its own story; the document finishes only
    // when none is left.
    if (BeginNextEndNote()) return FormattingProcess::Continue;
    FinishDocument();
  }
  return result;
}

bool DocumentFormattingController::BeginNextEndNote() {
  PieceTable& main = *model_.MainPieceTable();
  // The notes are collected once, when the main story ends, so every reference already has its
  // number.
  if (!endNotesCollected_) {
    endNotesCollected_ = true;
    const auto& notes = model_.EndNotes();
    std::vector<bool> seen(notes.size(), false);
    const RunIndex count = main.Runs().Count();
    for (RunIndex i = 0; i < count; ++i) {
      const TextRunBase* run = main.Runs()[i];
      // Only visible references count; a note referenced twice, out of range, or holding no piece
      // table is skipped.
      if (run->Kind() != RunKind::EndNote || !main.VisibleTextFilter().IsRunVisible(i)) continue;
      const int32_t index = static_cast<const EndNoteRun*>(run)->NoteIndex();
      if (index < 0 || index >= static_cast<int32_t>(notes.size()) || seen[static_cast<size_t>(index)] ||
          !notes[static_cast<size_t>(index)]->GetPieceTable())
        continue;
      seen[static_cast<size_t>(index)] = true;
      // The number the reference was given where it was laid out.
      endNotes_.emplace_back(index, GetLayoutDependentText(i));
    }
  }
  // False once every collected note has been laid out.
  if (nextEndNote_ >= endNotes_.size()) return false;
  const auto& [index, number] = endNotes_[nextEndNote_++];
  storyPieceTable_ = model_.EndNotes()[static_cast<size_t>(index)]->GetPieceTable();
  currentNoteNumber_ = number;
  // Below what is on the page, in the last section's columns.
  nextAreaIndex_ = 1;
  nextColumnIndex_ = 0;
  GetNextColumn();
  formatter_ = std::make_unique<DocumentFormatter>(model_, *storyPieceTable_, measurer_, *this);
  return true;
}

void DocumentFormattingController::NumberLines() {
  PieceTable& main = *model_.MainPieceTable();
  const FontInfo* font = nullptr;
  int32_t next = 1;
  int32_t numberedSection = -1;
  // Runs over all pages after layout; an area outside the main story gets no numbers.
  for (auto& page : layout_.Pages()) {
    bool pageStarted = false;
    for (PageArea& area : page->areas) {
      area.lineNumbers.clear();
      if (area.pieceTable != &main) continue;
      const Section& section = *model_.Sections()[area.sectionIndex];
      const LineNumberingInfo& info = GetLineNumberingInfo(section);
      if (info.Step() <= 0) {
        // A section without line numbers breaks the run, so the next numbered area restarts when
        // its type is to restart per section or never.
        numberedSection = -1;
        continue;
      }
      // New page restarts at a page's first numbered area, new section when the section changes,
      // and otherwise only at the first numbered area after a break.
      const bool restart = info.NumberingRestartType() == LineNumberingRestart::NewPage ? !pageStarted
                           : info.NumberingRestartType() == LineNumberingRestart::NewSection
                               ? numberedSection != area.sectionIndex
                               : numberedSection < 0;
      if (restart) next = std::max(1, info.StartingLineNumber());
      pageStarted = true;
      numberedSection = area.sectionIndex;
      // The font is looked up once and serves every number in the document.
      if (!font) {
        // The line number style's font, else the document's default one.
        MergedCharacterProperties merged;
        if (const CharacterStyle* style = model_.CharacterStyles().GetStyleByName(u"Line Number"))
          merged = style->GetMergedWithDefaultCharacterProperties();
        else
          merged = model_.CharacterStyles().GetDefaultItem()->GetMergedWithDefaultCharacterProperties();
        // Script is reset, so a style with sub- or superscript does not shrink the numbers.
        merged.info.SetScript(CharacterFormattingScript::Normal);
        font = &measurer_.Fonts().GetFontInfo(merged.info);
      }
      // A distance of nothing stands for a quarter inch.
      const int32_t distance = info.Distance() > 0 ? model_.LayoutUnitConverter().ToLayoutUnits(info.Distance())
                                                   : measurer_.UnitsPerInch() / 4;
      for (size_t c = 0; c < area.columns.size(); ++c) {
        Column& column = area.columns[c];
        for (size_t r = 0; r < column.rows.size(); ++r) {
          Row& row = column.rows[r];
          Paragraph* paragraph = row.paragraphIndex >= 0 && row.paragraphIndex < main.Paragraphs().Count()
                                     ? main.Paragraphs()[row.paragraphIndex]
                                     : nullptr;
          if (!paragraph || paragraph->GetCell() != nullptr ||
              paragraph->GetMergedParagraphFormatting().GetSuppressLineNumbers()) {
            // Rows outside a main paragraph, in tables, or in paragraphs that suppress numbers get
            // -next and do not advance it.
            row.lineNumber = -next;
            continue;
          }
          const int32_t number = next++;
          // Numbers off the step are kept negative and get no box. With step 5, rows 1 to 4 hold
          // -1 to -4 and row 5 shows 5.
          row.lineNumber = number % info.Step() == 0 ? number : -number;
          if (row.lineNumber <= 0) continue;
          std::u16string text;
          // Decimal digits are ASCII, so each char widens directly to a UTF-16 unit.
          for (char c8 : std::to_string(number)) text.push_back(static_cast<char16_t>(c8));
          LineNumberBox line;
          line.box.type = BoxType::LineNumberBox;
          line.box.font = font;
          line.box.text = &measurer_.MeasureText(text, *font);
          const int32_t width = line.box.text->Width();
          // The number ends `distance` left of its column and takes the font's line height.
          line.box.bounds = {column.bounds.x - distance - width, row.bounds.y, width, font->Height()};
          line.columnIndex = static_cast<int32_t>(c);
          line.rowIndex = static_cast<int32_t>(r);
          area.lineNumbers.push_back(line);
        }
      }
    }
  }
}

void DocumentFormattingController::FinishDocument() {
  // The rest of a footnote from the last page still needs a page of its own.
  if (carriedFootNote_) GetNextPageColumn();
  // finished_ makes every later FormatNextRow answer Finish at once.
  finished_ = true;
  CompleteCurrentPageFormatting();
  NumberLines();
  const int32_t count = static_cast<int32_t>(layout_.Pages().size());
  layout_.SetPageCount(count);
  // Every page gets the final count.
  for (auto& page : layout_.Pages()) page->numPages = count;
  // Headers and footers that show the page count were laid out before it was known.
  // Page fields in table cells count as well (footers often put "Page X of Y" in a table).
  auto columnShowsPageCount = [](const Column& column, auto& self) -> bool {
    for (const Row& row : column.rows)
      for (const Box& box : row.boxes)
        if (box.type == BoxType::LayoutDependentTextBox) return true;
    for (const auto& table : column.tables)
      for (const auto& cell : table->cells)
        if (self(cell->content, self)) return true;
    return false;
  };
  auto showsPageCount = [&](const std::shared_ptr<HeaderFooterPageArea>& area) {
    if (!area) return false;
    for (const Column& column : area->columns)
      if (columnShowsPageCount(column, columnShowsPageCount)) return true;
    return false;
  };
  const int32_t sectionIndex = currentSectionIndex_;
  for (auto& page : layout_.Pages()) {
    // Skipped when the page's header and footer were laid out with the final count, or when
    // neither shows a layout-dependent field.
    if (page->headerFooterNumPages == count || (!showsPageCount(page->header) && !showsPageCount(page->footer)))
      continue;
    // The page's own section chooses the same header and footer objects as before; the current
    // section is restored after the loop.
    currentSectionIndex_ = (page->header ? page->header : page->footer)->sectionIndex;
    FormatHeaderFooter(*page, true, page->firstPageOfSection);
    FormatHeaderFooter(*page, false, page->firstPageOfSection);
  }
  currentSectionIndex_ = sectionIndex;
}

void DocumentFormattingController::FormatDocument() {
  // Loops until the controller answers Finish, which includes endnotes and the finishing steps.
  while (FormatNextRow() != FormattingProcess::Finish) {
  }
}

std::unique_ptr<DocumentLayout> FormatDocument(DocumentModel& model, BoxMeasurer& measurer) {
  auto layout = std::make_unique<DocumentLayout>(model);
  // The controller lives only for the call; the returned layout owns the pages.
  DocumentFormattingController controller(model, measurer, *layout);
  controller.FormatDocument();
  return layout;
}

}  // namespace zeda::layout
