// Keeping a table's vertical merges, rows and grid consistent.
#include "model/tables/Table.h"

namespace zeda {

void Table::Normalize(bool) {}
void Table::RemoveInvalidVerticalSpans(bool) {}
void Table::RemoveVerticalSpanFromLastRowCells() {}
void Table::NormalizeTableCellVerticalMerging() {}
void Table::NormalizeRows() {}
void Table::NormalizeTableGrid() {}
void Table::NormalizeCellColumnSpans() {}
void Table::SetAllColumnsWidthsToFixedColumnWidths() {}
void Table::DistributeHundredPercentToAllColumns() {}

}  // namespace zeda
