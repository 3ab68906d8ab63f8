#include "formats/DocumentModelExporter.h"

#include "model/formatting/CharacterFormatting.h"
#include "model/core/Exceptions.h"

namespace zeda {

DocumentModelExporter::DocumentModelExporter(DocumentModel* documentModel, DocumentExporterOptions& options)
    : documentModel_(documentModel), options_(options) {
  if (!documentModel) throw ArgumentNilException("documentModel");
}

bool DocumentModelExporter::IsRunHidden(RunIndex runIndex) const {
  return pieceTable_->GetMergedCharacterFormatting(runIndex).GetHidden();
}

void DocumentModelExporter::Export() { PerformExportPieceTable(documentModel_->MainPieceTable()); }

void DocumentModelExporter::PerformExportPieceTable(PieceTable* pieceTable) {
  PieceTable* previous = pieceTable_;
  pieceTable_ = pieceTable;
  fieldLevel_ = 0;
  if (pieceTable->GetIsMain()) {
    ExportDocument();
  } else {
    for (ParagraphIndex p = 0; p < pieceTable->GetParagraphCount(); ++p) ExportParagraph(p);
  }
  pieceTable_ = previous;
}

void DocumentModelExporter::ExportDocument() {
  const auto& sections = documentModel_->Sections();
  for (int32_t i = 0; i < sections.Count(); ++i) ExportSection(*sections[i]);
}

void DocumentModelExporter::ExportSection(const Section& section) {
  currentSection_ = &section;
  for (ParagraphIndex p = section.FirstParagraphIndex(); p <= section.LastParagraphIndex(); ++p) {
    ++exportedParagraphCount_;
    ExportParagraph(p);
  }
}

void DocumentModelExporter::ExportParagraph(ParagraphIndex paragraphIndex) {
  const Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex];
  pieceTable_->Runs().ForEach(paragraph->GetFirstRunIndex(), paragraph->GetLastRunIndex(),
                              [&](RunIndex r, TextRunBase* run) { ExportRun(r, run); });
}

void DocumentModelExporter::ExportRun(RunIndex runIndex, TextRunBase* run) {
  switch (run->Kind()) {
    case RunKind::FieldCodeStart:
      ++fieldLevel_;
      ExportFieldCodeStartRun(static_cast<const FieldCodeStartRun&>(*run));
      return;
    case RunKind::FieldCodeEnd:
      --fieldLevel_;
      ExportFieldCodeEndRun(static_cast<const FieldCodeEndRun&>(*run));
      return;
    case RunKind::FieldResultEnd:
      ExportFieldResultEndRun(static_cast<const FieldResultEndRun&>(*run));
      return;
    default:
      break;
  }
  // Field code text and hidden runs are written only when hidden text is exported.
  if (!ShouldExportHiddenText() && (fieldLevel_ > 0 || IsRunHidden(runIndex))) return;
  currentRunIndex_ = runIndex;
  switch (run->Kind()) {
    case RunKind::FootNote: ExportFootNoteRun(static_cast<const FootNoteRun&>(*run)); break;
    case RunKind::EndNote: ExportEndNoteRun(static_cast<const EndNoteRun&>(*run)); break;
    case RunKind::Text:
    case RunKind::FieldSymbol:
    case RunKind::LayoutDependentText: ExportTextRun(static_cast<const TextRun&>(*run)); break;
    case RunKind::Section: ExportSectionRun(static_cast<const SectionRun&>(*run)); break;
    case RunKind::Paragraph: ExportParagraphRun(static_cast<const ParagraphRun&>(*run)); break;
    case RunKind::FloatingObjectAnchor:
      ExportFloatingObjectAnchorRun(static_cast<const FloatingObjectAnchorRun&>(*run));
      break;
    case RunKind::InlinePicture: ExportInlinePictureRun(static_cast<const InlinePictureRun&>(*run)); break;
    case RunKind::Separator: ExportSeparatorTextRun(static_cast<const SeparatorTextRun&>(*run)); break;
    case RunKind::InlineCustomObject: ExportInlineObjectRun(static_cast<const InlineObjectRun&>(*run)); break;
    default: break;
  }
}

}  // namespace zeda
