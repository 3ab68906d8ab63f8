// The command frame of piece-table operations and the editing commands built on it. A command runs
// in its own update and history transaction; both are closed even when the command fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/text/PieceTable.h"

namespace zeda {

class Table;
class TableRow;

class DocumentModel;

class CustomPieceTableCommand {
 public:
  explicit CustomPieceTableCommand(PieceTable* pieceTable) : pieceTable_(pieceTable) {}
  virtual ~CustomPieceTableCommand() = default;
  CustomPieceTableCommand(const CustomPieceTableCommand&) = delete;
  CustomPieceTableCommand& operator=(const CustomPieceTableCommand&) = delete;

  void Execute();
  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }
  DocumentModel& GetDocumentModel() const noexcept { return *pieceTable_->GetDocumentModel(); }
  virtual DocumentModelChangeType ChangeType() const = 0;

 protected:
  virtual void CalculateExecutionParameters() {}
  virtual void CalculateApplyChangesParameters() {}
  virtual void ExecuteCore() = 0;
  virtual void ApplyChanges() {}

  PieceTable* pieceTable_;
  bool result_ = false;
};

class PieceTableInsertObjectAtLogPositionCommand : public CustomPieceTableCommand {
 public:
  PieceTableInsertObjectAtLogPositionCommand(PieceTable* pieceTable, DocumentLogPosition logPosition,
                                             bool forceVisible)
      : CustomPieceTableCommand(pieceTable), logPosition_(logPosition), forceVisible_(forceVisible) {}

 protected:
  void CalculateExecutionParameters() override;
  void CalculateApplyChangesParameters() override;
  void ApplyChanges() override;
  // The last paragraph the insertion touched (the insertion paragraph, or more after a split).
  virtual ParagraphIndex LastChangedParagraphIndex() const { return paragraphIndex_; }

  DocumentLogPosition logPosition_;
  bool forceVisible_;
  ParagraphIndex paragraphIndex_ = -1;
  ParagraphIndex applyChangesParagraphIndex_ = -1;
};

// Typing: through the text inserter, which extends the last inserted run when it can.
class PieceTableInsertTextAtLogPositionCommand : public PieceTableInsertObjectAtLogPositionCommand {
 public:
  PieceTableInsertTextAtLogPositionCommand(PieceTable* pieceTable, DocumentLogPosition logPosition,
                                           std::u16string_view text, bool forceVisible)
      : PieceTableInsertObjectAtLogPositionCommand(pieceTable, logPosition, forceVisible), text_(text) {}
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::InsertText; }

 protected:
  void ExecuteCore() override;

 private:
  void RequestSplitByCharset(RunIndex runIndex);

  std::u16string_view text_;
};

class PieceTableInsertParagraphAtLogPositionCommand : public PieceTableInsertObjectAtLogPositionCommand {
 public:
  using PieceTableInsertObjectAtLogPositionCommand::PieceTableInsertObjectAtLogPositionCommand;
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::InsertParagraph; }
  // The new paragraph: the part before the split.
  Paragraph* Result() const noexcept { return paragraph_; }

 protected:
  void ExecuteCore() override;
  ParagraphIndex LastChangedParagraphIndex() const override { return paragraphIndex_ + 1; }
  virtual bool IsSectionMark() const { return false; }

 private:
  Paragraph* paragraph_ = nullptr;
};

// A paragraph whose mark also ends a section; the section split is the caller's next step.
class PieceTableInsertSectionParagraphAtLogPositionCommand : public PieceTableInsertParagraphAtLogPositionCommand {
 public:
  using PieceTableInsertParagraphAtLogPositionCommand::PieceTableInsertParagraphAtLogPositionCommand;
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::InsertSection; }

 protected:
  bool IsSectionMark() const override { return true; }
};

// A footnote or endnote reference run pointing at the note `noteIndex` (-1: no note).
class PieceTableInsertNoteRunAtLogPositionCommand : public PieceTableInsertObjectAtLogPositionCommand {
 public:
  PieceTableInsertNoteRunAtLogPositionCommand(PieceTable* pieceTable, DocumentLogPosition logPosition, bool endNote,
                                              int32_t noteIndex)
      : PieceTableInsertObjectAtLogPositionCommand(pieceTable, logPosition, false), endNote_(endNote),
        noteIndex_(noteIndex) {}
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::InsertText; }

 protected:
  void ExecuteCore() override;

 private:
  bool endNote_;
  int32_t noteIndex_;
};

// Text with line breaks: each CR, LF, CR LF or LF CR ends a paragraph.
class PieceTableInsertPlainTextAtLogPositionCommand : public PieceTableInsertObjectAtLogPositionCommand {
 public:
  PieceTableInsertPlainTextAtLogPositionCommand(PieceTable* pieceTable, DocumentLogPosition logPosition,
                                                std::u16string_view text, bool forceVisible)
      : PieceTableInsertObjectAtLogPositionCommand(pieceTable, logPosition, forceVisible), text_(text) {}
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::InsertText; }

 protected:
  void ExecuteCore() override;
  ParagraphIndex LastChangedParagraphIndex() const override { return lastParagraphIndex_; }

 private:
  std::u16string_view text_;
  ParagraphIndex lastParagraphIndex_ = -1;
};

class PieceTableDeleteTextCommand : public CustomPieceTableCommand {
 public:
  PieceTableDeleteTextCommand(PieceTable* pieceTable, DocumentLogPosition logPosition, int32_t length,
                              const DeleteContentOptions& options)
      : CustomPieceTableCommand(pieceTable), logPosition_(logPosition), length_(length), options_(options) {}
  DocumentModelChangeType ChangeType() const override { return DocumentModelChangeType::DeleteContent; }

 protected:
  void ExecuteCore() override;
  void ApplyChanges() override;

 private:
  // What a deletion of runs [first, last] does with the fields it meets.
  struct Plan {
    RunIndex first = 0;
    RunIndex last = -1;
    std::vector<int32_t> fieldsToRemove;  // descending indexes
    std::vector<bool> keep;               // per run of [first, last]
    bool changesAnything = false;
  };
  Plan MakePlan(RunIndex first, RunIndex last) const;
  // Cell end marks stay, and so does a mark whose going would join paragraphs of different cells.
  void ProtectTableMarks(Plan& plan) const;
  // Tables and rows lying wholly in [start, end), innermost tables first.
  struct CoveredTables {
    std::vector<Table*> tables;
    std::vector<TableRow*> rows;
    bool Empty() const noexcept { return tables.empty() && rows.empty(); }
  };
  CoveredTables FindCoveredTables(DocumentLogPosition start, DocumentLogPosition end) const;
  bool IsHiddenByParent(const Field& field) const;
  void ObtainAffectedRunRange(DocumentLogPosition start, DocumentLogPosition end, RunIndex& first,
                              RunIndex& last) const;

  DocumentLogPosition logPosition_;
  int32_t length_;
  DeleteContentOptions options_;
  RunIndex applyChangesRunIndex_ = -1;
};

}  // namespace zeda
