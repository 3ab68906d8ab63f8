// Documents with fields written as markup: "{" opens a field's code, "|" starts its result, "}"
// closes it; fields nest. Used by the field tests and the field-code fuzzer.
#pragma once

#include <string_view>
#include <vector>

#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda::modeltest {

// Replaces the document's content, as a load does; every field shows its result.
inline void LoadFieldMarkup(DocumentModel& model, std::u16string_view markup, bool updateFields = false) {
  PieceTable* pt = model.MainPieceTable();
  model.BeginSetContent();
  InputPosition position;
  position.pieceTable = pt;
  struct Open {
    RunIndex codeStart;
    RunIndex codeEnd = -1;
  };
  std::vector<Open> open;
  std::u16string text;
  auto flush = [&] {
    for (char16_t& ch : text)
      if (ch == u'\r' || ch == u'\n' || ch == 0x1D) ch = u' ';
    pt->InsertTextCore(position, text);
    text.clear();
  };
  for (char16_t ch : markup) {
    if (ch == u'{') {
      flush();
      open.push_back({pt->InsertFieldCodeStartRunCore(position)});
    } else if (ch == u'|' && !open.empty() && open.back().codeEnd < 0) {
      flush();
      open.back().codeEnd = pt->InsertFieldCodeEndRunCore(position);
    } else if (ch == u'}' && !open.empty()) {
      flush();
      if (open.back().codeEnd < 0) open.back().codeEnd = pt->InsertFieldCodeEndRunCore(position);
      RunIndex resultEnd = pt->InsertFieldResultEndRunCore(position);
      pt->AddFieldCore(open.back().codeStart, open.back().codeEnd, resultEnd);
      open.pop_back();
    } else {
      text += ch;
    }
  }
  flush();
  // Fields left open are closed at the end, as a reader closes a truncated file's fields.
  while (!open.empty()) {
    if (open.back().codeEnd < 0) open.back().codeEnd = pt->InsertFieldCodeEndRunCore(position);
    RunIndex resultEnd = pt->InsertFieldResultEndRunCore(position);
    pt->AddFieldCore(open.back().codeStart, open.back().codeEnd, resultEnd);
    open.pop_back();
  }
  model.EndSetContent(DocumentModelChangeType::LoadNewDocument, updateFields);
}

}  // namespace zeda::modeltest
