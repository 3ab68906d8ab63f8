#include "editing/ClipboardCommands.h"

#include <algorithm>
#include <optional>

#include "formats/PlainText.h"
#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

std::vector<SelectionRange> SortedRanges(std::vector<SelectionRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const SelectionRange& a, const SelectionRange& b) { return a.start < b.start; });
  return ranges;
}

void ValidateRanges(const DocumentModel& model, const std::vector<SelectionRange>& ranges) {
  for (const SelectionRange& r : ranges) {
    if (r.start < 0 || r.start > model.MainPieceTable()->GetDocumentEndLogPosition() + 1)
      throw ArgumentOutOfRangeException("logPosition");
    if (r.length < 0) throw ArgumentOutOfRangeException("length");
  }
}

// The plain text a paste would insert: "UnicodeText", else "Text" ("OEMText" counts as text too).
std::optional<std::u16string> ClipboardPlainText(const platform::IClipboard& clipboard) {
  for (auto format : {platform::ClipboardFormats::UnicodeText, platform::ClipboardFormats::Text,
                      platform::ClipboardFormats::OemText})
    if (auto text = clipboard.GetText(format)) return text;
  return std::nullopt;
}

}  // namespace

bool CopySelection(DocumentModel& model, const std::vector<SelectionRange>& ranges, platform::IClipboard& clipboard,
                   const ClipboardBehaviorOptions& options) {
  if (!options.allowCopy) return false;
  ValidateRanges(model, ranges);
  std::vector<SelectionRange> sorted = SortedRanges(ranges);
  if (sorted.empty() || sorted.front().length == 0) return false;
  std::vector<platform::ClipboardItem> items;
  // A format whose export fails is left out; the others still go on the clipboard.
  try {
    auto copy = CreateDocumentModelFromRanges(model, sorted);
    PlainTextDocumentExporterOptions exportOptions;
    items.push_back({std::string(platform::ClipboardFormats::UnicodeText), ExportPlainText(*copy, exportOptions), {}});
  } catch (const std::exception&) {
  }
  if (items.empty()) return false;
  clipboard.SetContent(std::move(items));
  return true;
}

bool CutSelection(DocumentModel& model, const std::vector<SelectionRange>& ranges, platform::IClipboard& clipboard,
                  const ClipboardBehaviorOptions& options) {
  if (!options.allowCopy || !options.allowCut) return false;
  ValidateRanges(model, ranges);
  if (!CopySelection(model, ranges, clipboard, options)) return false;
  DocumentModelUpdateScope update(model);
  // Last range first, so the positions of the earlier ones still hold.
  std::vector<SelectionRange> sorted = SortedRanges(ranges);
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (it->length > 0) {
      PieceTable* table = model.MainPieceTable();
      const bool lastParagraphSelected =
          static_cast<int64_t>(it->start) + it->length > table->GetDocumentEndLogPosition();
      table->DeleteContent(it->start, it->length, lastParagraphSelected);
    }
  return true;
}

bool PasteSelection(DocumentModel& model, DocumentLogPosition start, int32_t length,
                    const platform::IClipboard& clipboard, const ClipboardBehaviorOptions& options) {
  PieceTable* table = model.MainPieceTable();
  if (start < 0 || start > table->GetDocumentEndLogPosition()) throw ArgumentOutOfRangeException("logPosition");
  if (length < 0) throw ArgumentOutOfRangeException("length");
  if (!options.allowPaste) return false;
  std::optional<std::u16string> text = ClipboardPlainText(clipboard);
  if (!text || text->empty()) return false;
  // Inserted behind the selection, which is deleted afterwards: a deletion may widen to a whole
  // field and would move the place of the insertion.
  table->ReplaceText(start, length, *text);
  return true;
}

}  // namespace zeda
