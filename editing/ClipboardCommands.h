// Copy, cut and paste between a document's main text and a clipboard. Plain text for now; the other
// formats join as their readers and writers arrive.
#pragma once

#include <string>
#include <vector>

#include "model/commands/DocumentModelCopyCommand.h"
#include "platform/Clipboard.h"

namespace zeda {

class DocumentModel;

// Behaviour options of the clipboard commands.
struct ClipboardBehaviorOptions {
  bool allowCopy = true;
  bool allowCut = true;
  bool allowPaste = true;
};

// Places the ranges on the clipboard in every format that can be written ("UnicodeText" now).
// Returns false, leaving the clipboard alone, when copying is not allowed or the first range is
// empty.
bool CopySelection(DocumentModel& model, const std::vector<SelectionRange>& ranges, platform::IClipboard& clipboard,
                   const ClipboardBehaviorOptions& options = {});

// Copy, then deletion of the non-empty ranges, all undone at once. False when either is not allowed.
bool CutSelection(DocumentModel& model, const std::vector<SelectionRange>& ranges, platform::IClipboard& clipboard,
                  const ClipboardBehaviorOptions& options = {});

// Replaces the selection [start, start + length) by the clipboard content, in one transaction.
// Returns false and changes nothing when pasting is not allowed or no format on the clipboard can
// be pasted.
bool PasteSelection(DocumentModel& model, DocumentLogPosition start, int32_t length,
                    const platform::IClipboard& clipboard, const ClipboardBehaviorOptions& options = {});

}  // namespace zeda
