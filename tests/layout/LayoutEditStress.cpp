// Random edits typed and deleted while the real layout runs on its worker thread: text in and
// out of paragraphs and table cells, told through the change handler while the worker is paused,
// between waits and painting passes. Every few hundred steps, and at the end, the layout must be
// what laying the same document out from scratch gives. Built with ThreadSanitizer, which watches
// every access to the model and the layout on both threads.
//
//   zeda_layout_edit_stress [iterations [seed]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "layout/BackgroundFormatter.h"
#include "layout/BoxMeasurer.h"
#include "layout/DocumentChangesHandler.h"
#include "layout/DocumentLayout.h"
#include "layout/DocumentLayoutFormatter.h"
#include "layout/LayoutDump.h"
#include "layout/ParagraphFinalFormatter.h"
#include "model/core/ChangeActions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "tests/layout/FakeFontEngine.h"
#include "tests/layout/StressChecks.h"

using namespace zeda;
using namespace zeda::layout;
using namespace zeda::layout::testing;

namespace {

// Called with the worker done and paused: the layout it built against one from scratch, both
// finished by the final formatter (pages nobody painted may still be unfinished).
void CheckAgainstScratch(DocumentModel& model, BoxMeasurer& measurer, DocumentLayout& layout, const std::string& when) {
  auto scratch = FormatDocument(model, measurer);
  ParagraphFinalFormatter(model, *scratch).FormatPages();
  ParagraphFinalFormatter(model, layout).FormatPages();
  const std::string ours = DumpLayout(layout, {false});
  const std::string expected = DumpLayout(*scratch, {false});
  if (ours == expected) return;
  size_t at = 0;
  while (at < ours.size() && at < expected.size() && ours[at] == expected[at]) ++at;
  const size_t from = ours.rfind('\n', at) == std::string::npos ? 0 : ours.rfind('\n', at) + 1;
  Check(false, when + ": the layout differs from a layout from scratch near\n  ours:     " + ours.substr(from, 160) +
                   "\n  expected: " + expected.substr(from, 160));
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 3000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoll(argv[2])) : std::random_device{}();
  std::printf("iterations %d, seed %u\n", iterations, seed);
  std::mt19937 rng(seed);
  const auto random = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng); };

  DocumentModel model;
  model.SetLayoutUnit(DocumentLayoutUnit::Twip);
  PieceTable& pt = *model.MainPieceTable();
  std::u16string text;
  for (int i = 0; i < 240; ++i)
    text += u"paragraph " + std::u16string(i % 23, u'x') + u" of some length and " + std::u16string(i % 7, u'y') + u"\r";
  pt.InsertPlainText(0, text);
  // Two tables: restarts inside them go back to the table's start, rows split across pages.
  pt.ConvertParagraphsToTable(40, 4, 5);
  pt.ConvertParagraphsToTable(150, 12, 2);
  BoxMeasurer measurer(std::make_shared<FakeFontEngine>(), 1440);
  DocumentLayout layout(model);
  DocumentLayoutFormatter layoutFormatter(model, measurer, layout);

  const std::u16string words[] = {u"a", u"word ", u"several more words to wrap the line ", u" ", u"longerwordwithoutspaces"};
  int edits = 0, checks = 0;
  {
    BackgroundFormatter formatter(layoutFormatter);
    formatter.Start();
    for (int i = 0; i < iterations; ++i) {
      switch (random(0, 7)) {
        case 0:
        case 1:
        case 2: {  // typing or deleting, half of it where layout stands
          formatter.BeginDocumentUpdate();
          const int32_t paragraphCount = pt.GetParagraphCount();
          const ParagraphIndex paragraph =
              random(0, 1) == 0
                  ? std::clamp(formatter.CurrentPosition().paragraphIndex + random(-2, 2), 0, paragraphCount - 1)
                  : random(0, paragraphCount - 1);
          const Paragraph& p = *pt.Paragraphs()[paragraph];
          const int32_t length = p.Length() - 1;  // the paragraph mark stays
          const int32_t offset = random(0, std::max(0, length));
          const DocumentLogPosition at = p.GetLogPosition() + offset;
          DocumentModelChangeType type = DocumentModelChangeType::InsertText;
          const int32_t kind = random(0, 9);
          const bool nextOutsideTables = paragraph + 1 < paragraphCount && !p.GetCell() &&
                                         !pt.Paragraphs()[paragraph + 1]->GetCell();
          if (kind < 3 && length - offset > 0) {
            pt.DeleteContent(at, random(1, std::min(12, length - offset)));
            type = DocumentModelChangeType::DeleteContent;
          } else if (kind == 3) {
            // A paragraph split in two, in a cell as well as outside.
            pt.InsertParagraph(at);
            type = DocumentModelChangeType::InsertParagraph;
          } else if (kind == 4 && nextOutsideTables && pt.GetParagraphCount() > 200) {
            // Two paragraphs joined: the mark between them goes.
            pt.DeleteContent(p.GetLogPosition() + length, 1);
            type = DocumentModelChangeType::DeleteContent;
          } else {
            pt.InsertText(at, words[random(0, 4)]);
          }
          ++edits;
          const auto position = DocumentModelPosition::FromLogPosition(&pt, at);
          const DocumentModelChangeActions actions = ChangeActionsFor(type);
          ServerDocumentChangesHandler(layoutFormatter, formatter)
              .NotifyDocumentChanged(pt, actions, position, position, CalculateDocumentLayoutResetType(actions));
          formatter.EndDocumentUpdate();
          break;
        }
        case 3: {
          formatter.SuspendWorkThread();
          const DocumentLogPosition end = pt.GetDocumentEndLogPosition();
          formatter.ResumeWorkThread();
          formatter.WaitForPrimaryLayoutReachesLogPosition(random(0, end));
          break;
        }
        case 4: formatter.WaitForPagePrimaryLayoutComplete(random(0, 12)); break;
        case 5: formatter.WaitForPrimaryLayoutReachesPreferredPage(random(0, 10)); break;
        case 6: {  // painting a few pages
          formatter.BeginDocumentRendering(nullptr);
          const int32_t pages = layoutFormatter.PageCount();
          const int32_t firstVisible = pages > 0 ? random(0, pages - 1) : 0;
          for (int32_t page = firstVisible; page < std::min(pages, firstVisible + 3); ++page)
            if (!layoutFormatter.GetPage(page).secondaryFormattingComplete) formatter.PerformPageSecondaryFormatting(page);
          formatter.EndDocumentRendering();
          break;
        }
        default: std::this_thread::sleep_for(std::chrono::microseconds(random(0, 300))); break;
      }
      if (i % 500 == 499) {
        formatter.WaitForPrimaryLayoutComplete();
        formatter.SuspendWorkThread();
        CheckAgainstScratch(model, measurer, layout, "step " + std::to_string(i + 1));
        ++checks;
        formatter.ResumeWorkThread();
      }
    }
    formatter.WaitForPrimaryLayoutComplete();
    formatter.SuspendWorkThread();
    CheckAgainstScratch(model, measurer, layout, "the end");
    ++checks;
    formatter.ResumeWorkThread();
  }
  std::printf("edits %d, paragraphs %d, pages %d, checks against a layout from scratch %d\n", edits,
              pt.GetParagraphCount(), layoutFormatter.PageCount(), checks);
  return StressVerdict();
}
