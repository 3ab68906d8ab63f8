// Layout on the worker thread: where a change restarts layout, what a change beyond the laid-out
// part costs, pausing and resuming the worker, and how the worker ends.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "layout/BackgroundFormatter.h"
#include "layout/DocumentChangesHandler.h"
#include "model/core/Exceptions.h"
#include "tests/formats/docx/DocxFixture.h"
#include "tests/layout/FakeLayoutFormatter.h"

namespace zeda::layout::testing {
namespace {

using docx::testing::LoadDocx;
using docx::testing::MakeDocx;
using namespace std::chrono_literals;

// Builds one WordprocessingML paragraph with a single run holding `text`; `pPr` goes inside
// `w:pPr` verbatim, and an empty `pPr` still emits an empty `w:pPr` element.
std::string P(const std::string& text, const std::string& pPr = "") {
  return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}
std::string Cell(const std::string& content) { return "<w:tc>" + content + "</w:tc>"; }
// Every table built this way has exactly one row, whose cells are the concatenated `cells` markup.
std::string Table(const std::string& cells) { return "<w:tbl><w:tr>" + cells + "</w:tr></w:tbl>"; }

// Run properties with `vanish`. Passed as `pPr`, they land inside `w:pPr`, so they hide the
// paragraph mark rather than the run's text.
const std::string kHiddenMark = "<w:rPr><w:vanish/></w:rPr>";
// Frame properties anchored to text, given to `l` and `m` so that two framed paragraphs stand one
// after the other.
const std::string kFrame = "<w:framePr w:w=\"2000\" w:h=\"500\" w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"text\"/>";

// A failed load is only a non-fatal expectation carrying the loader's error; the model is returned
// anyway so the case can go on and report more.
std::unique_ptr<DocumentModel> Load(const std::string& body) {
  auto model = std::make_unique<DocumentModel>();
  const auto result = LoadDocx(*model, MakeDocx(body));
  EXPECT_TRUE(result.ok) << result.error;
  return model;
}

// Paragraphs named by their text, so that the cases read as the document does.
ParagraphIndex IndexOf(PieceTable& pieceTable, const std::u16string& text) {
  // Linear scan over whole-paragraph text; the first match wins. With no match it records a
  // failure and returns 0, so a misnamed case goes on against the first paragraph.
  for (ParagraphIndex i = 0; i < pieceTable.GetParagraphCount(); ++i) {
    const Paragraph* p = pieceTable.Paragraphs()[i];
    if (pieceTable.GetText(p->GetLogPosition(), p->GetEndLogPosition()) == text) return i;
  }
  ADD_FAILURE() << "no paragraph with that text";
  return 0;
}

// Keeps the worker's own calls apart from the test's.
class TestFormatter : public BackgroundFormatter {
 public:
  using BackgroundFormatter::BackgroundFormatter;
  using BackgroundFormatter::JoinWorkThread;
  using BackgroundFormatter::TerminateWorkThread;
};

// Polls `done` with the worker paused, until it holds or the time runs out.
template <typename F>
bool PausedEventually(BackgroundFormatter& formatter, F done, std::chrono::milliseconds limit = 10s) {
  // The worker is suspended around each check so that `done` reads formatter state while the
  // worker does not run, and resumed before sleeping so it can make progress. It returns false
  // only when a check fails after the deadline has passed, and it always returns with the worker
  // resumed.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    formatter.SuspendWorkThread();
    const bool ok = done();
    formatter.ResumeWorkThread();
    if (ok) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

TEST(BackgroundLayout, ResetTypeFromChangeActions) {
  using A = DocumentModelChangeAction;
  // An action set holding an all-primary reset maps to `AllPrimaryLayout` even alongside
  // `ResetPrimaryLayout`. A secondary reset alone still maps to a restart from a position.
  // Selection-only actions and the empty set map to `None`.
  const struct {
    DocumentModelChangeActions actions;
    DocumentLayoutResetType expected;
  } cases[] = {
      {ChangeActionsFor(DocumentModelChangeType::LoadNewDocument), DocumentLayoutResetType::AllPrimaryLayout},
      {A::ResetAllPrimaryLayout | A::ResetPrimaryLayout, DocumentLayoutResetType::AllPrimaryLayout},
      {ChangeActionsFor(DocumentModelChangeType::InsertText), DocumentLayoutResetType::PrimaryLayoutFormPosition},
      {A::Redraw | A::ResetSecondaryLayout, DocumentLayoutResetType::PrimaryLayoutFormPosition},
      {A::Redraw | A::ResetSelectionLayout, DocumentLayoutResetType::None},
      {0, DocumentLayoutResetType::None},
  };
  // On failure the action bits are printed in hex.
  for (const auto& c : cases)
    EXPECT_EQ(CalculateDocumentLayoutResetType(c.actions), c.expected) << std::hex << c.actions;
}

// One document with every kind of paragraph the restart position moves back over.
class ResetFromPosition : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paragraphs run `a` to `q` with no `p`: the empty `sectPr` paragraph stands in that place.
    // Before the outer table's cell ends, an empty paragraph follows the nested table, so the cell
    // ends in a paragraph as WordprocessingML requires.
    model_ = Load(P("a") + P("b") + P("c", "<w:contextualSpacing/>") + P("d", kHiddenMark) + P("e", kHiddenMark) +
                  P("f") +
                  Table(Cell(P("g") + Table(Cell(P("h") + P("i"))) + P("")) + Cell(P("j"))) +
                  P("k") + P("l", kFrame) + P("m", kFrame) + P("n") + P("o") +
                  "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>" + P("q"));
    pt_ = model_->MainPieceTable();
    fake_ = std::make_unique<FakeLayoutFormatter>(*pt_);
    // The formatter is built over the fake but never started in this fixture.
    formatter_ = std::make_unique<BackgroundFormatter>(*fake_);
  }
  // Turns a paragraph index plus offset into a model position, then asks a fresh handler for the
  // restart position of a positional primary reset. It returns the index of the paragraph the
  // restart lands in.
  ParagraphIndex ResetFrom(ParagraphIndex changed, int32_t offset = 0) {
    DocumentModelPosition at = DocumentModelPosition::FromLogPosition(
        pt_, pt_->Paragraphs()[changed]->GetLogPosition() + offset);
    ServerDocumentChangesHandler handler(*fake_, *formatter_);
    const DocumentModelPosition from =
        handler.CalculateResetFromPosition(*pt_, at, DocumentLayoutResetType::PrimaryLayoutFormPosition);
    // Every restart must land on the first position of a paragraph, never mid-paragraph.
    EXPECT_EQ(from.logPosition, pt_->Paragraphs()[from.paragraphIndex]->GetLogPosition());
    return from.paragraphIndex;
  }
  ParagraphIndex Named(const char16_t* text) { return IndexOf(*pt_, text); }

  std::unique_ptr<DocumentModel> model_;
  PieceTable* pt_ = nullptr;
  std::unique_ptr<FakeLayoutFormatter> fake_;
  std::unique_ptr<BackgroundFormatter> formatter_;
};

TEST_F(ResetFromPosition, MovesBackToTheParagraphWhoseLayoutTheChangeReaches) {
  const ParagraphIndex sectionMark = Named(u"o") + 1;
  // Confirms that the `sectPr` paragraph directly after `o` begins with the section mark
  // character, so the last case really changes a section mark.
  ASSERT_EQ(pt_->GetText(pt_->Paragraphs()[sectionMark]->GetLogPosition(), pt_->Paragraphs()[sectionMark]->GetLogPosition() + 1),
            std::u16string(1, Characters::SectionMark));
  const struct {
    const char* name;
    ParagraphIndex changed;
    ParagraphIndex expected;
  } cases[] = {
      {"plain paragraph, mid-text", Named(u"b"), Named(u"b")},
      {"contextual spacing: the paragraph before", Named(u"c"), Named(u"b")},
      {"after two hidden marks: the first of them", Named(u"f"), Named(u"d")},
      {"nested cell: the outermost table's first paragraph", Named(u"h"), Named(u"g")},
      {"second cell of the outer table", Named(u"j"), Named(u"g")},
      {"after a table", Named(u"k"), Named(u"k")},
      {"after two framed paragraphs: the first of them", Named(u"n"), Named(u"l")},
      {"a section mark alone after a paragraph mark", sectionMark, Named(u"o")},
  };
  // Only `b` is changed one character into its text, to make it the mid-text case; every other
  // change is at a paragraph's start.
  for (const auto& c : cases) EXPECT_EQ(ResetFrom(c.changed, c.changed == Named(u"b") ? 1 : 0), c.expected) << c.name;
}

TEST_F(ResetFromPosition, HiddenMarksCountWhenHiddenTextIsShown) {
  // With hidden text shown, the marks of `d` and `e` no longer hide anything, so a change in `f`
  // restarts at `f` itself instead of at `d`.
  model_->FormattingMarkVisibilityOptions().hiddenText = FormattingMarkVisibility::Visible;
  EXPECT_EQ(ResetFrom(Named(u"f")), Named(u"f"));
}

TEST_F(ResetFromPosition, LayoutInsideATableRestartsTheWholeTable) {
  // Layout stands in the nested cell; a change after the table takes layout back to its start.
  formatter_->SuspendWorkThread();
  fake_->BeginParagraphFormattingFrom(Named(u"h"));
  // `RowsOf` gives 1 + 2 % 3 = 3 rows for `h`.
  fake_->versions[Named(u"h")] = 2;  // three rows
  fake_->FormatNextRow();
  // After one row, `row_` is 1 and `h` is in a cell, so the fake reports layout as standing inside
  // a table.
  ASSERT_TRUE(fake_->IsInsideTable());
  // `n` lies after the table and the framed paragraphs, yet the restart goes back to the outer
  // table's first paragraph because layout stands inside that table.
  EXPECT_EQ(ResetFrom(Named(u"n")), Named(u"g"));
  formatter_->ResumeWorkThread();
}

// A long document over the fake controller; the worker is started by the tests that want it.
class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cases that start over call this again: the formatter goes before what it drives.
    formatter_.reset();
    fake_.reset();
    std::string body;
    // Sixty plain paragraphs at version 0 give one row each. At the fake's default of four rows a
    // page, that is 15 pages.
    for (int i = 0; i < 60; ++i) body += P("paragraph " + std::to_string(i));
    model_ = Load(body);
    pt_ = model_->MainPieceTable();
    fake_ = std::make_unique<FakeLayoutFormatter>(*pt_);
    formatter_ = std::make_unique<TestFormatter>(*fake_);
  }
  // Ends the formatter, and any worker it started, before the fixture's other members are
  // destroyed.
  void TearDown() override { formatter_.reset(); }

  // A change inside paragraph p, told as the end of a model update tells it.
  DocumentModelPosition Change(ParagraphIndex p, DocumentModelChangeActions actions) {
    // Two characters into the paragraph, which stays inside the text of "paragraph i".
    const auto at = DocumentModelPosition::FromLogPosition(pt_, pt_->Paragraphs()[p]->GetLogPosition() + 2);
    // The "edit": version 0 becomes 1, so the paragraph now lays out as 1 + 1 % 3 = 2 rows.
    // Callers do this inside a document update, holding the token.
    fake_->versions[p] += 1;
    ServerDocumentChangesHandler handler(*fake_, *formatter_);
    return handler.NotifyDocumentChanged(*pt_, actions, at, at, CalculateDocumentLayoutResetType(actions));
  }
  int32_t RowsOfWholeDocument() const {
    int32_t rows = 0;
    // The rows one clean pass over the current versions makes. For example, 60 paragraphs with one
    // of them at version 1 give 61 rows.
    for (ParagraphIndex p = 0; p < pt_->GetParagraphCount(); ++p) rows += fake_->RowsOf(p);
    return rows;
  }
  // The rows a layout from scratch of the same versions makes.
  std::vector<std::vector<FakeRow>> FromScratch() const {
    // A separate fake with no listener and the same versions, laid out start to end on the calling
    // thread, is the reference layout.
    FakeLayoutFormatter scratch(*pt_);
    scratch.versions = fake_->versions;
    scratch.FormatAll();
    return scratch.pageRows;
  }

  std::unique_ptr<DocumentModel> model_;
  PieceTable* pt_ = nullptr;
  std::unique_ptr<FakeLayoutFormatter> fake_;
  std::unique_ptr<TestFormatter> formatter_;
};

TEST_F(Worker, LaysOutAndFinishesEveryPageAlone) {
  // Slowing each row keeps the worker busy long enough for the pauses in between to matter.
  fake_->rowTime = 100us;
  formatter_->Start();
  ASSERT_TRUE(PausedEventually(*formatter_, [&] {
    return formatter_->PrimaryLayoutComplete() && formatter_->SecondaryLayoutComplete();
  }));
  formatter_->SuspendWorkThread();
  EXPECT_EQ(fake_->pageRows, FromScratch());
  for (int32_t page = 0; page < fake_->PageCount(); ++page) {
    EXPECT_TRUE(fake_->GetPage(page).secondaryFormattingComplete) << page;
    // Equal rows show that each page's finish ran after the page's last row was laid out.
    EXPECT_EQ(fake_->finishedRows[page], fake_->pageRows[page]) << page;
  }
  EXPECT_FALSE(formatter_->IsCommandSet(BackgroundFormatter::Command::PerformPrimaryLayout));
  EXPECT_FALSE(formatter_->IsCommandSet(BackgroundFormatter::Command::PerformSecondaryLayout));
  formatter_->ResumeWorkThread();
}

// Layout has reached paragraph 5 of 60 when a change comes.
TEST_F(Worker, ChangeRestartsLayoutOnlyWhereLayoutHasBeen) {
  using A = DocumentModelChangeAction;
  const struct {
    const char* name;
    ParagraphIndex changed;
    DocumentModelChangeActions actions;
    bool restarts;
  } cases[] = {
      {"typing far beyond the laid-out part", 40, ChangeActionsFor(DocumentModelChangeType::InsertText), false},
      {"typing in the laid-out part", 2, ChangeActionsFor(DocumentModelChangeType::InsertText), true},
      {"only secondary layout asked, in the laid-out part", 2, A::Redraw | A::ResetSecondaryLayout, true},
      {"only secondary layout asked, beyond", 40, A::Redraw | A::ResetSecondaryLayout, false},
  };
  for (const auto& c : cases) {
    SetUp();
    // `Start` is never called in this case. The wait only needs primary layout to have reached the
    // start of paragraph 5.
    formatter_->WaitForPrimaryLayoutReachesLogPosition(pt_->Paragraphs()[5]->GetLogPosition());
    // The update keeps layout from moving between reading the reached position and applying the
    // change.
    formatter_->BeginDocumentUpdate();
    const DocumentLogPosition reached = formatter_->CurrentPosition().logPosition;
    const int32_t rowsBefore = fake_->rowsFormatted.load();
    const DocumentModelPosition regenerateFrom = Change(c.changed, c.actions);
    // The regenerate position is never after the changed paragraph's start.
    EXPECT_EQ(regenerateFrom.logPosition <= pt_->Paragraphs()[c.changed]->GetLogPosition(), true) << c.name;
    // A primary layout command is pending in every case, even when layout does not move back.
    EXPECT_TRUE(formatter_->IsCommandSet(BackgroundFormatter::Command::PerformPrimaryLayout)) << c.name;
    // Every paragraph is plain, so a restart goes back exactly to the changed paragraph. Without a
    // restart, layout keeps the position it had reached.
    if (c.restarts)
      EXPECT_EQ(formatter_->CurrentPosition().logPosition, pt_->Paragraphs()[c.changed]->GetLogPosition()) << c.name;
    else
      EXPECT_EQ(formatter_->CurrentPosition().logPosition, reached) << c.name;
    formatter_->EndDocumentUpdate();

    formatter_->WaitForPrimaryLayoutComplete();
    formatter_->SuspendWorkThread();
    EXPECT_EQ(fake_->pageRows, FromScratch()) << c.name;
    // Without a restart no row is laid out twice.
    const int32_t laidOutAfter = fake_->rowsFormatted.load() - rowsBefore;
    if (c.restarts)
      EXPECT_GT(laidOutAfter + rowsBefore, RowsOfWholeDocument()) << c.name;
    else
      EXPECT_EQ(laidOutAfter + rowsBefore, RowsOfWholeDocument()) << c.name;
    formatter_->ResumeWorkThread();
  }
}

TEST_F(Worker, UnknownResetTypeIsRefused) {
  formatter_->BeginDocumentUpdate();
  const auto start = DocumentModelPosition::FromParagraphStart(pt_, 0);
  // 4 and 9 are outside the reset types used here; both the formatter and the handler must refuse
  // them with `ArgumentException`.
  EXPECT_THROW(formatter_->NotifyDocumentChanged(start, start, static_cast<DocumentLayoutResetType>(4)),
               ArgumentException);
  ServerDocumentChangesHandler handler(*fake_, *formatter_);
  EXPECT_THROW(handler.NotifyDocumentChanged(*pt_, 0, start, start, static_cast<DocumentLayoutResetType>(9)),
               ArgumentException);
  formatter_->EndDocumentUpdate();
}

TEST_F(Worker, NestedPausesReleaseTheWorkerOnTheLastResume) {
  fake_->rowTime = 1ms;
  formatter_->Start();
  // At least one row proves the worker is running before the pauses are tested.
  ASSERT_TRUE(PausedEventually(*formatter_, [&] { return fake_->rowsFormatted.load() > 0; }));
  EXPECT_TRUE(formatter_->SuspendWorkThread());
  // The second, nested suspend reports false because the worker is already paused.
  EXPECT_FALSE(formatter_->SuspendWorkThread());
  formatter_->ResumeWorkThread();
  const int32_t rows = fake_->rowsFormatted.load();
  // At 1 ms a row, a released worker would make rows during this sleep.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fake_->rowsFormatted.load(), rows) << "one resume of two released the worker";
  formatter_->ResumeWorkThread();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (fake_->rowsFormatted.load() == rows && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_GT(fake_->rowsFormatted.load(), rows) << "the last resume did not release the worker";
  // A resume beyond the number of suspends is an internal error.
  EXPECT_THROW(formatter_->ResumeWorkThread(), InternalException);
}

// Termination alone, without the shutdown command, must be noticed between two slices.
TEST_F(Worker, TerminationIsNoticedWithinOneSlice) {
  // Runs once with the worker idle and once with it paused, on a fresh fixture each time.
  for (const bool paused : {false, true}) {
    SetUp();
    formatter_->Start();
    // Idle: waiting for a command while it holds the token. Paused: waiting for the token.
    ASSERT_TRUE(PausedEventually(*formatter_, [&] { return formatter_->SecondaryLayoutComplete(); }));
    if (paused) formatter_->SuspendWorkThread();
    const auto start = std::chrono::steady_clock::now();
    formatter_->TerminateWorkThread();
    // The worker gets one wait slice plus a 500 ms margin to notice termination and exit.
    EXPECT_TRUE(formatter_->JoinWorkThread(BackgroundFormatter::kWaitSlice + 500ms)) << paused;
    EXPECT_LE(std::chrono::steady_clock::now() - start, BackgroundFormatter::kWaitSlice + 500ms) << paused;
    // The token came back: the user-interface thread can still pause and lay out.
    if (!paused) {
      EXPECT_TRUE(formatter_->SuspendWorkThread());
    }
    formatter_->ResumeWorkThread();
  }
}

TEST_F(Worker, RenderingFinishesPagesWhoseSecondaryLayoutWasReset) {
  formatter_->Start();
  formatter_->BeginDocumentRendering(nullptr);
  // Beginning rendering has brought both layouts to completion by the time it returns.
  ASSERT_TRUE(formatter_->PrimaryLayoutComplete());
  ASSERT_TRUE(formatter_->SecondaryLayoutComplete());
  // The document has 15 pages, more than enough for pages 1 and 2 to lie inside it.
  ASSERT_GT(fake_->PageCount(), 3);
  // A page count change took the finish of pages 1 and 2.
  for (int32_t page : {2, 1}) {
    fake_->GetPage(page).secondaryFormattingComplete = false;
    formatter_->ResetSecondaryFormattingForPage(page);
  }
  // The lowest reset page is reported whatever order the pages were reset in.
  EXPECT_EQ(formatter_->ResetSecondaryLayoutFromPage(), 1);
  formatter_->EndDocumentRendering();
  const int32_t finished = fake_->pagesFinished.load();
  formatter_->BeginDocumentRendering(nullptr);
  // The next rendering finishes exactly the two reset pages and no others.
  EXPECT_EQ(fake_->pagesFinished.load(), finished + 2);
  EXPECT_TRUE(fake_->GetPage(1).secondaryFormattingComplete && fake_->GetPage(2).secondaryFormattingComplete);
  // -1 means no page is left waiting for its finish.
  EXPECT_EQ(formatter_->ResetSecondaryLayoutFromPage(), -1);
  formatter_->EndDocumentRendering();
}

// Inside a model update the worker is already paused; the wait lays out and finishes the pages up
// to the position on the calling thread.
TEST_F(Worker, WaitForSecondaryLayoutInsideAnUpdate) {
  fake_->rowTime = 100us;
  formatter_->Start();
  formatter_->BeginDocumentUpdate();
  const auto target = DocumentModelPosition::FromParagraphStart(pt_, 30);
  formatter_->WaitForSecondaryLayoutReachesPosition(target);
  EXPECT_GT(formatter_->CurrentPosition().logPosition, target.logPosition);
  int32_t lastBefore = -1;
  // With one row per paragraph and four per page, pages 0 to 6 hold paragraphs 0 to 27. Page 7
  // ends in paragraph 31, past the target, so `lastBefore` comes out as 6.
  for (int32_t page = 0; page < fake_->PageCount(); ++page)
    if (fake_->PageLastPosition(page).logPosition < target.logPosition) lastBefore = page;
  ASSERT_GT(lastBefore, 2);
  for (int32_t page = 0; page <= lastBefore; ++page)
    EXPECT_TRUE(fake_->GetPage(page).secondaryFormattingComplete) << page;
  EXPECT_EQ(formatter_->SecondaryLayoutStart().logPosition, 0);
  formatter_->EndDocumentUpdate();
}

TEST_F(Worker, WaitsLayOutOnlyAsFarAsAsked) {
  formatter_->WaitForPrimaryLayoutReachesPreferredPage(2);
  formatter_->SuspendWorkThread();
  // The fake marks a page complete only when it opens the next one. So page 2 is complete once
  // page 3 exists, which gives 4 pages.
  EXPECT_EQ(fake_->PageCount(), 4);
  EXPECT_FALSE(formatter_->PrimaryLayoutComplete());
  formatter_->ResumeWorkThread();
  formatter_->WaitForPagePrimaryLayoutComplete(5);
  formatter_->SuspendWorkThread();
  EXPECT_TRUE(fake_->GetPage(5).primaryFormattingComplete);
  // By the same rule, page 5 is complete only once page 6 is opened, which gives 7.
  EXPECT_EQ(fake_->PageCount(), 7);
  formatter_->ResumeWorkThread();
  // A page the document never reaches ends the wait with the document.
  formatter_->WaitForPagePrimaryLayoutComplete(1000);
  formatter_->SuspendWorkThread();
  EXPECT_TRUE(formatter_->PrimaryLayoutComplete());
  formatter_->ResumeWorkThread();
}

}  // namespace
}  // namespace zeda::layout::testing
