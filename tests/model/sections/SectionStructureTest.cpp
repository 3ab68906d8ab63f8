/*
 * Tests the structure of sections in the main text: inserting section breaks (shown as \x1D),
 * deleting marks so that sections join, linking headers and footers across sections, choosing the
 * header a page uses and its caption, the change range of a shared header, and copying sections
 * and notes between documents. RangesOf reduces the sections to paragraph ranges.
 * SectionInvariantViolation checks after each edit that the sections tile the paragraphs and that
 * section marks sit exactly at the section ends. Most tests also undo and redo, comparing
 * modeltest::Structure snapshots taken before the edit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionHistoryItems.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using Ranges = std::vector<std::pair<ParagraphIndex, ParagraphIndex>>;

// The three header and footer kinds, looped over when checking that a new section is linked for
// each kind.
constexpr HeaderFooterType kTypes[] = {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even};

// Gives one pair of first and last paragraph index per section, in collection order.
Ranges RangesOf(const DocumentModel& model) {
  Ranges out;
  for (int32_t i = 0; i < model.Sections().Count(); ++i)
    out.emplace_back(model.Sections()[i]->FirstParagraphIndex(), model.Sections()[i]->LastParagraphIndex());
  return out;
}

// The sections cover the paragraphs in order, and every section but the last ends with a section mark
// (and no other paragraph has one).
std::string SectionInvariantViolation(const DocumentModel& model) {
  // Returns an empty string when the invariant holds, so tests compare the result with "".
  // Otherwise it returns the first problem found.
  const PieceTable& pt = *model.MainPieceTable();
  const SectionCollection& sections = model.Sections();
  // Each section must begin at next, one past the previous section's last paragraph, and must not
  // end before it begins.
  ParagraphIndex next = 0;
  for (int32_t s = 0; s < sections.Count(); ++s) {
    const Section& section = *sections[s];
    if (section.FirstParagraphIndex() != next || section.LastParagraphIndex() < section.FirstParagraphIndex())
      return "section " + std::to_string(s) + " does not follow on";
    next = section.LastParagraphIndex() + 1;
  }
  // After the loop, next must equal the paragraph count, or trailing paragraphs belong to no
  // section.
  if (next != pt.GetParagraphCount()) return "the sections do not reach the last paragraph";
  for (ParagraphIndex p = 0; p < pt.GetParagraphCount(); ++p) {
    // A paragraph ends in a section mark exactly when it is the last paragraph of a section that
    // is not the final one. The final section ends with an ordinary paragraph mark.
    const bool sectionMark = pt.Runs()[pt.Paragraphs()[p]->GetLastRunIndex()]->Kind() == RunKind::Section;
    const SectionIndex s = sections.LookupSectionIndexByParagraphIndex(p);
    const bool endsSection = sections[s]->LastParagraphIndex() == p && s + 1 < sections.Count();
    if (sectionMark != endsSection) return "paragraph " + std::to_string(p) + " has the wrong mark";
  }
  return "";
}

// The section's own header index for the type, which is -1 when it has none.
int32_t HeaderIndex(const DocumentModel& model, SectionIndex s, HeaderFooterType type) {
  return model.Sections()[s]->GetInnerHeaderIndex(type);
}

// "one" | "two" | "three" as three sections, made by section breaks.
struct ThreeSections : Doc {
  // Log positions: "one" 0..2, mark 3, "two" 4..6, mark 7, "three" 8..12, final mark 13.
  ThreeSections() { SetSections({u"one", u"two", u"three"}); }
};

// Inserting at 3 in "abcdef" puts a section mark after "abc", so that paragraph ends the first
// section. InsertSection returns the index of the new section, 1. The new section takes over the
// odd header and first-page footer indices and is linked to the previous section for every type.
TEST(SectionStructure, SectionBreakSplitsTheSectionAndSharesItsHeadersAndFooters) {
  Doc d;
  d.Set(u"abcdef");
  Section& first = *d.model.Sections().First();
  const int32_t header = first.Headers().Add(HeaderFooterType::Odd);
  const int32_t footer = first.Footers().Add(HeaderFooterType::First);
  const std::string before = modeltest::Structure(*d.pt);

  EXPECT_EQ(d.model.InsertSection(3), 1);
  EXPECT_EQ(d.Text(), u"abc\x1D" u"def\r");
  EXPECT_EQ(RangesOf(d.model), (Ranges{{0, 0}, {1, 1}}));
  EXPECT_EQ(SectionInvariantViolation(d.model), "");
  Section& second = *d.model.Sections()[1];
  EXPECT_EQ(second.GetInnerHeaderIndex(HeaderFooterType::Odd), header);
  EXPECT_EQ(second.GetInnerFooterIndex(HeaderFooterType::First), footer);
  for (auto type : kTypes) {
    EXPECT_TRUE(second.Headers().IsLinkedToPrevious(type)) << static_cast<int>(type);
    EXPECT_TRUE(second.Footers().IsLinkedToPrevious(type)) << static_cast<int>(type);
    EXPECT_TRUE(d.model.Sections()[0]->Headers().IsLinkedToNext(type));
  }
  // The first section has no previous section, so it cannot link to one.
  EXPECT_FALSE(d.model.Sections()[0]->Headers().CanLinkToPrevious(HeaderFooterType::Odd));
  EXPECT_FALSE(second.Headers().IsLinkedToNext(HeaderFooterType::Odd)) << "no next section";

  d.model.Undo();
  EXPECT_EQ(d.model.Sections().Count(), 1);
  EXPECT_EQ(modeltest::Structure(*d.pt), before);
  d.model.Redo();
  EXPECT_EQ(RangesOf(d.model), (Ranges{{0, 0}, {1, 1}}));
  EXPECT_EQ(SectionInvariantViolation(d.model), "");
}

// In "just before a paragraph mark" the mark goes in at 2, before "\r", which leaves an empty
// paragraph 1. That paragraph joins "cd" in section 1, giving ranges {0, 0} and {1, 2}.
TEST(SectionStructure, BreaksAtEveryKindOfPlace) {
  struct Case {
    const char* name;
    std::u16string text;
    DocumentLogPosition at;
    std::u16string expected;
    Ranges ranges;
  } cases[] = {
      {"document start", u"ab", 0, u"\x1D" u"ab\r", {{0, 0}, {1, 1}}},
      {"document end", u"ab", 2, u"ab\x1D\r", {{0, 0}, {1, 1}}},
      {"paragraph start", u"ab\rcd", 3, u"ab\r\x1D" u"cd\r", {{0, 1}, {2, 2}}},
      {"just before a paragraph mark", u"ab\rcd", 2, u"ab\x1D\rcd\r", {{0, 0}, {1, 2}}},
  };
  for (const auto& c : cases) {
    Doc d;
    d.Set(c.text);
    d.model.InsertSection(c.at);
    EXPECT_EQ(d.Text(), c.expected) << c.name;
    EXPECT_EQ(RangesOf(d.model), c.ranges) << c.name;
    EXPECT_EQ(SectionInvariantViolation(d.model), "") << c.name;
  }
  // An empty document rejects positions 5 and -1 with ArgumentOutOfRangeException. With the
  // sections capability disabled, InsertSection returns -1 and adds no section.
  Doc d;
  EXPECT_THROW(d.model.InsertSection(5), ArgumentOutOfRangeException);
  EXPECT_THROW(d.model.InsertSection(-1), ArgumentOutOfRangeException);
  d.model.DocumentCapabilities().sections = DocumentCapability::Disabled;
  EXPECT_EQ(d.model.InsertSection(0), -1);
  EXPECT_EQ(d.model.Sections().Count(), 1);
}

// Deleting a mark merges its section into the next, and the later section's header and margins
// survive. "both marks" deletes positions 2..8 ("e", mark, "two", mark, "t"), leaving one section.
// "text only" deletes "two", so two marks become adjacent and the middle section is left empty.
TEST(SectionStructure, DeletingSectionMarksJoinsTheSectionsIntoTheFollowingOne) {
  struct Case {
    const char* name;
    DocumentLogPosition start;
    int32_t length;
    bool backspace;
    std::u16string text;
    Ranges ranges;
  } cases[] = {
      // "one" S "two" S "three"  (log positions: one=0..2, mark 3, two=4..6, mark 7, three=8..12)
      {"the first mark", 3, 1, false, u"onetwo\x1Dthree\r", {{0, 0}, {1, 1}}},
      {"backspace after the second mark", 7, 1, true, u"one\x1Dtwothree\r", {{0, 0}, {1, 1}}},
      {"both marks", 2, 7, false, u"onhree\r", {{0, 0}}},
      {"everything", 0, 14, false, u"\r", {{0, 0}}},
      {"text only", 4, 3, false, u"one\x1D\x1Dthree\r", {{0, 0}, {1, 1}, {2, 2}}},
  };
  for (const auto& c : cases) {
    ThreeSections d;
    // The sections tell themselves apart by their odd headers.
    d.model.Sections()[1]->Headers().UnlinkFromPrevious(HeaderFooterType::Odd);
    d.model.Sections()[2]->Headers().UnlinkFromPrevious(HeaderFooterType::Odd);
    // Section 2's odd header index and its left margin of 333 are noted, so the test can check
    // which section's properties survive a join.
    const int32_t lastHeader = HeaderIndex(d.model, 2, HeaderFooterType::Odd);
    GetSectionMargins(d.model, 2).SetLeft(333);
    const std::string before = modeltest::Structure(*d.pt);
    const Ranges rangesBefore = RangesOf(d.model);
    if (c.backspace)
      d.pt->DeleteBackContent(c.start, c.length);
    else
      d.pt->DeleteContent(c.start, c.length);
    EXPECT_EQ(d.Text(), c.text) << c.name;
    EXPECT_EQ(RangesOf(d.model), c.ranges) << c.name;
    EXPECT_EQ(SectionInvariantViolation(d.model), "") << c.name;
    EXPECT_EQ(HeaderIndex(d.model, d.model.Sections().Count() - 1, HeaderFooterType::Odd), lastHeader)
        << c.name << ": the surviving last section keeps its own properties";
    EXPECT_EQ(GetMarginsInfo(*d.model.Sections().Last()).Left(), 333) << c.name;
    d.model.Undo();
    EXPECT_EQ(modeltest::Structure(*d.pt), before) << c.name;
    EXPECT_EQ(RangesOf(d.model), rangesBefore) << c.name;
    // After undo, section 1 again has an odd header of its own, distinct from section 0's.
    EXPECT_EQ(HeaderIndex(d.model, 1, HeaderFooterType::Odd) != HeaderIndex(d.model, 0, HeaderFooterType::Odd), true);
    d.model.Redo();
    EXPECT_EQ(RangesOf(d.model), c.ranges) << c.name;
  }
}

// Backspace at the start of an empty paragraph takes that paragraph instead of the mark before it;
// a paragraph that is only a section break is not such an empty paragraph.
TEST(SectionStructure, BackspaceBeforeASectionBreakParagraphKeepsTheBreak) {
  struct Case {
    const char* name;
    std::u16string text;
    DocumentLogPosition breakAt;
    DocumentLogPosition backspaceAt;
    std::u16string expected;
    Ranges ranges;
  } cases[] = {
      {"the break alone in its paragraph", u"ab\rcd", 3, 2, u"ab\x1D" u"cd\r", {{0, 0}, {1, 1}}},
      {"an empty paragraph after the break", u"ab\rcd", 2, 2, u"ab\x1D" u"cd\r", {{0, 0}, {1, 1}}},
  };
  // In both cases the section mark survives and one paragraph mark goes, leaving "ab" + mark +
  // "cd" in two sections.
  for (const auto& c : cases) {
    Doc d;
    d.Set(c.text);
    d.model.InsertSection(c.breakAt);
    const std::string before = modeltest::Structure(*d.pt);
    const Ranges rangesBefore = RangesOf(d.model);
    d.pt->DeleteBackContent(c.backspaceAt, 1);
    EXPECT_EQ(d.Text(), c.expected) << c.name;
    EXPECT_EQ(RangesOf(d.model), c.ranges) << c.name;
    EXPECT_EQ(SectionInvariantViolation(d.model), "") << c.name;
    d.model.Undo();
    EXPECT_EQ(modeltest::Structure(*d.pt), before) << c.name;
    EXPECT_EQ(RangesOf(d.model), rangesBefore) << c.name;
  }
}

// A delete of only the final paragraph mark is ignored: the text, the section count and the
// invariant all stay as they were.
TEST(SectionStructure, TheDocumentsLastMarkStays) {
  ThreeSections d;
  const std::u16string text = d.Text();
  // Only the last paragraph mark: nothing happens, nothing is recorded.
  d.pt->DeleteContent(d.pt->GetDocumentEndLogPosition(), 1);
  EXPECT_EQ(d.Text(), text);
  EXPECT_EQ(d.model.Sections().Count(), 3);
  EXPECT_EQ(SectionInvariantViolation(d.model), "");
}

// Adding a header to section 0 leaves section 1 at -1. When section 1 links to the previous
// section, section 2, which shared section 1's index (-1), follows it to a. Every later change
// also moves the sections that shared the old index.
TEST(SectionStructure, LinkingReLinksTheSectionsThatSharedTheChangedIndex) {
  ThreeSections d;
  SectionCollection& s = d.model.Sections();
  const auto odd = HeaderFooterType::Odd;
  const int32_t a = s[0]->Headers().Add(odd);
  EXPECT_EQ(HeaderIndex(d.model, 1, odd), -1) << "adding changes only the section itself";
  s[1]->Headers().LinkToPrevious(odd);
  EXPECT_EQ(HeaderIndex(d.model, 1, odd), a);
  EXPECT_EQ(HeaderIndex(d.model, 2, odd), a) << "the third shared the second's (none) and follows it";

  // Unlinking gives the section a copy of the previous one's header, and the chain follows.
  s[0]->GetInnerHeader(odd)->GetPieceTable()->InsertText(0, u"A");
  s[1]->Headers().UnlinkFromPrevious(odd);
  const int32_t b = HeaderIndex(d.model, 1, odd);
  EXPECT_NE(b, a);
  EXPECT_EQ(HeaderIndex(d.model, 2, odd), b);
  // A paragraph mark shows as "\r\n" in plain text, so the two characters read "A\r\n".
  EXPECT_EQ(s[1]->GetInnerHeader(odd)->GetPieceTable()->GetPlainText(0, 2), u"A\r\n");
  s[1]->Headers().UnlinkFromPrevious(odd);
  EXPECT_EQ(HeaderIndex(d.model, 1, odd), b) << "already unlinked: nothing happens";

  s[2]->Headers().UnlinkFromPrevious(odd);
  const int32_t c = HeaderIndex(d.model, 2, odd);
  EXPECT_NE(c, b);
  // Section 2 now holds c, which differs from section 1's b, so relinking section 1 to a leaves
  // section 2 on c.
  s[1]->Headers().LinkToPrevious(odd);
  EXPECT_EQ(HeaderIndex(d.model, 1, odd), a);
  EXPECT_EQ(HeaderIndex(d.model, 2, odd), c) << "the third no longer shared the second's header";
  d.model.Undo();
  EXPECT_EQ(HeaderIndex(d.model, 1, odd), b);

  // The mirror image: the first section takes the second's.
  s[0]->Headers().LinkToNext(odd);
  EXPECT_EQ(HeaderIndex(d.model, 0, odd), b);
  EXPECT_TRUE(s[1]->Headers().IsLinkedToPrevious(odd));
  s[0]->Headers().Remove(odd);
  EXPECT_EQ(s[0]->GetInnerHeader(odd), nullptr);
  // Headers a, b and c were added to the model's list, and Remove only clears the section's index.
  EXPECT_EQ(d.model.Headers().size(), 3u) << "objects stay in the list once added";
}

// CalculateActualObject takes (first page, even page). Without differentOddAndEvenPages an even
// page uses the odd header. With the flag it uses the even header. A first page falls back to the
// odd header when no different first page is set. The even header's caption also depends on the
// flag.
TEST(SectionStructure, ActualHeaderOfAPageAndCaptions) {
  Doc d;
  Section& section = *d.model.Sections().First();
  const int32_t odd = section.Headers().Add(HeaderFooterType::Odd);
  const int32_t even = section.Headers().Add(HeaderFooterType::Even);
  auto actual = [&](bool first, bool evenPage) { return section.Headers().CalculateActualObject(first, evenPage); };
  EXPECT_EQ(actual(false, true), d.model.Headers()[static_cast<size_t>(odd)].get())
      << "odd and even pages are alike";
  d.model.DocumentProperties().differentOddAndEvenPages = true;
  EXPECT_EQ(actual(false, true), d.model.Headers()[static_cast<size_t>(even)].get());
  EXPECT_EQ(actual(true, false), d.model.Headers()[static_cast<size_t>(odd)].get())
      << "no different first page";
  EXPECT_EQ(d.model.Headers()[static_cast<size_t>(even)]->GetCaption(), u"Even Page Header");
  d.model.DocumentProperties().differentOddAndEvenPages = false;
  EXPECT_EQ(d.model.Headers()[static_cast<size_t>(even)]->GetCaption(), u"Header");
  const int32_t first = section.Footers().Add(HeaderFooterType::First);
  EXPECT_EQ(d.model.Footers()[static_cast<size_t>(first)]->GetCaption(), u"First Page Footer");
  EXPECT_EQ(section.GetEvenPageHeader(), d.model.Headers()[static_cast<size_t>(odd)].get());
}

// Sections 1 and 2 share one odd header, so typing in it marks main text changed from 4, the start
// of "two", to one past the document end.
TEST(SectionStructure, TypingInASharedHeaderReachesTheMainTextOfEverySectionSharingIt) {
  ThreeSections d;
  SectionCollection& s = d.model.Sections();
  s[1]->Headers().Add(HeaderFooterType::Odd);
  s[2]->Headers().LinkToPrevious(HeaderFooterType::Odd);
  PieceTable& header = *s[1]->GetInnerHeader(HeaderFooterType::Odd)->GetPieceTable();
  DocumentModelPosition start, end;
  // The handler keeps the change range of the last completed update, which is the header insert
  // below.
  d.model.onEndDocumentUpdate_.Add([&](const DocumentUpdateCompleteEventArgs& args) {
    start = args.deferredChanges->ChangeStart();
    end = args.deferredChanges->ChangeEnd();
  });
  header.InsertText(0, u"x");
  EXPECT_EQ(start.pieceTable, d.pt);
  EXPECT_EQ(start.logPosition, 4) << "from the start of the second section";
  EXPECT_EQ(end.logPosition, d.pt->GetDocumentEndLogPosition() + 1) << "to the end of the third";
}

// Copying the cover section to position 1 of "xy" returns 0: a new first section over "x" that
// carries the landscape page, the margin of 500 and the header text. The target's own section
// follows it. One Undo removes the copy.
TEST(SectionStructure, CopyingASectionIntoAnotherDocument) {
  Doc source;
  source.SetSections({u"cover", u"body"});
  Section& cover = *source.model.Sections()[0];
  GetSectionPage(source.model, 0).SetLandscape(true);
  GetSectionMargins(source.model, 0).SetLeft(500);
  cover.Headers().Add(HeaderFooterType::Odd);
  cover.GetInnerHeader(HeaderFooterType::Odd)->GetPieceTable()->InsertText(0, u"Head");
  source.model.Sections()[1]->Headers().LinkToPrevious(HeaderFooterType::Odd);

  Doc target;
  target.Set(u"xy");
  EXPECT_EQ(cover.Copy(target.model, 1), 0);
  ASSERT_EQ(target.model.Sections().Count(), 2);
  const Section& copied = *target.model.Sections()[0];
  EXPECT_TRUE(GetPageInfo(copied).Landscape());
  EXPECT_EQ(GetMarginsInfo(copied).Left(), 500);
  ASSERT_NE(copied.GetInnerHeader(HeaderFooterType::Odd), nullptr);
  EXPECT_EQ(copied.GetInnerHeader(HeaderFooterType::Odd)->GetPieceTable()->GetPlainText(0, 4), u"Head");
  EXPECT_FALSE(GetPageInfo(*target.model.Sections()[1]).Landscape()) << "the section after keeps the target's";
  target.model.Undo();
  EXPECT_EQ(target.model.Sections().Count(), 1);
  EXPECT_FALSE(GetPageInfo(*target.model.Sections()[0]).Landscape());

  // Pasting text across a section break brings the break and the section it ends.
  Doc paste;
  paste.Set(u"[]");
  DocumentModelCopyOptions options;
  options.selectionRanges = {{2, 5}};  // "ver", the break, "b"
  paste.pt->InsertDocumentModelContent(source.model, 1, options);
  EXPECT_EQ(paste.Text(), u"[ver\x1D" u"b]\r");
  ASSERT_EQ(paste.model.Sections().Count(), 2);
  EXPECT_TRUE(GetPageInfo(*paste.model.Sections()[0]).Landscape());
  EXPECT_EQ(SectionInvariantViolation(paste.model), "");
  // Into a header the break is a paragraph mark.
  const int32_t header = paste.model.Sections()[0]->Headers().Add(HeaderFooterType::Even);
  PieceTable& story = *paste.model.Headers()[static_cast<size_t>(header)]->GetPieceTable();
  // The same range pasted into a header story carries "\r" where the section mark was.
  story.InsertDocumentModelContent(source.model, 0, options);
  EXPECT_EQ(story.GetText(0, 7), u"ver\rb\r");
}

// Footnotes and endnotes are numbered apart, so both insertions return 0. In the text both
// references show as "#": run 0 is the endnote reference and run 2, after "see", the footnote
// reference. A note's story begins with its own "#" mark, so typing goes in at 1.
TEST(SectionStructure, NotesHaveTheirOwnStoriesAndReferenceRuns) {
  Doc d;
  d.Set(u"see");
  const int32_t note = d.model.InsertFootNote(3);
  ASSERT_EQ(note, 0);
  const int32_t endNote = d.model.InsertEndNote(0);
  ASSERT_EQ(endNote, 0);
  EXPECT_EQ(d.Text(), u"#see#\r");
  EXPECT_EQ(d.pt->Runs()[0]->Kind(), RunKind::EndNote);
  EXPECT_EQ(d.pt->Runs()[2]->Kind(), RunKind::FootNote);
  PieceTable& story = *d.model.FootNotes()[0]->GetPieceTable();
  EXPECT_TRUE(story.GetIsFootNote());
  EXPECT_TRUE(story.GetIsReferenced());
  story.InsertText(1, u" a note");
  EXPECT_EQ(story.GetText(0, 9), u"# a note\r");
  // Pasting the reference into another document copies the note with it.
  Doc target;
  target.Set(u"x");
  DocumentModelCopyOptions options;
  // Positions 3 and 4 of "#see#\r" are "e" and the footnote reference.
  options.selectionRanges = {{3, 2}};  // "e" and the footnote reference
  target.pt->InsertDocumentModelContent(d.model, 1, options);
  ASSERT_EQ(target.model.FootNotes().size(), 1u);
  EXPECT_EQ(static_cast<const FootNoteRunBase*>(target.pt->Runs()[2])->NoteIndex(), 0)
      << "the reference points at the new note";
  PieceTable& copied = *target.model.FootNotes()[0]->GetPieceTable();
  EXPECT_EQ(copied.GetText(0, 9), u"# a note\r");
  EXPECT_EQ(static_cast<const FootNoteRunBase*>(copied.Runs()[0])->NoteIndex(), 0) << "its own mark follows it";
  // Into a note's text a reference comes without a note.
  PieceTable& endStory = *d.model.EndNotes()[0]->GetPieceTable();
  endStory.InsertDocumentModelContent(d.model, 1, options);
  EXPECT_EQ(static_cast<const FootNoteRunBase*>(endStory.Runs()[2])->NoteIndex(), -1);
  // Undo takes the reference away; the note is then no longer referenced.
  d.model.Undo();
  d.model.Undo();
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"see#\r");
  d.model.Undo();
  EXPECT_FALSE(story.GetIsReferenced());
  EXPECT_EQ(d.Text(), u"see\r");
}

}  // namespace
}  // namespace zeda
