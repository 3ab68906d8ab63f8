// From a model change to a restart of layout: which kind of reset the change needs, from which
// paragraph layout must start again, and what the background formatter is told. Runs on the
// user-interface thread at the end of a model update, while formatting is suspended.
#pragma once

#include "layout/BackgroundFormatter.h"
#include "model/core/ChangeActions.h"
#include "model/text/DocumentModelPosition.h"

namespace zeda {
class DocumentModelDeferredChanges;
class PieceTable;
}  // namespace zeda

namespace zeda::layout {

DocumentLayoutResetType CalculateDocumentLayoutResetType(DocumentModelChangeActions actions) noexcept;

// Made for one notification and dropped after it.
class DocumentChangesHandler {
 public:
  DocumentChangesHandler(ILayoutFormatter& formattingController, BackgroundFormatter& formatter)
      : formattingController_(formattingController), formatter_(formatter) {}
  virtual ~DocumentChangesHandler() = default;

  // Answers the position from which the view must regenerate.
  DocumentModelPosition NotifyDocumentChanged(PieceTable& pieceTable, const DocumentModelDeferredChanges& changes,
                                              DocumentLayoutResetType resetType);
  DocumentModelPosition NotifyDocumentChanged(PieceTable& pieceTable, DocumentModelChangeActions actions,
                                              const DocumentModelPosition& changeStart,
                                              const DocumentModelPosition& changeEnd,
                                              DocumentLayoutResetType resetType);

  // The first position whose layout the change may alter: always a paragraph start for
  // `PrimaryLayoutFormPosition`, the change start otherwise.
  DocumentModelPosition CalculateResetFromPosition(PieceTable& pieceTable, const DocumentModelPosition& changeStart,
                                                   DocumentLayoutResetType resetType) const;

 protected:
  // Before anything else, when the change actions say so.
  virtual void OnActivePieceTableChanged() {}
  virtual void SubscribePageFormattingComplete() = 0;
  virtual void UnsubscribePageFormattingComplete() = 0;
  virtual void ProcessSelectionChanges(DocumentModelChangeActions actions) = 0;
  virtual void OnChangeActionsApplied(DocumentModelChangeActions actions, const DocumentModelPosition& from,
                                      const DocumentModelPosition& to) = 0;
  virtual void ResetPages() = 0;
  virtual void GeneratePages() = 0;

  ILayoutFormatter& formattingController_;
  BackgroundFormatter& formatter_;
};

// The document server has no view: its hooks do nothing.
class ServerDocumentChangesHandler final : public DocumentChangesHandler {
 public:
  using DocumentChangesHandler::DocumentChangesHandler;

 protected:
  void SubscribePageFormattingComplete() override {}
  void UnsubscribePageFormattingComplete() override {}
  void ProcessSelectionChanges(DocumentModelChangeActions) override {}
  void OnChangeActionsApplied(DocumentModelChangeActions, const DocumentModelPosition&,
                              const DocumentModelPosition&) override {}
  void ResetPages() override {}
  void GeneratePages() override {}
};

// What the editing control's view does when the document changes.
class IDocumentChangesView {
 public:
  virtual ~IDocumentChangesView() = default;
  virtual void OnActivePieceTableChanged() = 0;
  virtual void SubscribePageFormattingComplete() = 0;
  virtual void UnsubscribePageFormattingComplete() = 0;
  virtual void ProcessSelectionChanges(DocumentModelChangeActions actions) = 0;
  // The spelling of the range is to be checked again.
  virtual void ResetUncheckedSpellingIntervals(const DocumentModelPosition& from, const DocumentModelPosition& to) = 0;
  virtual void ResetPages() = 0;
  virtual void GeneratePages() = 0;
};

class ControlDocumentChangesHandler final : public DocumentChangesHandler {
 public:
  ControlDocumentChangesHandler(IDocumentChangesView& view, ILayoutFormatter& formattingController,
                                BackgroundFormatter& formatter)
      : DocumentChangesHandler(formattingController, formatter), view_(view) {}


 protected:
  void OnActivePieceTableChanged() override { view_.OnActivePieceTableChanged(); }
  void SubscribePageFormattingComplete() override { view_.SubscribePageFormattingComplete(); }
  void UnsubscribePageFormattingComplete() override { view_.UnsubscribePageFormattingComplete(); }
  void ProcessSelectionChanges(DocumentModelChangeActions actions) override { view_.ProcessSelectionChanges(actions); }
  void OnChangeActionsApplied(DocumentModelChangeActions actions, const DocumentModelPosition& from,
                              const DocumentModelPosition& to) override;
  void ResetPages() override { view_.ResetPages(); }
  void GeneratePages() override { view_.GeneratePages(); }

 private:
  IDocumentChangesView& view_;
};

}  // namespace zeda::layout
