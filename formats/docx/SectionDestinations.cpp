// Sections, headers and footers, notes, settings, web settings and comments.
#include <algorithm>

#include "formats/Base64.h"
#include "formats/docx/OpenXmlDestinations.h"
#include "model/document/ContentType.h"
#include "model/document/DocumentModel.h"
#include "model/fields/DocumentVariables.h"
#include "model/formatting/DocumentCache.h"
#include "model/formatting/ReaderValues.h"
#include "model/sections/Section.h"
#include "model/sections/SectionInfos.h"

namespace zeda::docx {

// The tables are shared with the writer, so that what it writes is what is read here.
const MLDictionary<SectionStartType>& SectionStartTypeTable() {
  // Built once on first use and returned by reference, so each lookup reuses one table;
  // "nextColumn" maps to SectionStartType::Column.
  static const MLDictionary<SectionStartType> table{
      {"nextPage", SectionStartType::NextPage},   {"oddPage", SectionStartType::OddPage},
      {"evenPage", SectionStartType::EvenPage},   {"nextColumn", SectionStartType::Column},
      {"continuous", SectionStartType::Continuous}};
  return table;
}

const MLDictionary<VerticalAlignment>& SectionVerticalAlignmentTable() {
  static const MLDictionary<VerticalAlignment> table{{"top", VerticalAlignment::Top},
                                                     {"center", VerticalAlignment::Center},
                                                     {"bottom", VerticalAlignment::Bottom},
                                                     {"both", VerticalAlignment::Both}};
  return table;
}

// Line numbering uses "newPage" and "newSection"; OnLineNumbering reads its "restart" attribute
// through this table.
const MLDictionary<LineNumberingRestart>& LineNumberingRestartTable() {
  static const MLDictionary<LineNumberingRestart> table{{"continuous", LineNumberingRestart::Continuous},
                                                        {"newPage", LineNumberingRestart::NewPage},
                                                        {"newSection", LineNumberingRestart::NewSection}};
  return table;
}

// Notes restart "eachPage" and "eachSect"; the spellings of line numbering are accepted too.
const MLDictionary<LineNumberingRestart>& NoteNumberingRestartTable() {
  // Each of the two-spelling entries maps both keys to one value, so "eachPage" and "newPage" both
  // give NewPage.
  static const MLDictionary<LineNumberingRestart> table{
      {"continuous", LineNumberingRestart::Continuous},
      {{"eachPage", "newPage"}, LineNumberingRestart::NewPage},
      {{"eachSect", "newSection"}, LineNumberingRestart::NewSection}};
  return table;
}

// The four positions are used by NotePropertiesDestination's "pos" handler, whose fallback differs
// for footnotes and endnotes.
const MLDictionary<FootNotePosition>& FootNotePositionTable() {
  static const MLDictionary<FootNotePosition> table{{"pageBottom", FootNotePosition::BottomOfPage},
                                                    {"beneathText", FootNotePosition::BelowText},
                                                    {"sectEnd", FootNotePosition::EndOfSection},
                                                    {"docEnd", FootNotePosition::EndOfDocument}};
  return table;
}

// Looked up by OnPageNumbering from "chapSep" or "chap-sep", with '.' as its fallback.
const MLDictionary<char16_t>& ChapterSeparatorTable() {
  static const MLDictionary<char16_t> table{
      {"colon", u':'}, {"emDash", u'\u2014'}, {"enDash", u'\u2013'}, {"hyphen", char16_t(0x1F)}, {"period", u'.'}};
  return table;
}

namespace {

// Passed as the default to GetIntegerValue so a handler can tell an absent attribute from any real
// value; a file that gives exactly this value is therefore handled as if it gave none.
constexpr int32_t kNotGiven = INT32_MIN;
// Lengths of pages and margins beyond this (about 56 m) are damage, not layout.
constexpr int32_t kMaxLength = 1 << 21;

// Clamps instead of rejecting, so 5000000 twips becomes 2097152 and -5000000 becomes -2097152;
// in-range values pass unchanged.
int32_t Length(int32_t twips) { return std::clamp(twips, -kMaxLength, kMaxLength); }

// --- Note properties -----------------------------------------------------------------------------

class NotePropertiesDestination : public ElementDestination {
 public:
  // Writes straight into the caller's FootNoteInfo through the reference, so the owner (a section
  // or the settings) must outlive this destination; endNote only chooses the fallbacks below.
  NotePropertiesDestination(OpenXmlImporter* importer, FootNoteInfo& info, bool endNote)
      : ElementDestination(importer), info_(info), endNote_(endNote) {}

 protected:
  // Each handler reads one "val" attribute, stores it and returns DoneDestination, so none of
  // these elements has children read.
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"pos",
         [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
           auto& self = static_cast<NotePropertiesDestination&>(parent);
           // With a missing "val", endnotes fall back to the end of the document and footnotes to
           // the bottom of the page.
           self.info_.SetPosition(FootNotePositionTable().Get(
               reader.Attribute("val"),
               self.endNote_ ? FootNotePosition::EndOfDocument : FootNotePosition::BottomOfPage));
           return DoneDestination();
         }},
        {"numStart",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           // Absent "numStart" gives 1; values are clamped to 0..32767, so 40000 becomes 32767 and
           // -3 becomes 0.
           static_cast<NotePropertiesDestination&>(parent).info_.SetStartingNumber(
               std::clamp(importer.GetIntegerValue(reader, "val", 1), 0, 32767));
           return DoneDestination();
         }},
        {"numFmt",
         [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
           auto& self = static_cast<NotePropertiesDestination&>(parent);
           // Endnotes fall back to lower Roman numerals and footnotes to decimal when "val" gives
           // no format.
           self.info_.SetNumberingFormat(NumberingFormatTable().Get(
               reader.Attribute("val"), self.endNote_ ? NumberingFormat::LowerRoman : NumberingFormat::Decimal));
           return DoneDestination();
         }},
        {"numRestart",
         [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
           // Uses the note table, which accepts both "eachPage"/"eachSect" and
           // "newPage"/"newSection"; the fallback is continuous numbering.
           static_cast<NotePropertiesDestination&>(parent).info_.SetNumberingRestartType(
               NoteNumberingRestartTable().Get(reader.Attribute("val"), LineNumberingRestart::Continuous));
           return DoneDestination();
         }},
    };
    return table;
  }

 private:
  FootNoteInfo& info_;
  bool endNote_;
};

// --- Sections ------------------------------------------------------------------------------------

class SectionDestination : public ElementDestination {
 public:
  // Copies every property group of the current section out of the model's caches, so the child
  // handlers edit local values and the cached, possibly shared, items stay untouched until close.
  explicit SectionDestination(OpenXmlImporter* importer) : ElementDestination(importer) {
    Section& section = *importer->CurrentSection();
    DocumentCache& cache = importer->GetDocumentModel()->Cache();
    page_ = cache.PageInfoCache()[section.GetGroupIndex(SectionGroup::Page)];
    margins_ = cache.MarginsInfoCache()[section.GetGroupIndex(SectionGroup::Margins)];
    columns_ = cache.ColumnsInfoCache()[section.GetGroupIndex(SectionGroup::Columns)];
    general_ = cache.GeneralSectionInfoCache()[section.GetGroupIndex(SectionGroup::General)];
    pageNumbering_ = cache.PageNumberingInfoCache()[section.GetGroupIndex(SectionGroup::PageNumbering)];
    lineNumbering_ = cache.LineNumberingInfoCache()[section.GetGroupIndex(SectionGroup::LineNumbering)];
    footNote_ = cache.FootNoteInfoCache()[section.GetGroupIndex(SectionGroup::FootNote)];
    endNote_ = cache.FootNoteInfoCache()[section.GetGroupIndex(SectionGroup::EndNote)];
  }
  // Hands each edited group back to its cache and points the section at the returned index; groups
  // no child element touched go back with the values they were copied with.
  void ProcessElementClose(XmlReader&) override {
    Section& section = *GetImporter().CurrentSection();
    DocumentCache& cache = GetImporter().GetDocumentModel()->Cache();
    section.SetGroupIndex(SectionGroup::Page, cache.PageInfoCache().GetItemIndex(page_));
    section.SetGroupIndex(SectionGroup::Margins, cache.MarginsInfoCache().GetItemIndex(margins_));
    section.SetGroupIndex(SectionGroup::Columns, cache.ColumnsInfoCache().GetItemIndex(columns_));
    section.SetGroupIndex(SectionGroup::General, cache.GeneralSectionInfoCache().GetItemIndex(general_));
    section.SetGroupIndex(SectionGroup::PageNumbering, cache.PageNumberingInfoCache().GetItemIndex(pageNumbering_));
    section.SetGroupIndex(SectionGroup::LineNumbering, cache.LineNumberingInfoCache().GetItemIndex(lineNumbering_));
    section.SetGroupIndex(SectionGroup::FootNote, cache.FootNoteInfoCache().GetItemIndex(footNote_));
    // Footnote and endnote settings share FootNoteInfoCache but are kept under separate group
    // slots.
    section.SetGroupIndex(SectionGroup::EndNote, cache.FootNoteInfoCache().GetItemIndex(endNote_));
  }

  // Public so the free handler functions below can reach them through Self(parent).
  PageInfo page_;
  MarginsInfo margins_;
  ColumnsInfo columns_;
  GeneralSectionInfo general_;
  PageNumberingInfo pageNumbering_;
  LineNumberingInfo lineNumbering_;
  FootNoteInfo footNote_;
  FootNoteInfo endNote_;
  std::vector<ColumnInfo> columnList_;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
};

// Every handler in SectionDestination's table receives that destination as parent, so this
// downcast holds for them only.
SectionDestination& Self(Destination& parent) { return static_cast<SectionDestination&>(parent); }

// Width, height and paper code are each applied only when given; width and height go through
// Length.
Destination* OnPageSize(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  PageInfo& page = Self(parent).page_;
  int32_t w = importer.GetIntegerValue(reader, "w", kNotGiven);
  if (w != kNotGiven) page.SetWidth(Length(w));
  int32_t h = importer.GetIntegerValue(reader, "h", kNotGiven);
  if (h != kNotGiven) page.SetHeight(Length(h));
  int32_t code = importer.GetIntegerValue(reader, "code", kNotGiven);
  // reader::Enum receives PaperKindCount and PaperKind::Custom as its bounds and fallback for the
  // integer code.
  if (code != kNotGiven) page.SetPaperKind(reader::Enum(code, PaperKindCount, PaperKind::Custom));
  auto orient = reader.Attribute("orient");
  // Orientation is set on every pgSz: without orient="landscape" the page becomes portrait even if
  // it was landscape before.
  page.SetLandscape(orient && *orient == "landscape");
  // Runs after width, height and orientation are all set, so the paper kind is checked against the
  // final page shape.
  page.ValidatePaperKind();
  return DoneDestination();
}

Destination* OnPageMargins(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  MarginsInfo& m = Self(parent).margins_;
  // Takes a pointer to a noexcept member setter, so the seven margins share one read-check-clamp
  // path; absent attributes leave that margin as copied from the section.
  auto apply = [&](std::string_view name, void (MarginsInfo::*setter)(int32_t) noexcept) {
    int32_t value = importer.GetIntegerValue(reader, name, kNotGiven);
    if (value != kNotGiven) (m.*setter)(Length(value));
  };
  apply("left", &MarginsInfo::SetLeft);
  apply("right", &MarginsInfo::SetRight);
  apply("top", &MarginsInfo::SetTop);
  apply("bottom", &MarginsInfo::SetBottom);
  apply("header", &MarginsInfo::SetHeaderOffset);
  apply("footer", &MarginsInfo::SetFooterOffset);
  apply("gutter", &MarginsInfo::SetGutter);
  return DoneDestination();
}

Destination* OnPaperSource(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  GeneralSectionInfo& g = Self(parent).general_;
  // Trays below 1, or an absent attribute, become 1, so "first" = 0 stores 1 and "first" = 4
  // stores 4.
  g.SetFirstPagePaperSource(std::max(1, importer.GetIntegerValue(reader, "first", 1)));
  g.SetOtherPagePaperSource(std::max(1, importer.GetIntegerValue(reader, "other", 1)));
  return DoneDestination();
}

// Reads a "cols" element: its attributes on open, its "col" children into a local list, and on
// close writes the result to the section's ColumnsInfo.
class ColumnsDestination : public ElementDestination {
 public:
  ColumnsDestination(OpenXmlImporter* importer, SectionDestination& section)
      : ElementDestination(importer), section_(section) {}
  void ProcessElementOpen(XmlReader& reader) override {
    OpenXmlImporter& importer = GetImporter();
    ColumnsInfo& c = section_.columns_;
    // Kept in a member because the "col" handler needs it later to decide whether to ignore
    // explicit widths.
    equalWidth_ = importer.GetOnOffValue(reader, "equalWidth", false);
    c.SetEqualWidthColumns(equalWidth_);
    c.SetDrawVerticalSeparator(importer.GetOnOffValue(reader, "sep", false));
    int32_t count = importer.GetIntegerValue(reader, "num", kNotGiven);
    // Counts of zero or below are ignored and larger ones capped, so num = 100 stores 63.
    if (count != kNotGiven && count > 0) c.SetColumnCount(std::min(count, 63));
    int32_t space = importer.GetIntegerValue(reader, "space", kNotGiven);
    if (space != kNotGiven) c.SetSpace(std::clamp(space, 0, kMaxLength));
  }
  // Runs after all "col" children, so the explicit list is moved in only once it is complete.
  void ProcessElementClose(XmlReader&) override {
    ColumnsInfo& c = section_.columns_;
    // No usable "col" widths were read (equal widths declared, none given, or all zero), so the
    // section is switched to equal-width columns.
    if (columns_.empty())
      c.SetEqualWidthColumns(true);
    else
      c.SetColumns(std::move(columns_));
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"col", [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           auto& self = static_cast<ColumnsDestination&>(parent);
           // Under equalWidth the explicit columns are skipped entirely, leaving columns_ empty
           // for the close step.
           if (self.equalWidth_) return DoneDestination();
           int32_t w = importer.GetIntegerValue(reader, "w", 0);
           // Columns with a width of zero or less are dropped; kept widths are capped at
           // kMaxLength and each column's spacing is clamped to 0..kMaxLength.
           if (w > 0)
             self.columns_.emplace_back(std::min(w, kMaxLength),
                                        std::clamp(importer.GetIntegerValue(reader, "space", 0), 0, kMaxLength));
           return DoneDestination();
         }}};
    return table;
  }

 private:
  // Refers to the enclosing SectionDestination, which stays open while its "cols" child is read.
  SectionDestination& section_;
  std::vector<ColumnInfo> columns_;
  bool equalWidth_ = false;
};

// Each numeric attribute is applied only when given, clamped to its range; the restart type, by
// contrast, is set every time.
Destination* OnLineNumbering(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  LineNumberingInfo& l = Self(parent).lineNumbering_;
  int32_t start = importer.GetIntegerValue(reader, "start", kNotGiven);
  if (start != kNotGiven) l.SetStartingLineNumber(std::clamp(start, 1, 32767));
  auto countBy = reader.Attribute("countBy");
  // Falls back to the hyphenated spelling when the camel-case attribute is absent.
  if (!countBy) countBy = reader.Attribute("count-by");
  int32_t step = importer.GetIntegerValue(countBy, kNotGiven);
  // A step of 0 is allowed by the clamp; 50000 becomes 32767.
  if (step != kNotGiven) l.SetStep(std::clamp(step, 0, 32767));
  int32_t distance = importer.GetIntegerValue(reader, "distance", kNotGiven);
  if (distance != kNotGiven) l.SetDistance(std::clamp(distance, 0, kMaxLength));
  // The fallback here is NewPage, unlike the note tables' fallback of continuous numbering.
  l.SetNumberingRestartType(
      LineNumberingRestartTable().Get(reader.Attribute("restart"), LineNumberingRestart::NewPage));
  return DoneDestination();
}

Destination* OnPageNumbering(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  PageNumberingInfo& p = Self(parent).pageNumbering_;
  int32_t start = importer.GetIntegerValue(reader, "start", kNotGiven);
  // Only an explicit start turns off continued numbering; without it the section keeps continuing
  // from the previous one.
  if (start != kNotGiven) {
    // Negative starts become 0; the upper bound is the full int32 range.
    p.SetFirstPageNumber(std::clamp(start, 0, INT32_MAX));
    p.SetContinueNumbering(false);
  }
  // Format and chapter separator are written on every pgNumType, falling back to decimal and '.'
  // when absent.
  p.SetNumberingFormat(NumberingFormatTable().Get(reader.Attribute("fmt"), NumberingFormat::Decimal));
  auto separator = reader.Attribute("chapSep");
  if (!separator) separator = reader.Attribute("chap-sep");
  p.SetChapterSeparator(ChapterSeparatorTable().Get(separator, u'.'));
  return DoneDestination();
}

// Shared by headerReference and footerReference; the flag selects which of the section's index
// sets is written.
Destination* OnHeaderFooterReference(OpenXmlImporter& importer, XmlReader& reader, Destination&, bool header) {
  // When the model does not allow headers and footers the reference is not imported and nullptr is
  // returned instead of a destination.
  if (!IsCapabilityAllowed(importer.GetDocumentModel()->DocumentCapabilities().headersFooters)) return nullptr;
  auto type = reader.Attribute("type");
  // An absent type, or "default", means the odd-page header or footer; "first" and "even" select
  // those kinds.
  HeaderFooterType kind = HeaderFooterType::Odd;
  if (type && *type == "first")
    kind = HeaderFooterType::First;
  else if (type && *type == "even")
    kind = HeaderFooterType::Even;
  else if (type && *type != "default")
    importer.ThrowInvalidOpenXml();
  auto id = reader.Attribute("id", XmlNamespace::Relationships);
  if (!id || id->empty()) importer.ThrowInvalidOpenXml();
  Section& section = *importer.CurrentSection();
  // ImportHeaderFooter is given the relationship id, the header flag and the kind, and returns the
  // index stored on the current section for that kind.
  const int32_t index = importer.ImportHeaderFooter(*id, header, kind);
  if (header)
    section.SetInnerHeaderIndex(kind, index);
  else
    section.SetInnerFooterIndex(kind, index);
  return DoneDestination();
}

// Defined out of line because the "cols" entry builds a ColumnsDestination, which is declared
// after SectionDestination.
const ElementHandlerTable& SectionDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"pgSz", OnPageSize},
      {"pgMar", OnPageMargins},
      {"paperSrc", OnPaperSource},
      {"cols", [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
         // Returns a child destination, so the "col" elements inside are read by
         // ColumnsDestination's table.
         return new ColumnsDestination(&importer, Self(parent));
       }},
      {"lnNumType", OnLineNumbering},
      {"pgNumType", OnPageNumbering},
      {"textDirection",
       [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
         Self(parent).general_.SetTextDirection(
             TextDirectionTable().Get(reader.Attribute("val"), TextDirection::LeftToRightTopToBottom));
         return DoneDestination();
       }},
      {"vAlign",
       [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
         Self(parent).general_.SetVerticalTextAlignment(SectionVerticalAlignmentTable().Get(reader.Attribute("val"), VerticalAlignment::Top));
         return DoneDestination();
       }},
      {"type",
       [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
         Self(parent).general_.SetStartType(SectionStartTypeTable().Get(reader.Attribute("val"), SectionStartType::NextPage));
         return DoneDestination();
       }},
      {"docGrid",
       [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
         GeneralSectionInfo& general = Self(parent).general_;
         const auto type = reader.Attribute("type");
         // A missing type, or one not listed, gives no grid.
         general.SetGridType(!type                             ? DocumentGridType::None
                             : *type == "lines"                ? DocumentGridType::Lines
                             : *type == "linesAndChars"        ? DocumentGridType::LinesAndChars
                             : *type == "snapToChars"          ? DocumentGridType::SnapToChars
                                                               : DocumentGridType::None);
         // A pitch beyond a page is damage; none at all, or a negative one, means no grid lines.
         general.SetGridLinePitch(std::clamp(importer.GetIntegerValue(reader, "linePitch", 0), 0, 31680));
         return DoneDestination();
       }},
      {"titlePg",
       [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
         // The "val" fallback is true, so a bare titlePg element turns on a different first page.
         Self(parent).general_.SetDifferentFirstPage(importer.GetOnOffValue(reader, "val", true));
         return DoneDestination();
       }},
      {"headerReference",
       [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
         return OnHeaderFooterReference(importer, reader, parent, true);
       }},
      {"footerReference",
       [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
         return OnHeaderFooterReference(importer, reader, parent, false);
       }},
      {"footnotePr",
       [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
         // The note properties are written into this section's own copy, which close hands back to
         // the cache as the footnote group.
         return new NotePropertiesDestination(&importer, Self(parent).footNote_, false);
       }},
      {"endnotePr",
       [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
         return new NotePropertiesDestination(&importer, Self(parent).endNote_, true);
       }},
  };
  return table;
}

// --- Headers, footers and notes ------------------------------------------------------------------

// A story read from its own part or element: its piece table is filled while it is open.
class StoryDestination : public ElementDestination {
 public:
  // A null piece table makes open and close do nothing of their own, which NoteDestination relies
  // on until it has created its note.
  StoryDestination(OpenXmlImporter* importer, PieceTable* pieceTable, ContentKind kind)
      : ElementDestination(importer), pieceTable_(pieceTable), kind_(kind) {}
  void ProcessElementOpen(XmlReader&) override {
    // Makes this story's piece table current, so content handlers read while the element is open
    // write into it.
    if (pieceTable_) GetImporter().PushCurrentPieceTable(pieceTable_);
  }
  // The fix-ups run while this story is still current, so they act on its text; the pop comes last
  // and matches the push made at open.
  void ProcessElementClose(XmlReader&) override {
    // Nothing was pushed at open, so nothing must be popped here.
    if (!pieceTable_) return;
    OpenXmlImporter& importer = GetImporter();
    importer.FixLastParagraph();
    importer.InsertBookmarks();
    importer.InsertRangePermissions();
    importer.FixTables();
    importer.PopCurrentPieceTable();
  }

 protected:
  // The content table for this story's kind supplies all child handlers, so the paragraphs and
  // tables inside are read as for any story of that kind.
  const ElementHandlerTable& GetElementHandlerTable() const override { return ContentHandlerTable(kind_); }
  PieceTable* pieceTable_;
  ContentKind kind_;
};

// Reads one footnote or endnote: creates a new note in the model, fills its piece table, then
// records it under the file's id.
class NoteDestination : public StoryDestination {
 public:
  NoteDestination(OpenXmlImporter* importer, bool endNote) : StoryDestination(importer, nullptr, ContentKind::Note), endNote_(endNote) {}
  // The note and its piece table must exist before the base open runs, since that call pushes
  // pieceTable_.
  void ProcessElementOpen(XmlReader& reader) override {
    OpenXmlImporter& importer = GetImporter();
    DocumentModel& model = *importer.GetDocumentModel();
    auto id = reader.Attribute("id");
    // A missing id is registered as an empty string.
    id_ = id ? std::string(*id) : std::string();
    // The returned index selects the new note in EndNotes() or FootNotes(); it is also pushed as
    // context and registered on close.
    noteIndex_ = endNote_ ? model.AddEndNote() : model.AddFootNote();
    pieceTable_ = endNote_ ? model.EndNotes()[static_cast<size_t>(noteIndex_)]->GetPieceTable()
                           : model.FootNotes()[static_cast<size_t>(noteIndex_)]->GetPieceTable();
    // Pushed before the content is read so handlers inside the note can see which note they are
    // in; it is popped on close.
    importer.NoteContexts().push_back({endNote_, noteIndex_, {}});
    StoryDestination::ProcessElementOpen(reader);
  }
  void ProcessElementClose(XmlReader& reader) override {
    // The base close runs the fix-ups and pops the piece table before the context is popped and
    // the note registered.
    StoryDestination::ProcessElementClose(reader);
    OpenXmlImporter& importer = GetImporter();
    importer.NoteContexts().pop_back();
    if (endNote_)
      importer.RegisterEndNote(id_, noteIndex_);
    else
      importer.RegisterFootNote(id_, noteIndex_);
  }

 private:
  bool endNote_;
  std::string id_;
  int32_t noteIndex_ = -1;
};

// The flag is a template parameter so each instantiation has its own static table keyed by
// "endnote" or "footnote".
template <bool EndNote>
class NotesDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {EndNote ? "endnote" : "footnote", [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           // One NoteDestination per note element; notes with the other name find no handler here.
           return new NoteDestination(&importer, EndNote);
         }}};
    return table;
  }
};

// --- Settings -------------------------------------------------------------------------------------

// The largest spin count the schema allows.
constexpr int32_t kMaxHashIterationCount = 10000000;

// Turns each "_xHHHH_" escape, with exactly four hex digits in either case, into that UTF-16 unit,
// e.g. "a_x0041_b" becomes "aAb"; anything else is copied as it stands.
std::u16string DecodeXmlName(std::u16string text) {
  // "_x000D_" and the like: characters an XML name could not hold.
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // i + 6 < size guarantees the closing underscore is inside the text before it is read.
    if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
      uint32_t value = 0;
      bool hex = true;
      for (size_t k = i + 2; k < i + 6; ++k) {
        char16_t c = text[k];
        // A non-hex character gives 99, which marks the escape invalid; the text is then copied
        // unchanged from the underscore on.
        uint32_t d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : 99;
        if (d > 15) hex = false;
        value = value * 16 + d;
      }
      if (hex) {
        out += static_cast<char16_t>(value);
        // Skips the remaining six characters of the escape; the loop's ++i steps past the seventh.
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

class DocumentVariablesDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"docVar", [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           auto name = reader.Attribute("name");
           auto value = reader.Attribute("val");
           // A docVar missing either attribute is skipped; only the value goes through
           // DecodeXmlName, the name is stored as converted.
           if (name && value)
             importer.GetDocumentModel()->Variables().Add(importer.ToUtf16(*name),
                                                          DecodeXmlName(importer.ToUtf16(*value)));
           return DoneDestination();
         }}};
    return table;
  }
};

// Protection settings as stored: the reader keeps the values; checking a password against them is
// the protection commands' work.
Destination* OnDocumentProtection(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  // All changes are made between BeginInit and EndInit, so the properties are set as one batch.
  DocumentProtectionProperties& properties = importer.GetDocumentModel()->ProtectionProperties();
  properties.BeginInit();
  if (auto hash = reader.Attribute("hash"))
    if (auto bytes = DecodeBase64(*hash)) properties.SetPasswordHash(std::move(*bytes));
  if (auto salt = reader.Attribute("salt"))
    if (auto bytes = DecodeBase64(*salt)) properties.SetPasswordPrefix(std::move(*bytes));
  // The legacy form is exactly eight hex digits once surrounding spaces and tabs are trimmed; any
  // other length or character stores nothing.
  if (auto legacy = reader.Attribute("unprotectPassword")) {
    std::string_view text = *legacy;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    uint32_t key = 0;
    bool valid = text.size() == 8;
    for (char c : text) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) valid = false;
      // Builds the key most significant digit first, so " 1A2B3C4D " gives 0x1A2B3C4D and is
      // stored as the bytes 1A, 2B, 3C, 4D in that order.
      key = key << 4 | static_cast<uint32_t>(digit & 0xF);
    }
    if (valid && key != 0)
      properties.SetWord2003PasswordHash({static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
                                          static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)});
  }
  const auto edit = reader.Attribute("edit");
  // Only the read-only spellings set a type here; any other edit value leaves the protection type
  // as it was.
  if (edit && (*edit == "readOnly" || *edit == "read-only"))
    properties.SetProtectionType(DocumentProtectionType::ReadOnly);
  properties.SetEnforceProtection(importer.GetOnOffValue(reader, "enforcement", false));
  // An identifier outside the byte range is no algorithm at all; checking a password then reports it.
  const int32_t algorithm = importer.GetIntegerValue(reader, "cryptAlgorithmSid", 0);
  properties.SetHashAlgorithmType(static_cast<HashAlgorithmType>(algorithm >= 0 && algorithm <= 0xFF ? algorithm : 0));
  // At most the schema's limit: a file must not make each password check run for hours.
  const int32_t spinCount = importer.GetIntegerValue(reader, "cryptSpinCount", 1);
  // An absent spin count gives 1; negatives become 0 and anything above the limit becomes exactly
  // ten million.
  properties.SetHashIterationCount(static_cast<uint32_t>(std::clamp(spinCount, 0, kMaxHashIterationCount)));
  properties.EndInit();
  return DoneDestination();
}

// The compatibility options that change how this system lays a document out.
class CompatibilityDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"doNotUseHTMLParagraphAutoSpacing",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           // The option names a "do not" setting, so the stored flag is inverted: a bare element
           // turns HTML auto spacing off.
           importer.GetDocumentModel()->DocumentProperties().htmlParagraphAutoSpacing =
               !importer.GetOnOffValue(reader, "val", true);
           return DoneDestination();
         }},
    };
    return table;
  }
};

// Reads the settings part; most children write document properties directly, while note properties
// are gathered in members and applied on close.
class SettingsDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;
  // Only note options actually present are written, so a file without them leaves the first
  // section's note groups unchanged.
  void ProcessElementClose(XmlReader&) override {
    // Document-wide note options are where every section starts.
    OpenXmlImporter& importer = GetImporter();
    DocumentModel& model = *importer.GetDocumentModel();
    // Only the first section is changed; later sections keep their own note groups.
    Section& first = *model.Sections().First();
    if (footNoteGiven_)
      first.SetGroupIndex(SectionGroup::FootNote, model.Cache().FootNoteInfoCache().GetItemIndex(footNote_));
    if (endNoteGiven_)
      first.SetGroupIndex(SectionGroup::EndNote, model.Cache().FootNoteInfoCache().GetItemIndex(endNote_));
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"autoHyphenation",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           // A bare autoHyphenation element, with no val, turns hyphenation on.
           importer.GetDocumentModel()->DocumentProperties().hyphenateDocument = importer.GetOnOffValue(reader, "val", true);
           return DoneDestination();
         }},
        {"defaultTabStop",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           int32_t value = importer.GetIntegerValue(reader, "val", 0);
           // Values below 1 are ignored, keeping the current tab width; larger ones are capped at
           // kMaxLength.
           if (value >= 1) importer.GetDocumentModel()->DocumentProperties().defaultTabWidth = std::min(value, kMaxLength);
           return DoneDestination();
         }},
        {"evenAndOddHeaders",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           importer.GetDocumentModel()->DocumentProperties().differentOddAndEvenPages =
               importer.GetOnOffValue(reader, "val", true);
           return DoneDestination();
         }},
        {"compat",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           return new CompatibilityDestination(&importer);
         }},
        {"displayBackgroundShape",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           importer.GetDocumentModel()->DocumentProperties().displayBackgroundShape =
               importer.GetOnOffValue(reader, "val", true);
           return DoneDestination();
         }},
        {"documentProtection", OnDocumentProtection},
        {"docVars",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           return new DocumentVariablesDestination(&importer);
         }},
        {"footnotePr",
         [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           // The flag is set when the element opens, so footnote options are applied on close even
           // if the element has no children.
           auto& self = static_cast<SettingsDestination&>(parent);
           self.footNoteGiven_ = true;
           return new NotePropertiesDestination(&importer, self.footNote_, false);
         }},
        {"endnotePr",
         [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           auto& self = static_cast<SettingsDestination&>(parent);
           self.endNoteGiven_ = true;
           return new NotePropertiesDestination(&importer, self.endNote_, true);
         }},
    };
    return table;
  }

 private:
  // Starts from the model's defaults so that properties the file leaves out keep their default
  // values when applied.
  FootNoteInfo footNote_ = FootNoteInfo::CreateDefaultFootNote();
  FootNoteInfo endNote_ = FootNoteInfo::CreateDefaultEndNote();
  bool footNoteGiven_ = false;
  bool endNoteGiven_ = false;
};

}  // namespace

Destination* OnInnerSection(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  // Sections divide the main text only. In a header, a note or a text box the properties would end
  // a section with a paragraph of another story, and their header references would read headers
  // from inside a header, which a header naming itself turns into endless recursion.
  if (importer.GetPieceTable() != importer.GetDocumentModel()->MainPieceTable()) return nullptr;
  // The section break is marked on the paragraph whose properties hold this sectPr before its
  // section properties are read.
  static_cast<ParagraphPropertiesDestination&>(parent).Paragraph().SetSectionBreak();
  return new SectionDestination(&importer);
}

// No piece-table check here, unlike OnInnerSection.
Destination* OnLastSection(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new SectionDestination(&importer);
}

Destination* CreateHeaderFooterDestination(OpenXmlImporter& importer, bool, PieceTable* pieceTable) {
  // Header and footer parts are read as a story of the HeaderFooter kind into the piece table the
  // caller supplies.
  return new StoryDestination(&importer, pieceTable, ContentKind::HeaderFooter);
}

Destination* CreateFootNotesDestination(OpenXmlImporter& importer) { return new NotesDestination<false>(&importer); }
Destination* CreateEndNotesDestination(OpenXmlImporter& importer) { return new NotesDestination<true>(&importer); }

Destination* CreateSettingsDestination(OpenXmlImporter& importer) { return new SettingsDestination(&importer); }

namespace {
// One "div" of the web settings: its margins are kept as stored, in twips.
class WebSettingsDivisionDestination : public ElementDestination {
 public:
  // Keeps the division's index, not a reference: the divisions vector can grow while the file is
  // read, and a push_back may move its elements.
  WebSettingsDivisionDestination(OpenXmlImporter* importer, size_t index) noexcept
      : ElementDestination(importer), index_(index) {}

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"bodyDiv", OnValue<&WebSettingsDivisionDestination::SetBodyDiv>},
        {"marLeft", OnValue<&WebSettingsDivisionDestination::SetLeft>},
        {"marRight", OnValue<&WebSettingsDivisionDestination::SetRight>},
        {"marTop", OnValue<&WebSettingsDivisionDestination::SetTop>},
        {"marBottom", OnValue<&WebSettingsDivisionDestination::SetBottom>},
    };
    return table;
  }

 private:
  using Setter = void (*)(WebSettingsDivision&, int32_t);
  // Any nonzero value marks the division as a body division.
  static void SetBodyDiv(WebSettingsDivision& d, int32_t v) { d.bodyDiv = v != 0; }
  static void SetLeft(WebSettingsDivision& d, int32_t v) { d.marginLeft = v; }
  static void SetRight(WebSettingsDivision& d, int32_t v) { d.marginRight = v; }
  static void SetTop(WebSettingsDivision& d, int32_t v) { d.marginTop = v; }
  static void SetBottom(WebSettingsDivision& d, int32_t v) { d.marginBottom = v; }

  // Text that is not an integer leaves the value alone rather than failing the document: the
  // divisions only ever feed an HTML page's margins.
  template <Setter set>
  static Destination* OnValue(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
    auto& self = static_cast<WebSettingsDivisionDestination&>(parent);
    if (auto text = reader.AttributeOrUnqualified("val"))
      if (auto value = importer.ParseInteger(*text))
        set(importer.GetDocumentModel()->HtmlSettings().divisions[self.index_], *value);
    return DoneDestination();
  }

  size_t index_;
};

class WebSettingsDivisionsDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"div", [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           // Each "div" appends a new division with its id, when the id parses as an integer, and
           // then reads its children by the index of that new entry.
           auto& divisions = importer.GetDocumentModel()->HtmlSettings().divisions;
           WebSettingsDivision division;
           if (auto text = reader.AttributeOrUnqualified("id"))
             if (auto value = importer.ParseInteger(*text)) division.id = *value;
           divisions.push_back(division);
           return new WebSettingsDivisionDestination(&importer, divisions.size() - 1);
         }}};
    return table;
  }
};

class WebSettingsDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"divs", [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           return new WebSettingsDivisionsDestination(&importer);
         }}};
    return table;
  }
};
}  // namespace

// Web settings only serve the HTML writer; comments are dropped.
Destination* CreateWebSettingsDestination(OpenXmlImporter& importer) { return new WebSettingsDestination(&importer); }

namespace {
class CommentsDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"comment", [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           // Each comment element is only counted in the importer's skipped totals; returning
           // nullptr gives it no destination, so nothing of it enters the model.
           ++importer.Skipped().comments;
           return nullptr;
         }}};
    return table;
  }
};
}  // namespace

Destination* CreateCommentsDestination(OpenXmlImporter& importer) { return new CommentsDestination(&importer); }

}  // namespace zeda::docx
