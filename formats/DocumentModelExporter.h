// The document walk shared by every exporter: sections, paragraphs and runs in order, dispatching each
// run to a virtual method by its class. Formats override what they write.
#pragma once

#include <cstdint>

#include "model/document/DocumentModel.h"
#include "model/document/ImportExportOptions.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda {

class DocumentModelExporter {
 public:
  DocumentModelExporter(DocumentModel* documentModel, DocumentExporterOptions& options);
  virtual ~DocumentModelExporter() = default;

  // Walks the main piece table.
  virtual void Export();

 protected:
  virtual bool ShouldExportHiddenText() const { return false; }
  virtual void ExportDocument();
  virtual void ExportSection(const Section& section);
  virtual void ExportParagraph(ParagraphIndex paragraphIndex);
  void ExportRun(RunIndex runIndex, TextRunBase* run);
  void PerformExportPieceTable(PieceTable* pieceTable);
  // Whether the run's effective character formatting hides it.
  bool IsRunHidden(RunIndex runIndex) const;

  virtual void ExportFieldCodeStartRun(const FieldCodeStartRun&) {}
  virtual void ExportFieldCodeEndRun(const FieldCodeEndRun&) {}
  virtual void ExportFieldResultEndRun(const FieldResultEndRun&) {}
  virtual void ExportFootNoteRun(const FootNoteRun&) {}
  virtual void ExportEndNoteRun(const EndNoteRun&) {}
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
  int32_t exportedParagraphCount_ = 0;
  RunIndex currentRunIndex_ = -1;  // the run being exported
};

}  // namespace zeda
