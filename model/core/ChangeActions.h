// What kind of change happened, and the set of things that must be redone because of it.
#pragma once

#include <cstdint>

namespace zeda {

enum class DocumentModelChangeType : uint8_t {
  None = 0,
  InsertParagraph = 1,
  InsertText = 2,
  InsertInlinePicture = 3,
  InsertInlineCustomObject = 4,
  InsertFloatingObjectAnchor = 5,
  InsertSection = 6,
  ModifySection = 7,
  CreateEmptyDocument = 8,
  LoadNewDocument = 9,
  DeleteContent = 10,
  JoinRun = 11,
  SplitRun = 12,
  ToggleFieldCodes = 13,
  ToggleFieldLocked = 14,
  Fields = 15,
};

// Bit n of a 32-bit set.
enum class DocumentModelChangeAction : uint32_t {
  None = 0,
  Redraw = 1u << 0,
  ResetPrimaryLayout = 1u << 1,
  ResetAllPrimaryLayout = 1u << 2,
  ResetSecondaryLayout = 1u << 3,
  ResetSelectionLayout = 1u << 4,
  ResetCaretInputPositionFormatting = 1u << 5,
  RaiseSelectionChanged = 1u << 6,
  RaiseContentChanged = 1u << 7,
  ScrollToBeginOfDocument = 1u << 8,
  RaiseEmptyDocumentCreated = 1u << 9,
  RaiseDocumentLoaded = 1u << 10,
  RaiseModifiedChanged = 1u << 11,
  ResetUncheckedIntervals = 1u << 12,
  ResetIgnoredList = 1u << 13,
  ForceResize = 1u << 14,
  ValidateSelectionInterval = 1u << 15,
  PerformActionsOnIdle = 1u << 16,
  SplitRunByCharset = 1u << 17,
  ResetRuler = 1u << 18,
  SuppressBindingsNotifications = 1u << 19,
  ActivePieceTableChanged = 1u << 20,
  RaiseDocumentProtectionChanged = 1u << 21,
  ForceResetHorizontalRuler = 1u << 22,
  ForceResetVerticalRuler = 1u << 23,
  ForceSyntaxHighlight = 1u << 24,
  ApplyAutoCorrect = 1u << 25,
  SuppressRaiseContentChangedCalculationByCurrentTransactionChanges = 1u << 26,
  Fields = 1u << 27,
};

using DocumentModelChangeActions = uint32_t;

constexpr DocumentModelChangeActions operator|(DocumentModelChangeAction a, DocumentModelChangeAction b) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
}
constexpr DocumentModelChangeActions operator|(DocumentModelChangeActions a, DocumentModelChangeAction b) {
  return a | static_cast<uint32_t>(b);
}
constexpr bool HasAction(DocumentModelChangeActions set, DocumentModelChangeAction a) {
  return (set & static_cast<uint32_t>(a)) != 0;
}

// The fixed table from change type to the actions it requires.
constexpr DocumentModelChangeActions ChangeActionsFor(DocumentModelChangeType type) {
  switch (type) {
    case DocumentModelChangeType::None: return 0x0;
    case DocumentModelChangeType::InsertParagraph:
    case DocumentModelChangeType::InsertText:
    case DocumentModelChangeType::InsertInlinePicture:
    case DocumentModelChangeType::InsertInlineCustomObject:
    case DocumentModelChangeType::InsertFloatingObjectAnchor:
    case DocumentModelChangeType::InsertSection: return 0x4203B;
    case DocumentModelChangeType::ModifySection: return 0xC0209B;
    case DocumentModelChangeType::CreateEmptyDocument: return 0x8C023F5;
    case DocumentModelChangeType::LoadNewDocument: return 0x8C025F5;
    case DocumentModelChangeType::DeleteContent: return 0xC020FB;
    case DocumentModelChangeType::JoinRun:
    case DocumentModelChangeType::SplitRun: return 0x3B;
    case DocumentModelChangeType::ToggleFieldCodes: return 0xA03B;
    case DocumentModelChangeType::ToggleFieldLocked: return 0x31;
    case DocumentModelChangeType::Fields: return 0x8000000;
  }
  return 0;
}

constexpr DocumentModelChangeActions LayoutResetActions =
    DocumentModelChangeAction::ResetPrimaryLayout | DocumentModelChangeAction::ResetAllPrimaryLayout |
    DocumentModelChangeAction::ResetSecondaryLayout;

}  // namespace zeda
