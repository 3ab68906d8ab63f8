/*
 * Tests the piece table's editing commands and the history that undoes them: merged typing, the
 * saved state, failing update scopes, paragraph splits, deletions over fields and bookmarks,
 * argument checks, replacing, case conversion, copying between documents and range formatting.
 * Each test builds a `Doc` with `Set`, whose text then ends in a paragraph mark, edits through
 * `d.pt`, and checks the text, the history count and `CheckIntegrity`. Most tests then undo and
 * redo and compare against strings taken before the edit, such as `Structure` or the local
 * `Snapshot`. An exact match of those strings shows that undo rebuilt runs, paragraphs and
 * indexes, not just the characters.
 */
#include <gtest/gtest.h>

#include "tests/model/ModelTestUtil.h"
#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/history/HistoryItems.h"
#include "model/formatting/PropertyModifiers.h"
#include "model/styles/Styles.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::Structure;
using modeltest::Utf8;

// --- Typing ------------------------------------------------------------------------------------

TEST(Typing, CharactersTypedOnExtendOneRunAndOneItem) {
  // Typing that continues right after the last typed character is one history item and one run, so
  // a single undo removes all of it.
  Doc d;
  d.Set(u"ab\rcd");
  const int32_t items = d.model.History().Count();
  const int32_t runs = d.pt->Runs().Count();
  // Each position is just behind the previous "x": 1 is after "a", 2 after the first "x" and 3
  // after the second. This makes every insert continue the one before it.
  for (DocumentLogPosition at : {1, 2, 3}) d.pt->InsertText(at, std::u16string(1, u'x'));
  EXPECT_EQ(d.Text(), u"axxxb\rcd\r");
  EXPECT_EQ(d.model.History().Count(), items + 1);
  EXPECT_EQ(d.pt->Runs().Count(), runs + 2);  // "a" split from "b", one run "xxx" between
  EXPECT_EQ(d.pt->GetRunText(1), u"xxx");
  // An empty string from `CheckIntegrity` means the piece table found no broken invariant.
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  // Because the three characters share one item, this single undo takes all of them away.
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"ab\rcd\r");
  d.model.Redo();
  EXPECT_EQ(d.Text(), u"axxxb\rcd\r");
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

// Typing merges only right after the text typed last, and nothing recorded in between.
TEST(Typing, MergingEndsAtAnyOtherChange) {
  // `between` runs after the first "x" is typed, and `name` labels the failing case through
  // `SCOPED_TRACE`.
  struct Case {
    const char* name;
    std::function<void(Doc&)> between;
  };
  for (const Case& c : {
           Case{"typing elsewhere", [](Doc& d) { d.pt->InsertText(0, u"z"); }},
           Case{"a bookmark", [](Doc& d) { d.pt->CreateBookmark(0, 1, u"b"); }},
           Case{"undo and redo", [](Doc& d) { d.model.Undo(), d.model.Redo(); }},
           Case{"a deletion before", [](Doc& d) { d.pt->DeleteContent(0, 1); }},
       }) {
    SCOPED_TRACE(c.name);
    Doc d;
    d.Set(u"abc");
    d.pt->InsertText(3, u"x");
    // Without this step, typing "y" right after "x" would merge into the item of "x".
    c.between(d);
    const int32_t items = d.model.History().Count();
    // The position of "x" moves in some cases. "typing elsewhere" gives "zabcx", so "y" goes at 5,
    // while "a deletion before" gives "bcx", so "y" goes at 3.
    DocumentLogPosition after = d.Text().find(u'x') + 1;
    d.pt->InsertText(after, u"y");
    // One new item in every case shows that the step in between ended the merging.
    EXPECT_EQ(d.model.History().Count(), items + 1);
    // Undoing only "y" while "x" stays proves that the two were recorded apart.
    d.model.Undo();
    EXPECT_EQ(d.Text().find(u'y'), std::u16string::npos);
    EXPECT_NE(d.Text().find(u'x'), std::u16string::npos);
  }
}

// The inserted-run item grows with the typing, so typed text inside a bookmark moves its end, and
// undoing brings the bookmark back to where it was.
TEST(Typing, BookmarksFollowMergedTypingAndUndo) {
  // The bookmark covers "bxc" from 1 to 4, and later typing before it must shift both of its ends.
  Doc d;
  d.Set(u"abcd");
  d.pt->InsertText(2, u"x");
  Bookmark* b = d.pt->CreateBookmark(1, 3, u"B");  // "bxc"
  // A zero-length deletion changes nothing and records no item, as the argument test also expects.
  d.pt->DeleteContent(0, 0);
  d.pt->InsertText(0, u"q");  // a new item: the bookmark ended merging
  // "r" directly follows "q", so it merges into the item of "q".
  d.pt->InsertText(1, u"r");
  EXPECT_EQ(d.Text(), u"qrabxcd\r");
  // Two characters typed in front move both ends by 2: 1 becomes 3 and 4 becomes 6.
  EXPECT_EQ(b->NormalizedStart(), 3);
  EXPECT_EQ(b->NormalizedEnd(), 6);
  // One undo removes "q" and "r" together, because they share one item.
  d.model.Undo();
  EXPECT_EQ(b->NormalizedStart(), 1);
  EXPECT_EQ(b->NormalizedEnd(), 4);
}

// --- Modified state --------------------------------------------------------------------------

TEST(SavePoint, TypingOnAfterSavingRecordsNoItemButModifies) {
  // The saved state is "abc", reached by typing, so the next typed character continues that same
  // item.
  Doc d;
  d.Set(u"ab");
  d.pt->InsertText(2, u"c");
  d.model.SetModified(false);
  const int32_t items = d.model.History().Count();
  int32_t notifications = 0;
  d.model.onModifiedChanged_.Add([&] { ++notifications; });
  // "d" merges into the item that made "c", so the history does not grow. The document must still
  // turn modified and notify exactly once.
  d.pt->InsertText(3, u"d");
  EXPECT_EQ(d.model.History().Count(), items);
  EXPECT_TRUE(d.model.Modified());
  EXPECT_EQ(notifications, 1);
  // The saved "abc" lies inside the merged item: no undo returns to it, so the document must not
  // claim to be unmodified at "ab".
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"ab\r");
  EXPECT_TRUE(d.model.Modified());
  // Redo reaches "abcd", which was never saved, so the document stays modified.
  d.model.Redo();
  EXPECT_TRUE(d.model.Modified());
}

// The save point is set just after a paragraph split, and undoing that split leaves the saved
// state.
TEST(SavePoint, UndoThenEditLosesTheSavePoint) {
  Doc d;
  d.Set(u"ab");
  d.pt->InsertParagraph(1);
  d.model.SetModified(false);
  d.model.Undo();
  EXPECT_TRUE(d.model.Modified());
  // A new edit after the undo discards the undone split, and the saved state with it. The test
  // expects `UnmodifiedIndex` to read -2 from then on.
  d.pt->InsertText(0, u"x");
  EXPECT_EQ(d.model.History().UnmodifiedIndex(), -2);
  EXPECT_TRUE(d.model.Modified());
  // The text is "ab\r" again, but that was never the saved state, so the document stays modified.
  d.model.Undo();
  EXPECT_TRUE(d.model.Modified());
  // Marking the document saved again sets a new save point where the history now stands.
  d.model.SetModified(false);
  EXPECT_FALSE(d.model.Modified());
}

// `DocumentModelUpdateScope` is left by an exception, and the model must still leave update mode
// and close its transaction.
TEST(HistoryTransactionScope, ClosesOnFailureAndKeepsRecordedItems) {
  Doc d;
  d.Set(u"abc");
  const int32_t items = d.model.History().Count();
  try {
    DocumentModelUpdateScope update(d.model);
    d.pt->InsertText(1, u"X");
    // Position 99 lies past the end and throws `ArgumentOutOfRangeException`, after "X" was
    // already inserted.
    d.pt->InsertText(99, u"Y");
  } catch (const ArgumentOutOfRangeException&) {
  }
  EXPECT_FALSE(d.model.IsUpdateLocked());
  EXPECT_EQ(d.model.History().TransactionLevel(), 0);
  // The "X" insertion stays recorded as one item, so undo can still remove it.
  EXPECT_EQ(d.model.History().Count(), items + 1);
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"abc\r");
}

// --- Paragraphs ----------------------------------------------------------------------------------

TEST(ParagraphSplit, NewObjectIsTheFirstHalfWithTheSameFormatting) {
  // Splitting "abcd" at 2 gives "ab\r" and "cd\r". The new object becomes the first half, and the
  // old object keeps the second half.
  Doc d;
  d.Set(u"abcd");
  Paragraph* old = d.pt->Paragraphs()[0];
  old->SetParagraphStyleIndex(3);
  old->SetParagraphPropertiesIndex(5);
  Paragraph* created = d.pt->InsertParagraph(2);
  ASSERT_EQ(d.pt->GetParagraphCount(), 2);
  EXPECT_EQ(d.pt->Paragraphs()[0], created);
  EXPECT_EQ(d.pt->Paragraphs()[1], old);
  EXPECT_EQ(created->Length(), 3);
  EXPECT_EQ(old->Length(), 3);
  EXPECT_EQ(d.pt->GetText(old->GetLogPosition(), old->GetEndLogPosition() + 1), u"cd\r");
  // The first half takes over the old paragraph's style index 3 and properties index 5.
  EXPECT_EQ(created->ParagraphStyleIndex(), 3);
  EXPECT_EQ(created->ParagraphPropertiesIndex(), 5);
  d.model.Undo();
  EXPECT_EQ(d.pt->Paragraphs()[0], old);
  d.model.Redo();
  EXPECT_EQ(d.pt->Paragraphs()[0], created);  // the same object comes back
}

// --- Deletion ----------------------------------------------------------------------------------

TEST(Deletion, AcrossThreeParagraphsKeepsTheFirstParagraphsStyle) {
  // Both settings of `mergeUseFirstParagraphStyle` are tried, and only the style of the merged
  // paragraph depends on it.
  for (bool useFirst : {true, false}) {
    SCOPED_TRACE(useFirst);
    Doc d;
    d.model.EditingOptions().mergeUseFirstParagraphStyle = useFirst;
    d.Set(u"one\rtwo\rthree");
    for (int p = 0; p < 3; ++p) d.pt->Paragraphs()[p]->SetParagraphStyleIndex(10 + p);
    d.pt->DeleteContent(2, 8);  // "e\rtwo\rth"
    EXPECT_EQ(d.Text(), u"onree\r");
    ASSERT_EQ(d.pt->GetParagraphCount(), 1);
    // With the option off, the merged paragraph takes the style of the last paragraph the deletion
    // reaches, 12, not the middle one's 11.
    EXPECT_EQ(d.pt->Paragraphs()[0]->ParagraphStyleIndex(), useFirst ? 10 : 12);
    d.model.Undo();
    EXPECT_EQ(d.Text(), u"one\rtwo\rthree\r");
    // Undo gives each of the three paragraphs its own style back.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(d.pt->Paragraphs()[p]->ParagraphStyleIndex(), 10 + p);
  }
}

// "a{CODE}result›b": runs a { CODE } result › b; positions: { 1, CODE 2..5, } 6, result 7..12, › 13.
struct FieldCase {
  // One deletion and what it must leave behind. `start` and `length` give the range, `text` and
  // `fields` give the expected result, and `changes` is false when nothing may change and no item
  // may be recorded.
  const char* name;
  DocumentLogPosition start;
  int32_t length;
  DeleteContentOptions options;
  std::u16string text;
  int32_t fields;
  bool changes = true;
};

// A worked case is "part of the result", 8 for 3. The result "result" spans 7 to 12, so removing
// "esu" leaves "rlt" and the field stays.
TEST(Deletion, FieldRules) {
  DeleteContentOptions leave;
  leave.leaveFieldIfResultIsRemoved = true;
  DeleteContentOptions partial;
  partial.allowPartiallyDeletingField = true;
  for (const FieldCase& c : {
           FieldCase{"part of the result", 8, 3, {}, u"a{CODE}rlt\u203Ab\r", 1},
           FieldCase{"the whole result", 7, 6, {}, u"ab\r", 0},
           FieldCase{"the whole result, field left", 7, 6, leave, u"a{CODE}\u203Ab\r", 1},
           FieldCase{"inside the code", 3, 2, {}, u"a{CODE}result\u203Ab\r", 1, false},
           FieldCase{"from the code to past the field", 3, 12, {}, u"a{CODE}\u203A\r", 1},
           FieldCase{"from before into the result", 0, 9, {}, u"{CODE}sult\u203Ab\r", 1},
           FieldCase{"partially, field marks go", 0, 9, partial, u"sult\u203Ab\r", 0},
       }) {
    SCOPED_TRACE(c.name);
    Doc d;
    d.Set(u"ab");
    // `CreateField` inserts the field at 1, between "a" and "b", which gives the positions listed
    // above `FieldCase`.
    d.pt->CreateField(1, u"CODE", u"result");
    const std::u16string before = d.Text();
    // `Structure` is kept so that undo can be checked against the exact runs and not just the
    // text.
    const std::string structure = Structure(*d.pt);
    const int32_t items = d.model.History().Count();
    d.pt->DeleteContent(c.start, c.length, c.options);
    EXPECT_EQ(Utf8(d.Text()), Utf8(c.text));
    EXPECT_EQ(d.pt->Fields().Count(), c.fields);
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    // A case that changes the text records exactly one item, and a refused one records none.
    EXPECT_EQ(d.model.History().Count(), items + (c.changes ? 1 : 0));
    if (!c.changes) {
      EXPECT_EQ(Structure(*d.pt), structure);  // not even a run split
      continue;
    }
    d.model.Undo();
    EXPECT_EQ(d.Text(), before);
    EXPECT_EQ(Structure(*d.pt), structure);
    d.model.Redo();
    EXPECT_EQ(Utf8(d.Text()), Utf8(c.text));
  }
}

// A deletion over a bookmark's end collapses it; undo restores both ends exactly, also where
// position shifting alone would move an end that sat at the deletion start.
TEST(Deletion, UndoRestoresBookmarkEndsTheDeletionCollapsed) {
  // Positions: "abcdefgh" is 0 to 7, the mark is at 8 and "ijkl" is 9 to 12. `over` therefore runs
  // from 2 to 10.
  Doc d;
  d.Set(u"abcdefgh\rijkl");
  Bookmark* over = d.pt->CreateBookmark(2, 8, u"over");    // "cdefgh\ri" spans the mark
  Bookmark* atStart = d.pt->CreateBookmark(4, 0, u"at");   // collapsed at the deletion start
  Bookmark* inside = d.pt->CreateBookmark(5, 2, u"inside");
  // `over` ends at 10, inside the deleted range from 4 to 11, so its end collapses to 4.
  d.pt->DeleteContent(4, 7);  // "efgh\rij"
  EXPECT_EQ(d.pt->Bookmarks().Count(), 1);  // the one inside and the collapsed one go
  EXPECT_EQ(over->NormalizedEnd(), 4);
  d.model.Undo();
  ASSERT_EQ(d.pt->Bookmarks().Count(), 3);
  EXPECT_EQ(over->NormalizedStart(), 2);
  EXPECT_EQ(over->NormalizedEnd(), 10);
  EXPECT_EQ(atStart->NormalizedStart(), 4);
  EXPECT_EQ(inside->NormalizedStart(), 5);
  EXPECT_EQ(inside->NormalizedEnd(), 7);
  // The stored start position must agree with one built fresh from its log position, not just
  // report the same number.
  for (const Bookmark* b : {over, atStart, inside})
    EXPECT_TRUE(b->Start().SameAs(DocumentModelPosition::FromLogPosition(d.pt, b->NormalizedStart())));
}

// --- Arguments -------------------------------------------------------------------------------------

TEST(EditingArguments, BadInputRaisesNamedErrorsOrDoesNothing) {
  // Each call is checked for the name of the argument it rejects, and the document must come out
  // unchanged.
  Doc d;
  d.Set(u"abc\rdef");
  const std::string structure = Structure(*d.pt);
  const int32_t items = d.model.History().Count();
  // The lambda returns the argument name followed by the message, so the name can be compared by
  // prefix. It returns "no error" when nothing was thrown.
  auto argument = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const ArgumentException& e) {
      return e.ArgumentName() + ": " + e.what();
    }
    return "no error";
  };
  EXPECT_EQ(argument([&] { d.pt->InsertText(-1, u"x"); }).substr(0, 11), "logPosition");
  EXPECT_EQ(argument([&] { d.pt->InsertParagraph(-5); }).substr(0, 11), "logPosition");
  EXPECT_EQ(argument([&] { d.pt->DeleteContent(-1, 1); }).substr(0, 11), "logPosition");
  EXPECT_NE(argument([&] { d.pt->ReplaceText(-3, 1, u"x"); }).find("position -3"), std::string::npos);
  EXPECT_EQ(argument([&] { d.pt->ChangeCase(-1, 2, CaseConversion::Upper); }).substr(0, 16), "logPositionStart");
  // `ChangeCase` rejects a zero length, while `DeleteContent` quietly accepts one just below.
  EXPECT_EQ(argument([&] { d.pt->ChangeCase(0, 0, CaseConversion::Upper); }).substr(0, 6), "length");
  EXPECT_EQ(argument([&] { d.pt->InsertDocumentModelContent(d.model, 99); }).substr(0, 11), "logPosition");
  // A zero or negative deletion length and an empty insertion are quiet no-ops. They change no
  // structure and record no item.
  d.pt->DeleteContent(1, 0);
  d.pt->DeleteContent(2, -4);
  d.pt->InsertText(1, u"");
  EXPECT_EQ(Structure(*d.pt), structure);
  EXPECT_EQ(d.model.History().Count(), items);
  EXPECT_FALSE(d.model.IsUpdateLocked());
  // A length past the end reaches the end; the last paragraph mark stays.
  d.pt->DeleteContent(5, 1000);
  // From 5 in "abc\rdef\r" the deletion removes "ef" and stops before the final mark.
  EXPECT_EQ(d.Text(), u"abc\rd\r");
}

// The replacement contains a mark, so it makes two paragraphs, yet it is still recorded as one
// item.
TEST(ReplaceText, InsertsBehindTheRangeThenDeletesIt) {
  Doc d;
  d.Set(u"hello world");
  const int32_t items = d.model.History().Count();
  d.pt->ReplaceText(6, 5, u"there\rnow");
  EXPECT_EQ(d.Text(), u"hello there\rnow\r");
  EXPECT_EQ(d.model.History().Count(), items + 1);
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"hello world\r");
}

// --- Case conversion --------------------------------------------------------------------------------

TEST(ChangeCase, ConvertsInPlaceAndUndoes) {
  // The text mixes case and accented letters, so the conversion must handle letters outside ASCII.
  Doc d;
  d.Set(u"Hello \u00E9t\u00C9 abc");
  const int32_t bufferLength = d.pt->TextBuffer().Length();
  // The first 10 characters are "Hello étÉ ", so "abc" stays lower case.
  d.pt->ChangeCase(0, 10, CaseConversion::Upper);
  EXPECT_EQ(d.Text(), u"HELLO \u00C9T\u00C9 abc\r");
  // Converting in place means no new text is appended to the buffer.
  EXPECT_EQ(d.pt->TextBuffer().Length(), bufferLength);  // in place
  // A length of 15 goes past the 14 characters including the mark. Toggle flips each letter, so
  // "abc" becomes "ABC" and "É" becomes "é".
  d.pt->ChangeCase(0, 15, CaseConversion::Toggle);
  EXPECT_EQ(d.Text(), u"hello \u00E9t\u00E9 ABC\r");
  // Each conversion is its own item, so two undos are needed to get back to the start.
  d.model.Undo();
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"Hello \u00E9t\u00C9 abc\r");
  EXPECT_EQ(ConvertCase(u'a', CaseConversion::Toggle, true), u'a');  // all caps: lower stays
  // Characters without case stay as they are.
  EXPECT_EQ(ConvertCase(u'1', CaseConversion::Upper, false), u'1');

  // Text shown in capitals toggles to lower case, and the all-caps setting goes with the change.
  Doc caps;
  caps.Set(u"abC");
  // With all caps on, "abC" shows as "ABC", so toggling turns every letter to lower case.
  caps.pt->ApplyCharacterFormatting(0, 3, RunAllCapsModifier(true));
  caps.pt->ChangeCase(0, 3, CaseConversion::Toggle);
  EXPECT_EQ(caps.Text(), u"abc\r");
  EXPECT_FALSE(caps.pt->GetMergedCharacterFormatting(0).GetAllCaps());
  // Both the merged result and the run's own properties lose all caps, so the run does not keep
  // showing capitals.
  EXPECT_FALSE(caps.pt->GetRunCharacterProperties(0).GetUseAllCaps());
  caps.model.Undo();
  EXPECT_EQ(caps.Text(), u"abC\r");
  EXPECT_TRUE(caps.pt->GetMergedCharacterFormatting(0).GetAllCaps());
}

// --- Copying between documents ----------------------------------------------------------------------

TEST(CopyCommand, PastesRunsParagraphsFieldsAndBookmarksUndoably) {
  // The source text becomes "one\r{CODE}res›two three\r". Its bookmark "first" covers "one", and
  // "two" starts at 13.
  Doc source;
  source.Set(u"one\rtwo three");
  source.pt->CreateField(4, u"CODE", u"res");  // "one\r{CODE}res›two three"
  source.pt->CreateBookmark(0, 3, u"first");
  source.pt->CreateBookmark(13, 3, u"two");

  Doc target;
  target.Set(u"AB");
  target.pt->CreateBookmark(0, 1, u"two");  // taken: the pasted one is dropped
  const std::string before = Structure(*target.pt);
  const int32_t items = target.model.History().Count();
  // The content is inserted at 1, between "A" and "B" of the target.
  target.pt->InsertDocumentModelContent(source.model, 1);
  EXPECT_EQ(Utf8(target.Text()), Utf8(u"Aone\r{CODE}res\u203Atwo threeB\r"));
  ASSERT_EQ(target.pt->Fields().Count(), 1);
  const DocumentLogPosition fieldStart = target.pt->GetRunLogPosition(target.pt->Fields()[0]->Code().start);
  // Ten characters cover "{CODE}" (6), "res" (3) and the end mark (1).
  EXPECT_EQ(target.pt->GetText(fieldStart, fieldStart + 10), u"{CODE}res\u203A");
  ASSERT_EQ(target.pt->Bookmarks().Count(), 2);
  Bookmark* first = target.pt->Bookmarks().FindByName(u"first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(target.pt->GetText(first->NormalizedStart(), first->NormalizedEnd()), u"one");
  EXPECT_EQ(target.pt->CheckIntegrity(), "");
  // The whole paste, with its field and bookmark, is one history item.
  EXPECT_EQ(target.model.History().Count(), items + 1);
  target.model.Undo();
  EXPECT_EQ(Structure(*target.pt), before);
  // After undo only the target's own "two" remains.
  EXPECT_EQ(target.pt->Bookmarks().Count(), 1);
  target.model.Redo();
  EXPECT_EQ(Utf8(target.Text()), Utf8(u"Aone\r{CODE}res\u203Atwo threeB\r"));
}

// Formatting crosses documents by value, and styles by name: a missing style is made in the target
// with its properties and parent chain, an existing one of that name is the target's own.
TEST(CopyCommand, FormattingAndStylesAreTranslatedIntoAnotherDocument) {
  // The source combines a heading paragraph, a character style with a parent, direct bold and a
  // direct left indent, so that each kind of formatting can be traced into the target.
  Doc source;
  source.Set(u"Title\rplain bold");
  ParagraphStyle* heading = source.model.ParagraphStyles().GetHeadingParagraphStyle(1);
  source.pt->ApplyParagraphStyle(0, 6, source.model.ParagraphStyles().IndexOf(heading));
  auto base = std::make_unique<CharacterStyle>(&source.model, u"Base");
  base->CharacterProperties().SetFontItalic(true);
  CharacterStyle* baseStyle = base.get();
  source.model.CharacterStyles().Add(std::move(base));
  auto strong = std::make_unique<CharacterStyle>(&source.model, u"Strong words");
  strong->CharacterProperties().SetForeColor(0xFF112233u);
  strong->SetParentStyle(baseStyle);
  const int32_t strongIndex = source.model.CharacterStyles().Add(std::move(strong));
  source.pt->ApplyCharacterStyle(6, 5, strongIndex, false);               // "plain"
  source.pt->ApplyCharacterFormatting(12, 4, RunFontBoldModifier(true));  // "bold"
  // The indent covers position 0 only, so only paragraph 0 gets it.
  source.pt->ApplyParagraphFormatting(0, 1, ParagraphLeftIndentModifier(567));

  Doc target;
  target.Set(u"AB");
  auto own = std::make_unique<CharacterStyle>(&target.model, u"Base");  // the target's own "Base"
  own->CharacterProperties().SetFontBold(true);
  target.model.CharacterStyles().Add(std::move(own));
  const int32_t characterStyles = target.model.CharacterStyles().Count();
  // `UseDestinationStyles` resolves styles by name in the target instead of keeping the source's
  // look.
  DocumentModelCopyOptions destinationStyles;
  destinationStyles.formattingCopyOptions = FormattingCopyOptions::UseDestinationStyles;
  target.pt->InsertDocumentModelContent(source.model, 1, destinationStyles);
  ASSERT_EQ(target.Text(), u"ATitle\rplain boldB\r");

  const ParagraphStyle* title = target.pt->Paragraphs()[0]->GetParagraphStyle();
  EXPECT_EQ(title->StyleName(), u"Heading 1");
  // Copying a heading also brings its linked character style, here made anew in the target.
  const CharacterStyle* titleLink = target.model.StyleLinkManager().GetLinkedCharacterStyle(title);
  ASSERT_NE(titleLink, nullptr);
  EXPECT_EQ(titleLink->StyleName(), u"Heading 1 Char");
  EXPECT_EQ(target.pt->GetMergedParagraphFormatting(0).GetOutlineLevel(), 1);
  EXPECT_EQ(target.pt->GetMergedCharacterFormatting(1).GetDoubleFontSize(), 28);  // "Title" in Heading 1
  EXPECT_EQ(target.pt->GetMergedParagraphFormatting(0).GetLeftIndent(), 567);
  EXPECT_EQ(target.pt->GetMergedParagraphFormatting(1).GetLeftIndent(), 0);  // the target's own paragraph

  RunIndex plain = 3;  // "A", "Title", mark, "plain", " ", "bold", "B", mark
  ASSERT_EQ(target.pt->GetRunText(plain), u"plain");
  const CharacterStyle* copied =
      target.model.CharacterStyles()[target.pt->Runs()[plain]->CharacterStyleIndex()];
  EXPECT_EQ(copied->StyleName(), u"Strong words");
  ASSERT_NE(copied->Parent(), nullptr);
  EXPECT_EQ(copied->Parent()->StyleName(), u"Base");
  // "Strong words" and "Heading 1 Char" were made; "Base" was matched.
  EXPECT_EQ(target.model.CharacterStyles().Count(), characterStyles + 2);
  const CharacterFormattingInfo& plainLooks = target.pt->GetMergedCharacterFormatting(plain);
  // The color comes from the copied "Strong words", while bold comes from the parent it was
  // matched to.
  EXPECT_EQ(plainLooks.GetForeColor(), 0xFF112233u);
  EXPECT_TRUE(plainLooks.GetFontBold());     // the target's "Base"
  EXPECT_FALSE(plainLooks.GetFontItalic());  // not the source's
  ASSERT_EQ(target.pt->GetRunText(5), u"bold");
  // Direct formatting such as bold on "bold" travels by value.
  EXPECT_TRUE(target.pt->GetMergedCharacterFormatting(5).GetFontBold());
  EXPECT_EQ(target.pt->CheckIntegrity(), "");

  target.model.Undo();
  EXPECT_EQ(target.Text(), u"AB\r");
  // Undo marks the style made by the paste as deleted but keeps it in the list, so it can still be
  // found by name.
  EXPECT_TRUE(
      target.model.CharacterStyles()[target.model.CharacterStyles().GetStyleIndexByName(u"Strong words")]
          ->Deleted());
  target.model.Redo();
  EXPECT_EQ(target.pt->Paragraphs()[0]->GetParagraphStyle()->StyleName(), u"Heading 1");
  // Redo brings back the heading style and the direct indent together.
  EXPECT_EQ(target.pt->GetMergedParagraphFormatting(0).GetLeftIndent(), 567);

  // Keeping the source formatting: the same styles, and own values wherever the target would
  // resolve them differently, so the copy looks as it did.
  Doc keep;
  keep.Set(u"AB");
  auto bold = std::make_unique<CharacterStyle>(&keep.model, u"Base");
  bold->CharacterProperties().SetFontBold(true);
  keep.model.CharacterStyles().Add(std::move(bold));
  // The target's default font and its Heading 1 spacing differ from the source. Keeping the look
  // therefore needs own values on the copy.
  keep.model.DefaultCharacterProperties().SetFontName(u"Liberation Serif");
  keep.model.ParagraphStyles().GetHeadingParagraphStyle(1)->ParagraphProperties().SetSpacingBefore(0);
  keep.pt->InsertDocumentModelContent(source.model, 1);
  ASSERT_EQ(keep.Text(), u"ATitle\rplain boldB\r");
  for (RunIndex r : {1, 3, 5}) {
    SCOPED_TRACE(r);
    // The target has "A" in front, so target runs 1, 3 and 5 ("Title", "plain", "bold") match
    // source runs 0, 2 and 4.
    RunIndex sourceRun = r == 1 ? 0 : r - 1;
    EXPECT_EQ(keep.pt->GetMergedCharacterFormatting(r), source.pt->GetMergedCharacterFormatting(sourceRun));
  }
  // The style is still the source's "Strong words", made in the target by name.
  EXPECT_EQ(keep.pt->Runs()[3]->CharacterStyleIndex(),
            keep.model.CharacterStyles().GetStyleIndexByName(u"Strong words"));
  // Paragraph formatting equals the source's even though the target's Heading 1 spacing was
  // changed.
  EXPECT_EQ(keep.pt->GetMergedParagraphFormatting(0), source.pt->GetMergedParagraphFormatting(0));
  EXPECT_EQ(keep.pt->GetMergedCharacterFormatting(0).GetFontName(),
            u"Liberation Serif");  // "A" stays the target's
  keep.model.Undo();
  EXPECT_EQ(keep.Text(), u"AB\r");
}

// The field is "x{C}res›y". Its code spans 1 to 3, "res" spans 4 to 6, the end mark is at 7 and
// "y" is at 8.
TEST(CopyCommand, PartlyCoveredFieldsGiveTextAndOneDocumentCopiesIntoItself) {
  Doc d;
  d.Set(u"xy");
  d.pt->CreateField(1, u"C", u"res");  // "x{C}res›y"
  DocumentModelCopyOptions options;
  options.selectionRanges = {{4, 4}};  // "res›"... "es›y" minus the mark: only text
  options.selectionRanges = {{5, 4}};  // "es›y"
  // The document copies from itself. The range from 5 to 9 covers only part of the field, so only
  // its text "es" and "y" goes in at 0, without the mark and without a new field.
  d.pt->InsertDocumentModelContent(d.model, 0, options);
  EXPECT_EQ(Utf8(d.Text()), Utf8(u"esyx{C}res\u203Ay\r"));
  EXPECT_EQ(d.pt->Fields().Count(), 1);
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

// When the target disables paragraphs, each pasted paragraph mark turns into a space.
TEST(CopyCommand, WithoutParagraphsMarksBecomeSpaces) {
  Doc source;
  source.Set(u"a\rb");
  Doc target;
  target.model.DocumentCapabilities().paragraphs = DocumentCapability::Disabled;
  DocumentModelCopyOptions options;
  options.selectionRanges = {{0, 3}};
  target.pt->InsertDocumentModelContent(source.model, 0, options);
  EXPECT_EQ(target.Text(), u"a b\r");
}

// --- Range formatting --------------------------------------------------------------------------

// What range formatting may change: text, run boundaries with their formatting, paragraph styles and
// properties, and the history.
std::string Snapshot(Doc& d) {
  // Each run adds "length:properties/style" and each paragraph adds "Pstyle/properties". The
  // history's current index comes last, so two equal snapshots mean equal text, boundaries,
  // indexes and history position.
  std::string out = Utf8(d.Text()) + "|";
  for (RunIndex r = 0; r < d.pt->Runs().Count(); ++r) {
    const TextRunBase* run = d.pt->Runs()[r];
    out += std::to_string(run->GetLength()) + ":" + std::to_string(run->CharacterPropertiesIndex()) + "/" +
           std::to_string(run->CharacterStyleIndex()) + " ";
  }
  for (ParagraphIndex p = 0; p < d.pt->GetParagraphCount(); ++p) {
    const Paragraph* paragraph = d.pt->Paragraphs()[p];
    out += "P" + std::to_string(paragraph->ParagraphStyleIndex()) + "/" +
           std::to_string(paragraph->ParagraphPropertiesIndex()) + " ";
  }
  return out + "|" + std::to_string(d.model.History().CurrentIndex());
}

TEST(RangeFormatting, ThreeAlikeRunsMadeBoldBecomeOneAndUndoRestoresThem) {
  Doc d;
  d.Set(u"abcdef\rgh");
  // The two splits turn "abcdef" into "ab", "cd" and "ef": first at 2, then the second run at 2
  // again.
  d.pt->SplitTextRun(0, 0, 2);
  d.pt->SplitTextRun(0, 1, 2);
  ASSERT_EQ(d.pt->Paragraphs()[0]->GetLastRunIndex(), 3);  // "ab" "cd" "ef" and the mark
  const std::string before = Snapshot(d);
  // Once all three runs are bold they have equal formatting and are joined into one run.
  d.pt->ApplyCharacterFormatting(0, 6, RunFontBoldModifier(true));
  EXPECT_EQ(d.pt->Paragraphs()[0]->GetLastRunIndex(), 1);
  EXPECT_EQ(d.pt->GetRunText(0), u"abcdef");
  EXPECT_TRUE(d.pt->GetMergedCharacterFormatting(0).GetFontBold());
  EXPECT_FALSE(d.pt->GetMergedCharacterFormatting(1).GetFontBold());  // the mark was not in the range
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  d.model.Undo();
  // Undo gives back the three runs and their indexes exactly.
  EXPECT_EQ(Snapshot(d), before);
  d.model.Redo();
  EXPECT_EQ(d.pt->GetRunText(0), u"abcdef");

  // Part of a run: split at both ends; bolding the rest of it joins everything again.
  Doc e;
  e.Set(u"abcdef");
  // Italic on "cd" splits the run at both ends, at 2 and at 4.
  e.pt->ApplyCharacterFormatting(2, 2, RunFontItalicModifier(true));
  EXPECT_EQ(e.pt->GetRunText(0), u"ab");
  EXPECT_EQ(e.pt->GetRunText(1), u"cd");
  EXPECT_EQ(e.pt->GetRunText(2), u"ef");
  EXPECT_TRUE(e.pt->GetMergedCharacterFormatting(1).GetFontItalic());
  e.pt->SetFont(0, 100, u"Liberation Serif");  // past the end: stops at the last mark
  // Making "ab" and "ef" italic as well gives all three parts the same formatting, so they join
  // into one run again.
  e.pt->ApplyCharacterFormatting(0, 2, RunFontItalicModifier(true));
  e.pt->ApplyCharacterFormatting(4, 2, RunFontItalicModifier(true));
  EXPECT_EQ(e.pt->GetRunText(0), u"abcdef");
  EXPECT_EQ(e.pt->GetMergedCharacterFormatting(0).GetFontName(), u"Liberation Serif");
  EXPECT_EQ(e.pt->GetMergedCharacterFormatting(1).GetFontName(), u"Liberation Serif");
}

TEST(RangeFormatting, ParagraphFormattingReachesEveryTouchedParagraph) {
  Doc d;
  d.Set(u"one\rtwo\rthree\rfour");
  // Position 1 lies in paragraph 0, so only that paragraph is centered.
  d.pt->ApplyParagraphFormatting(1, 1, ParagraphAlignmentModifier(ParagraphAlignment::Center));
  d.pt->ApplyParagraphFormatting(6, 4, ParagraphLeftIndentModifier(720));  // "o\rth"
  auto alignment = [&](ParagraphIndex p) { return d.pt->GetMergedParagraphFormatting(p).GetAlignment(); };
  auto indent = [&](ParagraphIndex p) { return d.pt->GetMergedParagraphFormatting(p).GetLeftIndent(); };
  EXPECT_EQ(alignment(0), ParagraphAlignment::Center);
  EXPECT_EQ(alignment(1), ParagraphAlignment::Left);
  EXPECT_EQ(indent(0), 0);
  EXPECT_EQ(indent(1), 720);
  EXPECT_EQ(indent(2), 720);
  EXPECT_EQ(indent(3), 0);
  // Four text runs and four marks mean paragraph formatting split no run.
  EXPECT_EQ(d.pt->Runs().Count(), 8);  // no run was split
  d.model.Undo();
  EXPECT_EQ(indent(1), 0);
}

// A paragraph style applied to part of a paragraph gives that part the linked character style and
// leaves the paragraph's own style alone.
TEST(RangeFormatting, ParagraphStyleOnAWordAppliesItsLinkedCharacterStyle) {
  Doc d;
  d.Set(u"alpha beta gamma\rnext");
  ParagraphStyle* heading = d.model.ParagraphStyles().GetHeadingParagraphStyle(1);
  const int32_t headingIndex = d.model.ParagraphStyles().IndexOf(heading);
  const CharacterStyle* linked = d.model.StyleLinkManager().GetLinkedCharacterStyle(heading);
  ASSERT_NE(linked, nullptr);
  const int32_t linkedIndex = d.model.CharacterStyles().IndexOf(linked);

  // The italic gives "beta" own properties, which applying the style must then reset.
  d.pt->ApplyCharacterFormatting(6, 4, RunFontItalicModifier(true));
  d.pt->ApplyParagraphStyle(6, 4, headingIndex);  // "beta"
  EXPECT_EQ(d.pt->Paragraphs()[0]->ParagraphStyleIndex(), 0);
  ASSERT_EQ(d.pt->GetRunText(1), u"beta");
  EXPECT_EQ(d.pt->Runs()[1]->CharacterStyleIndex(), linkedIndex);
  EXPECT_EQ(d.pt->Runs()[1]->CharacterPropertiesIndex(), 0);  // own italic reset
  EXPECT_TRUE(d.pt->GetMergedCharacterFormatting(1).GetFontBold());
  EXPECT_EQ(d.pt->GetMergedCharacterFormatting(1).GetDoubleFontSize(), 28);
  EXPECT_EQ(d.pt->Runs()[0]->CharacterStyleIndex(), 0);
  EXPECT_EQ(d.pt->Runs()[2]->CharacterStyleIndex(), 0);

  // From a paragraph start to right before its mark, or across a mark: whole paragraphs.
  d.pt->ApplyParagraphStyle(0, 16, headingIndex);
  EXPECT_EQ(d.pt->Paragraphs()[0]->ParagraphStyleIndex(), headingIndex);
  EXPECT_EQ(d.pt->Paragraphs()[1]->ParagraphStyleIndex(), 0);
  // The range from 15 to 17 crosses the mark at 16, so both paragraphs are set to style 0.
  d.pt->ApplyParagraphStyle(15, 3, 0);
  EXPECT_EQ(d.pt->Paragraphs()[0]->ParagraphStyleIndex(), 0);
  EXPECT_EQ(d.pt->Paragraphs()[1]->ParagraphStyleIndex(), 0);
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

// Each bad call must throw an `ArgumentException` and leave the snapshot, history position
// included, unchanged.
TEST(RangeFormatting, BadArgumentsChangeNothing) {
  Doc d;
  d.Set(u"abc\rdef");
  ParagraphStyle* deleted = d.model.ParagraphStyles().GetHeadingParagraphStyle(2);
  const int32_t deletedIndex = d.model.ParagraphStyles().IndexOf(deleted);
  // Deleting the style leaves its index pointing at a deleted style, which `ApplyParagraphStyle`
  // must reject.
  d.model.ParagraphStyles().Delete(deleted);
  const std::string before = Snapshot(d);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* argument;
  } cases[] = {
      {"negative start", [&] { d.pt->ApplyCharacterFormatting(-1, 2, RunFontBoldModifier(true)); },
       "logPositionStart"},
      {"zero length", [&] { d.pt->ApplyCharacterFormatting(1, 0, RunFontBoldModifier(true)); }, "length"},
      {"start past the end", [&] { d.pt->ApplyParagraphFormatting(9, 1, ParagraphLeftIndentModifier(0)); },
       "logPositionStart"},
      {"negative font size", [&] { d.pt->ApplyCharacterFormatting(1, 2, RunDoubleFontSizeModifier(-4)); },
       nullptr},
      {"unknown alignment",
       [&] {
         d.pt->ApplyParagraphFormatting(1, 2, ParagraphAlignmentModifier(static_cast<ParagraphAlignment>(9)));
       },
       nullptr},
      {"style index out of range", [&] { d.pt->ApplyCharacterStyle(1, 2, 99, false); }, "styleIndex"},
      {"deleted paragraph style", [&] { d.pt->ApplyParagraphStyle(1, 2, deletedIndex); }, "styleIndex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
      // A null `argument` accepts any `ArgumentException` without checking its name.
      if (c.argument) {
        EXPECT_EQ(e.ArgumentName(), c.argument);
      }
    }
    // The snapshot is compared after every case, so a partial change before the throw would fail
    // here.
    EXPECT_EQ(Snapshot(d), before);
  }
}

}  // namespace
}  // namespace zeda
