// The document walk shared by every exporter: sections with their headers and footers, paragraphs
// and runs in order, bookmark and range-permission boundaries where they fall, each run dispatched
// to a virtual method by its class. Formats override what they write.
#pragma once

#include <cstdint>
#include <vector>

#include "model/core/ProgressIndication.h"
#include "model/document/DocumentModel.h"
#include "model/document/ImportExportOptions.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda {

// A note whose reference the walk met in the main text, for formats that write notes at the end.
struct NoteExportInfo {
  int32_t noteIndex = -1;
  int32_t number = 0;  // 1, 2, ... in order of the references
};

class DocumentModelExporter {
 public:
  DocumentModelExporter(DocumentModel* documentModel, DocumentExporterOptions& options);
  virtual ~DocumentModelExporter() = default;
  DocumentModelExporter(const DocumentModelExporter&) = delete;
  DocumentModelExporter& operator=(const DocumentModelExporter&) = delete;

  // Walks the main piece table, with "Saving..." progress over the paragraph count.
  virtual void Export();

 protected:
  virtual bool ShouldExportHiddenText() const { return false; }
  virtual void ExportDocument();
  virtual void ExportSection(const Section& section);
  // First-page, odd and even header, then the same footers; formats without them do nothing.
  virtual void ExportSectionHeadersFooters(const Section& section);
  virtual void ExportHeader(SectionHeader&, HeaderFooterType) {}
  virtual void ExportFooter(SectionFooter&, HeaderFooterType) {}
  virtual void StartNewSection(const Section&) {}
  // Paragraphs [first, last] of the current piece table: hidden ones skipped, a table handed to
  // ExportTable as a whole.
  void ExportParagraphs(ParagraphIndex first, ParagraphIndex last);
  virtual void ExportParagraph(ParagraphIndex paragraphIndex);
  // Called with the first paragraph of a table's cell; returns the paragraph after the table. The
  // default writes the cells' paragraphs as ordinary ones.
  virtual ParagraphIndex ExportTable(ParagraphIndex paragraphIndex);
  void ExportRun(RunIndex runIndex, TextRunBase* run);
  // Walks another piece table (a header, a note), then comes back to the current one.
  void PerformExportPieceTable(PieceTable* pieceTable);
  // Whether the run's effective character formatting hides it.
  bool IsRunHidden(RunIndex runIndex) const;
  bool IsParagraphHidden(ParagraphIndex paragraphIndex) const;
  bool IsSectionHidden(const Section& section) const;

  virtual void ExportBookmarkStart(const Bookmark&) {}
  virtual void ExportBookmarkEnd(const Bookmark&) {}
  virtual void ExportRangePermissionStart(const RangePermission&) {}
  virtual void ExportRangePermissionEnd(const RangePermission&) {}
  virtual void ExportFieldCodeStartRun(const FieldCodeStartRun&) {}
  virtual void ExportFieldCodeEndRun(const FieldCodeEndRun&) {}
  virtual void ExportFieldResultEndRun(const FieldResultEndRun&) {}
  virtual void ExportFootNoteRun(const FootNoteRun&, const NoteExportInfo&) {}
  virtual void ExportEndNoteRun(const EndNoteRun&, const NoteExportInfo&) {}
  virtual void ExportTextRun(const TextRun&) {}
  virtual void ExportSectionRun(const SectionRun&) {}
  virtual void ExportParagraphRun(const ParagraphRun&) {}
  virtual void ExportFloatingObjectAnchorRun(const FloatingObjectAnchorRun&) {}
  virtual void ExportInlinePictureRun(const InlinePictureRun&) {}
  virtual void ExportSeparatorTextRun(const SeparatorTextRun&) {}
  virtual void ExportInlineObjectRun(const InlineObjectRun&) {}

  DocumentModel* documentModel_;
  DocumentExporterOptions& options_;
  PieceTable* pieceTable_ = nullptr;
  const Section* currentSection_ = nullptr;
  int32_t fieldLevel_ = 0;
  int32_t footNoteNumber_ = 0;
  int32_t endNoteNumber_ = 0;
  std::vector<NoteExportInfo> footNoteExportInfos_;
  std::vector<NoteExportInfo> endNoteExportInfos_;
  int32_t exportedParagraphCount_ = 0;
  RunIndex currentRunIndex_ = -1;  // the run being exported

 private:
  // A bookmark or permission end still to be emitted.
  struct Boundary {
    DocumentLogPosition position;
    int32_t order;  // at one position: ends of non-empty intervals, then starts, then empty ends
    bool isStart;
    const Bookmark* bookmark;
    const RangePermission* permission;
  };
  struct BoundaryCursor {
    std::vector<Boundary> boundaries;
    size_t next = 0;
  };

  void WalkPieceTable(PieceTable* pieceTable);
  BoundaryCursor CollectBoundaries(PieceTable* pieceTable) const;
  // Emits every pending boundary at or before the position.
  void EmitBoundaries(DocumentLogPosition position);
  void EmitAllBoundaries();
  void SkipParagraph(ParagraphIndex paragraphIndex);

  ProgressIndicationScope* progress_ = nullptr;
  std::vector<BoundaryCursor> boundaryStack_;
};

}  // namespace zeda
