// A formatting controller whose rows are made up, over a real model: paragraph p has 1 + version[p] % 3
// rows, each an even slice of its text, and a page takes a fixed number of rows. A test "edits" a
// paragraph by changing its version while it holds the layout token; a row remembers the version it
// was laid out with, so a row that a lost restart left behind shows.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "layout/BackgroundFormatter.h"
#include "model/tables/Table.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"

namespace zeda::layout::testing {

struct FakeRow {
  ParagraphIndex paragraph = 0;
  int32_t row = 0;
  int32_t version = 0;
  bool operator==(const FakeRow&) const = default;
};

// For test failure messages: paragraph.row@version.
inline void PrintTo(const FakeRow& row, std::ostream* out) {
  *out << row.paragraph << '.' << row.row << '@' << row.version;
}

class FakeLayoutFormatter final : public ILayoutFormatter {
 public:
  FakeLayoutFormatter(PieceTable& pieceTable, int32_t rowsPerPage = 4)
      : versions(pieceTable.GetParagraphCount(), 0), pieceTable_(pieceTable), rowsPerPage_(rowsPerPage) {}

  // The "content" of each paragraph; changed only by the thread holding the layout token.
  std::vector<int32_t> versions;
  // How long a row takes.
  std::chrono::microseconds rowTime{0};
  // Read by any thread.
  std::atomic<int32_t> rowsFormatted{0};
  std::atomic<int32_t> pagesFinished{0};
  // Rows laid out by any thread but the one that made the fake.
  std::atomic<int32_t> rowsOffCreatingThread{0};

  // The layout, for the thread holding the token.
  std::vector<std::vector<FakeRow>> pageRows;
  // What each page looked like when it was last finished.
  std::vector<std::vector<FakeRow>> finishedRows;
  int32_t resetFromCalls = 0;

  int32_t RowsOf(ParagraphIndex p) const { return 1 + versions[p] % 3; }
  bool InTable(ParagraphIndex p) const { return pieceTable_.Paragraphs()[p]->GetCell() != nullptr; }
  DocumentLogPosition RowStart(ParagraphIndex p, int32_t row) const {
    const Paragraph* paragraph = pieceTable_.Paragraphs()[p];
    return paragraph->GetLogPosition() + (paragraph->Length() - 1) * row / RowsOf(p);
  }

  PieceTable& GetPieceTable() const override { return pieceTable_; }

  FormattingProcess FormatNextRow() override {
    if (finished_) return FormattingProcess::Finish;
    if (rowTime.count() > 0) std::this_thread::sleep_for(rowTime);
    if (pageRows.empty() || static_cast<int32_t>(pageRows.back().size()) == rowsPerPage_) {
      if (!pages_.empty()) CompletePage(false);
      pages_.push_back(std::make_unique<Page>());
      pages_.back()->pageIndex = static_cast<int32_t>(pages_.size()) - 1;
      pageRows.emplace_back();
      finishedRows.emplace_back();
    }
    pageRows.back().push_back({paragraph_, row_, versions[paragraph_]});
    rowsFormatted.fetch_add(1);
    if (std::this_thread::get_id() != creatingThread_) rowsOffCreatingThread.fetch_add(1);
    if (++row_ < RowsOf(paragraph_)) return FormattingProcess::Continue;
    if (paragraph_ + 1 == pieceTable_.GetParagraphCount()) {
      finished_ = true;
      CompletePage(true);
      return FormattingProcess::Finish;
    }
    ++paragraph_;
    row_ = 0;
    return FormattingProcess::ContinueFromParagraph;
  }
  ParagraphIndex CurrentParagraphIndex() const override { return paragraph_; }
  FormatterPosition CurrentRowFormatterPosition() const override {
    const DocumentModelPosition at = DocumentModelPosition::FromLogPosition(
        &pieceTable_, finished_ ? pieceTable_.Paragraphs()[paragraph_]->GetEndLogPosition() : RowStart(paragraph_, row_));
    return {at.runIndex, at.GetRunOffset()};
  }
  bool IsInsideTable() const override {
    if (finished_ || !InTable(paragraph_)) return false;
    return row_ > 0 || (paragraph_ > 0 && InTable(paragraph_ - 1));
  }
  void BeginParagraphFormattingFrom(ParagraphIndex paragraphIndex) override {
    paragraph_ = paragraphIndex;
    row_ = 0;
    finished_ = false;
  }
  void SetMeasurer(BoxMeasurer&) override {}

  void Reset() override {
    pages_.clear();
    pageRows.clear();
    finishedRows.clear();
    BeginParagraphFormattingFrom(0);
  }
  DocumentModelPosition ResetFrom(const DocumentModelPosition& from) override {
    ++resetFromCalls;
    for (size_t page = 0; page < pageRows.size(); ++page) {
      auto& rows = pageRows[page];
      const auto cut = std::find_if(rows.begin(), rows.end(),
                                    [&](const FakeRow& row) { return row.paragraph >= from.paragraphIndex; });
      if (cut == rows.end()) continue;
      rows.erase(cut, rows.end());
      pages_.resize(page + 1);
      pageRows.resize(page + 1);
      finishedRows.resize(page + 1);
      if (rows.empty()) {
        pages_.pop_back();
        pageRows.pop_back();
        finishedRows.pop_back();
        return DocumentModelPosition::FromParagraphStart(&pieceTable_, from.paragraphIndex);
      }
      pages_[page]->primaryFormattingComplete = false;
      pages_[page]->secondaryFormattingComplete = false;
      return DocumentModelPosition::FromLogPosition(&pieceTable_, PageStartLogPosition(static_cast<int32_t>(page)));
    }
    return from;
  }
  void ResetBoxCaches(ParagraphIndex, ParagraphIndex) override {}
  void SetListener(ILayoutFormatterListener* listener) override { listener_ = listener; }

  class Finisher final : public IPageFinisher {
   public:
    explicit Finisher(FakeLayoutFormatter& owner) : owner_(owner) {}
    void FormatPage(Page& page) override {
      owner_.finishedRows[page.pageIndex] = owner_.pageRows[page.pageIndex];
      owner_.pagesFinished.fetch_add(1);
    }
    void ResetCalculators() override {}

   private:
    FakeLayoutFormatter& owner_;
  };
  std::unique_ptr<IPageFinisher> CreatePageFinisher() override { return std::make_unique<Finisher>(*this); }

  int32_t PageCount() const override { return static_cast<int32_t>(pages_.size()); }
  Page& GetPage(int32_t pageIndex) override { return *pages_.at(pageIndex); }
  DocumentLogPosition PageStartLogPosition(int32_t pageIndex) const override {
    const FakeRow& first = pageRows.at(pageIndex).front();
    return RowStart(first.paragraph, first.row);
  }
  DocumentModelPosition PageLastPosition(int32_t pageIndex) const override {
    const FakeRow& last = pageRows.at(pageIndex).back();
    if (last.row + 1 >= RowsOf(last.paragraph)) return DocumentModelPosition::FromParagraphEnd(&pieceTable_, last.paragraph);
    return DocumentModelPosition::FromLogPosition(&pieceTable_, RowStart(last.paragraph, last.row + 1) - 1);
  }

  // Lays the whole document out from the start, on this thread.
  void FormatAll() {
    while (FormatNextRow() != FormattingProcess::Finish) {
    }
  }

 private:
  void CompletePage(bool documentComplete) {
    pages_.back()->primaryFormattingComplete = true;
    if (listener_) listener_->OnPageFormattingComplete(PageCount() - 1, documentComplete);
  }

  PieceTable& pieceTable_;
  int32_t rowsPerPage_;
  const std::thread::id creatingThread_ = std::this_thread::get_id();
  std::vector<std::unique_ptr<Page>> pages_;
  ILayoutFormatterListener* listener_ = nullptr;
  ParagraphIndex paragraph_ = 0;
  int32_t row_ = 0;
  bool finished_ = false;
};

}  // namespace zeda::layout::testing
