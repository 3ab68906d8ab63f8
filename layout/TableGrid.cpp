/*
 * Works out a table's column widths in layout units. Each row's gridBefore, cells and gridAfter
 * become intervals of preferred width, and all rows' intervals are merged into one list, one grid
 * column per merged interval. Cells are then measured for their minimum (widest word) and maximum
 * (widest line) content widths plus margins, borders and spacing. Cells over one column set their
 * column first, then wider cells spread what they still lack over theirs. The grid is fitted to
 * the table's preferred width or the available width, and columns without room for their cells'
 * margins take it from the others. Cell measurements are cached in TableWidthsCalculatorBase until
 * the next grid or outermost table measurement, and finished grids are cached on the table itself.
 */
#include "layout/TableGrid.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "layout/ParagraphCharacterFormatter.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/VerticalMergeIndex.h"
#include "model/text/PieceTable.h"

namespace zeda::layout {
namespace {

// Cells wider than this are not laid out any wider.
constexpr int32_t kMaxCellWidth = 32767;
// 100 % in fiftieths of a percent.
constexpr int32_t kHundredPercent = 5000;
// Spans beyond this come only from damaged files; they would cost memory, not change a layout.
constexpr int32_t kMaxGridColumns = 4096;

// Keeps every interval at least one column wide and caps damaged spans; a span of 0 or -3 becomes
// 1.
int32_t GridSpan(int32_t span) noexcept { return std::clamp(span, 1, kMaxGridColumns); }

// Saturates a 64-bit intermediate (sums and products of widths) to the int32 range instead of
// wrapping.
int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// a × b div c in 64 bits, 0 when c is 0.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) noexcept { return c == 0 ? 0 : Clamp32(a * b / c); }

const DocumentModelUnitToLayoutUnitConverter& ConverterOf(const Table& table) {
  return table.GetDocumentModel()->LayoutUnitConverter();
}

// Auto and any other width type say nothing about a width.
bool IsAbsoluteOrPercent(const WidthUnitInfo& width) noexcept {
  return width.type == WidthUnitType::ModelUnits || width.type == WidthUnitType::FiftiethsOfPercent;
}

// The width a border takes when it is drawn.
int32_t DrawnBorderWidth(const BorderInfo& border) noexcept {
  // Nil and None styles draw nothing, so they take no room; a negative width counts as 0.
  if (border.Style() == BorderLineStyle::Nil || border.Style() == BorderLineStyle::None) return 0;
  return std::max(0, border.Width());
}

// Where two cells meet only one border is drawn, the stronger one; its width is all the grid needs.
int32_t SharedBorderWidth(const BorderInfo& a, const BorderInfo& b) noexcept {
  return std::max(DrawnBorderWidth(a), DrawnBorderWidth(b));
}

// Only margins given in model units count; percentage or auto margins add 0, and a negative margin
// counts as 0.
int32_t MarginTwips(const WidthUnitInfo& margin) noexcept {
  return margin.type == WidthUnitType::ModelUnits ? std::max(0, margin.value) : 0;
}

// ---- intervals ----------------------------------------------------------------------------------

TableGridInterval IntervalFromWidth(int32_t span, const WidthUnitInfo& width,
                                    const DocumentModelUnitToLayoutUnitConverter& converter) {
  // Model units are converted to layout units now, while percentages stay in fiftieths until a
  // base width is known.
  switch (width.type) {
    case WidthUnitType::ModelUnits:
      return {span, TableGridIntervalType::ModelUnit, converter.ToLayoutUnits(width.value)};
    case WidthUnitType::FiftiethsOfPercent: return {span, TableGridIntervalType::PercentBased, width.value};
    default: return {span, TableGridIntervalType::NotSet, 0};
  }
}

// One interval per cell, with gridBefore and gridAfter as intervals of their own at either end; a
// row with gridBefore 1 and cells spanning 2 and 1 gives spans 1, 2, 1.
std::vector<TableGridInterval> CreateIntervals(const TableRow& row,
                                               const DocumentModelUnitToLayoutUnitConverter& converter) {
  std::vector<TableGridInterval> result;
  if (const int32_t before = row.GetGridBefore(); before > 0)
    result.push_back(IntervalFromWidth(GridSpan(before), row.GetWidthBefore(), converter));
  for (const auto& cell : row.Cells())
    result.push_back(IntervalFromWidth(GridSpan(cell->GetColumnSpan()), cell->GetPreferredWidth(), converter));
  if (const int32_t after = row.GetGridAfter(); after > 0)
    result.push_back(IntervalFromWidth(GridSpan(after), row.GetWidthAfter(), converter));
  return result;
}

// For example 2500 fiftieths (50 %) of a base of 8000 gives 4000.
int32_t PercentToLayout(int32_t fiftieths, int32_t percentBaseWidth) noexcept {
  return MulDiv(percentBaseWidth, fiftieths, kHundredPercent);
}

// Two intervals over the same columns: the one that says more.
TableGridInterval CalculateNewInterval(const TableGridInterval& a, const TableGridInterval& b) {
  TableGridInterval result{a.colSpan, a.intervalType, a.width};
  // Same type: the wider wins, so ModelUnit 1440 against ModelUnit 2000 gives 2000.
  if (a.intervalType == b.intervalType) {
    result.width = std::max(a.width, b.width);
  } else if (a.intervalType == TableGridIntervalType::PercentBased || b.intervalType == TableGridIntervalType::PercentBased) {
    const TableGridInterval& percent = a.intervalType == TableGridIntervalType::PercentBased ? a : b;
    const TableGridInterval& other = a.intervalType == TableGridIntervalType::PercentBased ? b : a;
    // A percentage yields to the other interval only when that one has a width above 0: ModelUnit
    // 1440 beats 2500 fiftieths, while NotSet (width 0) leaves the percentage standing.
    result = other.width > 0 ? other : percent;
  } else {
    // ModelUnit with NotSet.
    result.intervalType = TableGridIntervalType::ModelUnit;
    result.width = a.intervalType == TableGridIntervalType::ModelUnit ? a.width : b.width;
  }
  result.colSpan = a.colSpan;
  return result;
}

// What is left of i1 once i2 is taken from its start.
TableGridInterval SubstructIntervals(const TableGridInterval& i1, const TableGridInterval& i2, int32_t percentBaseWidth) {
  // The result spans the columns i1 has beyond i2; a NotSet i1 stays NotSet with width 0, a NotSet
  // i2 takes nothing, and mixed types are settled in layout units. ModelUnit 3000 over 3 columns
  // less 1000 fiftieths on a base of 5000 leaves ModelUnit 2000 over 2 columns.
  TableGridInterval result{i1.colSpan - i2.colSpan, i1.intervalType, 0};
  if (i1.intervalType == TableGridIntervalType::NotSet) {
    result.intervalType = TableGridIntervalType::NotSet;
  } else if (i2.intervalType == TableGridIntervalType::NotSet) {
    result.width = i1.width;
  } else if (i1.intervalType == i2.intervalType) {
    result.width = std::max(i1.width - i2.width, 0);
  } else if (i1.intervalType == TableGridIntervalType::ModelUnit) {
    result.intervalType = TableGridIntervalType::ModelUnit;
    result.width = std::max(i1.width - PercentToLayout(i2.width, percentBaseWidth), 0);
  } else {
    result.intervalType = TableGridIntervalType::ModelUnit;
    result.width = std::max(PercentToLayout(i1.width, percentBaseWidth) - i2.width, 0);
  }
  return result;
}

// Walks a list of intervals; advancing by an interval shorter than the current one leaves the rest
// of the current one in its place.
class IntervalIterator {
 public:
  // Holds a reference to `intervals`, which must outlive the iterator; the current interval is a
  // copy that Advance may shrink.
  IntervalIterator(const std::vector<TableGridInterval>& intervals, int32_t percentBaseWidth)
      : intervals_(intervals), percentBaseWidth_(percentBaseWidth) {
    Load();
  }
  bool End() const noexcept { return index_ >= intervals_.size(); }
  const TableGridInterval& Current() const noexcept { return current_; }
  // A `by` as long as or longer than the current interval moves to the next list entry, only one,
  // whatever its span.
  void Advance(const TableGridInterval& by) {
    if (by.colSpan < current_.colSpan) {
      current_ = SubstructIntervals(current_, by, percentBaseWidth_);
      return;
    }
    ++index_;
    Load();
  }

 private:
  // Past the end the current interval keeps its last value, so callers test End first.
  void Load() {
    if (!End()) current_ = intervals_[index_];
  }
  const std::vector<TableGridInterval>& intervals_;
  int32_t percentBaseWidth_;
  size_t index_ = 0;
  TableGridInterval current_;
};

// The shorter intervals of one list laid against the longer current interval of the other.
void ProcessDependedIntervals(IntervalIterator& longer, IntervalIterator& shorter, int32_t percentBaseWidth,
                              std::vector<TableGridInterval>& result) {
  // Takes the shorter list's intervals while they fit inside what is left of the longer current
  // one, stopping at one that would cross its end. Example: ModelUnit 3000 over 3 against
  // ModelUnit 1000, NotSet, NotSet (1 each) leaves a rest of 2000 over 0 columns, since NotSet
  // takes no width.
  const TableGridInterval whole = longer.Current();
  TableGridInterval rest = whole;
  std::vector<TableGridInterval> taken;
  int32_t notSetCount = 0;
  while (!shorter.End() && rest.colSpan > 0) {
    const TableGridInterval next = shorter.Current();
    if (next.colSpan > rest.colSpan) break;
    taken.push_back(next);
    if (next.intervalType == TableGridIntervalType::NotSet) ++notSetCount;
    rest = SubstructIntervals(rest, next, percentBaseWidth);
    shorter.Advance(next);
  }
  // Inside an absolute interval the NotSet ones split what the set ones left equally; in the
  // example each NotSet becomes ModelUnit 2000 / 2 = 1000.
  if (whole.intervalType == TableGridIntervalType::ModelUnit && notSetCount > 0) {
    const int32_t share = rest.width / notSetCount;
    for (auto& interval : taken) {
      if (interval.intervalType != TableGridIntervalType::NotSet) continue;
      interval.intervalType = TableGridIntervalType::ModelUnit;
      interval.width = share;
    }
  }
  // Each taken interval is cut from the longer one's front; while that remainder spans two or more
  // columns the shorter interval stands alone, and only against a one-column remainder are the two
  // combined. In the example the first two push 1000 each and the longer shrinks to 2000 over 2,
  // then 1000 over 1, which combines with the last 1000.
  for (const auto& interval : taken) {
    const TableGridInterval& left = longer.Current();
    result.push_back(left.colSpan < 2 ? CalculateNewInterval(left, interval) : interval);
    longer.Advance(interval);
  }
}

// Lays two rows' interval lists side by side by column span: equal spans are combined, unequal
// spans are resolved against the longer one, and the result has a column boundary wherever either
// row has one.
std::vector<TableGridInterval> MergeIntervals(const std::vector<TableGridInterval>& a,
                                              const std::vector<TableGridInterval>& b, int32_t percentBaseWidth) {
  std::vector<TableGridInterval> result;
  IntervalIterator first(a, percentBaseWidth), second(b, percentBaseWidth);
  while (!first.End() && !second.End()) {
    const TableGridInterval x = first.Current(), y = second.Current();
    if (x.colSpan == y.colSpan) {
      result.push_back(CalculateNewInterval(x, y));
      first.Advance(x);
      second.Advance(y);
    } else if (x.colSpan > y.colSpan) {
      ProcessDependedIntervals(first, second, percentBaseWidth, result);
    } else {
      ProcessDependedIntervals(second, first, percentBaseWidth, result);
    }
  }
  // Columns only one row reaches keep that row's intervals, including a partly consumed current
  // one as its remainder.
  for (IntervalIterator* rest : {&first, &second}) {
    while (!rest->End()) {
      result.push_back(rest->Current());
      rest->Advance(rest->Current());
    }
  }
  return result;
}

// ---- cell content into columns ------------------------------------------------------------------

struct ColumnRange {
  // Indices into the merged grid columns, not the cells' own grid columns.
  int32_t first = 0;
  int32_t last = 0;  // inclusive
};

// A preferred width of 0 or less counts as none.
bool HasColumnWithoutPreferredWidth(const std::vector<TableGridColumn>& columns, ColumnRange range) {
  for (int32_t i = range.first; i <= range.last; ++i)
    if (columns[static_cast<size_t>(i)].preferredWidth <= 0) return true;
  return false;
}

// Raises the minimums of `range` so a spanning cell's minimum fits. With empty columns (min and
// max 0) present, only they share the shortfall over the current minimums equally; otherwise each
// eligible column's minimum is raised to its share of the whole need, weighted by min + max.
void EnlargeColumnsMinWidth(std::vector<TableGridColumn>& columns, ColumnRange range, int32_t needMin) {
  int32_t emptyCount = 0;
  bool allZero = true;
  int64_t sumMins = 0;
  for (int32_t i = range.first; i <= range.last; ++i) {
    const auto& c = columns[static_cast<size_t>(i)];
    if (c.minWidth == 0 && c.maxWidth == 0) ++emptyCount;
    if (c.minWidth != 0 || c.maxWidth != 0) allZero = false;
    sumMins += c.minWidth;
  }
  const bool equally = emptyCount > 0 || allZero;
  // In the weighted case the share is a column's target, not an addition, so the full need is
  // distributed and each minimum becomes the larger of its own and its share.
  int64_t amount = equally ? needMin - sumMins : needMin;
  if (amount <= 0) return;
  const bool onlyWithoutPreferred = HasColumnWithoutPreferredWidth(columns, range);
  auto eligible = [&](const TableGridColumn& c) {
    if (emptyCount > 0) return c.minWidth == 0 && c.maxWidth == 0;
    return !onlyWithoutPreferred || c.preferredWidth <= 0;
  };
  int64_t weight = 0;
  int32_t count = 0;
  for (int32_t i = range.first; i <= range.last; ++i) {
    const auto& c = columns[static_cast<size_t>(i)];
    if (!eligible(c)) {
      // Columns left out keep their mins, which already cover part of the need: the others make
      // up only the rest (a cell a unit wider than its columns would otherwise hand its whole
      // width to one narrow column).
      if (!equally) amount -= c.minWidth;
      continue;
    }
    ++count;
    weight += static_cast<int64_t>(c.minWidth) + c.maxWidth;
  }
  if (amount <= 0) return;
  if (count == 0) return;
  // Walks right to left so the leftmost eligible column takes the rounding remainder. Need 3000
  // over mins 500, 1000 and maxes 1000, 2000: weight 4500, the right gets 3000 × 3000 / 4500 =
  // 2000, the left the remaining 1000.
  for (int32_t i = range.last; i >= range.first && count > 0; --i) {
    auto& c = columns[static_cast<size_t>(i)];
    if (!eligible(c)) continue;
    const int64_t own = static_cast<int64_t>(c.minWidth) + c.maxWidth;
    const int64_t share = equally || weight <= 0 ? amount / count : amount * own / weight;
    amount -= share;
    weight -= own;
    --count;
    c.minWidth = std::max(c.minWidth, Clamp32(share));
    c.maxWidth = std::max(c.maxWidth, c.minWidth);
  }
}

// Sets, not raises, the maxima of the eligible columns to shares of `needMax` in proportion to
// their current maxima (equal shares when those are all 0), each at least 1. Need 6000 over maxima
// 1000 and 3000 gives 1500 and 4500; when some column lacks a preferred width, those with one keep
// theirs and are subtracted from the need.
void EnlargeColumnsMaxWidth(std::vector<TableGridColumn>& columns, ColumnRange range, int32_t needMax) {
  const bool onlyWithoutPreferred = HasColumnWithoutPreferredWidth(columns, range);
  int64_t need = needMax;
  int64_t sumMaxes = 0;
  int32_t count = 0;
  for (int32_t i = range.first; i <= range.last; ++i) {
    const auto& c = columns[static_cast<size_t>(i)];
    if (onlyWithoutPreferred && c.preferredWidth > 0) {
      need -= c.maxWidth;  // kept as they are: the others make up the rest
      continue;
    }
    sumMaxes += c.maxWidth;
    ++count;
  }
  for (int32_t i = range.last; i >= range.first && count > 0; --i) {
    auto& c = columns[static_cast<size_t>(i)];
    if (onlyWithoutPreferred && c.preferredWidth > 0) continue;
    const int64_t own = c.maxWidth;
    const int64_t value = sumMaxes > 0 ? need * own / sumMaxes : need / count;
    need -= value;
    sumMaxes -= own;
    --count;
    c.maxWidth = std::max<int32_t>(1, Clamp32(value));
  }
}

// Adds the margin room a spanning cell lacks in proportion to the columns' own margins, equally
// when they have none. Cell margins 600 over columns with 100 and 200: 300 missing, the right gets
// 200 (to 400), the left 100 (to 200).
void EnlargeColumnsHorizontalMargins(std::vector<TableGridColumn>& columns, ColumnRange range, int32_t cellMargins) {
  int64_t sum = 0;
  for (int32_t i = range.first; i <= range.last; ++i) sum += columns[static_cast<size_t>(i)].totalHorizontalMargins;
  int64_t missing = cellMargins - sum;
  if (missing <= 0) return;
  int32_t count = range.last - range.first + 1;
  for (int32_t i = range.last; i >= range.first; --i, --count) {
    auto& c = columns[static_cast<size_t>(i)];
    const int64_t own = c.totalHorizontalMargins;
    const int64_t add = sum > 0 ? missing * own / sum : missing / count;
    missing -= add;
    sum -= own;
    c.totalHorizontalMargins = Clamp32(c.totalHorizontalMargins + add);
  }
}

// ---- fitting ------------------------------------------------------------------------------------

int64_t SumWidths(const std::vector<TableGridColumn>& columns) {
  int64_t sum = 0;
  for (const auto& c : columns) sum += c.width;
  return sum;
}

int64_t SumMins(const std::vector<TableGridColumn>& columns) {
  int64_t sum = 0;
  for (const auto& c : columns) sum += c.minWidth;
  return sum;
}

// Shrinks the columns' current widths to `target`. When the minimums alone reach it every column
// drops to its minimum and the table stays wider than the target.
void CompressTableGridToPreferredWidth(std::vector<TableGridColumn>& columns, int32_t target) {
  if (SumMins(columns) >= target) {
    for (auto& c : columns) c.width = c.minWidth;
    return;
  }
  // An inverted pair is put right way round and the column set to the larger value.
  for (auto& c : columns) {
    if (c.maxWidth < c.minWidth) {
      std::swap(c.maxWidth, c.minWidth);
      c.width = c.maxWidth;
    }
  }
  // Taken after the swaps, which may have changed widths.
  int64_t excess = SumWidths(columns) - target;
  int64_t minsWithoutPreferred = 0, preferred = 0;
  for (const auto& c : columns) {
    if (c.preferredWidth > 0)
      preferred += c.preferredWidth;
    else
      minsWithoutPreferred += c.minWidth;
  }
  // Takes `excess` from the columns with (or without) a preferred width, right to left, in
  // proportion to `weightOf`; weights left are recounted after each column so the last one reached
  // takes the rest, each width stays at least 1, and `excess` falls only by what a column actually
  // gave.
  const auto shrink = [&](bool withPreferred, auto weightOf) {
    int64_t weight = 0;
    for (const auto& c : columns)
      if ((c.preferredWidth > 0) == withPreferred) weight += std::max<int64_t>(0, weightOf(c));
    for (auto it = columns.rbegin(); it != columns.rend() && excess > 0; ++it) {
      if ((it->preferredWidth > 0) != withPreferred) continue;
      const int64_t own = std::max<int64_t>(0, weightOf(*it));
      if (weight <= 0) break;
      const int64_t by = static_cast<int64_t>(static_cast<double>(own) / static_cast<double>(weight) * static_cast<double>(excess));
      weight -= own;
      const int32_t before = it->width;
      it->width = std::max<int32_t>(1, Clamp32(it->width - by));
      excess -= before - it->width;
    }
  };
  // When what is left after the columns without a preferred width take their minimums cannot hold
  // all preferred widths, those columns drop to their minimums and the preferred ones give up the
  // rest by preferred − min. Otherwise only columns without a preferred width shrink, by max −
  // min: target 5000, B (no preference) 2500 wide with min 500 and A 3000 with a preference gives
  // excess 500, and B goes to 2000.
  if (target - minsWithoutPreferred < preferred) {
    for (auto& c : columns) {
      if (c.preferredWidth > 0) continue;
      excess -= c.width - c.minWidth;
      c.width = c.minWidth;
    }
    shrink(true, [](const TableGridColumn& c) { return static_cast<int64_t>(c.preferredWidth) - c.minWidth; });
  } else {
    shrink(false, [](const TableGridColumn& c) { return static_cast<int64_t>(c.maxWidth) - c.minWidth; });
  }
}

// Fits the grid into the available width. When the minimums exceed it and margins are off limits,
// widths are scaled to the minimums and sum exactly to the target: mins 2000 and 4000 into 3000
// give 1000 and 2000. With margins allowed the target grows to the minimums' sum, so every column
// ends at its minimum.
void CompressTableGridToColumnWidth(std::vector<TableGridColumn>& columns, int32_t target, bool allowIntoMargins) {
  int64_t mins = SumMins(columns);
  if (mins > target) {
    if (!allowIntoMargins) {
      // Squeezed below the minimums, in proportion to them, to exactly the target.
      int64_t left = target;
      for (auto& c : columns) {
        const int64_t value = mins > 0 ? left * c.minWidth / mins : 0;
        mins -= c.minWidth;
        c.width = std::max<int32_t>(1, Clamp32(value));
        left -= c.width;
      }
      return;
    }
    target = Clamp32(mins);
  }
  CompressTableGridToPreferredWidth(columns, target);
}

// Adds `target − total` to the columns without a preferred width, or to all when every column has
// one, in proportion to their maxima, right to left. Adding 2000 over maxima 1000 and 3000 gives
// the right 1500 and the left 500.
void EnlargeTableGridToPreferredWidth(std::vector<TableGridColumn>& columns, int64_t total, int32_t target) {
  int64_t extra = target - total;
  bool anyWithoutPreferred = false;
  for (const auto& c : columns) anyWithoutPreferred |= c.preferredWidth <= 0;
  const auto eligible = [&](const TableGridColumn& c) { return !anyWithoutPreferred || c.preferredWidth <= 0; };
  int64_t maxes = 0;
  int32_t count = 0;
  for (const auto& c : columns)
    if (eligible(c)) {
      maxes += c.maxWidth;
      ++count;
    }
  for (auto it = columns.rbegin(); it != columns.rend() && count > 0; ++it) {
    if (!eligible(*it)) continue;
    const int64_t add = maxes > 0 ? extra * it->maxWidth / maxes : extra / count;
    maxes -= it->maxWidth;
    --count;
    extra -= add;
    it->width = Clamp32(it->width + add);
  }
}

// A fixed table ends exactly at its preferred width whatever its content asked for.
void ApplyFixedWidth(std::vector<TableGridColumn>& columns, int32_t target) {
  // A negative reduction widens the table; it takes the proportional branch below whenever any
  // column has room above its minimum.
  if (columns.empty()) return;
  const int64_t sum = SumWidths(columns);
  int64_t reduction = sum - target;
  if (reduction == 0) return;
  int64_t shrinkable = 0;
  for (const auto& c : columns) shrinkable += std::max(c.width - c.minWidth, 0);
  const int64_t n = static_cast<int64_t>(columns.size());
  // While the room above the minimums covers the change, each column gives in proportion to its
  // room: widths 2000, 3000 with mins 1000 to a target 3000 give up 666 and 1334, leaving 1334 and
  // 1666.
  if (reduction < shrinkable) {
    if (shrinkable > 0) {
      for (auto& c : columns) {
        const int64_t own = std::max(c.width - c.minWidth, 0);
        const int64_t give = shrinkable > 0 ? reduction * own / shrinkable : 0;
        reduction -= give;
        shrinkable -= own;
        c.width = Clamp32(c.width - give);
      }
    } else {
      // Reached only when no column has room and the table must widen: equal steps, with the last
      // column taking the rounding rest.
      const int64_t each = reduction / n;
      for (size_t i = 0; i + 1 < columns.size(); ++i) columns[i].width = std::max<int32_t>(0, Clamp32(columns[i].width - each));
      columns.back().width = std::max<int32_t>(0, Clamp32(columns.back().width - (reduction - each * (n - 1))));
    }
    return;
  }
  // Otherwise every column first drops to its minimum (columns below it stay as they are), and
  // those widths are then scaled to the target in proportion to themselves, the last column taking
  // the rest: mins 1500, 1500 to a target 2000 give 500 each, leaving 1000 and 1000.
  for (auto& c : columns) c.width -= std::max(c.width - c.minWidth, 0);
  const int64_t dropped = SumWidths(columns);
  if (dropped == target) return;
  // With nothing left to scale by, the target is split equally.
  if (dropped <= 0) {
    const int64_t each = target / n;
    for (auto& c : columns) c.width = Clamp32(each);
    columns.back().width = Clamp32(target - each * (n - 1));
    return;
  }
  const bool shrinking = target < dropped;
  const int64_t difference = std::llabs(target - dropped);
  int64_t given = 0;
  for (size_t i = 0; i + 1 < columns.size(); ++i) {
    auto& c = columns[i];
    const int64_t d = difference * c.width / dropped;
    given += d;
    c.width = shrinking ? std::max<int32_t>(1, Clamp32(c.width - d)) : Clamp32(c.width + d);
  }
  auto& last = columns.back();
  const int64_t d = difference - given;
  last.width = shrinking ? std::max<int32_t>(1, Clamp32(last.width - d)) : Clamp32(last.width + d);
}

// The grid's columns a row's cells cover, in order: columns `first` to `end` hold the cell's
// column count from there to `last` (`end` falls short of `last` where the next cell took the
// column over). Columns outside every segment are not covered in the row.
struct RowSegment {
  int32_t first = 0;
  int32_t end = 0;
  int32_t last = 0;
  // Columns of the cell from `column` to its end; for {first 2, end 3, last 5}, CountAt(2) is 4
  // and CountAt(3) is 3.
  int32_t CountAt(int32_t column) const noexcept { return last - column + 1; }
};

// Maps a row's gridBefore, cells and gridAfter from grid columns to merged columns. A span
// starting past the grid is dropped, its end is clipped to the grid, and segment ends are clipped
// to `cols − 1`.
std::vector<RowSegment> RowSegments(const TableRow& row, const std::vector<int32_t>& columnOfGridColumn, int32_t cols) {
  std::vector<RowSegment> segments;
  const auto gridColumns = static_cast<int64_t>(columnOfGridColumn.size());
  int64_t gridColumn = 0;
  const auto place = [&](int32_t span) {
    if (span <= 0 || gridColumn >= gridColumns) return;
    const int64_t lastGrid = gridColumn + span - 1;
    const int32_t first = columnOfGridColumn[static_cast<size_t>(gridColumn)];
    const int32_t last = columnOfGridColumn[static_cast<size_t>(std::min(lastGrid, gridColumns - 1))];
    gridColumn = lastGrid + 1;
    const int32_t end = std::min(last, cols - 1);
    if (first > end) return;
    // Where two spans land on the same merged column, the later one takes it: earlier segments are
    // cut back to end before it, and dropped once nothing is left of them.
    while (!segments.empty() && segments.back().end >= first) {
      segments.back().end = first - 1;
      if (segments.back().end < segments.back().first) segments.pop_back();
    }
    segments.push_back({first, end, last});
  };
  place(row.GetGridBefore());
  for (const auto& cell : row.Cells()) place(cell->GetColumnSpan());
  place(row.GetGridAfter());
  return segments;
}

// Columns that hold no whole cell in any row still need room for the margins of the cells over
// them; they get it from the columns that have room to spare.
//
// A column is anchored (needs no such room) when in some row a cell covers it alone, or when in
// some row no cell covers it; and of the cells' column runs (neighbouring cells whose column
// counts run on, as one cell's do) that hold no column anchored so, the first column of each. A
// run that ends its last cell right before an anchored column that row leaves uncovered counts
// as holding it. This is worked out from each row's cells rather than a row-by-column table,
// which one wide row over thousands of narrow ones made gigabytes large and slow as the cube.
void ApplyMinimumWidths(const Table& table, const std::vector<int32_t>& columnOfGridColumn,
                        std::vector<TableGridColumn>& columns) {
  const int32_t cols = static_cast<int32_t>(columns.size());
  if (cols == 0 || table.RowCount() == 0) return;
  // Each row's segments are computed once and read by all passes below.
  std::vector<std::vector<RowSegment>> rows;
  rows.reserve(static_cast<size_t>(table.RowCount()));
  for (const auto& row : table.Rows()) rows.push_back(RowSegments(*row, columnOfGridColumn, cols));

  std::vector<bool> anchored(static_cast<size_t>(cols), false);
  // A cell alone over one column: the column ends the cell, and starts it or follows the end of another.
  for (const auto& segments : rows)
    for (size_t i = 0; i < segments.size(); ++i) {
      const RowSegment& s = segments[i];
      if (s.first != s.end || s.CountAt(s.first) != 1) continue;
      // Column 0 starts a cell by position; any other column needs the segment before it to end
      // right there and end its cell there.
      const bool follows = s.first == 0 || (i > 0 && segments[i - 1].end == s.first - 1 &&
                                             segments[i - 1].CountAt(s.first - 1) == 1);
      if (follows) anchored[static_cast<size_t>(s.first)] = true;
    }
  // Columns some row leaves uncovered, counted over the rows' gaps.
  std::vector<int32_t> gaps(static_cast<size_t>(cols) + 1, 0);
  for (const auto& segments : rows) {
    int32_t next = 0;
    for (const RowSegment& s : segments) {
      if (s.first > next) {
        // Difference counts: +1 where a gap starts, −1 where it ends, so the running sum below is
        // positive exactly in columns some row leaves uncovered. A row over columns 0–1 of 4 adds
        // at 2 and subtracts at 4, giving 0, 0, 1, 1.
        ++gaps[static_cast<size_t>(next)];
        --gaps[static_cast<size_t>(s.first)];
      }
      next = s.end + 1;
    }
    if (next < cols) {
      ++gaps[static_cast<size_t>(next)];
      --gaps[static_cast<size_t>(cols)];
    }
  }
  // The anchored columns so far, summed, to ask whether a run holds one.
  std::vector<int32_t> anchoredBefore(static_cast<size_t>(cols) + 1, 0);
  // Built from the lone-cell anchors only; uncovered columns and run starts are added after the
  // runs are judged.
  for (int32_t c = 0; c < cols; ++c)
    anchoredBefore[static_cast<size_t>(c) + 1] = anchoredBefore[static_cast<size_t>(c)] + (anchored[static_cast<size_t>(c)] ? 1 : 0);
  const auto holdsAnchor = [&](int32_t first, int32_t last) {
    return anchoredBefore[static_cast<size_t>(last) + 1] > anchoredBefore[static_cast<size_t>(first)];
  };
  std::vector<bool> runStarts(static_cast<size_t>(cols), false);
  for (const auto& segments : rows) {
    for (size_t i = 0; i < segments.size();) {
      size_t j = i;
      // The run goes on where the next cell's count is one less than this one's last.
      while (j + 1 < segments.size() && segments[j + 1].first == segments[j].end + 1 &&
             segments[j].CountAt(segments[j].end) == segments[j + 1].CountAt(segments[j + 1].first) + 1)
        ++j;
      // The run covers merged columns `first` to `last`, from segment i to segment j.
      const int32_t first = segments[i].first, last = segments[j].end;
      const bool endsCell = segments[j].CountAt(last) == 1;
      const bool nextUncovered = j + 1 == segments.size() || segments[j + 1].first != last + 1;
      // A run whose last cell ends at `last`, with the next column uncovered in this row and
      // anchored by a lone cell, counts as holding an anchor.
      const bool coveredFromRight = endsCell && nextUncovered && last + 1 < cols && anchored[static_cast<size_t>(last) + 1];
      if (!holdsAnchor(first, last) && !coveredFromRight) runStarts[static_cast<size_t>(first)] = true;
      i = j + 1;
    }
  }
  // Running sum of the gap counts: positive means some row leaves the column uncovered.
  int32_t uncovered = 0;
  for (int32_t c = 0; c < cols; ++c) {
    uncovered += gaps[static_cast<size_t>(c)];
    if (uncovered > 0 || runStarts[static_cast<size_t>(c)]) anchored[static_cast<size_t>(c)] = true;
  }
  // Anchored columns need nothing; the others need their cells' margins. Columns below that are
  // raised to it, and the total raised comes out of the columns not raised, left to right, in
  // proportion to their width above their own minimum.
  std::vector<int32_t> minimum(static_cast<size_t>(cols), 0);
  int64_t raise = 0;
  std::vector<bool> raised(static_cast<size_t>(cols), false);
  for (int32_t c = 0; c < cols; ++c) {
    auto& column = columns[static_cast<size_t>(c)];
    minimum[static_cast<size_t>(c)] = anchored[static_cast<size_t>(c)] ? 0 : column.totalHorizontalMargins;
    if (column.width < minimum[static_cast<size_t>(c)]) {
      raise += minimum[static_cast<size_t>(c)] - column.width;
      column.width = minimum[static_cast<size_t>(c)];
      raised[static_cast<size_t>(c)] = true;
    }
  }
  if (raise == 0) return;
  int64_t room = 0;
  for (int32_t c = 0; c < cols; ++c)
    if (!raised[static_cast<size_t>(c)]) room += std::max(0, columns[static_cast<size_t>(c)].width - minimum[static_cast<size_t>(c)]);
  // When the room is smaller than the raise, the table ends wider by the difference. Raise 200
  // from spares 200 and 600: the first gives 200 × 200 / 800 = 50, the second the remaining 150.
  int64_t take = std::min(raise, room);
  for (int32_t c = 0; c < cols && take > 0 && room > 0; ++c) {
    if (raised[static_cast<size_t>(c)]) continue;
    auto& column = columns[static_cast<size_t>(c)];
    const int64_t own = std::max(0, column.width - minimum[static_cast<size_t>(c)]);
    if (own == 0) continue;
    const int64_t give = take * own / room;
    room -= own;
    take -= give;
    column.width = Clamp32(column.width - give);
  }
}

}  // namespace

// The width in layout units; a percentage is taken of `percentBaseWidth`, and auto or any other
// type gives 0.
int32_t GetActualWidth(const WidthUnitInfo& width, const DocumentModelUnitToLayoutUnitConverter& converter,
                       int32_t percentBaseWidth) {
  switch (width.type) {
    case WidthUnitType::ModelUnits: return converter.ToLayoutUnits(width.value);
    case WidthUnitType::FiftiethsOfPercent: return PercentToLayout(width.value, percentBaseWidth);
    default: return 0;
  }
}

// ---- TableWidthsCalculatorBase ------------------------------------------------------------------

const TableCellWidthsRecord* TableWidthsCalculatorBase::FindCellWidths(const TableCell& cell) const {
  // The record left by the last CalculateCellWidths for this cell, as requested or as a merge's
  // first cell; nullptr before any.
  const auto it = cellWidths_.find(&cell);
  return it == cellWidths_.end() ? nullptr : &it->second;
}

TableWidthsCalculatorBase::TableWidthsCalculatorBase() = default;
TableWidthsCalculatorBase::~TableWidthsCalculatorBase() = default;

// Drops the per-cell measurements and vertical-merge indexes; records already in `cellWidths_`
// stay findable.
void TableWidthsCalculatorBase::ForgetMeasurements() noexcept {
  measured_.clear();
  merges_.clear();
}

// A cell continuing a vertical merge is measured as the merge's first cell; each table's merge
// index is built on first need and kept until ForgetMeasurements.
TableCell& TableWidthsCalculatorBase::FirstCellOfMerge(TableCell& cell) {
  if (cell.GetVerticalMerging() != MergingState::Continue) return cell;
  const Table* table = cell.GetTable();
  std::unique_ptr<VerticalMergeIndex>& index = merges_[table];
  if (!index) index = std::make_unique<VerticalMergeIndex>(*table);
  return *index->FirstCell(&cell);
}

// Measurements are cached per merge's first cell with the percent base and view mode they were
// taken under; a hit only copies the record to the requested cell.
WidthsInfo TableWidthsCalculatorBase::CalculateCellWidths(TableCell& requested, int32_t percentBaseWidth, bool simpleView) {
  Table& table = *requested.GetTable();
  TableCell& cell = FirstCellOfMerge(requested);
  if (const auto known = measured_.find(&cell);
      known != measured_.end() && known->second.percentBaseWidth == percentBaseWidth && known->second.simpleView == simpleView) {
    cellWidths_[&requested] = cellWidths_[&cell];
    return known->second.widths;
  }
  const TableRow& row = *cell.GetRow();
  const auto& converter = ConverterOf(table);

  // The extras a cell adds to its content: margins, the drawn borders on each side (the stronger
  // where neighbours meet) and cell spacing.
  const int32_t marginsTwips = MarginTwips(cell.GetActualLeftMargin()) + MarginTwips(cell.GetActualRightMargin());
  int32_t leftBorder = DrawnBorderWidth(cell.GetActualLeftCellBorder());
  if (const TableCell* previous = cell.GetPreviousCellInRow())
    leftBorder = SharedBorderWidth(previous->GetActualRightCellBorder(), cell.GetActualLeftCellBorder());
  int32_t rightBorder = DrawnBorderWidth(cell.GetActualRightCellBorder());
  if (const TableCell* next = cell.GetNextCellInRow())
    rightBorder = SharedBorderWidth(cell.GetActualRightCellBorder(), next->GetActualLeftCellBorder());
  int32_t spacingTwips = 0;
  if (const WidthUnitInfo spacing = row.GetCellSpacing(); spacing.type == WidthUnitType::ModelUnits && spacing.value > 0) {
    // Spacing counts twice, three times for a first cell with no gridBefore or a last cell when
    // there is no gridAfter: 100 twips make 200 on a middle cell, 300 on such an edge cell.
    int32_t times = 2;
    if (cell.IsFirstCellInRow() && row.GetGridBefore() == 0)
      times = 3;
    else if (row.GetGridAfter() > 0)
      times = 2;
    else if (cell.IsLastCellInRow())
      times = 3;
    spacingTwips = spacing.value * times;
  }
  const int32_t margins = converter.ToLayoutUnits(marginsTwips);
  const int32_t extras = margins + converter.ToLayoutUnits(leftBorder + rightBorder) + converter.ToLayoutUnits(spacingTwips);
  const WidthUnitInfo preferred = cell.GetPreferredWidth();
  const int32_t preferredWidth = GetActualWidth(preferred, converter, percentBaseWidth);

  TableCellWidthsRecord record;
  WidthsInfo result;
  result.totalHorizontalMargins = margins;
  // A fixed table ignores content: min and max are both the larger of the extras and the preferred
  // width.
  if (table.GetTableLayout() == TableLayoutType::Fixed && !simpleView) {
    result.minWidth = result.maxWidth = std::max(extras, preferredWidth);
    record.container = {result.minWidth, result.maxWidth};
  } else {
    WidthsContentInfo content = CalculateCellContentWidthsCore(cell, simpleView);
    // A cell that must not wrap needs its widest line even at its narrowest.
    if (cell.GetNoWrap()) content.minWidth = content.maxWidth = std::max(content.minWidth, content.maxWidth);
    // Content plus extras, capped at kMaxCellWidth.
    result.minWidth = Clamp32(std::min<int64_t>(kMaxCellWidth, static_cast<int64_t>(extras) + content.minWidth));
    result.maxWidth = Clamp32(std::min<int64_t>(kMaxCellWidth, static_cast<int64_t>(extras) + content.maxWidth));
    // The content record keeps the widths before a preferred width replaces the maximum; the grid
    // compares the two later.
    record.content = {result.minWidth, result.maxWidth};
    // An absolute or percent preference replaces the maximum, lowering or raising it, but never
    // below the minimum.
    if (IsAbsoluteOrPercent(preferred)) result.maxWidth = std::max(result.minWidth, preferredWidth);
    record.container = {result.minWidth, result.maxWidth};
  }
  // Stored under both cells so FindCellWidths answers for either.
  cellWidths_[&requested] = record;
  cellWidths_[&cell] = record;
  measured_[&cell] = {percentBaseWidth, simpleView, result};
  return result;
}

// Combines, with WidthsContentInfo::Max, the widths of the cell's paragraphs and of each table
// nested directly in it.
WidthsContentInfo TableWidthsCalculatorBase::CalculateCellContentWidthsCore(TableCell& cell, bool simpleView) {
  WidthsContentInfo result;
  PieceTable& pieceTable = *cell.GetPieceTable();
  const Table* own = cell.GetTable();
  // The walk stops at the piece table's last paragraph even if the cell claims more.
  const ParagraphIndex last = std::min<ParagraphIndex>(cell.GetEndParagraphIndex(), pieceTable.Paragraphs().Count() - 1);
  for (ParagraphIndex p = cell.GetStartParagraphIndex(); p >= 0 && p <= last; ++p) {
    TableCell* inner = pieceTable.MyTables().GetCell(p);
    Table* nested = inner ? inner->GetTable() : nullptr;
    // The table directly inside this cell, however deep the paragraph sits in it.
    while (nested && nested != own && nested->GetParentCell() != &cell) {
      TableCell* parent = nested->GetParentCell();
      nested = parent ? parent->GetTable() : nullptr;
    }
    if (nested && nested != own) {
      // A nested table is measured as a whole with a percent base of 0, so its own percentage
      // width counts as unknown.
      result = WidthsContentInfo::Max(result, CalculateTableWidths(*nested, 0, simpleView));
      // Its paragraphs are skipped; the loop's increment moves past its last one.
      p = std::max(p, nested->GetEndParagraphIndex());
      continue;
    }
    result = WidthsContentInfo::Max(result, CalculateParagraphWidths(pieceTable, p));
  }
  return result;
}

// Measures paragraphs as taking no width; the layout's calculator below measures them.
WidthsContentInfo TableWidthsCalculatorBase::CalculateParagraphWidths(PieceTable&, ParagraphIndex) { return {}; }

WidthsContentInfo TableWidthsCalculatorBase::CalculateTableWidths(Table& table, int32_t percentBaseWidth, bool simpleView) {
  // Only the outermost call clears the cache, so tables nested in cells measured on the way reuse
  // it; Leave restores the depth on every exit.
  if (tableDepth_ == 0) ForgetMeasurements();
  ++tableDepth_;
  struct Leave {
    int32_t& depth;
    ~Leave() { --depth; }
  } leave{tableDepth_};
  // (first column, span) → the widest cell there.
  std::map<std::pair<int32_t, int32_t>, WidthsContentInfo> cells;
  bool containsCellWithSpan = false;
  int32_t columnCount = 0;
  table.ForEachCell([&](TableCell* cell) {
    const WidthsInfo widths = CalculateCellWidths(*cell, percentBaseWidth, simpleView);
    const int32_t first = cell->GetStartColumnIndexConsiderRowGrid();
    const int32_t span = cell->GetColumnSpan();
    // Cells starting outside the grid limits or spanning past kMaxGridColumns are left out.
    if (first < 0 || first > kMaxGridColumns || span > kMaxGridColumns) return;
    containsCellWithSpan |= span > 1;
    columnCount = std::max(columnCount, first + span);
    auto& slot = cells[{first, span}];
    slot = WidthsContentInfo::Max(slot, {widths.minWidth, widths.maxWidth});
  });
  std::vector<std::pair<std::pair<int32_t, int32_t>, WidthsContentInfo>> sorted(cells.begin(), cells.end());
  // Sorted by last column, shorter spans first, so every boundary a cell starts from is settled
  // before it is read.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const int32_t lastA = a.first.first + a.first.second - 1, lastB = b.first.first + b.first.second - 1;
    return lastA != lastB ? lastA < lastB : a.first.second < b.first.second;
  });
  // boundaries[k] is what columns 0 to k−1 need together. Cells (0,1) min 100, (1,1) min 200 and
  // (0,2) min 500 give boundary 1 = 100 and boundary 2 = max(100 + 200, 500) = 500.
  std::vector<WidthsContentInfo> boundaries(static_cast<size_t>(columnCount) + 1);
  for (const auto& [key, widths] : sorted) {
    const auto first = static_cast<size_t>(key.first);
    const size_t end = first + static_cast<size_t>(key.second);
    const WidthsContentInfo candidate{boundaries[first].minWidth + widths.minWidth, boundaries[first].maxWidth + widths.maxWidth};
    boundaries[end] = WidthsContentInfo::Max(boundaries[end], candidate);
    if (!containsCellWithSpan) continue;
    // With spanning cells, a later boundary may not need less than an earlier one; raising stops
    // at the first one already at least as large in both widths.
    for (size_t k = end + 1; k < boundaries.size(); ++k) {
      if (boundaries[k].minWidth >= boundaries[end].minWidth && boundaries[k].maxWidth >= boundaries[end].maxWidth) break;
      boundaries[k] = WidthsContentInfo::Max(boundaries[k], boundaries[end]);
    }
  }
  WidthsContentInfo result = boundaries.back();
  const WidthUnitInfo preferred = table.GetPreferredWidth();
  // A percentage of a base not known yet (a table nested in a cell still being measured) says
  // nothing about the table's width: taken as 0 it would shrink the table, and the auto-sized cell
  // around it, to its longest word. Its content's widths stand instead.
  const bool unknownPercent = preferred.type == WidthUnitType::FiftiethsOfPercent && percentBaseWidth <= 0;
  // An absolute or known percent width sets both widths, never below the content's minimum.
  if (IsAbsoluteOrPercent(preferred) && !unknownPercent) {
    const int32_t width = GetActualWidth(preferred, ConverterOf(table), percentBaseWidth);
    result.minWidth = result.maxWidth = std::max(result.minWidth, width);
  }
  return result;
}

// ---- the layout's calculator --------------------------------------------------------------------

namespace {

class TableWidthsCalculator final : public TableWidthsCalculatorBase {
 public:
  TableWidthsCalculator(PieceTable& pieceTable, BoxMeasurer& measurer) : formatter_(pieceTable, measurer) {}

 protected:
  // Min width is the widest word, max width the widest line between mark boxes. Boxes "ab" 300,
  // space 50, "cde" 400, then a mark give words 300 and 400 and a line of 750: {400, 750}.
  WidthsContentInfo CalculateParagraphWidths(PieceTable&, ParagraphIndex paragraphIndex) override {
    formatter_.Format(paragraphIndex, boxes_);
    int64_t line = 0, word = 0, widestLine = 0, widestWord = 0;
    // Numbering boxes open the first line, each counted as a word of its own.
    for (const Box& number : boxes_.numberingListBoxes) {
      line += number.bounds.width;
      widestWord = std::max<int64_t>(widestWord, number.bounds.width);
    }
    const auto endWord = [&] {
      widestWord = std::max(widestWord, word);
      word = 0;
    };
    for (const CachedBox& cached : boxes_.boxes) {
      const Box& box = cached.box;
      // A mark box ends both the word and the line.
      if (IsMarkBoxType(box.type)) {
        endWord();
        widestLine = std::max(widestLine, line);
        line = 0;
        continue;
      }
      // A picture wider than its cell is drawn cut at the cell's edge: it widens neither the
      // column's minimum nor its wish, so one spacer image cannot squeeze the text beside it.
      if (box.type == BoxType::InlinePictureBox) {
        endWord();
        continue;
      }
      line += box.bounds.width;
      // Spaces and tabs end a word but their width stays in the line.
      if (IsSpaceBoxType(box.type) || box.type == BoxType::TabSpaceBox)
        endWord();
      else
        word += box.bounds.width;
    }
    endWord();
    widestLine = std::max(widestLine, line);
    return {Clamp32(widestWord), Clamp32(widestLine)};
  }

 private:
  ParagraphCharacterFormatter formatter_;
  ParagraphBoxCollection boxes_;
};

}  // namespace

// The calculator the layout uses: paragraphs are formatted into boxes and measured.
std::unique_ptr<TableWidthsCalculatorBase> CreateTableWidthsCalculator(PieceTable& pieceTable, BoxMeasurer& measurer) {
  return std::make_unique<TableWidthsCalculator>(pieceTable, measurer);
}

// ---- TableGridCalculator ------------------------------------------------------------------------

TableGridCalculator::TableGridCalculator(TableWidthsCalculatorBase& widthsCalculator, bool simpleView,
                                         bool allowTablesToExtendIntoMargins, int32_t maxTableWidth)
    : widthsCalculator_(widthsCalculator),
      simpleView_(simpleView),
      allowTablesToExtendIntoMargins_(allowTablesToExtendIntoMargins),
      maxTableWidth_(maxTableWidth) {}

std::vector<TableGridInterval> TableGridCalculator::CalculateGridIntervals(Table& table, int32_t percentBaseWidth) {
  const auto& converter = ConverterOf(table);
  std::vector<TableGridInterval> result;
  for (int32_t r = 0; r < table.RowCount(); ++r) {
    auto row = CreateIntervals(*table.GetRow(r), converter);
    // The first row's intervals stand as they are; each later row is merged into what the rows
    // before it built.
    result = r == 0 ? std::move(row) : MergeIntervals(result, row, percentBaseWidth);
  }
  return result;
}

// Turns percent intervals into layout widths out of what the absolute ones leave of
// `percentBaseWidth`, and records in `flex_` whether no interval was absolute.
void TableGridCalculator::ApplyPercentWidth(std::vector<TableGridInterval>& intervals, int32_t percentBaseWidth) {
  int64_t absolute = 0, percent = 0;
  int32_t notSet = 0;
  bool anyPercent = false;
  for (auto& interval : intervals) {
    switch (interval.intervalType) {
      case TableGridIntervalType::ModelUnit: absolute += interval.width; break;
      case TableGridIntervalType::PercentBased: {
        anyPercent = true;
        const int64_t value = interval.width;
        percent += value;
        // Past 100 % in row order is cut; the total keeps what the cells asked for.
        if (percent > kHundredPercent) interval.width = Clamp32(std::max<int64_t>(0, value + kHundredPercent - percent));
        break;
      }
      case TableGridIntervalType::NotSet: ++notSet; break;
    }
  }
  flex_ = absolute == 0;
  // Without percentages, NotSet intervals stay unset.
  if (!anyPercent) return;
  int64_t rest = std::max<int64_t>(0, percentBaseWidth - absolute);
  // Unset intervals share the percentage still free equally, bringing the total to 100 %.
  if (rest > 0 && notSet > 0 && percent < kHundredPercent) {
    int64_t left = kHundredPercent - percent;
    int32_t count = notSet;
    for (auto& interval : intervals) {
      if (interval.intervalType != TableGridIntervalType::NotSet) continue;
      const int64_t share = left / count--;
      left -= share;
      interval.intervalType = TableGridIntervalType::PercentBased;
      interval.width = Clamp32(share);
    }
    percent = kHundredPercent;
  }
  // Each share is taken of what is left, so the last takes the rounding rest. Base 10000, absolute
  // 2000, 2500 and 1000 fiftieths and one unset: the unset gets 1500, and widths come out 4000,
  // 1600 and 2400, together 8000.
  for (auto& interval : intervals) {
    if (interval.intervalType != TableGridIntervalType::PercentBased) continue;
    const int64_t value = interval.width;
    const int64_t x = percent > 0 ? rest * value / percent : 0;
    interval.intervalType = TableGridIntervalType::ModelUnit;
    interval.width = std::max<int32_t>(1, Clamp32(x));
    rest -= x;
    percent -= value;
  }
}

// The cached grid is reused only when the widths calculator allows it and width limit, margin
// rule, percent base and view mode match; otherwise a new one replaces it, and the reference
// returned lives in the table's cached info.
const TableGrid& TableGridCalculator::CalculateTableGrid(Table& table, int32_t percentBaseWidth) {
  if (auto* cached = dynamic_cast<TableLayoutInfo*>(table.GetCachedLayoutInfo());
      cached && widthsCalculator_.CanUseCachedTableLayoutInfo() &&
      cached->CanUseTableGrid(maxTableWidth_, allowTablesToExtendIntoMargins_, percentBaseWidth, simpleView_))
    return cached->Grid();
  auto info = std::make_unique<TableLayoutInfo>(Calculate(table, percentBaseWidth), maxTableWidth_,
                                                allowTablesToExtendIntoMargins_, simpleView_, percentBaseWidth);
  const TableGrid& grid = info->Grid();
  table.SetCachedLayoutInfo(std::move(info));
  return grid;
}

TableGrid TableGridCalculator::Calculate(Table& table, int32_t percentBaseWidth) {
  // Each grid measures its cells afresh.
  widthsCalculator_.ForgetMeasurements();
  const auto& converter = ConverterOf(table);
  std::vector<TableGridInterval> intervals = CalculateGridIntervals(table, percentBaseWidth);
  const WidthUnitInfo tablePreferred = table.GetPreferredWidth();
  const bool fixedLayout = table.GetTableLayout() == TableLayoutType::Fixed && !simpleView_;

  // Starting grid column of every merged interval.
  std::vector<int32_t> intervalStart;
  // Grid column where each merged interval starts: spans 2, 1, 3 start at 0, 2, 3, for 6 grid
  // columns.
  int32_t columnCount = 0;
  for (const auto& interval : intervals) {
    intervalStart.push_back(columnCount);
    columnCount += std::max(1, interval.colSpan);
  }
  // Binary search; nullptr for a column inside an interval rather than at its start.
  const auto intervalStartingAt = [&](int32_t column) -> const TableGridInterval* {
    const auto it = std::lower_bound(intervalStart.begin(), intervalStart.end(), column);
    return it != intervalStart.end() && *it == column ? &intervals[static_cast<size_t>(it - intervalStart.begin())] : nullptr;
  };

  // An auto-width table takes a smaller percent base where its absolute widths imply one: 3000
  // absolute beside 2500 fiftieths scale to 3000 × 5000 / 2500 = 6000, and the base becomes at
  // most 6000.
  int32_t base = percentBaseWidth;
  if (tablePreferred.type == WidthUnitType::Auto) {
    int64_t percent = 0, absolute = 0;
    for (const auto& interval : intervals) {
      if (interval.intervalType == TableGridIntervalType::PercentBased) percent += interval.width;
      if (interval.intervalType == TableGridIntervalType::ModelUnit) absolute += interval.width;
    }
    // At 100 % or more of percentages the base stays as given.
    if (percent == 0 || absolute >= 1) {
      if (percent > 0 && kHundredPercent - percent > 0) absolute = absolute * kHundredPercent / (kHundredPercent - percent);
      if (percent < kHundredPercent) base = Clamp32(std::min<int64_t>(absolute, base));
    } else {
      // Only percentages: the content says how wide the whole would have to be.
      int64_t needed = 0;
      // Each cell starting a percent interval asks for its widest line and for a whole wide enough
      // that its share holds its widest word. A 50 % interval with content min 1000, max 1500
      // needs max(1500, 2000) = 2000, and the base becomes 2000 × 5000 / 2500 = 4000.
      table.ForEachCell([&](TableCell* cell) {
        const TableGridInterval* interval = intervalStartingAt(cell->GetStartColumnIndexConsiderRowGrid());
        if (!interval || interval->intervalType != TableGridIntervalType::PercentBased) return;
        widthsCalculator_.CalculateCellWidths(*cell, percentBaseWidth, simpleView_);
        const TableCellWidthsRecord* record = widthsCalculator_.FindCellWidths(*cell);
        if (!record) return;
        needed = std::max<int64_t>(needed, record->content.maxWidth);
        if (interval->width > 0)
          needed = std::max<int64_t>(needed, static_cast<int64_t>(record->content.minWidth) * kHundredPercent / interval->width);
      });
      base = Clamp32(std::min<int64_t>(needed, base) * kHundredPercent / percent);
    }
  }

  std::vector<bool> percentBased;
  // Recorded before ApplyPercentWidth turns percentages into ModelUnit widths.
  for (const auto& interval : intervals) percentBased.push_back(interval.intervalType == TableGridIntervalType::PercentBased);
  ApplyPercentWidth(intervals, base);

  // One column per interval: an interval over several grid columns (a span no row splits) is one.
  TableGrid grid;
  auto& columns = grid.Columns();
  for (size_t i = 0; i < intervals.size(); ++i) {
    TableGridColumn column;
    // An unset interval starts the column at width 0.
    column.width = intervals[i].intervalType == TableGridIntervalType::NotSet ? 0 : intervals[i].width;
    column.percentBased = percentBased[i];
    columns.push_back(column);
  }
  // Cells address grid columns; an interval spanning several columns stands for all of them.
  std::vector<int32_t> columnOfGridColumn(static_cast<size_t>(columnCount), 0);
  for (size_t i = 0; i < intervals.size(); ++i)
    for (int32_t k = 0; k < std::max(1, intervals[i].colSpan); ++k)
      columnOfGridColumn[static_cast<size_t>(intervalStart[i] + k)] = static_cast<int32_t>(i);
  // The merged columns a cell covers; a cell starting outside the grid covers none and an end past
  // it is clipped.
  const auto rangeOf = [&](const TableCell& cell) -> std::optional<ColumnRange> {
    const int32_t first = cell.GetStartColumnIndexConsiderRowGrid();
    const int32_t last = first + cell.GetColumnSpan() - 1;
    if (first < 0 || first >= columnCount) return std::nullopt;
    return ColumnRange{columnOfGridColumn[static_cast<size_t>(first)],
                       columnOfGridColumn[static_cast<size_t>(std::min(last, columnCount - 1))]};
  };

  // Cells over one column first, then the wider ones against what those left.
  std::vector<bool> received(columns.size(), false);
  // A width from the intervals caps the maximum, but not below the minimum: an interval of 2000
  // with content 800–3000 leaves max 2000. A preferred width, or the column's maximum for a
  // no-wrap cell without one, becomes both preferred width and maximum.
  table.ForEachCell([&](TableCell* cell) {
    const auto range = rangeOf(*cell);
    if (!range || range->first != range->last) return;
    auto& column = columns[static_cast<size_t>(range->first)];
    const WidthsInfo widths = widthsCalculator_.CalculateCellWidths(*cell, base, simpleView_);
    const int32_t min = std::max(1, widths.minWidth);
    int32_t max = std::max(1, widths.maxWidth);
    if (column.width > 0) max = std::max(min, column.width);
    column.minWidth = std::max(column.minWidth, min);
    column.maxWidth = std::max(column.maxWidth, max);
    column.totalHorizontalMargins = std::max(column.totalHorizontalMargins, widths.totalHorizontalMargins);
    received[static_cast<size_t>(range->first)] = true;
    const bool noWrap = cell->GetNoWrap();
    int32_t preferred = GetActualWidth(cell->GetPreferredWidth(), converter, base);
    if (noWrap && preferred <= 0) preferred = column.maxWidth;
    if (preferred > 0) {
      if (!noWrap) preferred = std::max(preferred, min);
      column.preferredWidth = std::max(column.preferredWidth, preferred);
      column.maxWidth = column.preferredWidth;
    }
  });
  // Columns no single-column cell reached keep their interval width as min and max, 0 for unset
  // ones.
  for (size_t i = 0; i < columns.size(); ++i)
    if (!received[i]) columns[i].minWidth = columns[i].maxWidth = columns[i].width;
  // Spanning cells grow their columns only where those still fall short; the maximum they need is
  // the columns' interval widths when any, else the cell's preferred width, else its content,
  // never below its minimum.
  table.ForEachCell([&](TableCell* cell) {
    const auto range = rangeOf(*cell);
    if (!range || range->first == range->last) return;
    const WidthsInfo widths = widthsCalculator_.CalculateCellWidths(*cell, base, simpleView_);
    int64_t sumWidths = 0, sumMins = 0, sumMaxes = 0, sumMargins = 0;
    for (int32_t i = range->first; i <= range->last; ++i) {
      const auto& c = columns[static_cast<size_t>(i)];
      sumWidths += c.width;
      sumMins += c.minWidth;
      sumMaxes += c.maxWidth;
      sumMargins += c.totalHorizontalMargins;
    }
    const int32_t preferred = GetActualWidth(cell->GetPreferredWidth(), converter, base);
    const int32_t needMin = std::max(1, widths.minWidth);
    int32_t needMax = std::max(1, widths.maxWidth);
    if (sumWidths > 0)
      needMax = std::max<int32_t>(needMin, Clamp32(sumWidths));
    else if (preferred > 0)
      needMax = std::max(needMin, preferred);
    if (sumMins < needMin) EnlargeColumnsMinWidth(columns, *range, needMin);
    if (sumMaxes < needMax) EnlargeColumnsMaxWidth(columns, *range, needMax);
    if (sumMargins < widths.totalHorizontalMargins) EnlargeColumnsHorizontalMargins(columns, *range, widths.totalHorizontalMargins);
  });
  // Every column starts fitting at its maximum, at least 1.
  for (auto& c : columns) {
    c.maxWidth = std::max(c.maxWidth, 1);
    c.width = c.maxWidth;
  }

  // Fitting.
  const int64_t total = SumWidths(columns);
  const int64_t mins = SumMins(columns);
  // Without an absolute or percent table width, widths stand while they fit the available width or
  // the layout is fixed; otherwise they are compressed to it.
  if (!IsAbsoluteOrPercent(tablePreferred)) {
    if (maxTableWidth_ >= total || fixedLayout) {
      // Columns shrink by the largest ratio of content to container maximum among the cells, not
      // below their minimums, unless some cell's content already fills its container: ratios 0.5
      // and 0.75 turn 4000 into 3000. With no record found the ratio stays 0 and every column
      // drops to its minimum.
      if (tablePreferred.type == WidthUnitType::Auto && table.GetTableLayout() == TableLayoutType::Autofit && flex_) {
        // A table sized by percentages alone is no wider than its content needs.
        double ratio = 0;
        bool contentFills = false;
        table.ForEachCell([&](TableCell* cell) {
          // Continuation cells of a vertical merge are skipped.
          if (cell->GetVerticalMerging() == MergingState::Continue) return;
          const TableCellWidthsRecord* record = widthsCalculator_.FindCellWidths(*cell);
          if (!record) return;
          if (record->content.maxWidth >= record->container.maxWidth) {
            contentFills = true;
            return;
          }
          ratio = std::max(ratio, static_cast<double>(record->content.maxWidth) / record->container.maxWidth);
        });
        if (!contentFills)
          for (auto& c : columns) c.width = std::max(c.minWidth, static_cast<int32_t>(c.width * ratio));
      }
    } else {
      CompressTableGridToColumnWidth(columns, maxTableWidth_, allowTablesToExtendIntoMargins_);
    }
  } else {
    // A preferred table width is grown to when narrower; otherwise the grid compresses to it when
    // the minimums fit the available width or the available width is below the preference, and to
    // the available width else.
    const int32_t width = GetActualWidth(tablePreferred, converter, percentBaseWidth);
    if (total < width)
      EnlargeTableGridToPreferredWidth(columns, total, width);
    else if (mins < maxTableWidth_ || maxTableWidth_ < width)
      CompressTableGridToPreferredWidth(columns, width);
    else
      CompressTableGridToColumnWidth(columns, maxTableWidth_, allowTablesToExtendIntoMargins_);
  }
  // A fixed table with an absolute width ends exactly there, after all fitting above.
  if (table.GetTableLayout() == TableLayoutType::Fixed && tablePreferred.type == WidthUnitType::ModelUnits &&
      tablePreferred.value > 0)
    ApplyFixedWidth(columns, converter.ToLayoutUnits(tablePreferred.value));
  // Margin room comes last and may move widths even of a fixed table.
  ApplyMinimumWidths(table, columnOfGridColumn, columns);
  return grid;
}

// ---- TableColumnWidthCalculator -----------------------------------------------------------------

int32_t TableColumnWidthCalculator::GetSectionColumnWidth() const {
  // The width of the section's first text column in layout units, 1 when the document has no
  // sections; main-text tables use the section holding their outermost table's first paragraph.
  DocumentModel& model = *table_.GetDocumentModel();
  const auto& converter = model.LayoutUnitConverter();
  // Tables of headers, notes and text boxes take the first section's page.
  Table* outer = &table_;
  while (outer->GetParentCell()) outer = outer->GetParentCell()->GetTable();
  SectionIndex index = 0;
  if (outer->GetPieceTable() == model.MainPieceTable())
    index = std::max<SectionIndex>(0, model.Sections().LookupSectionIndexByParagraphIndex(outer->GetStartParagraphIndex()));
  if (model.Sections().Count() == 0) return 1;
  const Section& section = *model.Sections()[std::min<SectionIndex>(index, model.Sections().Count() - 1)];
  const PageInfo& page = GetPageInfo(section);
  const MarginsInfo& margins = GetMarginsInfo(section);
  // Page width minus side margins, at least 1; two equal columns of an area of 9000 with 600
  // between them are (9000 − 600) / 2 = 4200 each.
  const int32_t area = std::max(1, converter.ToLayoutUnits(page.Width()) - converter.ToLayoutUnits(margins.Left()) -
                                       converter.ToLayoutUnits(margins.Right()));
  const ColumnsInfo& columns = GetColumnsInfo(section);
  const int32_t count = std::max(1, columns.ColumnCount());
  if (count == 1) return area;
  if (columns.EqualWidthColumns() || columns.Columns().empty())
    return std::max(1, (area - converter.ToLayoutUnits(columns.Space()) * (count - 1)) / count);
  // Unequal columns: the first column's width.
  return std::max(1, converter.ToLayoutUnits(columns.Columns().front().Width()));
}

// The section column width is both the available width and the percent base; tables may not extend
// into margins and simple view is off. The intervals are worked out again to map grid columns to
// the grid's columns.
TableColumnWidths TableColumnWidthCalculator::CalculateWidths() {
  const int32_t width = GetSectionColumnWidth();
  auto widths = CreateTableWidthsCalculator(*table_.GetPieceTable(), measurer_);
  TableGridCalculator calculator(*widths, false, false, width);
  std::vector<TableGridInterval> intervals = calculator.CalculateGridIntervals(table_, width);
  const TableGrid& grid = calculator.CalculateTableGrid(table_, width);
  // Grid columns → the grid's columns, as in the calculation.
  std::vector<int32_t> columnOf;
  for (size_t i = 0; i < intervals.size(); ++i)
    for (int32_t k = 0; k < std::max(1, intervals[i].colSpan); ++k) columnOf.push_back(static_cast<int32_t>(i));
  // Sums the grid's column widths a span covers; no span or a start past the grid gives 0, and the
  // span's end is clipped to the grid.
  const auto sum = [&](int32_t firstGrid, int32_t span) {
    int64_t total = 0;
    if (span <= 0 || columnOf.empty()) return 0;
    const int32_t lastGrid = firstGrid + span - 1;
    if (firstGrid >= static_cast<int32_t>(columnOf.size())) return 0;
    const int32_t first = columnOf[static_cast<size_t>(firstGrid)];
    const int32_t last = columnOf[static_cast<size_t>(std::min<int32_t>(lastGrid, static_cast<int32_t>(columnOf.size()) - 1))];
    for (int32_t c = first; c <= last && c < grid.Count(); ++c) total += grid.Columns()[static_cast<size_t>(c)].width;
    return Clamp32(total);
  };
  TableColumnWidths result;
  for (const auto& row : table_.Rows()) {
    // Per row: the width of its gridBefore columns, then each cell's width from its own start
    // column and span.
    result.widthBefore.push_back(sum(0, row->GetGridBefore()));
    auto& cells = result.cellWidths.emplace_back();
    for (const auto& cell : row->Cells()) cells.push_back(sum(cell->GetStartColumnIndexConsiderRowGrid(), cell->GetColumnSpan()));
  }
  return result;
}

}  // namespace zeda::layout
