// The run typed last, so that typing on right after it extends that run and its history item.
#pragma once

#include "model/core/Types.h"

namespace zeda {

class PieceTable;
class TextRunBase;
class TextRunInsertedHistoryItem;

struct LastInsertedRunInfo {
  TextRunInsertedHistoryItem* historyItem = nullptr;
  PieceTable* pieceTable = nullptr;
  TextRunBase* run = nullptr;
  RunIndex runIndex = -1;
  // Right after the typed text: the only position where typing merges.
  DocumentLogPosition logPosition = -1;
  // The transaction holding the item has been recorded; any later recorded item ends the merging,
  // so typed text never joins an item that is not the newest one.
  bool committed = false;

  void Reset() noexcept { *this = LastInsertedRunInfo(); }
};

}  // namespace zeda
