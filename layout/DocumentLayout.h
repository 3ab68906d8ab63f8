// Laying a document out into pages: the layout of a model (its pages and counters), the controller
// that hands out pages, page areas and columns as sections ask, headers and footers, and the driver
// that walks a story's paragraphs one row at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "layout/BoxMeasurer.h"
#include "layout/LayoutTree.h"
#include "layout/ParagraphCharacterFormatter.h"
#include "layout/RowFormatter.h"
#include "layout/TableLayout.h"
#include "model/sections/SectionInfos.h"

namespace zeda {
class DocumentModel;
class PieceTable;
class Section;
}  // namespace zeda

namespace zeda::layout {

// Numbers handed out in document order (notes); laying the same position out again gives it the
// number it had.
class Counter {
 public:
  int32_t Increment(DocumentLogPosition position);
  void Reset() {
    items_.clear();
    lastValue_ = 1;
  }
  void ResetFrom(DocumentLogPosition position);
  void SetNextValue(int32_t value) noexcept { lastValue_ = value; }

 private:
  std::vector<std::pair<DocumentLogPosition, int32_t>> items_;
  int32_t lastValue_ = 1;
};

class Counters {
 public:
  static constexpr const char* kFootNotes = "_counter_footnotes";
  static constexpr const char* kEndNotes = "_counter_endnotes";
  Counter& GetCounter(const std::string& name) { return counters_[name]; }
  void Reset() {
    for (auto& [name, counter] : counters_) counter.Reset();
  }
  void ResetFrom(DocumentLogPosition position) {
    for (auto& [name, counter] : counters_) counter.ResetFrom(position);
  }

 private:
  std::map<std::string, Counter> counters_;
};

class DocumentLayout {
 public:
  explicit DocumentLayout(DocumentModel& model) : model_(&model) {}
  DocumentModel& GetDocumentModel() const noexcept { return *model_; }
  std::vector<std::unique_ptr<Page>>& Pages() noexcept { return pages_; }
  const std::vector<std::unique_ptr<Page>>& Pages() const noexcept { return pages_; }
  zeda::layout::Counters& Counters() noexcept { return counters_; }
  // The page count the document prints, the blank pages of odd and even starts among them.
  int32_t GetPageCount() const noexcept { return pageCount_; }
  void SetPageCount(int32_t value) noexcept { pageCount_ = value; }

 private:
  DocumentModel* model_;
  std::vector<std::unique_ptr<Page>> pages_;
  zeda::layout::Counters counters_;
  int32_t pageCount_ = 0;
};

// Walks the paragraphs of one story, a row per call.
class DocumentFormatter {
 public:
  enum class State : uint8_t {
    BeginParagraphFormatting,
    ContinueParagraphFormatting,
    EndParagraphFormatting,
    Final,
  };
  DocumentFormatter(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer, IColumnHost& host);
  // Continue while rows remain; Finish once the story is done.
  FormattingProcess FormatNextRow();
  ParagraphBoxFormatter& RowFormatter() noexcept { return rowFormatter_; }
  // Points the driver before the paragraph, to lay it out next.
  void BeginParagraphFormattingFrom(ParagraphIndex paragraphIndex) {
    paragraphIndex_ = paragraphIndex;
    state_ = State::BeginParagraphFormatting;
  }
  ParagraphIndex CurrentParagraphIndex() const noexcept { return paragraphIndex_; }
  bool IsInsideTable() const noexcept { return tables_.GetIsInsideTable(); }
  // Where the row formatter stands in the current paragraph; none between paragraphs.
  std::optional<FormatterPosition> CurrentRowFormatterPosition() const {
    if (state_ != State::ContinueParagraphFormatting) return std::nullopt;
    return rowFormatter_.CurrentPosition();
  }
  // Called when a paragraph ending with a section mark is followed by another paragraph.
  std::function<void(ParagraphIndex nextParagraph)> onSectionEnd_;

 private:
  DocumentModel& model_;
  PieceTable& pieceTable_;
  ParagraphCharacterFormatter characterFormatter_;
  TablesController tables_;
  ParagraphBoxFormatter rowFormatter_;
  ParagraphBoxCollection boxes_;
  ParagraphIndex paragraphIndex_ = 0;
  State state_ = State::BeginParagraphFormatting;
};

// Lays out the main text into pages: pages, page areas and columns as the sections ask, with the
// headers and footers of each page.
class DocumentFormattingController final : public IColumnHost {
 public:
  DocumentFormattingController(DocumentModel& model, BoxMeasurer& measurer, DocumentLayout& layout);
  ~DocumentFormattingController() override;

  // Formats the whole main story.
  void FormatDocument();
  // Cuts the layout back to the start of the page where paragraph `paragraphIndex` (or the table
  // holding it) is laid out, or of an earlier page when that one does not start with a whole
  // paragraph, and goes on from there. Pages before it are kept as they are. Answers the first
  // paragraph laid out again.
  ParagraphIndex ResetFrom(ParagraphIndex paragraphIndex);
  bool IsFinished() const noexcept { return finished_; }
  // Endnotes are laid out after the main text, each a story of its own.
  bool InMainStory() const noexcept;
  DocumentFormatter& Formatter() noexcept { return *formatter_; }
  // One row; Finish when the document is done.
  FormattingProcess FormatNextRow();

  Column& CurrentColumn() override;
  Column& GetNextColumn() override;
  Column& GetNextPageColumn() override;
  bool SupportsBreaks() const override { return true; }
  bool IsMainStory() const override { return true; }
  std::u16string GetLayoutDependentText(RunIndex runIndex) override;
  bool CanFitRow(const Column& column, int32_t rowTop, int32_t rowHeight) const override;
  int32_t ColumnBottomLimit(const Column& column) const override;
  void OnRowEnded(const Row& row) override;

 private:
  void PlaceFootNotes(Page& page);
  static int32_t FootNoteSeparatorHeight(const PageArea& area);
  void Reset();
  // The first paragraph of the main text laid out on the page, and whether the page starts with its
  // first row (not inside a table, not a paragraph continued from the page before); -1 when none.
  std::pair<ParagraphIndex, bool> PageStart(const Page& page) const;
  void BeginNextSectionFormatting(ParagraphIndex nextParagraph);
  void CalculatePageBounds();
  void CalculateColumnsBounds();
  Page& GetNextPage();
  // The number the next page takes; `firstOfSection` when it starts the current section.
  int32_t NextPageOrdinal(bool firstOfSection) const;
  // Puts the empty page an odd or even start asks for before the section's first page, when the
  // number that page would take has the wrong parity.
  void AddBlankPageForSectionStart();
  PageArea& GetNextPageArea();
  void CompleteCurrentPageFormatting();
  void FormatHeaderFooter(Page& page, bool header, bool firstPageOfSection);
  void FinishDocument();
  // Numbers the rows of the main text as each section's line numbering asks, and puts the numbers
  // shown beside them into their page areas.
  void NumberLines();
  // Endnotes follow the main text, each in an area of its own story below what came before; false
  // when none is left.
  bool BeginNextEndNote();
  Page& LastPage() { return *layout_.Pages().back(); }
  const Page& LastPage() const { return *layout_.Pages().back(); }

  DocumentModel& model_;
  BoxMeasurer& measurer_;
  DocumentLayout& layout_;
  std::unique_ptr<DocumentFormatter> formatter_;
  // Pages cut off by ResetFrom, not yet freed.
  std::vector<std::unique_ptr<Page>> retiredPages_;

  int32_t currentSectionIndex_ = 0;
  // The row formatter follows the current section's document grid.
  void ApplySectionLineGrid();
  static const Row* FirstRow(const Page& page);
  // Spreads the text of a multi-column area evenly over its columns.
  void BalanceColumns(PageArea& area);
  LayoutRectangle pageBounds_;
  LayoutRectangle pageClientBounds_;
  LayoutRectangle currentPageClientBounds_;
  // 0: the next area opens a new page; n > 0: it goes below area n of the current page.
  int32_t nextAreaIndex_ = 0;
  int32_t nextColumnIndex_ = 0;
  // Left edges and widths of the section's columns, relative to the area.
  std::vector<std::pair<int32_t, int32_t>> columnsBounds_;
  int32_t columnsBoundsWidth_ = -1;
  SectionStartType nextPageOrdinalType_ = SectionStartType::Continuous;
  bool firstPageOfSection_ = true;
  bool nextSection_ = false;
  bool finished_ = false;
  // The room the footnotes referred to on the current page take at its bottom.
  int32_t footNotesHeight_ = 0;
  // The rows of a footnote that did not fit on its reference's page, for the top of the next
  // page's notes.
  std::optional<PageArea> carriedFootNote_;
  // The story whose rows are being laid out: the main text, then each endnote in turn.
  PieceTable* storyPieceTable_ = nullptr;
  // Endnotes referred to by the main text, in order, with their numbers; the next one to lay out.
  std::vector<std::pair<int32_t, std::u16string>> endNotes_;
  size_t nextEndNote_ = 0;
  bool endNotesCollected_ = false;
  std::u16string currentNoteNumber_;
};

// Lays a model's main text out from the start.
std::unique_ptr<DocumentLayout> FormatDocument(DocumentModel& model, BoxMeasurer& measurer);

}  // namespace zeda::layout
