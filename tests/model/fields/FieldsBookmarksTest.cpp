/*
 * Checks how the piece table lays out, nests and deletes fields and how bookmarks follow edits,
 * with undo and redo restoring each state. The later tests check the field collection's parent
 * links and indexes: a random edit run compared against recorded snapshots, large random nested
 * layouts compared against a stack-walk reference, and deletions in a document with thousands of
 * fields. All of them rely on one ordering rule. A nested field is listed before every field that
 * encloses it. So the first later field that encloses a field is its parent, and the first field
 * holding a run is the innermost one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/core/Exceptions.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::Structure;
using modeltest::Utf8;

// "a{OUTER}result›bc": runs "a" { "OUTER" } "result" › "bc" mark; the outer field's code is runs
// 1..3 and its result runs 4..5.
struct FieldDoc : Doc {
  Field* outer = nullptr;
  FieldDoc() {
    Set(u"abc");
    // Log position 1 falls between "a" and "bc". The new field adds five runs there: "{", "OUTER",
    // "}", "result" and "›". So the code is runs 1..3, the result text is run 4, its end mark is
    // run 5, and "bc" becomes run 6.
    int32_t index = pt->CreateField(1, u"OUTER", u"result");
    outer = pt->Fields()[index];
  }
};

TEST(Fields, CreateFieldBuildsRunsAndRecord) {
  FieldDoc d;
  EXPECT_EQ(d.Text(), u"a{OUTER}result\u203Abc\r");
  // Plain text writes the two code marks as 0x13 and 0x15 and leaves out the result end mark. The
  // paragraph ends with "\r\n".
  EXPECT_EQ(d.Plain(), u"a\x13OUTER\x15resultbc\r\n");
  ASSERT_EQ(d.pt->Fields().Count(), 1);
  EXPECT_EQ(d.outer->Code().start, 1);
  EXPECT_EQ(d.outer->Code().end, 3);
  EXPECT_EQ(d.outer->Result().start, 4);
  EXPECT_EQ(d.outer->Result().end, 5);
  // The result length counts only the six characters of "result", not the end mark.
  EXPECT_EQ(d.pt->GetFieldResultLength(*d.outer), 6);
  // Run 4 lies in the field's result. Run 6 ("bc") lies after the field, so the lookup gives -1.
  EXPECT_EQ(d.pt->FindFieldIndexByRunIndex(4), 0);
  EXPECT_EQ(d.pt->FindFieldIndexByRunIndex(6), -1);
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  // A single undo removes both the runs and the field record, so creating a field is one history
  // step.
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"abc\r");
  EXPECT_EQ(d.pt->Fields().Count(), 0);
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

// A field created anywhere in another field's result (its start, middle, or just before its end
// mark) nests: the outer result grows, the outer code does not, and the nested field comes first.
TEST(Fields, FieldInsideResultNests) {
  struct Case {
    DocumentLogPosition at;
    RunIndex nestedCodeStart;
    RunIndex outerResultEnd;
  };
  // Take at=11, which splits "res|ult". The outer result becomes runs 4 "res", 5 "{", 6 "IN", 7
  // "}", 8 "x", 9 "›", 10 "ult", so the outer end mark moves to 11. At 8 and at 14 nothing is
  // split, so the outer end mark lands on run 10.
  for (const Case& c : {Case{8, 4, 10}, Case{11, 5, 11}, Case{14, 5, 10}}) {
    SCOPED_TRACE(c.at);
    FieldDoc d;
    const std::string before = Structure(*d.pt);
    int32_t nestedIndex = d.pt->CreateField(c.at, u"IN", u"x");
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    ASSERT_EQ(d.pt->Fields().Count(), 2);
    // The nested field ends before the outer one, so it takes index 0 and the outer field moves to
    // 1.
    EXPECT_EQ(nestedIndex, 0);
    Field* nested = d.pt->Fields()[0];
    EXPECT_EQ(d.pt->Fields()[1], d.outer);
    EXPECT_EQ(nested->Parent(), d.outer);
    EXPECT_EQ(d.outer->Parent(), nullptr);
    EXPECT_EQ(nested->Code().start, c.nestedCodeStart);
    EXPECT_EQ(d.outer->Code().start, 1);
    EXPECT_EQ(d.outer->Code().end, 3);
    EXPECT_EQ(d.outer->Result().start, 4);
    EXPECT_EQ(d.outer->Result().end, c.outerResultEnd);
    EXPECT_LT(nested->GetLastRunIndex(), d.outer->GetLastRunIndex());
    EXPECT_EQ(d.pt->FindFieldIndexByRunIndex(nested->Result().start), 0);
    // At position 8 the nested code start takes run 4. In the other cases run 4 is still outer
    // result text, which belongs to the field at index 1.
    EXPECT_EQ(d.pt->FindFieldIndexByRunIndex(4), c.at == 8 ? 0 : 1);
    d.model.Undo();
    EXPECT_EQ(Structure(*d.pt), before);
    EXPECT_EQ(d.outer->Parent(), nullptr);
  }
}

TEST(Fields, FieldsBeforeAndAfterStayTopLevelAndOrdered) {
  FieldDoc d;
  d.pt->CreateField(d.pt->GetDocumentEndLogPosition(), u"AFTER", u"2");
  // Position 1 is before the outer field's code start, not inside it. So the new field stays
  // top-level, takes index 0 and pushes the outer field to index 1.
  d.pt->CreateField(1, u"BEFORE", u"1");  // at the outer field's code start: before it
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  ASSERT_EQ(d.pt->Fields().Count(), 3);
  EXPECT_EQ(d.pt->Fields()[1], d.outer);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.pt->Fields()[i]->Parent(), nullptr);
    EXPECT_EQ(d.pt->Fields()[i]->Index(), i);
  }
  EXPECT_EQ(d.Text(), u"a{BEFORE}1\u203A{OUTER}result\u203Abc{AFTER}2\u203A\r");
}

// Deleting in and around a field with a nested one: "a{OUTER}res{IN}x›ult›bc".
TEST(Fields, DeletionKeepsOrRemovesFieldsAndUndoRestores) {
  struct Case {
    const char* name;
    DocumentLogPosition start;
    int32_t length;
    std::u16string text;
    int32_t fields;
  };
  for (const Case& c : {
           // Positions in "a{OUTER}res{IN}x›ult›bc": the nested "{" is at 11, "x" at 15 and the
           // outer "›" at 20. Deleting 15 alone empties the nested result, which takes its code
           // too. 8..19 is the whole outer result, 1..20 spans the whole outer field, and 9..17
           // covers "es{IN}x›u".
           Case{"part of the outer result", 8, 2, u"a{OUTER}s{IN}x\u203Ault\u203Abc\r", 2},
           Case{"the whole nested result", 15, 1, u"a{OUTER}result\u203Abc\r", 1},
           Case{"the whole outer result", 8, 12, u"abc\r", 0},
           Case{"the whole outer field", 1, 20, u"abc\r", 0},
           Case{"a range containing the nested field", 9, 9, u"a{OUTER}rlt\u203Abc\r", 1},
       }) {
    SCOPED_TRACE(c.name);
    FieldDoc d;
    // Position 11 splits the outer result into "res" and "ult".
    d.pt->CreateField(11, u"IN", u"x");
    ASSERT_EQ(d.Text(), u"a{OUTER}res{IN}x\u203Ault\u203Abc\r");
    const std::string before = Structure(*d.pt);
    d.pt->DeleteContent(c.start, c.length);
    EXPECT_EQ(Utf8(d.Text()), Utf8(c.text));
    EXPECT_EQ(d.pt->Fields().Count(), c.fields);
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    d.model.Undo();
    EXPECT_EQ(d.Text(), u"a{OUTER}res{IN}x\u203Ault\u203Abc\r");
    EXPECT_EQ(Structure(*d.pt), before);
    ASSERT_EQ(d.pt->Fields().Count(), 2);
    // After undo, the nested field again comes first and is linked back to the outer field.
    EXPECT_EQ(d.pt->Fields()[0]->Parent(), d.pt->Fields()[1]);
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    d.model.Redo();
    EXPECT_EQ(Utf8(d.Text()), Utf8(c.text));
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
  }
}

TEST(Bookmarks, NameResolutionAddsSuffixes) {
  Doc d;
  d.Set(u"abc");
  // With name resolution on, repeated names get "_1", "_2" suffixes in the order the bookmarks are
  // created.
  d.model.BookmarkOptions().allowNameResolution = true;
  std::vector<std::u16string> names;
  for (int i = 0; i < 3; ++i) names.push_back(d.pt->CreateBookmark(i, 1, u"A")->Name());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"A_1", u"A_2"}));
  d.model.BookmarkOptions().allowNameResolution = false;
  // With name resolution off, a duplicate name throws an ArgumentException that names the "name"
  // parameter. No bookmark is added, so the count stays 3.
  try {
    d.pt->CreateBookmark(0, 1, u"A");
    FAIL() << "a duplicate name must be rejected without name resolution";
  } catch (const ArgumentException& e) {
    EXPECT_EQ(e.ArgumentName(), "name");
  }
  EXPECT_EQ(d.pt->Bookmarks().Count(), 3);
}

TEST(Bookmarks, FollowEditsAndUndo) {
  Doc d;
  d.Set(u"abcdefgh\rijk");
  Bookmark* b = d.pt->CreateBookmark(2, 3, u"B");  // "cde"
  auto expect = [&](DocumentLogPosition start, DocumentLogPosition end) {
    EXPECT_EQ(b->NormalizedStart(), start);
    EXPECT_EQ(b->NormalizedEnd(), end);
    // The position objects must agree with the normalized log positions after every edit.
    EXPECT_TRUE(b->Start().SameAs(DocumentModelPosition::FromLogPosition(d.pt, start)));
    EXPECT_TRUE(b->End().SameAs(DocumentModelPosition::FromLogPosition(d.pt, end)));
  };
  expect(2, 5);
  d.pt->InsertText(0, u"XY");  // before
  expect(4, 7);
  // In "XYabcdefgh", position 5 is between "c" and "d", so only the end moves.
  d.pt->InsertText(5, u"Q");  // inside
  expect(4, 8);
  d.pt->InsertParagraph(6);  // inside
  expect(4, 9);
  d.pt->DeleteContent(0, 1);  // before
  expect(3, 8);
  // The text now starts "Yabc", then "Q" at 4 and the new paragraph mark at 5. Deleting those two
  // leaves the bookmark on "cde" at 3..6.
  d.pt->DeleteContent(4, 2);  // inside, taking the new mark
  expect(3, 6);
  EXPECT_EQ(d.pt->GetText(3, 6), u"cde");
  // Five undos revert the five edits. The bookmark's creation came before them and stays.
  for (int i = 0; i < 5; ++i) d.model.Undo();
  expect(2, 5);
  EXPECT_EQ(d.Text(), u"abcdefgh\rijk\r");
  // Deleting "bc" at 1..2 moves the start from 2 to 1 and the end from 5 to 3.
  d.pt->DeleteContent(1, 2);  // over its start: the start falls back to the deletion start
  expect(1, 3);
  // In "adefgh" the bookmark is 1..3 ("de"). Deleting "efgh" at 2..5 pulls its end back to 2.
  d.pt->DeleteContent(2, 4);  // over its end
  expect(1, 2);
  EXPECT_EQ(d.pt->GetText(1, 2), u"d");
}

TEST(Bookmarks, BookmarkInsideDeletedRangeGoesAndComesBack) {
  Doc d;
  d.Set(u"abcdefgh");
  Bookmark* b = d.pt->CreateBookmark(3, 2, u"In");
  // The range 1..6 covers the whole bookmark at 3..5, so the bookmark is removed. Undo brings back
  // the same object with its old range.
  d.pt->DeleteContent(1, 6);
  EXPECT_EQ(d.pt->Bookmarks().Count(), 0);
  d.model.Undo();
  ASSERT_EQ(d.pt->Bookmarks().Count(), 1);
  EXPECT_EQ(d.pt->Bookmarks()[0], b);
  EXPECT_EQ(b->NormalizedStart(), 3);
  EXPECT_EQ(b->NormalizedEnd(), 5);
}

}  // namespace
}  // namespace zeda

namespace zeda {
namespace {

// Random typing, paragraphs, fields (often inside other fields), bookmarks and deletions over all
// of it: the structure stays sound after every step, and undo/redo walk back and forth through
// exactly the texts and structures seen before.
TEST(FieldsRandom, StructureStaysSoundAndHistoryRestoresExactly) {
  // The fixed seed makes every run take the same 1200 steps.
  std::mt19937 rng(4242);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  modeltest::Doc d;
  d.Set(u"alpha beta\rgamma delta\repsilon");
  struct Snapshot {
    std::u16string text;
    std::string structure;
    int32_t bookmarks;
  };
  auto snap = [&] { return Snapshot{d.Text(), modeltest::Structure(*d.pt), d.pt->Bookmarks().Count()}; };
  // The snapshot at history[current] is the state the document must match. Undo and redo only move
  // current.
  std::vector<Snapshot> history{snap()};  // history[i]: state after i recorded steps
  size_t current = 0;
  int32_t bookmarkNames = 0;
  int32_t maxFields = 0;
  for (int step = 0; step < 1200; ++step) {
    SCOPED_TRACE(step);
    DocumentLogPosition end = d.pt->GetDocumentEndLogPosition();
    int32_t kind = uniform(0, 99);
    int32_t before = d.model.History().CurrentIndex();
    // Undo and redo happen only when there is a step in that direction. Otherwise control falls
    // through to an edit, so a low kind at current 0 ends up inserting text.
    if (kind < 8 && current > 0) {
      d.model.Undo();
      --current;
    } else if (kind < 14 && current + 1 < history.size()) {
      d.model.Redo();
      ++current;
    } else {
      if (kind < 35) {
        d.pt->InsertText(uniform(0, end), std::u16string(static_cast<size_t>(uniform(1, 4)), u'a' + step % 26));
      } else if (kind < 42) {
        d.pt->InsertParagraph(uniform(0, end));
      } else if (kind < 65) {
        // About one result in five is empty.
        std::u16string result = uniform(0, 4) == 0 ? u"" : u"r" + std::u16string(1, u'0' + step % 10);
        d.pt->CreateField(uniform(0, end), u"F", result);
      } else if (kind < 72) {
        DocumentLogPosition start = uniform(0, end);
        const int32_t n = bookmarkNames++;
        // Names are "b" plus two letters taken from the counter, which stay distinct for the first
        // 676 bookmarks.
        std::u16string name = {u'b', static_cast<char16_t>(u'A' + n % 26), static_cast<char16_t>(u'A' + n / 26)};
        // The length can reach end+1-start, so a bookmark may include the final paragraph mark.
        d.pt->CreateBookmark(start, uniform(0, end + 1 - start), name);
      } else {
        d.pt->DeleteContent(uniform(0, end), uniform(1, 12));
      }
      // Edits that leave the history index unchanged are not recorded. A recorded edit first drops
      // any redo snapshots and then appends the new one.
      if (d.model.History().CurrentIndex() != before) {
        history.resize(current + 1);
        history.push_back(snap());
        ++current;
      }
    }
    ASSERT_EQ(d.pt->CheckIntegrity(), "");
    for (int32_t i = 0; i < d.pt->Fields().Count(); ++i) {
      const Field* f = d.pt->Fields()[i];
      ASSERT_LE(f->Code().start, f->Code().end);
      // The innermost enclosing field, if any, is the parent.
      const Field* parent = nullptr;
      // Enclosing fields come after the field in the list, so the first strict enclosure found
      // scanning forward is the innermost.
      for (int32_t j = i + 1; j < d.pt->Fields().Count() && !parent; ++j) {
        const Field* g = d.pt->Fields()[j];
        if (g->GetFirstRunIndex() < f->GetFirstRunIndex() && f->GetLastRunIndex() < g->GetLastRunIndex()) parent = g;
      }
      ASSERT_EQ(f->Parent(), parent) << "field " << i;
    }
    for (int32_t i = 0; i < d.pt->Bookmarks().Count(); ++i) {
      const Bookmark* b = d.pt->Bookmarks()[i];
      ASSERT_LE(b->NormalizedStart(), b->NormalizedEnd());
      // The +1 allows a bookmark to end after the final paragraph mark.
      ASSERT_LE(b->NormalizedEnd(), d.pt->GetDocumentEndLogPosition() + 1);
      ASSERT_TRUE(b->Start().SameAs(DocumentModelPosition::FromLogPosition(d.pt, b->NormalizedStart())));
    }
    maxFields = std::max(maxFields, d.pt->Fields().Count());
    const Snapshot& expected = history[current];
    ASSERT_EQ(modeltest::Utf8(d.Text()), modeltest::Utf8(expected.text));
    ASSERT_EQ(modeltest::Structure(*d.pt), expected.structure);
    ASSERT_EQ(d.pt->Bookmarks().Count(), expected.bookmarks);
  }
  // Requires the random mix to have built many fields at some point, so the nesting checks were
  // exercised.
  EXPECT_GT(maxFields, 10);
}

}  // namespace
}  // namespace zeda

namespace zeda {
namespace {

// The innermost enclosing field of each field, by the definition: a stack walk over the whole
// collection, which is what the collection kept itself before it learned to update parents locally.
std::vector<int32_t> ExpectedParents(const FieldCollection& fields) {
  std::vector<int32_t> parents(static_cast<size_t>(fields.Count()), -1);
  std::vector<int32_t> open;
  // Walks from the last field to the first, so the fields that could enclose a field are seen
  // before it. The stack holds the chain of candidate ancestors.
  for (int32_t i = fields.Count() - 1; i >= 0; --i) {
    const Field* f = fields[i];
    // Entries that do not strictly enclose f are popped. Whatever is left on top is the innermost
    // field enclosing f, or the stack is empty for a top-level field.
    while (!open.empty() && !(fields[open.back()]->GetFirstRunIndex() < f->GetFirstRunIndex() &&
                              f->GetLastRunIndex() < fields[open.back()]->GetLastRunIndex()))
      open.pop_back();
    parents[static_cast<size_t>(i)] = open.empty() ? -1 : open.back();
    open.push_back(i);
  }
  return parents;
}

void ExpectParentsAndIndexes(const FieldCollection& fields) {
  const std::vector<int32_t> expected = ExpectedParents(fields);
  for (int32_t i = 0; i < fields.Count(); ++i) {
    // Each field's stored index must equal its position in the list.
    ASSERT_EQ(fields[i]->Index(), i);
    const Field* parent = fields[i]->Parent();
    ASSERT_EQ(parent ? parent->Index() : -1, expected[static_cast<size_t>(i)]) << "field " << i;
  }
}

// Properly nested run intervals: a random tree laid out depth first, each field taking four runs of
// its own (code start, code end, result end and one of text) around its children.
std::vector<FieldRunInterval> RandomNestedFields(int count, std::mt19937& rng) {
  std::vector<FieldRunInterval> out;
  RunIndex next = 0;
  auto build = [&](auto&& self, int budget) -> void {
    while (budget > 0) {
      // inner is the number of descendants the new field gets, capped at 6 and at budget-1. Each
      // pass spends inner+1, so exactly count fields are produced. For example, count 1 gives one
      // field over runs 0..4.
      const int inner = std::uniform_int_distribution<int>(0, std::min(budget - 1, 6))(rng);
      FieldRunInterval f;
      f.start = next;
      // The field's own start and start+1 become its code start and code end marks in MakeField.
      next += 2;
      self(self, inner);
      next += 2;
      f.end = next++;
      // A field is pushed after all its descendants, so inner fields come before outer ones, left
      // to right.
      out.push_back(f);
      budget -= inner + 1;
    }
  };
  build(build, count);
  return out;
}

std::unique_ptr<Field> MakeField(const FieldRunInterval& runs) {
  auto field = std::make_unique<Field>(nullptr);
  // The code is just the two mark runs. The result runs from start+2 to the interval's end.
  field->Code() = {runs.start, runs.start + 1};
  field->Result() = {runs.start + 2, runs.end};
  return field;
}

TEST(FieldCollectionParents, FieldsAddedInAnyOrderGetTheirInnermostParent) {
  std::mt19937 rng(7);
  std::vector<FieldRunInterval> intervals = RandomNestedFields(50'000, rng);
  // Outermost first (the reverse of load order), then shuffled: both land in the middle of the list.
  std::vector<FieldRunInterval> outerFirst(intervals.rbegin() + 30'000, intervals.rend());
  std::vector<FieldRunInterval> shuffled(intervals.begin(), intervals.begin() + 5'000);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (const auto* order : {&intervals, &outerFirst, &shuffled}) {
    FieldCollection fields;
    for (const FieldRunInterval& f : *order) fields.Add(MakeField(f));
    // No Add drops a field, whatever the insertion order.
    ASSERT_EQ(fields.Count(), static_cast<int32_t>(order->size()));
    ExpectParentsAndIndexes(fields);
  }
}

TEST(FieldCollectionParents, ExtractingHandsChildrenToTheGrandparent) {
  std::mt19937 rng(11);
  FieldCollection fields;
  for (const FieldRunInterval& f : RandomNestedFields(3'000, rng)) fields.Add(MakeField(f));
  while (fields.Count() > 0) {
    auto removed = fields.Extract(std::uniform_int_distribution<int32_t>(0, fields.Count() - 1)(rng));
    // An extracted field is detached from its parent.
    EXPECT_EQ(removed->Parent(), nullptr);
    // Checks after every 500 removals, including the final empty collection.
    if (fields.Count() % 500 == 0) ExpectParentsAndIndexes(fields);
  }
}

TEST(FieldCollectionParents, FindsTheInnermostFieldHoldingARun) {
  std::mt19937 rng(3);
  FieldCollection fields;
  for (const FieldRunInterval& f : RandomNestedFields(2'000, rng)) fields.Add(MakeField(f));
  // The last field is the outermost field of the last tree, so it holds the largest run index.
  const RunIndex lastRun = fields.Last()->GetLastRunIndex();
  // Going up to lastRun+1 checks one run past every field, which must give -1.
  for (RunIndex r = 0; r <= lastRun + 1; ++r) {
    int32_t expected = -1;
    for (int32_t i = 0; i < fields.Count() && expected < 0; ++i)
      if (fields[i]->ContainsRun(r)) expected = i;  // the first containing one is the innermost
    ASSERT_EQ(fields.FindFieldIndexByRunIndex(r), expected) << "run " << r;
  }
}

// "{A}a›{B{C}c›}b›{D}d›" one field pair after another in one paragraph, so that deletions meet
// fields before, around, inside and after them among many others.
struct ManyFieldsDoc : modeltest::Doc {
  explicit ManyFieldsDoc(int groups) {
    model.BeginSetContent();
    InputPosition at{pt, 0, 0, 0, 0};
    // Writes the code start, the code text, any inner fields (placed inside the code), the code
    // end, the result text and the result end, then registers the field by its three mark runs.
    auto field = [&](std::u16string_view code, auto&& inner, std::u16string_view result) {
      RunIndex start = pt->InsertFieldCodeStartRunCore(at);
      pt->InsertTextCore(at, code);
      inner();
      RunIndex codeEnd = pt->InsertFieldCodeEndRunCore(at);
      pt->InsertTextCore(at, result);
      pt->AddFieldCore(start, codeEnd, pt->InsertFieldResultEndRunCore(at));
    };
    auto none = [] {};
    for (int g = 0; g < groups; ++g) {
      field(u"A", none, u"a");
      // C sits in B's code, not in B's result.
      field(u"B", [&] { field(u"C", none, u"c"); }, u"b");
      field(u"D", none, u"d");
      pt->InsertTextCore(at, u"--");
    }
    model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  }
};

TEST(FieldCollectionParents, DeletionAmongManyFieldsRemovesExactlyTheOnesItShould) {
  // One group is 22 characters: "{A}a›" 5, "{B{C}c›}b›" 10, "{D}d›" 5, "--" 2.
  constexpr int kGroups = 2'000;
  constexpr DocumentLogPosition kGroup = 22;
  // Group 1000 of 2000 is used so that each deletion is surrounded by thousands of fields on both
  // sides.
  constexpr DocumentLogPosition group = 1000 * kGroup;
  struct Case {
    const char* what;
    DocumentLogPosition offset;
    int32_t length;
    int32_t removed;
    std::u16string textAfter;  // 5 characters from the group start afterwards
  };
  for (const Case& c : {
           // Offsets within a group: A's field at 0..4 ("a" at 3), B's at 5..14, C's at 7..11 ("C"
           // at 8), D's at 15..19, "--" at 20..21. So 0..14 removes A, B and C, and 15..21 removes
           // D and lets the next group's "{A}a›" move up.
           Case{"two whole fields, one nested", 0, 15, 3, u"{D}d\u203A"},
           Case{"a whole field and text", 15, 7, 1, u"{A}a\u203A"},
           Case{"a field in another's code goes with its whole result", 7, 5, 1, u"{A}a\u203A"},
           Case{"a shown field's code text stays", 8, 1, 0, u"{A}a\u203A"},
           Case{"the whole result takes the field", 3, 1, 1, u"{B{C}"},
       }) {
    SCOPED_TRACE(c.what);
    ManyFieldsDoc d(kGroups);
    ASSERT_EQ(d.pt->Fields().Count(), 4 * kGroups);
    ASSERT_EQ(d.pt->GetText(group, group + kGroup), u"{A}a\u203A{B{C}c\u203A}b\u203A{D}d\u203A--");
    d.pt->DeleteContent(group + c.offset, c.length);
    EXPECT_EQ(d.pt->Fields().Count(), 4 * kGroups - c.removed);
    EXPECT_EQ(d.pt->GetText(group, group + 5), c.textAfter);
    // The group before the edited one must be unchanged.
    EXPECT_EQ(d.pt->GetText(group - kGroup, group), u"{A}a\u203A{B{C}c\u203A}b\u203A{D}d\u203A--");
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    ExpectParentsAndIndexes(d.pt->Fields());
    d.model.Undo();
    EXPECT_EQ(d.pt->Fields().Count(), 4 * kGroups);
    ExpectParentsAndIndexes(d.pt->Fields());
  }
}

}  // namespace
}  // namespace zeda
