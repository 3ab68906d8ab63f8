#include <gtest/gtest.h>

#include "model/core/Exceptions.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// Runs: "ab" "XY" "cd" mark | "xyz" mark. Three runs in the first paragraph come from typing into
// the middle of "abcd".
struct ThreeRunDoc : Doc {
  ThreeRunDoc() {
    Set(u"abcd\rxyz");
    pt->InsertText(2, u"XY");
  }
};

TEST(PieceTable, FindParagraphIndexAtAndPastTheEnd) {
  ThreeRunDoc d;
  ASSERT_EQ(d.Text(), u"abXYcd\rxyz\r");
  DocumentLogPosition end = d.pt->GetDocumentEndLogPosition();
  ASSERT_EQ(end, 10);
  EXPECT_EQ(d.pt->FindParagraphIndex(0), 0);
  EXPECT_EQ(d.pt->FindParagraphIndex(6), 0);  // the first paragraph's mark
  EXPECT_EQ(d.pt->FindParagraphIndex(7), 1);
  EXPECT_EQ(d.pt->FindParagraphIndex(end), 1);
  EXPECT_EQ(d.pt->FindParagraphIndex(end + 1), 1);
  try {
    d.pt->FindParagraphIndex(-1);
    FAIL() << "a negative position must be rejected";
  } catch (const ArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.ArgumentName(), "logPosition");
  }
}

TEST(PieceTable, FindRunStartLogPositionEdges) {
  ThreeRunDoc d;
  const Paragraph* first = d.pt->Paragraphs()[0];
  const Paragraph* second = d.pt->Paragraphs()[1];
  ASSERT_EQ(first->GetLastRunIndex(), 3);
  struct Case {
    const Paragraph* paragraph;
    DocumentLogPosition position;
    RunIndex run;
    DocumentLogPosition runStart;
  };
  for (const Case& c : {
           Case{first, 0, 0, 0},     // paragraph start
           Case{first, 1, 0, 0},     // inside the first run
           Case{first, 2, 1, 2},     // a run boundary belongs to the later run
           Case{first, 3, 1, 2},
           Case{first, 4, 2, 4},
           Case{first, 5, 2, 4},
           Case{first, 6, 3, 6},     // the paragraph mark
           Case{first, 7, -1, -1},   // next paragraph
           Case{second, 6, -1, -1},  // previous paragraph
           Case{second, 7, 4, 7},
           Case{second, 10, 5, 10},
           Case{second, 11, -1, -1},  // past the document end
       }) {
    RunIndex run = 99;
    EXPECT_EQ(d.pt->FindRunStartLogPosition(c.paragraph, c.position, run), c.runStart) << "position " << c.position;
    EXPECT_EQ(run, c.run) << "position " << c.position;
  }
  for (RunIndex r = 0; r < d.pt->Runs().Count(); ++r) {
    DocumentLogPosition start = d.pt->GetRunLogPosition(r);
    RunIndex found;
    const Paragraph* paragraph = d.pt->Runs()[r]->GetParagraph();
    EXPECT_EQ(d.pt->FindRunStartLogPosition(paragraph, start, found), start);
    EXPECT_EQ(found, r);
  }
}

TEST(TextRunJoin, OnlyContiguousPlainTextOfOneParagraphWithEqualFormattingJoins) {
  Paragraph p(nullptr);
  Paragraph other(nullptr);
  TextRun run(&p, 10, 3);
  struct Case {
    const char* name;
    std::unique_ptr<TextRunBase> next;
    bool joins;
  };
  auto text = [](Paragraph* paragraph, int32_t start, int32_t props = 0, int32_t style = 0) {
    auto r = std::make_unique<TextRun>(paragraph, start, 2);
    r->SetCharacterPropertiesIndex(props);
    r->SetCharacterStyleIndex(style);
    return r;
  };
  Case cases[] = {
      {"contiguous, same formatting", text(&p, 13), true},
      {"gap in the buffer", text(&p, 14), false},
      {"overlapping the run", text(&p, 12), false},
      {"starting before the run", text(&p, 5), false},
      {"other paragraph", text(&other, 13), false},
      {"other character properties", text(&p, 13, 1, 0), false},
      {"other character style", text(&p, 13, 0, 1), false},
      {"field code start", std::make_unique<FieldCodeStartRun>(&p, 13), false},
      {"field result end", std::make_unique<FieldResultEndRun>(&p, 13), false},
      {"field symbol", std::make_unique<FieldSymbolRun>(&p, 13, 1), false},
      {"paragraph mark", std::make_unique<ParagraphRun>(&p, 13), false},
      {"layout dependent", std::make_unique<LayoutDependentTextRun>(&p, 13), false},
  };
  for (const Case& c : cases) EXPECT_EQ(run.CanJoinWith(c.next.get()), c.joins) << c.name;
  // Special runs never join whatever follows.
  FieldSymbolRun symbol(&p, 10, 3);
  auto next = text(&p, 13);
  EXPECT_FALSE(symbol.CanJoinWith(next.get()));
  try {
    run.CanJoinWith(nullptr);
    FAIL() << "null must be rejected";
  } catch (const ArgumentException& e) {
    EXPECT_EQ(e.ArgumentName(), "nextRun");
  }
}

// In a real piece table: text typed right after other text joins it; the run before a field
// never joins the field's start.
TEST(TextRunJoin, InPieceTable) {
  Doc d;
  d.pt->InsertText(0, u"ab");
  d.model.ResetMerging();      // a run of its own rather than typing on into "ab"
  d.pt->InsertText(2, u"cd");  // appended right after "ab" in the buffer
  d.pt->InsertText(0, u"zz");  // buffer text after "cd", placed before "ab"
  ASSERT_EQ(d.Text(), u"zzabcd\r");
  const auto& runs = d.pt->Runs();
  EXPECT_FALSE(runs[0]->CanJoinWith(runs[1]));
  EXPECT_TRUE(runs[1]->CanJoinWith(runs[2]));
  d.pt->CreateField(6, u"PAGE", u"1");
  ASSERT_EQ(runs[3]->Kind(), RunKind::FieldCodeStart);
  EXPECT_FALSE(runs[2]->CanJoinWith(runs[3]));
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

}  // namespace
}  // namespace zeda
