#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ModelDump.h"
#include "editing/ClipboardCommands.h"
#include "model/document/DocumentModel.h"
#include "model/history/HistoryItems.h"
#include "model/numbering/NumberingCommands.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/sections/SectionCommands.h"
#include "model/sections/SectionGroups.h"
#include "model/core/Exceptions.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"
#include "model/formatting/PropertyModifiers.h"
#include "model/styles/Styles.h"
#include "model/fields/FieldUpdater.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

// One random edit. Its numbers are mapped onto whatever document it meets, so any subsequence of a
// sequence is still a valid sequence: that is what lets a failure shrink.
struct Op {
  enum Kind : int {
    TypeOn,
    Type,
    Paragraph,
    Delete,
    DeleteBack,
    Field,
    Bookmark,
    Paste,
    Cut,
    CopyInto,
    Case,
    CharacterFormat,
    ParagraphFormat,
    CharacterStyle,
    ParagraphStyle,
    CopyFromOther,
    Replace,
    SectionBreak,
    SectionProperty,
    HeaderFooter,
    StoryEdit,
    Note,
    Numbering,
    ListCommand,
    ListLevel,
    Table,
    TableOp,
    UpdateFields,
    Undo,
    Count
  };
  Kind kind;
  uint32_t a, b, c;
};

const char* KindName(Op::Kind k) {
  static const char* names[] = {"type-on",
                                "type",
                                "paragraph",
                                "delete",
                                "delete-back",
                                "field",
                                "bookmark",
                                "paste",
                                "cut",
                                "copy-into",
                                "case",
                                "character-format",
                                "paragraph-format",
                                "character-style",
                                "paragraph-style",
                                "copy-from-other",
                                "replace",
                                "section-break",
                                "section-property",
                                "header-footer",
                                "story-edit",
                                "note",
                                "numbering",
                                "list-command",
                                "list-level",
                                "table",
                                "table-op",
                                "update-fields",
                                "undo"};
  return names[k];
}

std::string Describe(const std::vector<Op>& ops) {
  std::ostringstream out;
  for (const Op& op : ops) out << "  " << KindName(op.kind) << " " << op.a << " " << op.b << " " << op.c << "\n";
  return out.str();
}

// How often each kind comes, in parts of their sum. Typing on at the typed position comes often, so
// merging is exercised. The list ops come often enough that a sequence usually holds a list that the
// other edits then split, join and copy.
constexpr int kWeights[Op::Count] = {
    /*TypeOn*/ 10, /*Type*/ 2, /*Paragraph*/ 2, /*Delete*/ 3, /*DeleteBack*/ 2, /*Field*/ 2, /*Bookmark*/ 1,
    /*Paste*/ 2, /*Cut*/ 2, /*CopyInto*/ 2, /*Case*/ 1, /*CharacterFormat*/ 2, /*ParagraphFormat*/ 1,
    /*CharacterStyle*/ 1, /*ParagraphStyle*/ 1, /*CopyFromOther*/ 2, /*Replace*/ 2, /*SectionBreak*/ 3,
    /*SectionProperty*/ 2, /*HeaderFooter*/ 4, /*StoryEdit*/ 3, /*Note*/ 3, /*Numbering*/ 3, /*ListCommand*/ 4,
    /*ListLevel*/ 2, /*Table*/ 2, /*TableOp*/ 5, /*UpdateFields*/ 2, /*Undo*/ 3};

Op::Kind RandomKind(std::mt19937& rng) {
  int total = 0;
  for (int w : kWeights) total += w;
  int r = static_cast<int>(rng() % static_cast<uint32_t>(total));
  int k = 0;
  while (r >= kWeights[k]) r -= kWeights[k++];
  return static_cast<Op::Kind>(k);
}

constexpr HeaderFooterType kHeaderFooterTypes[] = {HeaderFooterType::First, HeaderFooterType::Odd,
                                                   HeaderFooterType::Even};

// The sections cover the main text's paragraphs in order without gaps or overlaps, and a paragraph
// ends with a section mark exactly when it ends a section other than the last.
std::string SectionFault(const DocumentModel& model) {
  const PieceTable& pt = *model.MainPieceTable();
  const SectionCollection& sections = model.Sections();
  if (sections.Count() == 0) return "no sections";
  ParagraphIndex next = 0;
  for (int32_t s = 0; s < sections.Count(); ++s) {
    const Section& section = *sections[s];
    if (section.FirstParagraphIndex() != next || section.LastParagraphIndex() < section.FirstParagraphIndex())
      return "section " + std::to_string(s) + " covers paragraphs " +
             std::to_string(section.FirstParagraphIndex()) + ".." +
             std::to_string(section.LastParagraphIndex()) + " after paragraph " + std::to_string(next - 1);
    next = section.LastParagraphIndex() + 1;
    for (ParagraphIndex p = section.FirstParagraphIndex(); p <= section.LastParagraphIndex(); ++p) {
      const bool mark = pt.Runs()[pt.Paragraphs()[p]->GetLastRunIndex()]->Kind() == RunKind::Section;
      const bool endsSection = p == section.LastParagraphIndex() && s + 1 < sections.Count();
      if (mark != endsSection)
        return "paragraph " + std::to_string(p) + (mark ? " has" : " lacks") + " a section mark in section " +
               std::to_string(s);
    }
  }
  if (next != pt.GetParagraphCount())
    return "the sections end at paragraph " + std::to_string(next - 1) + " of " +
           std::to_string(pt.GetParagraphCount());
  return "";
}

// Every row of a table made and changed by editing ends at the same grid column.
std::string TableGridFault(const PieceTable& pt) {
  for (const auto& table : pt.Tables()) {
    const int32_t columns = table->FirstRow()->GetTotalCellsInRowConsiderGrid();
    for (const auto& row : table->Rows())
      if (row->GetTotalCellsInRowConsiderGrid() != columns)
        return "table " + std::to_string(table->GetIndex()) + " row " + std::to_string(row->GetIndex()) + " spans " +
               std::to_string(row->GetTotalCellsInRowConsiderGrid()) + " grid columns, row 0 " +
               std::to_string(columns);
  }
  return "";
}

// Integrity, cached formatting and list numbers of every story, the section invariant; the first
// fault found.
std::string ModelFault(const DocumentModel& model) {
  for (PieceTable* story : model.GetPieceTables(true)) {
    std::string fault = story->CheckIntegrity();
    if (fault.empty()) fault = modeltest::StaleFormatting(*story);
    if (fault.empty()) fault = modeltest::NumberingFault(*story);
    if (fault.empty()) fault = TableGridFault(*story);
    if (!fault.empty()) return (story->GetIsMain() ? "" : "in a side story: ") + fault;
  }
  return SectionFault(model);
}

// The dump, with what an undo must give back that it does not show: the records of every section's
// property groups (an index into an interning cache names one record) and the odd and even pages switch.
std::string State(DocumentModel& model) {
  std::string out = cli::DumpModel(model, false);
  for (PieceTable* story : model.GetPieceTables(true))
    if (!story->Tables().Empty()) out += modeltest::TablesDump(*story) + "\n";
  for (int32_t s = 0; s < model.Sections().Count(); ++s) {
    out += "groups";
    for (int32_t g = 0; g < SectionGroupCount; ++g)
      out += " " + std::to_string(model.Sections()[s]->GetGroupIndex(static_cast<SectionGroup>(g)));
    out += "\n";
  }
  out += model.DocumentProperties().differentOddAndEvenPages ? "odd and even pages differ\n" : "";
  return out;
}

// The index of a style not deleted, picked by `v`: undoing a copy deletes the styles it brought.
template <typename Styles>
int32_t LiveStyle(const Styles& styles, uint32_t v) {
  std::vector<int32_t> live;
  for (int32_t i = 0; i < styles.Count(); ++i)
    if (!styles[i]->Deleted()) live.push_back(i);
  return live[v % live.size()];
}

// Another document with styles and formatting of its own, for copies between documents.
const DocumentModel& OtherDocument() {
  static const std::unique_ptr<DocumentModel> other = [] {
    auto model = std::make_unique<DocumentModel>();
    PieceTable& pt = *model->MainPieceTable();
    pt.InsertPlainText(0, u"Other title\rsome bold words\rtail");
    pt.ApplyParagraphStyle(
        0, 5, model->ParagraphStyles().IndexOf(model->ParagraphStyles().GetHeadingParagraphStyle(3)));
    pt.ApplyCharacterFormatting(17, 4, RunFontBoldModifier(true));
    pt.ApplyCharacterStyle(
        22, 5, model->CharacterStyles().IndexOf(model->CharacterStyles().CreateHyperlinkStyle()), false);
    pt.ApplyParagraphFormatting(12, 3, ParagraphRightIndentModifier(400));
    pt.CreateField(3, u"OTHER", u"r");
    return model;
  }();
  return *other;
}

// The text a plain string edited alongside the document should hold, where an edit's effect on the
// text alone is known: a field that lies partly inside a deleted range keeps some of its runs, so such
// edits (and copies, which bring fields and hidden text) take the document's text as the new reference.
class ReferenceText {
 public:
  explicit ReferenceText(const PieceTable& pt) : pt_(pt) { Resync(); }
  const std::u16string& Text() const { return text_; }
  // A deletion keeps cell marks and does not join paragraphs across cells: with tables about, its
  // effect on the text is the document's to tell.
  bool NoTables() const { return pt_.Tables().Empty(); }
  void Resync() { text_ = Actual(); }
  std::u16string Actual() const { return pt_.GetText(0, pt_.GetDocumentEndLogPosition() + 1); }
  // No field runs partly inside [start, end).
  bool FieldsWhole(DocumentLogPosition start, DocumentLogPosition end) const {
    for (int32_t i = 0; i < pt_.Fields().Count(); ++i) {
      const Field* f = pt_.Fields()[i];
      const DocumentLogPosition fs = pt_.GetRunLogPosition(f->Code().start);
      const DocumentLogPosition fe = pt_.GetRunLogPosition(f->Result().end);
      if (fs < end && fe >= start && !(fs >= start && fe < end)) return false;
    }
    return true;
  }
  // The clipboard holds plain text, which keeps no field characters, note references or section marks
  // as they are, and writes the numbers of numbered paragraphs.
  bool CopiesAsIs(DocumentLogPosition start, DocumentLogPosition end) const {
    if (start < end)
      for (ParagraphIndex p = pt_.FindParagraphIndex(start); p <= pt_.FindParagraphIndex(end - 1); ++p)
        if (pt_.Paragraphs()[p]->IsInList()) return false;
    for (DocumentLogPosition p = start; p < end; ++p)
      if (text_[static_cast<size_t>(p)] == u'{' || text_[static_cast<size_t>(p)] == u'}' ||
          text_[static_cast<size_t>(p)] == u'\u203A' || text_[static_cast<size_t>(p)] == u'\x1D' ||
          text_[static_cast<size_t>(p)] == u'#')
        return false;
    return true;
  }
  // A paragraph mark at `p` followed by an empty paragraph, not the last, with a plain mark: a
  // backspace there takes the empty paragraph away rather than joining it to the one above.
  bool TakesEmptyParagraph(DocumentLogPosition p) const {
    const auto at = static_cast<size_t>(p);
    return (text_[at] == u'\r' || text_[at] == u'\x1D') && at + 2 < text_.size() && text_[at + 1] == u'\r';
  }
  // The last mark stays: a range is cut at it.
  DocumentLogPosition Clip(DocumentLogPosition start, int64_t length) const {
    return static_cast<DocumentLogPosition>(std::min<int64_t>(start + length, static_cast<int64_t>(text_.size()) - 1));
  }
  void Insert(DocumentLogPosition at, std::u16string_view text) { text_.insert(static_cast<size_t>(at), text); }
  void Erase(DocumentLogPosition start, DocumentLogPosition end) {
    if (end > start) text_.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
  }

 private:
  const PieceTable& pt_;
  std::u16string text_;
};

// One structural table operation on a table, row and cell the op's numbers pick. An operation that
// refuses its arguments must leave the document as it was.
std::optional<std::string> RunTableOp(DocumentModel& model, PieceTable& pt, const Op& op) {
  Table* table = pt.Tables()[static_cast<int32_t>(op.a % static_cast<uint32_t>(pt.Tables().Count()))];
  TableRow* row = table->GetRow(static_cast<int32_t>(op.b % static_cast<uint32_t>(table->RowCount())));
  TableCell* cell = row->GetCell(static_cast<int32_t>(op.c % static_cast<uint32_t>(row->CellCount())));
  const std::string before = State(model);
  try {
    switch ((op.a / 7) % 18) {
      case 0: {
        const DocumentLogPosition p = pt.Paragraphs()[cell->GetStartParagraphIndex()]->GetLogPosition();
        pt.InsertText(p, u"c");
        break;
      }
      case 1: pt.InsertParagraph(pt.Paragraphs()[cell->GetEndParagraphIndex()]->GetLogPosition()); break;
      case 2: pt.DeleteTableRowWithContent(row); break;
      case 3: pt.DeleteTableWithContent(table); break;
      case 4: pt.SetTableStyleIndex(table, static_cast<int32_t>(op.c % 2)); break;
      case 5: cell->Properties().SetBackgroundColor(0xFF000000u | (op.c & 0xFFFFFF)); break;
      case 6: pt.MergeTableCellsHorizontally(cell, 2 + static_cast<int32_t>(op.c % 2)); break;
      case 7: pt.MergeTableCellsVertically(cell, 2); break;
      case 8: pt.SplitTableCellsHorizontally(cell, 2 + static_cast<int32_t>(op.c % 2)); break;
      case 9: pt.SplitTableCellsVertically(cell, 2, 1); break;
      case 10: pt.SplitTable(table->GetIndex(), row->GetIndex()); break;
      case 12: pt.InsertTableRowAbove(row); break;
      case 13: pt.InsertTableRowBelow(row); break;
      case 14: pt.InsertColumnToTheLeft(cell); break;
      case 15: pt.InsertColumnToTheRight(cell); break;
      case 16: pt.DeleteTableColumns({cell}); break;
      case 17:
        if (op.c % 2) pt.DeleteTableCellWithContent(cell);
        else pt.InsertTableCellToTheRight(cell);
        break;
      case 11: {
        // With the next table at the same level, when there is one.
        for (int32_t k = table->GetIndex() + 1; k < pt.Tables().Count(); ++k)
          if (pt.Tables()[k]->GetParentCell() == table->GetParentCell()) {
            pt.JoinTables(table, pt.Tables()[k]);
            break;
          }
        break;
      }
    }
  } catch (const ArgumentException&) {
    if (State(model) != before) return std::string("a refused table operation changed the document");
  }
  return std::nullopt;
}

class Runner {
 public:
  // Runs the sequence; returns the first fault found, or nothing.
  std::optional<std::string> Run(const std::vector<Op>& ops) {
    DocumentModel model;
    PieceTable& pt = *model.MainPieceTable();
    pt.InsertPlainText(0, u"alpha beta\rgamma\rdelta epsilon zeta");
    pt.CreateField(6, u"F", u"res");
    pt.CreateBookmark(2, 9, u"start");
    // Styles to apply: two headings with their linked character styles, and a plain character style.
    model.ParagraphStyles().GetHeadingParagraphStyle(1);
    model.ParagraphStyles().GetHeadingParagraphStyle(2);
    model.CharacterStyles().CreateHyperlinkStyle();
    // The simple, bullet and multilevel lists, and a heading that puts its paragraphs in the last.
    DefaultNumberingListHelper::InsertNumberingLists(model);
    model.ParagraphStyles().GetHeadingParagraphStyle(2)->SetNumberingListIndex(2);
    model.ParagraphStyles().GetHeadingParagraphStyle(2)->SetListLevelIndex(1);
    model.History().Clear();
    std::map<int32_t, std::string> states;  // history index -> dump of the state there
    states[-1] = State(model);
    ReferenceText reference(pt);
    std::map<int32_t, std::u16string> texts;  // history index -> reference text there
    texts[-1] = reference.Text();
    DocumentLogPosition typedEnd = -1;
    int32_t bookmarks = 0;
    platform::InMemoryClipboard clipboard;
    try {
      for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        // An op may record more than one history item: all after this one are new.
        const int32_t before = model.History().CurrentIndex();
        const DocumentLogPosition end = pt.GetDocumentEndLogPosition();
        const int32_t sectionCount = model.Sections().Count();
        auto at = [&](uint32_t v) { return static_cast<DocumentLogPosition>(v % static_cast<uint32_t>(end + 1)); };
        std::u16string text(1 + op.b % 3, static_cast<char16_t>(u'a' + op.c % 26));
        DocumentLogPosition nextTypedEnd = -1;
        switch (op.kind) {
          case Op::TypeOn:
          case Op::Type: {
            DocumentLogPosition p = op.kind == Op::TypeOn && typedEnd >= 0 && typedEnd <= end ? typedEnd : at(op.a);
            pt.InsertText(p, text);
            reference.Insert(p, text);
            nextTypedEnd = p + static_cast<int32_t>(text.size());
            break;
          }
          case Op::Paragraph:
            pt.InsertParagraph(at(op.a));
            reference.Insert(at(op.a), u"\r");
            break;
          case Op::Delete:
          case Op::DeleteBack: {
            const DocumentLogPosition s = at(op.a);
            const int32_t length = 1 + static_cast<int32_t>(op.kind == Op::Delete ? op.b % 40 : op.b % 3);
            const DocumentLogPosition e = reference.Clip(s, length);
            // Where one backspace takes an empty paragraph below instead, the mark after goes.
            const int32_t shift = op.kind == Op::DeleteBack && e - s == 1 && reference.TakesEmptyParagraph(s);
            const bool known = reference.FieldsWhole(s + shift, e + shift) && reference.NoTables();
            if (op.kind == Op::Delete)
              pt.DeleteContent(s, length);
            else
              pt.DeleteBackContent(s, length);
            if (known) reference.Erase(s + shift, e + shift);
            else reference.Resync();
            break;
          }
          case Op::Field: {
            const DocumentLogPosition s = at(op.a);
            const std::u16string result = op.b % 4 == 0 ? u"" : text;
            // Codes that an update keeps, replaces with text, with a symbol run, with a copy of a
            // range, or counts.
            static const std::u16string_view kCodes[] = {u"", u"= 2 * 3", u"SYMBOL 66", u"IF 1 = 1 \"y\" n",
                                                         u"SEQ s", u"DATE \\@ \"d\" \\* MERGEFORMAT"};
            const std::u16string code = (op.b / 7) % 6 == 0 ? u"C" + text : std::u16string(kCodes[(op.b / 7) % 6]);
            pt.CreateField(s, code, result);
            reference.Insert(s, u"{" + code + u"}" + result + u"\u203A");
            break;
          }
          case Op::Replace: {
            // Often reaching past the document end, where the new text once went missing.
            const DocumentLogPosition s = at(op.a);
            const int32_t length = op.b % 3 == 0 ? end + 2 : static_cast<int32_t>(op.b % 8);
            const DocumentLogPosition e = reference.Clip(s, length);
            const std::u16string replacement = op.c % 5 == 0 ? text + u"\r" + text : text;
            const bool known = reference.FieldsWhole(s, e) && reference.NoTables();
            pt.ReplaceText(s, length, replacement);
            if (known) {
              reference.Insert(e, replacement);
              reference.Erase(s, e);
            } else {
              reference.Resync();
            }
            break;
          }
          case Op::Bookmark: {
            DocumentLogPosition s = at(op.a);
            std::u16string name = u"b" + std::u16string(1, static_cast<char16_t>(u'A' + bookmarks % 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'a' + bookmarks / 26));
            ++bookmarks;
            if (!pt.Bookmarks().FindByName(name))
              pt.CreateBookmark(s, static_cast<int32_t>(op.b % static_cast<uint32_t>(end + 2 - s)), name);
            break;
          }
          case Op::Paste: {
            const DocumentLogPosition from = at(op.a);
            const DocumentLogPosition fromEnd = reference.Clip(from, op.b % 30);
            CopySelection(model, {{from, fromEnd - from}}, clipboard);
            const std::u16string copied =
                reference.Text().substr(static_cast<size_t>(from), static_cast<size_t>(fromEnd - from));
            const DocumentLogPosition s = at(op.c);
            // Select all and paste, and other selections reaching past the end, come often.
            const int32_t length = op.c % 3 == 0 ? end + 1 - s : static_cast<int32_t>(op.c % 4);
            const DocumentLogPosition e = reference.Clip(s, length);
            const bool known =
                !copied.empty() && reference.CopiesAsIs(from, fromEnd) && reference.FieldsWhole(s, e) &&
                reference.NoTables();
            const bool pasted = PasteSelection(model, s, length, clipboard);
            if (known && pasted) {
              reference.Insert(e, copied);
              reference.Erase(s, e);
            } else {
              reference.Resync();
            }
            break;
          }
          case Op::Cut: {
            const DocumentLogPosition s = at(op.a);
            const int32_t length = static_cast<int32_t>(op.b % 12);
            const DocumentLogPosition e = reference.Clip(s, length);
            const bool known = reference.FieldsWhole(s, e) && reference.NoTables();
            const bool cut = CutSelection(model, {{s, length}}, clipboard);
            if (known && cut) reference.Erase(s, e);
            else reference.Resync();
            break;
          }
          case Op::CopyInto: {
            DocumentModelCopyOptions options;
            options.selectionRanges = {{at(op.a), static_cast<int32_t>(op.b % 25)}};
            pt.InsertDocumentModelContent(model, at(op.c), options);
            reference.Resync();
            break;
          }
          case Op::Case:
            pt.ChangeCase(at(op.a), 1 + static_cast<int32_t>(op.b % 10), static_cast<CaseConversion>(op.c % 3));
            reference.Resync();
            break;
          case Op::CharacterFormat: {
            const DocumentLogPosition s = at(op.a);
            const int32_t length = 1 + static_cast<int32_t>(op.b % 12);
            switch (op.c % 5) {
              case 0:
                pt.ApplyCharacterFormatting(s, length, RunFontBoldModifier(op.c % 2 == 0));
                break;
              case 1:
                pt.ApplyCharacterFormatting(s, length, RunFontItalicModifier(true));
                break;
              case 2:
                pt.ApplyCharacterFormatting(s, length, RunDoubleFontSizeModifier(20 + 2 * (op.c % 7)));
                break;
              case 3:
                pt.SetForeColor(s, length, 0xFF000000u | op.c);
                break;
              case 4:
                pt.ResetCharacterStyle(s, length);
                break;
            }
            break;
          }
          case Op::ParagraphFormat: {
            const DocumentLogPosition s = at(op.a);
            const int32_t length = 1 + static_cast<int32_t>(op.b % 20);
            if (op.c % 2)
              pt.ApplyParagraphFormatting(
                  s, length, ParagraphAlignmentModifier(static_cast<ParagraphAlignment>(op.c % 4)));
            else
              pt.ApplyParagraphFormatting(s, length,
                                          ParagraphLeftIndentModifier(static_cast<int32_t>(op.c % 4) * 360));
            break;
          }
          case Op::CharacterStyle:
            pt.ApplyCharacterStyle(at(op.a), 1 + static_cast<int32_t>(op.b % 12),
                                   LiveStyle(model.CharacterStyles(), op.c), op.c % 3 == 0);
            break;
          case Op::ParagraphStyle:
            pt.ApplyParagraphStyle(at(op.a), 1 + static_cast<int32_t>(op.b % 15),
                                   LiveStyle(model.ParagraphStyles(), op.c));
            break;
          case Op::CopyFromOther: {
            DocumentModelCopyOptions options;
            options.selectionRanges = {
                {static_cast<DocumentLogPosition>(op.a % 40), static_cast<int32_t>(op.b % 40)}};
            pt.InsertDocumentModelContent(OtherDocument(), at(op.c), options);
            reference.Resync();
            break;
          }
          case Op::SectionBreak: {
            const DocumentLogPosition s = at(op.a);
            const CommandContext context{&pt, s, static_cast<int32_t>(op.b % 3), std::nullopt};
            // A command breaks at the selection end.
            const DocumentLogPosition p = op.c % 5 == 0 ? s : std::min(context.SelectionEnd(), end);
            // The commands are not offered inside a table.
            bool inserted = true;
            switch (op.c % 5) {
              case 0: model.InsertSection(s); break;
              case 1: inserted = InsertSectionBreakNextPageCommand(model, context).Execute(); break;
              case 2: inserted = InsertSectionBreakOddPageCommand(model, context).Execute(); break;
              case 3: inserted = InsertSectionBreakEvenPageCommand(model, context).Execute(); break;
              case 4: inserted = InsertSectionBreakContinuousCommand(model, context).Execute(); break;
            }
            if (inserted) reference.Insert(p, u"\x1D");
            break;
          }
          case Op::SectionProperty: {
            const SectionIndex s = static_cast<SectionIndex>(op.a % static_cast<uint32_t>(sectionCount));
            // The commands act on the sections of a selection of the main text.
            const CommandContext context{&pt, at(op.b), static_cast<int32_t>(op.b % 30), std::nullopt};
            switch (op.c % 8) {
              case 0: GetSectionMargins(model, s).SetLeft(static_cast<int32_t>(op.b % 6) * 360); break;
              case 1: {
                SectionMargins margins = GetSectionMargins(model, s);
                margins.BeginUpdate();
                margins.SetTop(static_cast<int32_t>(op.b % 4) * 360);
                margins.SetRight(static_cast<int32_t>(op.b % 5) * 360);
                margins.EndUpdate();
                break;
              }
              case 2:
                GetSectionGeneralSettings(model, s).SetStartType(static_cast<SectionStartType>(op.b % 5));
                break;
              case 3: GetSectionColumns(model, s).SetColumnCount(1 + static_cast<int32_t>(op.b % 3)); break;
              case 4: SetSectionTwoColumnsCommand(model, context).Execute(); break;
              case 5:
                if (op.b % 2) SetLandscapePageOrientationCommand(model, context).Execute();
                else SetPortraitPageOrientationCommand(model, context).Execute();
                break;
              case 6:
                ChangeSectionPaperKindCommand(model, context, op.b % 2 ? PaperKind::A4 : PaperKind::Letter)
                    .Execute();
                break;
              case 7: SetSectionLineNumberingRestartNewPageCommand(model, context).Execute(); break;
            }
            break;
          }
          case Op::HeaderFooter: {
            const SectionIndex s = static_cast<SectionIndex>(op.a % static_cast<uint32_t>(sectionCount));
            Section& section = *model.Sections()[s];
            const bool header = op.b % 2 == 0;
            SectionHeadersFootersBase& container =
                header ? static_cast<SectionHeadersFootersBase&>(section.Headers()) : section.Footers();
            const HeaderFooterType type = kHeaderFooterTypes[op.b / 2 % 3];
            switch (op.c % 10) {
              case 0:
              case 1: container.Add(type); break;
              case 2: container.Remove(type); break;
              case 3: container.LinkToPrevious(type); break;
              case 4: container.UnlinkFromPrevious(type); break;
              case 5: container.LinkToNext(type); break;
              case 6: container.UnlinkFromNext(type); break;
              case 7:
              case 8: {
                // The page the caret is on, as the layout would tell it; then, at times, the link
                // switch of the header or footer being edited.
                CommandContext context;
                context.caretPage = CaretPageInfo{s, op.b / 6 % 2 == 1, op.b / 12 % 2 == 1};
                if (header) EditPageHeaderCommand(model, context).Execute();
                else EditPageFooterCommand(model, context).Execute();
                if (op.c % 10 == 8) ToggleHeaderFooterLinkToPreviousCommand(model, {}).Execute();
                break;
              }
              case 9:
                if (header)
                  ToggleDifferentFirstPageCommand(model, {&pt, at(op.b), 0, std::nullopt}).Execute();
                else
                  ToggleDifferentOddAndEvenPagesCommand(model, {}).Execute();
                break;
            }
            break;
          }
          case Op::StoryEdit: {
            // A header, footer or note something refers to; none yet, nothing to edit.
            const std::vector<PieceTable*> stories = model.GetPieceTables(false);
            if (stories.size() < 2) break;
            PieceTable& story = *stories[1 + op.a % (stories.size() - 1)];
            const auto p = static_cast<DocumentLogPosition>(
                op.b % static_cast<uint32_t>(story.GetDocumentEndLogPosition() + 1));
            switch (op.c % 5) {
              case 0:
              case 1: story.InsertText(p, text); break;
              case 2: story.InsertParagraph(p); break;
              case 3: story.DeleteContent(p, 1 + static_cast<int32_t>(op.b % 6)); break;
              case 4: story.DeleteBackContent(p, 1 + static_cast<int32_t>(op.b % 2)); break;
            }
            break;
          }
          case Op::Note: {
            const DocumentLogPosition s = at(op.a);
            if (op.b % 2) model.InsertFootNote(s);
            else model.InsertEndNote(s);
            reference.Insert(s, u"#");
            break;
          }
          case Op::Numbering: {
            // Low levels mostly, so that levels meet and restart one another.
            const ParagraphIndex p = pt.FindParagraphIndex(at(op.a));
            const auto lists = static_cast<uint32_t>(model.NumberingLists().size());
            if (op.c % 3 == 0 && pt.Paragraphs()[p]->IsInList()) {
              if (op.c % 2) pt.RemoveNumberingFromParagraph(p);
              else pt.DeleteNumerationFromParagraph(p);
            } else {
              pt.AddNumberingListToParagraph(p, static_cast<int32_t>(op.b % lists),
                                             static_cast<int32_t>(op.c / 3 % 4 ? op.c / 12 % 3 : op.c / 12 % 9));
            }
            break;
          }
          case Op::ListCommand: {
            // Mostly over the main text; now and then over a header, footer or note.
            const std::vector<PieceTable*> stories = model.GetPieceTables(false);
            PieceTable& story =
                op.c / 16 % 6 == 0 && stories.size() > 1 ? *stories[1 + op.a % (stories.size() - 1)] : pt;
            const auto storyEnd = static_cast<uint32_t>(story.GetDocumentEndLogPosition());
            const CommandContext context{&story, static_cast<DocumentLogPosition>(op.a % (storyEnd + 1)),
                                         static_cast<int32_t>(op.b % 30), std::nullopt};
            switch (op.c % 9) {
              case 0: ToggleSimpleNumberingListCommand(model, context).Execute(); break;
              case 1: ToggleBulletedListCommand(model, context).Execute(); break;
              case 2: ToggleMultiLevelListCommand(model, context).Execute(); break;
              case 3: InsertSimpleListCommand(model, context).Execute(); break;
              case 4: IncrementListLevelCommand(model, context).Execute(); break;
              case 5: DecrementListLevelCommand(model, context).Execute(); break;
              case 6: RestartNumberingCommand(model, context).Execute(); break;
              case 7: ContinueNumberingCommand(model, context).Execute(); break;
              case 8: DeleteNumerationCommand(model, context).Execute(); break;
            }
            break;
          }
          case Op::ListLevel: {
            // Mostly an abstract list's level; now and then through a numbering list, whose level
            // forwards to the same record.
            const bool abstract = op.c / 8 % 4 != 0;
            const auto lists = static_cast<uint32_t>(abstract ? model.AbstractNumberingLists().size()
                                                              : model.NumberingLists().size());
            const auto list = static_cast<int32_t>(op.a % lists);
            const auto level = static_cast<int32_t>(op.b % 3 ? op.b / 3 % 3 : op.b / 3 % 9);
            const auto v = static_cast<int32_t>(op.b / 27);
            constexpr NumberingFormat kFormats[] = {NumberingFormat::Decimal, NumberingFormat::LowerLetter,
                                                    NumberingFormat::UpperRoman, NumberingFormat::DecimalZero,
                                                    NumberingFormat::Bullet, NumberingFormat::None};
            ListLevelProperties properties = GetListLevelProperties(model, abstract, list, level);
            switch (op.c % 8) {
              case 0:
              case 1: properties.Modify([&](ListLevelInfo& i) { i.SetStart(v % 4); }); break;
              case 2:
              case 3: properties.Modify([&](ListLevelInfo& i) { i.SetFormat(kFormats[v % 6]); }); break;
              case 4: properties.Modify([](ListLevelInfo& i) { i.SetSuppressRestart(!i.SuppressRestart()); }); break;
              case 5: properties.Modify([&](ListLevelInfo& i) { i.SetRelativeRestartLevel(v % 3); }); break;
              case 6:
                properties.Modify([](ListLevelInfo& i) {
                  i.SetConvertPreviousLevelNumberingToDecimal(!i.ConvertPreviousLevelNumberingToDecimal());
                });
                break;
              case 7: GetListLevelParagraphProperties(model, abstract, list, level).SetLeftIndent(v % 5 * 360); break;
            }
            break;
          }
          case Op::Table: {
            const DocumentLogPosition p = at(op.a);
            pt.InsertTable(p, 1 + static_cast<int32_t>(op.b % 3), 1 + static_cast<int32_t>(op.c % 3),
                           static_cast<TableAutoFitBehaviorType>(op.b % 3));
            reference.Resync();
            break;
          }
          case Op::TableOp: {
            if (pt.Tables().Empty()) break;
            if (auto fault = RunTableOp(model, pt, op)) return "after op " + std::to_string(i) + ": " + *fault;
            reference.Resync();
            break;
          }
          case Op::UpdateFields: {
            if (op.a % 2 == 0) {
              pt.GetFieldUpdater().UpdateFields(UpdateFieldOperationType::Normal);
            } else if (pt.Fields().Count() > 0) {
              Field* field = pt.Fields()[static_cast<int32_t>(op.b % static_cast<uint32_t>(pt.Fields().Count()))];
              pt.GetFieldUpdater().UpdateFieldAndNestedFields(field);
            }
            reference.Resync();
            break;
          }
          case Op::Undo: model.Undo(); break;
          case Op::Count: break;
        }
        typedEnd = nextTypedEnd;
        const std::string fault = ModelFault(model);
        if (!fault.empty()) return "after op " + std::to_string(i) + ": " + fault;
        const int32_t current = model.History().CurrentIndex();
        if (op.kind == Op::Undo) {
          if (texts.count(current) && texts[current] != reference.Actual())
            return "undo at op " + std::to_string(i) + " gave another text";
          reference.Resync();
        } else if (reference.Text() != reference.Actual()) {
          return "after op " + std::to_string(i) + " the text is \"" + modeltest::Utf8(reference.Actual()) +
                 "\" but \"" + modeltest::Utf8(reference.Text()) + "\" was expected";
        }
        std::string dump = State(model);
        if (op.kind == Op::Undo) {
          if (states.count(current) && states[current] != dump)
            return "undo at op " + std::to_string(i) + " reached another state:\n" + dump + "expected:\n" + states[current];
        } else {
          states.erase(states.upper_bound(before), states.end());
          states[current] = dump;
          texts.erase(texts.upper_bound(before), texts.end());
          texts[current] = reference.Text();
        }
        // The dump filled every cache; the next edit has to keep them true.
        for (PieceTable* story : model.GetPieceTables(true)) {
          const std::string staleAfterDump = modeltest::StaleFormatting(*story);
          if (!staleAfterDump.empty()) return "after dumping op " + std::to_string(i) + ": " + staleAfterDump;
        }
      }
      // Back to the start one item at a time, then forward again to the end.
      const int32_t last = model.History().CurrentIndex();
      const std::string final = State(model);
      while (model.History().CanUndo()) {
        model.Undo();
        const int32_t current = model.History().CurrentIndex();
        std::string dump = State(model);
        if (states.count(current) && states[current] != dump)
          return "undoing to " + std::to_string(current) + ":\n" + dump + "expected:\n" + states[current];
        if (const std::string fault = ModelFault(model); !fault.empty())
          return "undoing to " + std::to_string(current) + ": " + fault;
        if (texts.count(current) && texts[current] != reference.Actual())
          return "undoing to " + std::to_string(current) + " gave another text";
      }
      if (State(model) != states[-1]) return "undoing everything did not give the start";
      while (model.History().CurrentIndex() < last) {
        model.Redo();
        const int32_t current = model.History().CurrentIndex();
        if (states.count(current) && states[current] != State(model))
          return "redoing to " + std::to_string(current) + " reached another state";
        if (const std::string fault = ModelFault(model); !fault.empty())
          return "redoing to " + std::to_string(current) + ": " + fault;
      }
      if (State(model) != final) return "redoing everything did not give the end";
    } catch (const std::exception& e) {
      return std::string("exception: ") + e.what();
    }
    return std::nullopt;
  }
};

// The shortest failing sequence found by dropping chunks, then single ops, while it still fails.
std::vector<Op> Shrink(std::vector<Op> ops) {
  Runner runner;
  for (size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
    bool dropped = true;
    while (dropped) {
      dropped = false;
      for (size_t i = 0; i + chunk <= ops.size(); ++i) {
        std::vector<Op> candidate(ops.begin(), ops.begin() + static_cast<long>(i));
        candidate.insert(candidate.end(), ops.begin() + static_cast<long>(i + chunk), ops.end());
        if (runner.Run(candidate)) {
          ops = std::move(candidate);
          dropped = true;
          break;
        }
      }
    }
  }
  return ops;
}

TEST(RandomEdits, UndoingEverythingGivesTheStartAndRedoingGivesTheEnd) {
  std::mt19937 rng(20240611);
  Runner runner;
  constexpr int kSequences = 2500;
  constexpr int kLength = 24;
  for (int s = 0; s < kSequences; ++s) {
    std::vector<Op> ops;
    for (int i = 0; i < kLength; ++i) {
      const Op::Kind kind = RandomKind(rng);
      ops.push_back(
          {kind, static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())});
    }
    if (auto fault = runner.Run(ops)) {
      std::vector<Op> shortest = Shrink(ops);
      FAIL() << "sequence " << s << " fails: " << *fault << "\nshortest failing sequence (" << shortest.size()
             << " ops):\n"
             << Describe(shortest) << "its fault: " << runner.Run(shortest).value_or("none");
    }
  }
}

}  // namespace
}  // namespace zeda
