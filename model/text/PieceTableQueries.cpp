// Queries over intervals of a piece table that readers, writers and field updating share.
#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda {

// Clamps to one past the document's last log position, so 500 in a document ending at 100 maps to
// 101; only negative positions are rejected.
void PieceTable::CalculateRunInfoStart(DocumentLogPosition logPosition, RunInfo& result) {
  if (logPosition < 0) throw ArgumentOutOfRangeException("logPosition");
  result.start = DocumentModelPosition::FromLogPosition(this, std::min(logPosition, GetDocumentEndLogPosition() + 1));
}

void PieceTable::CalculateRunInfoEnd(DocumentLogPosition logPosition, RunInfo& result) {
  if (logPosition < 0) throw ArgumentOutOfRangeException("logPosition");
  result.end = DocumentModelPosition::FromLogPosition(this, std::min(logPosition, GetDocumentEndLogPosition() + 1));
}

namespace {
// Adds in 64 bits and saturates, so a start of 2,000,000,000 with length 500,000,000 yields
// INT32_MAX instead of wrapping negative.
DocumentLogPosition IntervalEnd(DocumentLogPosition start, int32_t length) {
  if (start < 0) throw ArgumentOutOfRangeException("start");
  if (length < 0) throw ArgumentOutOfRangeException("length");
  return static_cast<DocumentLogPosition>(std::min<int64_t>(static_cast<int64_t>(start) + length, INT32_MAX));
}
}  // namespace

// Returns bookmarks that overlap or merely touch the closed range [start, end], such as one ending
// exactly at start.
std::vector<Bookmark*> PieceTable::GetBookmarks(DocumentLogPosition start, int32_t length) const {
  const DocumentLogPosition end = IntervalEnd(start, length);
  std::vector<Bookmark*> result;
  // Sorted by start: nothing after the interval's end can touch it.
  for (int32_t i = 0; i < bookmarks_.Count() && bookmarks_[i]->NormalizedStart() <= end; ++i)
    if (bookmarks_[i]->NormalizedEnd() >= start) result.push_back(bookmarks_[i]);
  return result;
}

// Unlike GetBookmarks, keeps only bookmarks lying wholly within [start, end].
std::vector<Bookmark*> PieceTable::GetEntireBookmarks(DocumentLogPosition start, int32_t length) const {
  const DocumentLogPosition end = IntervalEnd(start, length);
  std::vector<Bookmark*> result;
  for (int32_t i = 0; i < bookmarks_.Count() && bookmarks_[i]->NormalizedStart() <= end; ++i)
    if (bookmarks_[i]->NormalizedStart() >= start && bookmarks_[i]->NormalizedEnd() <= end)
      result.push_back(bookmarks_[i]);
  return result;
}

// Returns fields whose first and last runs both lie in the inclusive run range; a negative lookup
// result starts the scan at index 0.
std::vector<Field*> PieceTable::GetFieldsInsideInterval(RunIndex firstRunIndex, RunIndex lastRunIndex) const {
  std::vector<Field*> result;
  if (lastRunIndex < firstRunIndex) return result;
  // Sorted by last run: start at the first field ending inside and stop at the first ending after.
  for (int32_t i = std::max(0, fields_.FindFieldIndexByRunIndex(firstRunIndex));
       i >= 0 && i < fields_.Count() && fields_[i]->GetLastRunIndex() <= lastRunIndex; ++i)
    if (fields_[i]->GetFirstRunIndex() >= firstRunIndex) result.push_back(fields_[i]);
  return result;
}

std::vector<Field*> PieceTable::GetEntireFieldsFromInterval(DocumentLogPosition start, int32_t length) const {
  // An interval that is empty after clamping to one past the document end returns no fields.
  const DocumentLogPosition end = std::min(IntervalEnd(start, length), GetDocumentEndLogPosition() + 1);
  if (start >= end) return {};
  RunIndex first, last;
  FindRunStartLogPosition(paragraphs_[FindParagraphIndex(start)], start, first);
  const DocumentLogPosition firstRunStart = GetRunLogPosition(first);
  // A run cut by the interval's start is not inside it.
  if (firstRunStart < start) ++first;
  // Example: runs covering 0–4 and 5–9, start 3, length 7: end is 10, run 0 starts before 3 so
  // first becomes 1, and the run holding 9 ends at 10, not past it, so last stays 1.
  FindRunStartLogPosition(paragraphs_[FindParagraphIndex(end - 1)], end - 1, last);
  // If both adjustments cross, last < first and no fields are returned.
  if (GetRunLogPosition(last) + runs_[last]->GetLength() > end) --last;
  return GetFieldsInsideInterval(first, last);
}

std::u16string PieceTable::GetFieldCodeText(const Field& field) const {
  std::u16string text;
  // The runs at Code().start and Code().end are skipped; only the runs strictly between them form
  // the text.
  for (RunIndex r = field.Code().start + 1; r < field.Code().end; ++r) text += runs_[r]->GetText(*this);
  return text;
}

std::vector<Field*> PieceTable::GetTocFields() const {
  std::vector<Field*> result;
  for (int32_t i = 0; i < fields_.Count(); ++i) {
    const std::u16string code = GetFieldCodeText(*fields_[i]);
    // Leading spaces and tabs are skipped; fewer than three remaining characters cannot hold the
    // keyword.
    size_t p = code.find_first_not_of(u" \t");
    if (p == std::u16string::npos || code.size() - p < 3) continue;
    // Only ASCII letters are folded, so "toc" and "Toc" also match.
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (upper(code[p]) != u'T' || upper(code[p + 1]) != u'O' || upper(code[p + 2]) != u'C') continue;
    // The keyword ends at a space, a switch or the end of the code: "TOCX" is another field.
    if (p + 3 < code.size() && code[p + 3] != u' ' && code[p + 3] != u'\t' && code[p + 3] != u'\\') continue;
    result.push_back(fields_[i]);
  }
  return result;
}

}  // namespace zeda
