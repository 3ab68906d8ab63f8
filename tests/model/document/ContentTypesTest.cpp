/*
 * Builds a document whose sections own or share headers and footers and that also holds stories
 * that no section uses. It checks what kind each piece table reports and which section a header
 * resolves to. It also checks the order in which the model lists its piece tables, that reloading
 * empty content drops every story and returns the active table to the main one, and which section
 * and piece table pairs SetActivePieceTable accepts. For each refused pair it checks the argument
 * name carried by the ArgumentException.
 */
#include <gtest/gtest.h>

#include "model/core/Exceptions.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;

// Two sections over "a" and "b". Section 0 has odd header h0 and even footer f0; section 1 shares
// h0 as its odd header and has its own first-page header h1; header h2 belongs to no section.
struct StoriesDoc : Doc {
  // Indexes returned by the Add calls, each into the model's list of headers, footers, foot notes
  // or end notes.
  int32_t h0, h1, h2, f0, fn, en;
  Section* s0;
  Section* s1;
  StoriesDoc() {
    Set(u"a\rb");
    s0 = model.Sections().First();
    // Section 0 is cut to paragraph 0 before the second section is added, giving one paragraph to
    // each section.
    s0->SetLastParagraphIndex(0);
    model.Sections().Add(std::make_unique<Section>(&model, 1, 1));
    s1 = model.Sections().Last();
    h0 = model.AddHeader(HeaderFooterType::Odd);
    h1 = model.AddHeader(HeaderFooterType::First);
    // h2 is never set on a section, so it stays unreferenced.
    h2 = model.AddHeader(HeaderFooterType::Even);
    f0 = model.AddFooter(HeaderFooterType::Even);
    fn = model.AddFootNote();
    en = model.AddEndNote();
    s0->SetInnerHeaderIndex(HeaderFooterType::Odd, h0);
    s0->SetInnerFooterIndex(HeaderFooterType::Even, f0);
    s1->SetInnerHeaderIndex(HeaderFooterType::Odd, h0);
    s1->SetInnerHeaderIndex(HeaderFooterType::First, h1);
  }
  // These read the story behind a stored index; the index must come from the matching Add call.
  PieceTable* Header(int32_t i) const { return model.Headers()[static_cast<size_t>(i)]->GetPieceTable(); }
  PieceTable* Footer(int32_t i) const { return model.Footers()[static_cast<size_t>(i)]->GetPieceTable(); }
  PieceTable* FootNoteTable() const { return model.FootNotes()[static_cast<size_t>(fn)]->GetPieceTable(); }
  PieceTable* EndNoteTable() const { return model.EndNotes()[static_cast<size_t>(en)]->GetPieceTable(); }
};

TEST(ContentTypes, StoriesAnswerWhatTheyAre) {
  StoriesDoc d;
  struct Case {
    PieceTable* table;
    bool main, headerFooter, header, footer, note, footNote, endNote;
  } cases[] = {
      {d.pt, true, false, false, false, false, false, false},
      {d.Header(d.h0), false, true, true, false, false, false, false},
      {d.Footer(d.f0), false, true, false, true, false, false, false},
      {d.FootNoteTable(), false, false, false, false, true, true, false},
      {d.EndNoteTable(), false, false, false, false, true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.table->GetIsMain(), c.main);
    EXPECT_EQ(c.table->GetIsHeaderFooter(), c.headerFooter);
    EXPECT_EQ(c.table->GetIsHeader(), c.header);
    EXPECT_EQ(c.table->GetIsFooter(), c.footer);
    EXPECT_EQ(c.table->GetIsNote(), c.note);
    EXPECT_EQ(c.table->GetIsFootNote(), c.footNote);
    EXPECT_EQ(c.table->GetIsEndNote(), c.endNote);
    // Only the main story has text here; every other story still holds just its first empty
    // paragraph.
    EXPECT_TRUE(c.main || c.table->GetIsEmpty()) << "each story starts as one empty paragraph";
  }
  EXPECT_EQ(d.model.Headers()[static_cast<size_t>(d.h1)]->GetSectionIndex(), 1);
  // h0 is held by both sections, and the section reported is the first one that holds it.
  EXPECT_EQ(d.model.Headers()[static_cast<size_t>(d.h0)]->GetSectionIndex(), 0)
      << "the first section sharing it";
  EXPECT_EQ(d.model.Headers()[static_cast<size_t>(d.h2)]->FindSectionIndex(), -1);
  // A header that no section holds has no section to find, yet GetSectionIndex still answers 0.
  EXPECT_EQ(d.model.Headers()[static_cast<size_t>(d.h2)]->GetSectionIndex(), 0) << "a header no section holds";
  EXPECT_FALSE(d.Header(d.h2)->GetIsReferenced());
  EXPECT_FALSE(d.FootNoteTable()->GetIsReferenced()) << "no reference run points at it";
}

TEST(ContentTypes, PieceTablesComeInDocumentOrder) {
  StoriesDoc d;
  // Shared headers once; unreferenced stories only when asked for.
  EXPECT_EQ(d.model.GetPieceTables(false),
            (std::vector<PieceTable*>{d.pt, d.Header(d.h0), d.Footer(d.f0), d.Header(d.h1)}));
  // With true, the list adds h2 and the two notes after the stories that sections reference; h0
  // appears once although two sections share it.
  EXPECT_EQ(d.model.GetPieceTables(true),
            (std::vector<PieceTable*>{d.pt, d.Header(d.h0), d.Footer(d.f0), d.Header(d.h1), d.Header(d.h2),
                                      d.FootNoteTable(), d.EndNoteTable()}));
}

TEST(ContentTypes, HeaderTextMakesTheDocumentNonEmptyAndClearingDropsEveryStory) {
  DocumentModel model;
  int32_t h = model.AddHeader(HeaderFooterType::Odd);
  model.Sections().First()->SetInnerHeaderIndex(HeaderFooterType::Odd, h);
  // A header with no text leaves the model empty; its text alone is enough to make it non-empty.
  EXPECT_TRUE(model.IsEmpty());
  model.Headers()[0]->GetPieceTable()->InsertText(0, u"title");
  EXPECT_FALSE(model.IsEmpty());
  // The header is made active first, so the reload is seen to return the active table to the main
  // one.
  model.SetActivePieceTable(model.Headers()[0]->GetPieceTable(), model.Sections().First());
  model.BeginSetContent();
  model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  EXPECT_TRUE(model.Headers().empty());
  EXPECT_EQ(model.ActivePieceTable(), model.MainPieceTable());
  // The section keeps no index to the header that was dropped.
  EXPECT_EQ(model.Sections().First()->GetInnerHeaderIndex(HeaderFooterType::Odd), -1);
  EXPECT_TRUE(model.IsEmpty());
}

TEST(ContentTypes, SetActivePieceTableChecksTheSection) {
  StoriesDoc d;
  DocumentModel other;
  struct Case {
    const char* name;
    PieceTable* table;
    Section* section;
    const char* argument;  // nullptr: accepted
    // The section index expected to be active after an accepted call; -1 when none is given.
    SectionIndex activeSection;
  } cases[] = {
      {"main with a section", d.pt, d.s0, "section", -1},
      {"header without a section", d.Header(d.h0), nullptr, "pieceTable", -1},
      {"header of another section", d.Header(d.h1), d.s0, "pieceTable", -1},
      {"section of another document", d.Header(d.h0), other.Sections().First(), "section", -1},
      {"piece table of another document", other.MainPieceTable(), nullptr, "pieceTable", -1},
      {"shared header from its second section", d.Header(d.h0), d.s1, nullptr, 1},
      {"footer of its section", d.Footer(d.f0), d.s0, nullptr, 0},
      {"a note", d.FootNoteTable(), nullptr, nullptr, -1},
      {"main", d.pt, nullptr, nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused case must throw, and its exception must name the argument that was at fault;
    // continue keeps it away from the accepted path.
    if (c.argument) {
      try {
        d.model.SetActivePieceTable(c.table, c.section);
        ADD_FAILURE() << "accepted";
      } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ArgumentName(), c.argument);
      }
      continue;
    }
    d.model.SetActivePieceTable(c.table, c.section);
    EXPECT_EQ(d.model.ActivePieceTable(), c.table);
    // A header shared by two sections takes the section that was passed in, here 1, and not the
    // first section that holds it.
    EXPECT_EQ(d.model.ActiveSectionIndex(), c.activeSection);
  }
}

}  // namespace
}  // namespace zeda
