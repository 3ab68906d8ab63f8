// The user-interface side of background layout driven at random against the worker: edits told
// through the change handler, nested pauses, waits and rendering passes, thousands of them. At the
// end the layout must be what laying the final document out from scratch gives, and every finished
// page must have been finished with its final rows. Built with ThreadSanitizer, which watches every
// access to the model and the layout on both threads.
//
//   zeda_layout_stress [iterations [seed]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "layout/BackgroundFormatter.h"
#include "layout/DocumentChangesHandler.h"
#include "model/document/DocumentModel.h"
#include "tests/layout/FakeLayoutFormatter.h"
#include "tests/layout/StressChecks.h"

using namespace zeda;
using namespace zeda::layout;
using namespace zeda::layout::testing;

namespace {

// Pages finished with rows they no longer have would be painted stale.
void CheckFinishedPages(FakeLayoutFormatter& fake, const std::string& when) {
  for (int32_t page = 0; page < fake.PageCount(); ++page)
    if (fake.GetPage(page).secondaryFormattingComplete)
      Check(fake.finishedRows[page] == fake.pageRows[page], when + ": page " + std::to_string(page) + " finished stale");
}

// Whatever has been laid out so far is the start of the layout from scratch: a change that should
// have restarted layout and did not leaves rows of the old text behind.
void CheckLaidOutPrefix(FakeLayoutFormatter& fake, PieceTable& pt, const std::string& when) {
  FakeLayoutFormatter scratch(pt);
  scratch.versions = fake.versions;
  scratch.FormatAll();
  std::vector<FakeRow> laidOut, expected;
  for (const auto& rows : fake.pageRows) laidOut.insert(laidOut.end(), rows.begin(), rows.end());
  for (const auto& rows : scratch.pageRows) expected.insert(expected.end(), rows.begin(), rows.end());
  Check(laidOut.size() <= expected.size() && std::equal(laidOut.begin(), laidOut.end(), expected.begin()),
        when + ": the rows laid out are not the start of a layout from scratch");
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 3000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoll(argv[2])) : std::random_device{}();
  std::printf("iterations %d, seed %u\n", iterations, seed);
  std::mt19937 rng(seed);
  const auto random = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng); };

  DocumentModel model;
  PieceTable& pt = *model.MainPieceTable();
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"paragraph of some length " + std::u16string(i % 17, u'x') + u"\r";
  pt.InsertPlainText(0, text);
  // Four rows of five cells: restarts inside move to the table's start.
  pt.ConvertParagraphsToTable(60, 4, 5);
  const int32_t paragraphCount = pt.GetParagraphCount();
  const DocumentLogPosition end = pt.GetDocumentEndLogPosition();

  FakeLayoutFormatter fake(pt);
  fake.rowTime = std::chrono::microseconds(20);
  int restarts = 0;
  {
    BackgroundFormatter formatter(fake);
    formatter.Start();
    for (int i = 0; i < iterations; ++i) {
      switch (random(0, 7)) {
        case 0:
        case 1: {  // an edit
          formatter.BeginDocumentUpdate();
          // A quarter of the edits land where layout stands: the changes that must restart it.
          const ParagraphIndex first =
              random(0, 3) == 0 ? std::clamp(formatter.CurrentPosition().paragraphIndex + random(-1, 1), 0, paragraphCount - 1)
                                : random(0, paragraphCount - 1);
          const ParagraphIndex last = std::min(paragraphCount - 1, first + random(0, 2));
          DocumentModelChangeActions actions = ChangeActionsFor(DocumentModelChangeType::InsertText);
          const int32_t kind = random(0, 19);
          if (kind < 4) actions = DocumentModelChangeAction::Redraw | DocumentModelChangeAction::ResetSecondaryLayout;
          else if (kind == 4) actions = ChangeActionsFor(DocumentModelChangeType::LoadNewDocument);
          else if (kind == 5) actions = DocumentModelChangeAction::Redraw | DocumentModelChangeAction::ResetSelectionLayout;
          const DocumentLayoutResetType type = CalculateDocumentLayoutResetType(actions);
          // A change that asks for no new layout changes nothing layout shows.
          if (type != DocumentLayoutResetType::None)
            for (ParagraphIndex p = first; p <= last; ++p) fake.versions[p] += random(1, 2);
          const DocumentLogPosition before = formatter.CurrentPosition().logPosition;
          const auto from = DocumentModelPosition::FromLogPosition(
              &pt, pt.Paragraphs()[first]->GetLogPosition() + random(0, pt.Paragraphs()[first]->Length() - 1));
          const auto to = DocumentModelPosition::FromParagraphEnd(&pt, last);
          ServerDocumentChangesHandler(fake, formatter).NotifyDocumentChanged(pt, actions, from, to, type);
          if (formatter.CurrentPosition().logPosition < before) ++restarts;
          CheckLaidOutPrefix(fake, pt, "after an edit");
          formatter.EndDocumentUpdate();
          break;
        }
        case 2: {  // nested pauses
          formatter.SuspendWorkThread();
          const bool nested = !formatter.SuspendWorkThread();
          Check(nested, "a second pause reported that it paused");
          formatter.ResumeWorkThread();
          const int32_t rows = fake.rowsOffCreatingThread.load();
          std::this_thread::sleep_for(std::chrono::microseconds(random(0, 200)));
          Check(fake.rowsOffCreatingThread.load() == rows, "the worker ran while paused twice and resumed once");
          CheckFinishedPages(fake, "paused");
          CheckLaidOutPrefix(fake, pt, "paused");
          formatter.ResumeWorkThread();
          break;
        }
        case 3: formatter.WaitForPrimaryLayoutReachesLogPosition(random(0, end)); break;
        case 4: formatter.WaitForPagePrimaryLayoutComplete(random(0, 80)); break;
        case 5:
          if (random(0, 3) == 0) {
            // Even reading the model races with the worker (the paragraph lookup caches its
            // place), so the position is made while paused.
            formatter.SuspendWorkThread();
            const auto position = DocumentModelPosition::FromLogPosition(&pt, random(0, end));
            formatter.ResumeWorkThread();
            formatter.WaitForSecondaryLayoutReachesPosition(position);
          } else {
            formatter.WaitForPrimaryLayoutReachesPreferredPage(random(0, 60));
          }
          break;
        case 6: {  // painting a few pages
          const DocumentLogPosition shown = random(0, end);
          if (random(0, 1))
            formatter.BeginDocumentRendering(
                [shown](const DocumentModelPosition& reached) { return reached.logPosition > shown; });
          else
            formatter.BeginDocumentRendering(nullptr);
          const int32_t firstVisible = fake.PageCount() > 0 ? random(0, fake.PageCount() - 1) : 0;
          for (int32_t page = firstVisible; page < std::min(fake.PageCount(), firstVisible + 3); ++page)
            if (!fake.GetPage(page).secondaryFormattingComplete) formatter.PerformPageSecondaryFormatting(page);
          CheckFinishedPages(fake, "rendering");
          formatter.EndDocumentRendering();
          break;
        }
        default: std::this_thread::sleep_for(std::chrono::microseconds(random(0, 300))); break;
      }
    }

    formatter.WaitForPrimaryLayoutComplete();
    formatter.BeginDocumentRendering(nullptr);
    for (int32_t page = 0; page < fake.PageCount(); ++page)
      if (!fake.GetPage(page).secondaryFormattingComplete) formatter.PerformPageSecondaryFormatting(page);
    FakeLayoutFormatter scratch(pt);
    scratch.versions = fake.versions;
    scratch.FormatAll();
    Check(fake.pageRows == scratch.pageRows, "the layout differs from a layout from scratch");
    for (int32_t page = 0; page < fake.PageCount(); ++page) {
      Check(fake.GetPage(page).primaryFormattingComplete, "page " + std::to_string(page) + " not laid out");
      Check(fake.GetPage(page).secondaryFormattingComplete, "page " + std::to_string(page) + " not finished");
    }
    CheckFinishedPages(fake, "end");
    Check(formatter.PrimaryLayoutComplete() && formatter.SecondaryLayoutComplete(), "layout not complete");
    formatter.EndDocumentRendering();
  }
  std::printf("pages %d, rows %d (worker %d), restarts %d, pages finished %d\n", fake.PageCount(),
              fake.rowsFormatted.load(), fake.rowsOffCreatingThread.load(), restarts, fake.pagesFinished.load());
  return StressVerdict();
}
