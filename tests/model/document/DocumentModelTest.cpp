#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "model/core/Exceptions.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

void ExpectEmptyDocument(DocumentModel& model) {
  PieceTable* pt = model.MainPieceTable();
  ASSERT_EQ(pt->Paragraphs().Count(), 1);
  ASSERT_EQ(pt->Runs().Count(), 1);
  const TextRunBase* run = pt->Runs()[0];
  EXPECT_EQ(run->Kind(), RunKind::Paragraph);
  EXPECT_EQ(run->StartIndex(), 0);
  EXPECT_EQ(run->GetParagraph(), pt->Paragraphs()[0]);
  EXPECT_EQ(pt->TextBuffer()[0], Characters::ParagraphMark);
  EXPECT_EQ(pt->TextBuffer().Length(), 1);
  ASSERT_EQ(model.Sections().Count(), 1);
  EXPECT_EQ(model.Sections()[0]->FirstParagraphIndex(), 0);
  EXPECT_EQ(model.Sections()[0]->LastParagraphIndex(), 0);
  EXPECT_TRUE(pt->GetIsEmpty());
  EXPECT_TRUE(model.IsEmpty());
  EXPECT_EQ(pt->Fields().Count(), 0);
  EXPECT_EQ(pt->Bookmarks().Count(), 0);
  EXPECT_EQ(pt->CheckIntegrity(), "");
}

// Content with a field, a bookmark and several paragraphs, so clearing has everything to drop.
void Fill(Doc& d) {
  d.Set(u"one\rtwo\rthree");
  d.pt->CreateField(2, u"PAGE", u"1");
  d.pt->CreateBookmark(0, 3, u"B");
  ASSERT_FALSE(d.pt->GetIsEmpty());
}

TEST(DocumentModel, NewDocumentIsOneEmptyParagraph) {
  DocumentModel model;
  ExpectEmptyDocument(model);
  EXPECT_FALSE(model.Modified());
  EXPECT_FALSE(model.History().CanUndo());
}

TEST(DocumentModel, LoadingNothingLeavesOneEmptyParagraph) {
  Doc d;
  Fill(d);
  d.model.BeginSetContent();
  EXPECT_TRUE(d.model.IsSetContentMode());
  d.model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  EXPECT_FALSE(d.model.IsUpdateLocked());
  ExpectEmptyDocument(d.model);
  // The history before loading belongs to another document.
  EXPECT_FALSE(d.model.History().CanUndo());
  d.model.Undo();
  ExpectEmptyDocument(d.model);
}

TEST(DocumentModel, ClearDocumentLeavesOneEmptyParagraphAndNothingToUndo) {
  Doc d;
  Fill(d);
  d.model.ClearDocument();
  ExpectEmptyDocument(d.model);
  // Undoing edits of content that no longer exists would corrupt the new empty document.
  EXPECT_FALSE(d.model.History().CanUndo());
  d.model.Undo();
  ExpectEmptyDocument(d.model);
  d.pt->InsertText(0, u"again");
  EXPECT_EQ(d.Text(), u"again\r");
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"\r");  // the buffer keeps "again": it is append-only
  EXPECT_TRUE(d.pt->GetIsEmpty());
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

TEST(DocumentModel, LoadingBuildsContentThatIsNotUndoable) {
  Doc d;
  d.model.BeginSetContent();
  InputPosition input{d.pt, 0, 0, 0, 0};
  d.pt->InsertTextCore(input, u"ab");
  d.pt->InsertTextCore(input, u"cd");  // joins the run before
  input.characterPropertiesIndex = 1;
  d.pt->InsertTextCore(input, u"ef");
  d.pt->InsertParagraphCore(input);
  d.pt->InsertTextCore(input, u"gh");
  d.model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  EXPECT_EQ(d.Text(), u"abcdef\rgh\r");
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetLastRunIndex(), 2);
  EXPECT_EQ(d.model.Sections()[0]->LastParagraphIndex(), 1);
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  EXPECT_FALSE(d.model.History().CanUndo());
  EXPECT_FALSE(d.model.Modified());
}

constexpr DocumentModelChangeActions kFive =
    DocumentModelChangeAction::Redraw | DocumentModelChangeAction::ResetSelectionLayout |
    DocumentModelChangeAction::ResetCaretInputPositionFormatting | DocumentModelChangeAction::ResetIgnoredList |
    DocumentModelChangeAction::ResetRuler;
// Added by the update machinery itself when the transaction recorded something, whatever changed.
constexpr DocumentModelChangeActions kTransactionActions =
    DocumentModelChangeAction::RaiseContentChanged | DocumentModelChangeAction::RaiseModifiedChanged;

TEST(ChangeAccumulation, InsertTextWithLayoutSuppressedAccumulatesOnlyNonLayoutActions) {
  for (bool suppressed : {true, false}) {
    SCOPED_TRACE(suppressed);
    Doc d;
    d.Set(u"hello");
    DocumentModelChangeActions seen = 0;
    int32_t raised = 0;
    d.model.onEndDocumentUpdate_.Add([&](const DocumentUpdateCompleteEventArgs& args) {
      seen = args.deferredChanges->ChangeActions();
      ++raised;
    });
    if (suppressed) d.model.SuppressPerformLayout();
    d.pt->InsertText(2, u"XY");  // splits a run too
    if (suppressed) d.model.ResumePerformLayout();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(HasAction(seen, DocumentModelChangeAction::RaiseContentChanged));
    if (suppressed) {
      EXPECT_EQ(seen & LayoutResetActions, 0u);
      EXPECT_EQ(seen & ~kTransactionActions, kFive);
    } else {
      EXPECT_EQ(seen & ~kTransactionActions, kFive | DocumentModelChangeAction::ResetPrimaryLayout |
                                                 DocumentModelChangeAction::ResetSecondaryLayout);
    }
  }
}

TEST(ChangeAccumulation, BeginUpdateInsideBeginHandlerDoesNotNest) {
  DocumentModel model;
  int32_t begins = 0, ends = 0;
  model.onBeginDocumentUpdate_.Add([&] {
    ++begins;
    model.BeginUpdate();
  });
  model.onEndDocumentUpdate_.Add([&](const DocumentUpdateCompleteEventArgs&) { ++ends; });
  model.BeginUpdate();
  EXPECT_TRUE(model.IsUpdateLocked());
  model.EndUpdate();
  EXPECT_FALSE(model.IsUpdateLocked());
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  // And the next update is a fresh one.
  model.MainPieceTable()->InsertText(0, u"x");
  EXPECT_FALSE(model.IsUpdateLocked());
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 2);
}

TEST(ChangeAccumulation, NoRunSplitEntriesWhileLoading) {
  Doc d;
  d.model.BeginSetContent();
  InputPosition input{d.pt, 0, 0, 0, 0};
  d.pt->InsertTextCore(input, u"abcdef");
  // Typing into the middle of the run splits it: a SplitRun change.
  input.logPosition = 3;
  input.characterPropertiesIndex = 1;
  d.pt->InsertTextCore(input, u"XY");
  d.pt->ApplyChanges(DocumentModelChangeType::SplitRun, 0, 1);
  d.pt->ApplyChangesCore(static_cast<uint32_t>(DocumentModelChangeAction::SplitRunByCharset), 1, 1);
  EXPECT_TRUE(d.model.DeferredChanges()->RunIndicesForSplit().empty());
  d.model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  EXPECT_EQ(d.Text(), u"abcXYdef\r");

  // Outside loading the same request is recorded, and follows the runs while the update is open.
  d.model.BeginUpdate();
  d.pt->ApplyChangesCore(static_cast<uint32_t>(DocumentModelChangeAction::SplitRunByCharset), 2, 2);
  d.pt->InsertText(0, u"0");
  const auto& split = d.model.DeferredChanges()->RunIndicesForSplit();
  ASSERT_EQ(split.count(d.pt), 1u);
  // The typed run is marked too, so that its characters find a font.
  EXPECT_EQ(split.at(d.pt), (std::set<RunIndex>{0, 3}));
  d.model.EndUpdate();
}

TEST(Modified, FollowsHistoryAndSavePoint) {
  Doc d;
  EXPECT_FALSE(d.model.Modified());
  int32_t notifications = 0;
  d.model.onModifiedChanged_.Add([&] { ++notifications; });
  d.pt->InsertText(0, u"a");
  EXPECT_TRUE(d.model.Modified());
  d.model.Undo();
  EXPECT_FALSE(d.model.Modified());
  d.model.Redo();
  EXPECT_TRUE(d.model.Modified());
  EXPECT_EQ(notifications, 3);

  // Saved after "a"; undoing leaves the saved state, redoing returns to it.
  d.model.SetModified(false);
  d.model.Undo();
  EXPECT_TRUE(d.model.Modified());
  d.model.Redo();
  EXPECT_FALSE(d.model.Modified());

  // Saved, edited, undone: back at the save point. A new edit then drops the redo branch; that
  // is a change from the saved state.
  d.pt->InsertText(0, u"b");
  EXPECT_TRUE(d.model.Modified());
  d.model.Undo();
  EXPECT_FALSE(d.model.Modified());
  d.pt->InsertText(0, u"c");
  EXPECT_TRUE(d.model.Modified());
  d.model.Undo();
  EXPECT_FALSE(d.model.Modified());

  // Saved, then undone past the save point and edited: the saved state is unreachable for good.
  d.model.Undo();
  EXPECT_TRUE(d.model.Modified());
  d.pt->InsertText(0, u"d");
  EXPECT_TRUE(d.model.Modified());
  d.model.Undo();
  EXPECT_TRUE(d.model.Modified());
  EXPECT_EQ(d.Text(), u"\r");
}

}  // namespace
}  // namespace zeda

namespace zeda {
namespace {

// The change range held while an update is open, for reports in any order: the runs' ends are
// walked to from the end already held, which must give the same positions as locating them afresh.
TEST(ChangeAccumulation, RangeOfManyRunReportsIsTheirUnion) {
  struct Case {
    const char* what;
    std::vector<std::pair<RunIndex, RunIndex>> reports;
  };
  for (const Case& c : {
           Case{"run by run forwards", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
           Case{"run by run backwards", {{5, 5}, {4, 4}, {3, 3}, {2, 2}}},
           Case{"across a paragraph mark", {{2, 2}, {3, 6}, {7, 7}, {8, 9}}},
           Case{"inside what is held", {{1, 8}, {2, 3}, {4, 4}, {0, 0}}},
           Case{"to the document end", {{6, 6}, {7, 7}, {8, 11}}},
       }) {
    SCOPED_TRACE(c.what);
    modeltest::Doc d;
    d.model.BeginSetContent();
    InputPosition input{d.pt, 0, 0, 0, 0};
    // Runs of lengths 1, 2, 3, ... with alternating formatting so that they stay apart, a paragraph
    // mark after the fifth.
    for (int32_t r = 0; r < 10; ++r) {
      input.characterPropertiesIndex = r & 1;
      d.pt->InsertTextCore(input, std::u16string(static_cast<size_t>(r + 1), u'a'));
      if (r == 4) d.pt->InsertParagraphCore(input);
    }
    d.model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
    ASSERT_EQ(d.pt->Runs().Count(), 12);
    d.model.BeginUpdate();
    DocumentModelPosition start, end;
    for (auto [first, last] : c.reports) {
      d.pt->ApplyChangesCore(static_cast<uint32_t>(DocumentModelChangeAction::Redraw), first, last);
      DocumentModelPosition s = DocumentModelPosition::FromRunStart(d.pt, first);
      DocumentModelPosition e = DocumentModelPosition::FromRunEnd(d.pt, last);
      if (!start.IsValid() || s.logPosition < start.logPosition) start = s;
      if (!end.IsValid() || e.logPosition > end.logPosition) end = e;
    }
    const auto* changes = d.model.DeferredChanges();
    EXPECT_TRUE(changes->ChangeStart().SameAs(start));
    EXPECT_TRUE(changes->ChangeEnd().SameAs(end)) << changes->ChangeEnd().logPosition << " run "
                                                  << changes->ChangeEnd().runIndex << " paragraph "
                                                  << changes->ChangeEnd().paragraphIndex;
    d.model.EndUpdate();
  }
}

}  // namespace
}  // namespace zeda

namespace zeda {
namespace {

// The layout worker will hold runs and paragraphs the user-interface thread made, and the other way
// round: a document built on one thread is edited, undone and freed on another.
TEST(DocumentAcrossThreads, MadeOnOneThreadEditedAndFreedOnAnother) {
  std::unique_ptr<modeltest::Doc> d;
  std::thread maker([&] {
    d = std::make_unique<modeltest::Doc>();
    std::u16string text;
    for (int i = 0; i < 2'000; ++i) text += u"line " + std::u16string(static_cast<size_t>(i % 7), u'x') + u"\r";
    d->Set(text);
    d->pt->CreateField(3, u"PAGE", u"1");
  });
  maker.join();
  ASSERT_EQ(d->pt->GetParagraphCount(), 2'001);
  d->pt->DeleteContent(0, 5'000);
  d->pt->InsertParagraph(10);
  EXPECT_EQ(d->pt->CheckIntegrity(), "");
  d->model.Undo();
  d->model.Undo();
  EXPECT_EQ(d->pt->GetParagraphCount(), 2'001);
  std::thread freer([&] { d.reset(); });
  freer.join();
  EXPECT_EQ(d, nullptr);
}

}  // namespace
}  // namespace zeda
