// Commands of the engine: one object per user action, with the state the interface shows for it
// (enabled, visible, checked) and an Execute that runs only when the state allows it.
#pragma once

#include <optional>
#include <string_view>

#include "model/core/Types.h"

namespace zeda {

class DocumentModel;
class PieceTable;

struct CommandUIState {
  bool enabled = true;
  bool visible = true;
  bool checked = false;
};

// The page the caret is on, as the layout knows it.
struct CaretPageInfo {
  SectionIndex sectionIndex = 0;
  bool firstPageOfSection = false;
  bool evenPage = false;
};

// What a command acts on: the active story and the selection in it, and the caret's page when the
// layout has told it.
struct CommandContext {
  PieceTable* pieceTable = nullptr;
  DocumentLogPosition selectionStart = 0;
  int32_t selectionLength = 0;
  std::optional<CaretPageInfo> caretPage;

  DocumentLogPosition SelectionEnd() const noexcept { return selectionStart + selectionLength; }
};

class ModelCommand {
 public:
  ModelCommand(DocumentModel& model, CommandContext context) : model_(model), context_(context) {}
  virtual ~ModelCommand() = default;
  ModelCommand(const ModelCommand&) = delete;
  ModelCommand& operator=(const ModelCommand&) = delete;

  // The command's stable name ("InsertSectionBreakNextPage").
  virtual std::string_view Id() const = 0;
  CommandUIState GetUIState() const {
    CommandUIState state;
    UpdateUIState(state);
    return state;
  }
  // Runs the command in one update and history transaction when it is enabled; whether it ran.
  bool Execute();

 protected:
  virtual void UpdateUIState(CommandUIState&) const {}
  virtual void ExecuteCore() = 0;

  DocumentModel& model_;
  CommandContext context_;
};

}  // namespace zeda
