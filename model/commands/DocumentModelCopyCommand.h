// Copying content between documents: paste, inserting a document, and the temporary documents that
// copy and export build from a selection.
#pragma once

#include <cstdint>
#include <memory>
#include <map>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

class DocumentModel;
struct CopyTable;
class FootNoteRunBase;
class PieceTable;

enum class ParagraphNumerationCopyOptions : uint8_t { CopyAlways, CopyIfWholeSelected };
enum class DefaultPropertiesCopyOptions : uint8_t { Always, Never };
enum class FormattingCopyOptions : uint8_t { KeepSourceFormatting, UseDestinationStyles };

struct SelectionRange {
  DocumentLogPosition start = 0;
  int32_t length = 0;
};

struct DocumentModelCopyOptions {
  bool copyDocumentVariables = false;
  // The story copied from: the source's main text when none is given.
  const PieceTable* sourcePieceTable = nullptr;
  // Ranges of that story; none means the whole text but its last paragraph mark.
  std::vector<SelectionRange> selectionRanges;
  // Copying a note's story into a new note: references to the note itself (`first`) become
  // references to the new one (`second`); any other reference in a note's text has no note.
  int32_t sourceNoteIndex = -1;
  int32_t targetNoteIndex = -1;
  ParagraphNumerationCopyOptions paragraphNumerationCopyOptions = ParagraphNumerationCopyOptions::CopyAlways;
  DefaultPropertiesCopyOptions defaultPropertiesCopyOptions = DefaultPropertiesCopyOptions::Never;
  FormattingCopyOptions formattingCopyOptions = FormattingCopyOptions::KeepSourceFormatting;
  // Remove the empty last paragraph the copy leaves in the target when the content ends with a mark.
  bool fixLastParagraph = false;
};

// How pasted content meets the destination (the model's copy-paste options).
enum class InsertOptions : uint8_t { KeepSourceFormatting, MatchDestinationFormatting };
struct CopyPasteOptions {
  InsertOptions insertOptions = InsertOptions::MatchDestinationFormatting;
  bool maintainDocumentSectionSettings = false;
};

class DocumentModelCopyCommand {
 public:
  DocumentModelCopyCommand(const DocumentModel& source, PieceTable& target, DocumentLogPosition targetPosition,
                           DocumentModelCopyOptions options);
  // Copies in one update and one history transaction of the target.
  void Execute();
  // The target position right after the copied content.
  DocumentLogPosition TargetEnd() const noexcept { return targetEnd_; }

 private:
  int32_t CopyNoteOfReference(const FootNoteRunBase& reference);
  void CopyTables(const std::vector<CopyTable>& sourceTables,
                  const std::map<ParagraphIndex, ParagraphIndex>& paragraphMap);

  const DocumentModel& source_;
  PieceTable& target_;
  DocumentLogPosition targetPosition_;
  DocumentModelCopyOptions options_;
  DocumentLogPosition targetEnd_ = 0;
};

// The whole story of `source` into the empty story `target` (a header unlinked from its
// predecessor's, a note copied with its reference), its last paragraph's formatting included.
void CopyStory(const PieceTable& source, PieceTable& target);

// A new document holding a copy of the ranges of `source` (copy to the clipboard, export of a part).
std::unique_ptr<DocumentModel> CreateDocumentModelFromRanges(const DocumentModel& source,
                                                             const std::vector<SelectionRange>& ranges);

}  // namespace zeda
