// The list commands: bullets, simple numbering and multilevel lists on the selected paragraphs, taking
// numbering away, list levels, and restarting or continuing numbering. Each is one undoable step.
#pragma once

#include <string_view>
#include <utility>

#include "model/commands/ModelCommand.h"
#include "model/numbering/NumberingLists.h"

namespace zeda {

class NumberingCommandBase : public ModelCommand {
 public:
  using ModelCommand::ModelCommand;

 protected:
  PieceTable& Story() const;
  // The first and last paragraph the selection touches.
  std::pair<ParagraphIndex, ParagraphIndex> SelectedParagraphs() const;
  void UpdateUIState(CommandUIState& state) const override;
};

// Puts the selected paragraphs in a list of the type: the list of the paragraph just before the
// selection (or just after it) when that is of the type, else a new list from the type's template.
class InsertListCommandBase : public NumberingCommandBase {
 public:
  InsertListCommandBase(DocumentModel& model, CommandContext context, NumberingType type)
      : NumberingCommandBase(model, context), type_(type) {}
  // Whether the last run continued a neighbouring list.
  bool Continued() const noexcept { return continued_; }

 protected:
  void ExecuteCore() override;

 private:
  NumberingType type_;
  bool continued_ = false;
};

class InsertBulletListCommand final : public InsertListCommandBase {
 public:
  InsertBulletListCommand(DocumentModel& model, CommandContext context)
      : InsertListCommandBase(model, context, NumberingType::Bullet) {}
  std::string_view Id() const override { return "InsertBulletList"; }
};

class InsertSimpleListCommand final : public InsertListCommandBase {
 public:
  InsertSimpleListCommand(DocumentModel& model, CommandContext context)
      : InsertListCommandBase(model, context, NumberingType::Simple) {}
  std::string_view Id() const override { return "InsertSimpleList"; }
};

class InsertMultiLevelListCommand final : public InsertListCommandBase {
 public:
  InsertMultiLevelListCommand(DocumentModel& model, CommandContext context)
      : InsertListCommandBase(model, context, NumberingType::MultiLevel) {}
  std::string_view Id() const override { return "InsertMultiLevelList"; }
};

// Takes the numbering away from every selected paragraph in a list, keeping where its text stands.
class DeleteNumerationCommand final : public NumberingCommandBase {
 public:
  using NumberingCommandBase::NumberingCommandBase;
  std::string_view Id() const override { return "DeleteNumeration"; }

 protected:
  void ExecuteCore() override;
};

// Checked when every selected paragraph is in a list of the type; then it takes the numbering away,
// otherwise it puts the paragraphs in such a list.
class ToggleListCommandBase : public NumberingCommandBase {
 public:
  ToggleListCommandBase(DocumentModel& model, CommandContext context, NumberingType type)
      : NumberingCommandBase(model, context), type_(type) {}

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  NumberingType type_;
};

class ToggleBulletedListCommand final : public ToggleListCommandBase {
 public:
  ToggleBulletedListCommand(DocumentModel& model, CommandContext context)
      : ToggleListCommandBase(model, context, NumberingType::Bullet) {}
  std::string_view Id() const override { return "ToggleBulletedList"; }
};

class ToggleSimpleNumberingListCommand final : public ToggleListCommandBase {
 public:
  ToggleSimpleNumberingListCommand(DocumentModel& model, CommandContext context)
      : ToggleListCommandBase(model, context, NumberingType::Simple) {}
  std::string_view Id() const override { return "ToggleSimpleNumberingList"; }
};

class ToggleMultiLevelListCommand final : public ToggleListCommandBase {
 public:
  ToggleMultiLevelListCommand(DocumentModel& model, CommandContext context)
      : ToggleListCommandBase(model, context, NumberingType::MultiLevel) {}
  std::string_view Id() const override { return "ToggleMultiLevelList"; }
};

// One level down (or up) for every selected paragraph in a list that has one.
class ChangeListLevelCommandBase : public NumberingCommandBase {
 public:
  ChangeListLevelCommandBase(DocumentModel& model, CommandContext context, int32_t delta)
      : NumberingCommandBase(model, context), delta_(delta) {}

 protected:
  void ExecuteCore() override;

 private:
  int32_t delta_;
};

class IncrementListLevelCommand final : public ChangeListLevelCommandBase {
 public:
  IncrementListLevelCommand(DocumentModel& model, CommandContext context) : ChangeListLevelCommandBase(model, context, 1) {}
  std::string_view Id() const override { return "IncrementListLevel"; }
};

class DecrementListLevelCommand final : public ChangeListLevelCommandBase {
 public:
  DecrementListLevelCommand(DocumentModel& model, CommandContext context) : ChangeListLevelCommandBase(model, context, -1) {}
  std::string_view Id() const override { return "DecrementListLevel"; }
};

// The first selected paragraph starts its level anew: it and the paragraphs after it that share its
// list move to a new instance of the same abstract list that restarts the level.
class RestartNumberingCommand final : public NumberingCommandBase {
 public:
  using NumberingCommandBase::NumberingCommandBase;
  std::string_view Id() const override { return "RestartNumbering"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
};

// The first selected paragraph and those after it sharing its list go on counting in the list of the
// nearest paragraph before them over the same abstract list.
class ContinueNumberingCommand final : public NumberingCommandBase {
 public:
  using NumberingCommandBase::NumberingCommandBase;
  std::string_view Id() const override { return "ContinueNumbering"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // The list to continue; -1 when there is none.
  int32_t PreviousListIndex() const;
};

}  // namespace zeda
