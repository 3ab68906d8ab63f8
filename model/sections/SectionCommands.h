// The page-layout and header/footer commands. Each acts on the section of the selection end (or, in a
// header or footer, on the section being edited) unless it says otherwise, in one undoable step.
#pragma once

#include <string_view>

#include "model/commands/ModelCommand.h"
#include "model/sections/PaperKind.h"
#include "model/sections/Section.h"
#include "model/sections/SectionInfos.h"

namespace zeda {

// Declares the page-layout and header/footer commands as small final classes that each fix one
// argument and return a distinct Id literal. The argument is an orientation flag, a column count,
// a break start type, a line-numbering restart value, a paper kind, a header-or-footer flag or a
// step direction. A shared base per family stores that argument and overrides UpdateUIState and
// ExecuteCore for it. Every family derives from SectionCommandBase, whose protected helpers work
// out which section or range of sections to act on, both in the main text and inside a header or
// footer. The go-to commands derive from EditPageHeaderFooterCommandBase, so every way of reaching
// a header or footer goes through its ActivateHeaderFooter, and the resulting story is available
// from ActivatedPieceTable.
class SectionHeaderFooterBase;

// The base: finds the sections the command acts on.
class SectionCommandBase : public ModelCommand {
 public:
  using ModelCommand::ModelCommand;

 protected:
  // The section of the selection end in the main text, or the active header's or footer's section.
  SectionIndex CurrentSectionIndex() const;
  // The sections the selection touches (in a header or footer: its section).
  std::pair<SectionIndex, SectionIndex> SelectedSections() const;
  // Tells the main story apart from a header or footer; these are the two cases the helpers above
  // resolve differently.
  bool InMainText() const;
  // The UI state shared by all section commands; each base below overrides it again to reflect its
  // own argument.
  void UpdateUIState(CommandUIState& state) const override;
};

// Sets the page orientation of the sections the command acts on. The two final classes below
// differ only in the landscape_ flag they pass to this constructor.
class SetPageOrientationCommandBase : public SectionCommandBase {
 public:
  SetPageOrientationCommandBase(DocumentModel& model, CommandContext context, bool landscape)
      : SectionCommandBase(model, context), landscape_(landscape) {}

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // Fixed at construction: false from the portrait command and true from the landscape one. No
  // other member of this class writes it.
  bool landscape_;
};

class SetPortraitPageOrientationCommand final : public SetPageOrientationCommandBase {
 public:
  SetPortraitPageOrientationCommand(DocumentModel& model, CommandContext context)
      : SetPageOrientationCommandBase(model, context, false) {}
  // Each final class returns its own string literal, and no two Ids in this header are the same.
  std::string_view Id() const override { return "SetPortraitPageOrientation"; }
};

class SetLandscapePageOrientationCommand final : public SetPageOrientationCommandBase {
 public:
  SetLandscapePageOrientationCommand(DocumentModel& model, CommandContext context)
      : SetPageOrientationCommandBase(model, context, true) {}
  std::string_view Id() const override { return "SetLandscapePageOrientation"; }
};

// Sets the number of text columns of the sections the command acts on. The three final classes
// below fix count_ at 1, 2 or 3.
class SetSectionColumnsCommandBase : public SectionCommandBase {
 public:
  SetSectionColumnsCommandBase(DocumentModel& model, CommandContext context, int32_t count)
      : SectionCommandBase(model, context), count_(count) {}

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // Stored as passed in. The constructor checks nothing, so the only values that reach it here are
  // the three fixed by the final classes.
  int32_t count_;
};

class SetSectionOneColumnCommand final : public SetSectionColumnsCommandBase {
 public:
  SetSectionOneColumnCommand(DocumentModel& model, CommandContext context)
      : SetSectionColumnsCommandBase(model, context, 1) {}
  std::string_view Id() const override { return "SetSectionOneColumn"; }
};

class SetSectionTwoColumnsCommand final : public SetSectionColumnsCommandBase {
 public:
  SetSectionTwoColumnsCommand(DocumentModel& model, CommandContext context)
      : SetSectionColumnsCommandBase(model, context, 2) {}
  std::string_view Id() const override { return "SetSectionTwoColumns"; }
};

class SetSectionThreeColumnsCommand final : public SetSectionColumnsCommandBase {
 public:
  SetSectionThreeColumnsCommand(DocumentModel& model, CommandContext context)
      : SetSectionColumnsCommandBase(model, context, 3) {}
  std::string_view Id() const override { return "SetSectionThreeColumns"; }
};

// Inserts a section break, and the new section starts according to startType_. The four final
// classes below fix this to next page, odd page, even page or continuous.
class InsertSectionBreakCommandBase : public SectionCommandBase {
 public:
  InsertSectionBreakCommandBase(DocumentModel& model, CommandContext context, SectionStartType startType)
      : SectionCommandBase(model, context), startType_(startType) {}

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // Fixed for the lifetime of the command object, so each final class always inserts the same kind
  // of break.
  SectionStartType startType_;
};

class InsertSectionBreakNextPageCommand final : public InsertSectionBreakCommandBase {
 public:
  InsertSectionBreakNextPageCommand(DocumentModel& model, CommandContext context)
      : InsertSectionBreakCommandBase(model, context, SectionStartType::NextPage) {}
  std::string_view Id() const override { return "InsertSectionBreakNextPage"; }
};

class InsertSectionBreakOddPageCommand final : public InsertSectionBreakCommandBase {
 public:
  InsertSectionBreakOddPageCommand(DocumentModel& model, CommandContext context)
      : InsertSectionBreakCommandBase(model, context, SectionStartType::OddPage) {}
  std::string_view Id() const override { return "InsertSectionBreakOddPage"; }
};

class InsertSectionBreakEvenPageCommand final : public InsertSectionBreakCommandBase {
 public:
  InsertSectionBreakEvenPageCommand(DocumentModel& model, CommandContext context)
      : InsertSectionBreakCommandBase(model, context, SectionStartType::EvenPage) {}
  std::string_view Id() const override { return "InsertSectionBreakEvenPage"; }
};

class InsertSectionBreakContinuousCommand final : public InsertSectionBreakCommandBase {
 public:
  InsertSectionBreakContinuousCommand(DocumentModel& model, CommandContext context)
      : InsertSectionBreakCommandBase(model, context, SectionStartType::Continuous) {}
  std::string_view Id() const override { return "InsertSectionBreakContinuous"; }
};

// Sets the line-numbering restart mode of the sections the command acts on. value_ is fixed by one
// of the four final classes below: none, continuous, restart on each page or restart on each
// section.
class SetSectionLineNumberingCommandBase : public SectionCommandBase {
 public:
  SetSectionLineNumberingCommandBase(DocumentModel& model, CommandContext context, LineNumberingRestart value)
      : SectionCommandBase(model, context), value_(value) {}

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // The mode to apply, chosen once when the command is constructed.
  LineNumberingRestart value_;
};

class SetSectionLineNumberingNoneCommand final : public SetSectionLineNumberingCommandBase {
 public:
  SetSectionLineNumberingNoneCommand(DocumentModel& model, CommandContext context)
      : SetSectionLineNumberingCommandBase(model, context, LineNumberingRestartOff) {}
  std::string_view Id() const override { return "SetSectionLineNumberingNone"; }
};

class SetSectionLineNumberingContinuousCommand final : public SetSectionLineNumberingCommandBase {
 public:
  SetSectionLineNumberingContinuousCommand(DocumentModel& model, CommandContext context)
      : SetSectionLineNumberingCommandBase(model, context, LineNumberingRestart::Continuous) {}
  std::string_view Id() const override { return "SetSectionLineNumberingContinuous"; }
};

class SetSectionLineNumberingRestartNewPageCommand final : public SetSectionLineNumberingCommandBase {
 public:
  SetSectionLineNumberingRestartNewPageCommand(DocumentModel& model, CommandContext context)
      : SetSectionLineNumberingCommandBase(model, context, LineNumberingRestart::NewPage) {}
  std::string_view Id() const override { return "SetSectionLineNumberingRestartNewPage"; }
};

class SetSectionLineNumberingRestartNewSectionCommand final : public SetSectionLineNumberingCommandBase {
 public:
  SetSectionLineNumberingRestartNewSectionCommand(DocumentModel& model, CommandContext context)
      : SetSectionLineNumberingCommandBase(model, context, LineNumberingRestart::NewSection) {}
  std::string_view Id() const override { return "SetSectionLineNumberingRestartNewSection"; }
};

// The chosen paper kind with its sheet size, in the section's orientation.
class ChangeSectionPaperKindCommand final : public SectionCommandBase {
 public:
  // kind defaults to PaperKind::Letter, so a command built without a kind applies that paper size.
  ChangeSectionPaperKindCommand(DocumentModel& model, CommandContext context, PaperKind kind = PaperKind::Letter)
      : SectionCommandBase(model, context), kind_(kind) {}
  std::string_view Id() const override { return "ChangeSectionPaperKind"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // The paper kind to apply. Per the comment above, its sheet size is used in the section's
  // current orientation.
  PaperKind kind_;
};

// The header or footer the caret's page shows becomes the active story; a page without one gets a
// new one, which every section sharing the missing one (index -1) with this section receives too.
class EditPageHeaderFooterCommandBase : public SectionCommandBase {
 public:
  // header is true for the header commands and false for the footer ones. The go-to commands
  // further down reuse this constructor to pick the target.
  EditPageHeaderFooterCommandBase(DocumentModel& model, CommandContext context, bool header)
      : SectionCommandBase(model, context), header_(header) {}
  // The story made active, once executed.
  PieceTable* ActivatedPieceTable() const noexcept { return activated_; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
  // Activates the header or footer of `sectionIndex` for a page with these flags, creating it.
  void ActivateHeaderFooter(SectionIndex sectionIndex, bool firstPageOfSection, bool evenPage);
  // Read by ActivateHeaderFooter to choose between the header and the footer.
  // GoToNeighbourPageHeaderFooterCommandBase always constructs it as true.
  bool header_;
  // Starts as null, so ActivatedPieceTable returns null on a command that has not activated any
  // story yet.
  PieceTable* activated_ = nullptr;
};

class EditPageHeaderCommand final : public EditPageHeaderFooterCommandBase {
 public:
  EditPageHeaderCommand(DocumentModel& model, CommandContext context)
      : EditPageHeaderFooterCommandBase(model, context, true) {}
  std::string_view Id() const override { return "EditPageHeader"; }
};

class EditPageFooterCommand final : public EditPageHeaderFooterCommandBase {
 public:
  EditPageFooterCommand(DocumentModel& model, CommandContext context)
      : EditPageHeaderFooterCommandBase(model, context, false) {}
  std::string_view Id() const override { return "EditPageFooter"; }
};

// Flips the different-first-page setting of the section the command acts on. It has no argument of
// its own, so it reuses the base constructors.
class ToggleDifferentFirstPageCommand final : public SectionCommandBase {
 public:
  using SectionCommandBase::SectionCommandBase;
  std::string_view Id() const override { return "ToggleDifferentFirstPage"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
};

// Flips whether odd and even pages of the section use separate headers and footers. Like the
// first-page toggle, it has no stored argument.
class ToggleDifferentOddAndEvenPagesCommand final : public SectionCommandBase {
 public:
  using SectionCommandBase::SectionCommandBase;
  std::string_view Id() const override { return "ToggleDifferentOddAndEvenPages"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
};

// Links the active header or footer with the previous section's of its type, or unlinks it.
class ToggleHeaderFooterLinkToPreviousCommand final : public SectionCommandBase {
 public:
  using SectionCommandBase::SectionCommandBase;
  std::string_view Id() const override { return "ToggleHeaderFooterLinkToPrevious"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
};

// From a header to the footer of the same page, and back.
class GoToPageHeaderFooterCommandBase : public EditPageHeaderFooterCommandBase {
 public:
  using EditPageHeaderFooterCommandBase::EditPageHeaderFooterCommandBase;

 protected:
  // Keeps header_ from the edit base's constructor: GoToPageHeader passes true and GoToPageFooter
  // passes false. The move between header and footer therefore goes through the same activation
  // path as editing.
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
};

class GoToPageHeaderCommand final : public GoToPageHeaderFooterCommandBase {
 public:
  GoToPageHeaderCommand(DocumentModel& model, CommandContext context)
      : GoToPageHeaderFooterCommandBase(model, context, true) {}
  std::string_view Id() const override { return "GoToPageHeader"; }
};

class GoToPageFooterCommand final : public GoToPageHeaderFooterCommandBase {
 public:
  GoToPageFooterCommand(DocumentModel& model, CommandContext context)
      : GoToPageHeaderFooterCommandBase(model, context, false) {}
  std::string_view Id() const override { return "GoToPageFooter"; }
};

// To the header or footer of the same kind of the next or previous section's first page (the page
// list of the layout refines this to the next and previous page).
class GoToNeighbourPageHeaderFooterCommandBase : public EditPageHeaderFooterCommandBase {
 public:
  // The base is always built with header true, and direction_ records the step.
  GoToNeighbourPageHeaderFooterCommandBase(DocumentModel& model, CommandContext context, int32_t direction)
      : EditPageHeaderFooterCommandBase(model, context, true), direction_(direction) {}

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;

 private:
  // +1 from the next command and -1 from the previous command, as passed by the two final classes
  // below.
  int32_t direction_;
};

class GoToNextPageHeaderFooterCommand final : public GoToNeighbourPageHeaderFooterCommandBase {
 public:
  GoToNextPageHeaderFooterCommand(DocumentModel& model, CommandContext context)
      : GoToNeighbourPageHeaderFooterCommandBase(model, context, 1) {}
  std::string_view Id() const override { return "GoToNextPageHeaderFooter"; }
};

class GoToPreviousPageHeaderFooterCommand final : public GoToNeighbourPageHeaderFooterCommandBase {
 public:
  GoToPreviousPageHeaderFooterCommand(DocumentModel& model, CommandContext context)
      : GoToNeighbourPageHeaderFooterCommandBase(model, context, -1) {}
  std::string_view Id() const override { return "GoToPreviousPageHeaderFooter"; }
};

// Leaves header or footer editing. As a plain SectionCommandBase it has no argument and no
// activated story.
class ClosePageHeaderFooterCommand final : public SectionCommandBase {
 public:
  using SectionCommandBase::SectionCommandBase;
  std::string_view Id() const override { return "ClosePageHeaderFooter"; }

 protected:
  void UpdateUIState(CommandUIState& state) const override;
  void ExecuteCore() override;
};

}  // namespace zeda
