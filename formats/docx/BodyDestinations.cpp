// The document, its content containers, paragraphs, runs, text, fields, hyperlinks and bookmarks.
#include <algorithm>
#include <charconv>

#include "formats/docx/OpenXmlDestinations.h"
#include "model/document/DocumentModel.h"
#include "model/fields/HyperlinkInfo.h"
#include "model/text/Paragraph.h"

namespace zeda::docx {

namespace {

// Strips only ASCII spaces, not tabs or newlines, from both ends and returns a view into the same
// buffer: "  12 " gives "12", and an all-space string gives an empty view.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// --- Content containers ----------------------------------------------------------------------------

class ContentDestination : public ElementDestination {
 public:
  // The kind picks which of the four static tables from ContentHandlerTable this container reads
  // its children with, so one class serves body, header/footer, note and text box content.
  ContentDestination(OpenXmlImporter* importer, ContentKind kind) : ElementDestination(importer), kind_(kind) {}

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override { return ContentHandlerTable(kind_); }
  ContentKind kind_;
};

class DocumentDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    // The root element's table: "body" opens the body container, and "version" maps to OnIgnored,
    // whose null result skips it with its subtree.
    static const ElementHandlerTable table{
        {"body",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           return new ContentDestination(&importer, ContentKind::Body);
         }},
        {"background",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
           auto text = reader.Attribute("color");
           // A missing color, "auto", or a value ParseColor rejects leaves the page back color as
           // it was.
           if (text && *text != "auto")
             if (auto color = DestinationAndXmlBasedImporter::ParseColor(*text))
               importer.GetDocumentModel()->DocumentProperties().pageBackColor = *color;
           // The shared done destination swallows anything inside "background".
           return DoneDestination();
         }},
        {"version", OnIgnored},
    };
    return table;
  }
};

// "sdt": only its content counts, read where the "sdt" stands.
class StructuredDocumentDestination : public ElementDestination {
 public:
  // Only "sdtContent" has a handler, so the properties elements of an "sdt" get no destination and
  // are skipped whole.
  StructuredDocumentDestination(OpenXmlImporter* importer, Destination& parent)
      : ElementDestination(importer), parent_(parent) {}

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"sdtContent", [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           // The cast holds because ProcessCurrentElement passes the destination that owns the
           // table, and this handler sits only in this class's table. The content's children then
           // go to the destination that held the "sdt", so an "sdt" in the body reads paragraphs
           // and one inside a paragraph reads runs.
           return new TransparentDestination(&importer, static_cast<StructuredDocumentDestination&>(parent).parent_);
         }}};
    return table;
  }
  // A reference to the destination below this one on the stack, which stays alive while this one
  // is read.
  Destination& parent_;
};

// --- Text ------------------------------------------------------------------------------------------

class TextDestination : public LeafElementDestination {
 public:
  using LeafElementDestination::LeafElementDestination;
  // Whitespace-only text must reach ProcessText, or a text element holding just " " would lose its
  // space.
  bool ShouldProcessWhitespaces(XmlReader&) const override { return true; }
  // Text goes in at the importer's current position with the current character formatting. Because
  // "instrText" uses this too, text read between a field's begin and separate becomes field code.
  void ProcessText(XmlReader& reader) override { GetImporter().InsertText(reader.Value()); }
};

Destination* OnText(OpenXmlImporter& importer, XmlReader&, Destination&) { return new TextDestination(&importer); }

// Inserts one UTF-16 unit and reports the element as fully handled.
Destination* InsertCharacter(OpenXmlImporter& importer, char16_t ch) {
  importer.InsertText(std::u16string_view(&ch, 1));
  return DoneDestination();
}

// When the document may not hold tabs, a space takes the tab's place so words stay apart.
Destination* OnTab(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return InsertCharacter(importer,
                         IsCapabilityAllowed(importer.GetDocumentModel()->DocumentCapabilities().tabSymbol) ? u'\t' : u' ');
}

Destination* OnBreak(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  static const MLDictionary<char16_t> breaks{
      {"textWrapping", u'\v'}, {"page", u'\f'}, {"column", char16_t(0x0E)}};
  // A missing or unlisted type falls back to u'\v', the same as "textWrapping"; "page" gives a
  // form feed and "column" gives 0x0E.
  return InsertCharacter(parent.GetImporter(), breaks.Get(reader.Attribute("type"), u'\v'));
}

Destination* OnCarriageReturn(OpenXmlImporter& importer, XmlReader&, Destination&) {
  // The import option decides: a new paragraph, a space, or by default the same u'\v' a
  // text-wrapping break gives.
  switch (importer.Options().LineBreakSubstitute()) {
    case LineBreakSubstitute::Paragraph: importer.InsertParagraph(); return DoneDestination();
    case LineBreakSubstitute::Space: return InsertCharacter(importer, u' ');
    default: return InsertCharacter(importer, u'\v');
  }
}

Destination* OnSymbol(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  auto font = reader.Attribute("font");
  auto code = reader.Attribute("char");
  // Both the font and the hex code are needed; without either, nothing is inserted.
  if (!font || !code) return DoneDestination();
  std::string_view text = TrimView(*code);
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The code is read as hex and must fill the whole trimmed text and fit one UTF-16 unit: "F0B7"
  // gives 0xF0B7, "1F600" is rejected as above 0xFFFF, and "F0 B7" is rejected because parsing
  // stops at the inner space.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 0xFFFF) return DoneDestination();
  ImportInputPosition& position = importer.Position();
  // The run's formatting is saved and restored around the insert, so the symbol font applies to
  // this one character and not to the run's later text.
  CharacterFormattingBase saved = position.characterFormatting;
  position.characterFormatting.SetFontName(importer.ToUtf16(*font));
  InsertCharacter(importer, static_cast<char16_t>(value));
  position.characterFormatting = saved;
  return DoneDestination();
}

// --- Fields and hyperlinks --------------------------------------------------------------------------

Destination* OnFieldChar(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  // Complex fields arrive as separate begin, separate and end marks across runs; an unknown or
  // missing type changes nothing.
  auto type = reader.Attribute("fldCharType");
  if (!type) return DoneDestination();
  if (*type == "begin") {
    importer.BeginField(importer.GetOnOffValue(reader, "disableUpdate", false));
    // A locked field keeps its result when fields are updated.
    if (importer.GetOnOffValue(reader, "fldLock", false)) importer.GetPieceTableInfo().FieldInfoStack().back().locked = true;
  } else if (*type == "separate") {
    // After the separator, the text that follows becomes the field's result rather than its code.
    importer.EndFieldCode();
  } else if (*type == "end") {
    importer.EndField();
  }
  return DoneDestination();
}

// OnRun is declared ahead because RunDestination's table and SmartTagDestination's table refer to
// it before its definition.
class RunDestination;
Destination* OnRun(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);

class FieldSimpleDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;
  // The whole field code comes from the "instr" attribute and is closed at once, so the child runs
  // read through the inline table form the field's result.
  void ProcessElementOpen(XmlReader& reader) override {
    auto instruction = reader.Attribute("instr");
    if (!instruction) return;
    // Recorded so the close ends a field only when this element began one; without "instr" the
    // children are read as plain inline content.
    began_ = true;
    GetImporter().BeginField(false);
    GetImporter().InsertText(*instruction);
    GetImporter().EndFieldCode();
  }
  void ProcessElementClose(XmlReader&) override {
    if (began_) GetImporter().EndField();
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
  bool began_ = false;
};

Destination* OnFieldSimple(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new FieldSimpleDestination(&importer);
}

// Wraps the text in double quotes and puts a backslash before each quote or backslash: a"b\c
// becomes "a\"b\\c".
std::u16string QuoteArgument(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  return out + u"\"";
}

class HyperlinkDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;
  // Builds a HYPERLINK field from the attributes at the start tag; the runs inside become its
  // result, and the link details are stored at the close.
  void ProcessElementOpen(XmlReader& reader) override {
    OpenXmlImporter& importer = GetImporter();
    bool invalid = false;
    // Every attribute is checked; any name other than those handled, "docLocation" or a namespace
    // declaration marks the element invalid.
    reader.ForEachAttribute([&](std::string_view name, std::string_view, std::string_view value) {
      if (name == "id") {
        // An id with no matching relationship leaves the address empty, so no address argument is
        // written.
        if (auto* relation = importer.CurrentRelations().LookupRelationById(value))
          info_.navigateUri = importer.ToUtf16(relation->target);
      } else if (name == "anchor") {
        info_.anchor = importer.ToUtf16(value);
      } else if (name == "tgtFrame") {
        info_.target = importer.ToUtf16(value);
      } else if (name == "tooltip") {
        info_.toolTip = importer.ToUtf16(value);
      } else if (name == "history") {
        history_ = value;
      } else if (name != "docLocation" && name.find("xmlns") == std::string_view::npos) {
        invalid = true;
      }
    });
    // Thrown only after all attributes have been read.
    if (invalid) importer.ThrowInvalidOpenXml();
    // Set only when the attribute is present, and inverted: a true history value gives visited
    // false.
    if (!history_.empty()) info_.visited = !importer.ConvertToBool(history_);
    // Arguments are written as address, then \l anchor, \o tooltip and \t target, each only when
    // not empty: address a.htm with anchor top gives ` HYPERLINK "a.htm" \l "top" `.
    std::u16string code = u" HYPERLINK ";
    if (!info_.navigateUri.empty()) code += QuoteArgument(info_.navigateUri) + u" ";
    if (!info_.anchor.empty()) code += u"\\l " + QuoteArgument(info_.anchor) + u" ";
    if (!info_.toolTip.empty()) code += u"\\o " + QuoteArgument(info_.toolTip) + u" ";
    if (!info_.target.empty()) code += u"\\t " + QuoteArgument(info_.target) + u" ";
    importer.BeginField(false);
    importer.InsertText(std::u16string_view(code));
    importer.EndFieldCode();
  }
  void ProcessElementClose(XmlReader&) override {
    // A negative index means EndField recorded no field, and then no link details are stored.
    const int32_t index = GetImporter().EndField();
    if (index >= 0) GetImporter().GetPieceTable()->HyperlinkInfos().Add(index, info_);
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
  // Filled at the start tag and stored under the field's index at the close.
  HyperlinkInfo info_;
  std::string history_;
};

// Hyperlinks the document may not hold: their runs are read as plain runs.
class PlainHyperlinkDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
};

Destination* OnHyperlink(OpenXmlImporter& importer, XmlReader&, Destination&) {
  // Without the hyperlink capability, the element is still read for its runs but no field is made.
  if (!IsCapabilityAllowed(importer.GetDocumentModel()->DocumentCapabilities().hyperlinks))
    return new PlainHyperlinkDestination(&importer);
  return new HyperlinkDestination(&importer);
}

// --- Notes references ----------------------------------------------------------------------------

template <bool EndNote>
void InsertNoteRun(OpenXmlImporter& importer, int32_t noteIndex) {
  ImportInputPosition& position = importer.Position();
  // Brings the character properties index up to date with the current formatting first, so the
  // note reference run carries the run's formatting.
  position.UpdateCharacterPropertiesIndex(*importer.GetDocumentModel());
  if (EndNote)
    importer.GetPieceTable()->InsertEndNoteRunCore(position, noteIndex);
  else
    importer.GetPieceTable()->InsertFootNoteRunCore(position, noteIndex);
}

template <bool EndNote>
Destination* OnNoteReference(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  auto id = reader.Attribute("id");
  if (!id) return DoneDestination();
  // The trimmed id is looked up in the notes of the matching kind; an unknown id gives a negative
  // index and nothing is inserted.
  const int32_t index = EndNote ? importer.LookupEndNote(TrimView(*id)) : importer.LookupFootNote(TrimView(*id));
  if (index >= 0) InsertNoteRun<EndNote>(importer, index);
  return DoneDestination();
}

template <bool EndNote>
Destination* OnNoteSelfReference(OpenXmlImporter& importer, XmlReader&, Destination&) {
  auto& contexts = importer.NoteContexts();
  // A self reference inside a note's own text points to the note being read, and only when the
  // innermost note context is of the same kind; an endnote mark inside a footnote inserts nothing.
  if (!contexts.empty() && contexts.back().endNote == EndNote) InsertNoteRun<EndNote>(importer, contexts.back().noteIndex);
  return DoneDestination();
}

// --- Drawings until they are read ------------------------------------------------------------------

// --- Runs ------------------------------------------------------------------------------------------

// Phonetic guides: the base text is the text; the guide above it is not kept yet.
class RubyDestination : public ElementDestination {
 public:
  RubyDestination(OpenXmlImporter* importer, Destination& parent) : ElementDestination(importer), parent_(parent) {}

 protected:
  // Only "rubyBase" has a handler, so every other child of "ruby", the guide text among them, is
  // skipped with its subtree.
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"rubyBase", [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           // The base's children go to the run that held the "ruby", so its nested runs are read
           // through the run table.
           return new TransparentDestination(&importer, static_cast<RubyDestination&>(parent).parent_);
         }}};
    return table;
  }
  Destination& parent_;
};

class RunDestination : public ElementDestination {
 public:
  explicit RunDestination(OpenXmlImporter* importer) : ElementDestination(importer) {
    // Each run starts from empty character formatting and style 0, so nothing carries over from
    // the previous run.
    ImportInputPosition& position = importer->Position();
    position.characterFormatting = CharacterFormattingBase();
    position.characterStyleIndex = 0;
  }
  // Lets a markup-compatibility Choice be read inside a run when it requires "pic", given as an
  // undeclared prefix, or the word-processing shape namespace in any letter case.
  bool IsChoiceNamespaceSupported(std::string_view uri) const override {
    return uri == "pic" || EqualsIgnoreCase(uri, "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
  }
  static bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Compares byte by byte after tolower on unsigned char; strings of different length are
    // unequal at once.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"rPr",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           // Cleared again so only this "rPr" counts; the properties destination writes straight
           // into the position's formatting and style index, which later text uses.
           ImportInputPosition& position = importer.Position();
           position.characterFormatting = CharacterFormattingBase();
           return new RunPropertiesDestination(&importer, position.characterFormatting, position.characterStyleIndex);
         }},
        {"t", OnText},
        {"instrText", OnText},
        {"tab", OnTab},
        {"ptab", OnTab},
        {"br", OnBreak},
        {"cr", OnCarriageReturn},
        {"noBreakHyphen",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) { return InsertCharacter(importer, u'-'); }},
        // An optional hyphen, shown only where a line breaks at it; kept so that the author's
        // hyphenation point survives.
        {"softHyphen",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) { return InsertCharacter(importer, u'\u00AD'); }},
        {"sym", OnSymbol},
        {"spr",
         [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           // A separator between merged records: a visible mark the layout draws, not text.
           return DoneDestination();
         }},
        {"fldChar", OnFieldChar},
        {"pict", OnVmlPicture},
        {"object", OnVmlObject},
        {"drawing", OnDrawing},
        {"footnoteReference", OnNoteReference<false>},
        {"endnoteReference", OnNoteReference<true>},
        {"footnoteRef", OnNoteSelfReference<false>},
        {"endnoteRef", OnNoteSelfReference<true>},
        {"commentReference", OnIgnored},
        {"r", OnRun},
        {"ruby", [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           // The parent here is this run, which receives the base text's children.
           return new RubyDestination(&importer, parent);
         }},
    };
    return table;
  }
};

Destination* OnRun(OpenXmlImporter& importer, XmlReader&, Destination&) { return new RunDestination(&importer); }

// Tracked insertions are part of the text; tracked deletions are not.
Destination* OnInsertion(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  // Both "ins" and "moveTo" come here, so moved-in text is read like inserted text; the reader is
  // unused.
  return new TransparentDestination(&importer, parent);
}

class SmartTagDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  // Nested smart tags each get a new destination and runs are read as usual; any other child of a
  // smart tag is skipped.
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"smartTag", [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
           return new SmartTagDestination(&importer);
         }},
        {"r", OnRun}};
    return table;
  }
};

// Children of paragraphs and of the inline containers inside them.
const ElementHandlerTable& InlineHandlerTable() {
  // Shared by paragraphs, simple fields and both hyperlink kinds; it has no bare text entry, so
  // text counts only inside runs, and ParagraphDestination copies it and adds "pPr".
  static const ElementHandlerTable table{
      {"r", OnRun},
      {"pict", OnVmlPicture},
      {"drawing", OnDrawing},
      {"fldSimple", OnFieldSimple},
      {"hyperlink", OnHyperlink},
      {"fldChar", OnFieldChar},
      {"instrText", OnText},
      {"bookmarkStart", OnBookmarkStart},
      {"bookmarkEnd", OnBookmarkEnd},
      {"permStart", OnPermissionStart},
      {"permEnd", OnPermissionEnd},
      {"commentRangeStart", OnIgnored},
      {"commentRangeEnd", OnIgnored},
      {"smartTag", [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
         return new SmartTagDestination(&importer);
       }},
      {"sdt", OnStructuredDocument},
      {"customXml", OnTransparent},
      {"ins", OnInsertion},
      {"moveTo", OnInsertion},
      {"dir", OnTransparent},
      {"bdo", OnTransparent},
  };
  return table;
}

// Nested fields and hyperlinks inside these elements are thus read the same way as in a paragraph.
const ElementHandlerTable& FieldSimpleDestination::GetElementHandlerTable() const { return InlineHandlerTable(); }
const ElementHandlerTable& HyperlinkDestination::GetElementHandlerTable() const { return InlineHandlerTable(); }
const ElementHandlerTable& PlainHyperlinkDestination::GetElementHandlerTable() const { return InlineHandlerTable(); }

// --- Bookmarks ---------------------------------------------------------------------------------------

}  // namespace

Destination* OnBookmarkStart(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  auto id = reader.Attribute("id");
  if (!id) return DoneDestination();
  // Entries are keyed by trimmed id and operator[] creates one when missing, so a start and its
  // end meet in one entry in either order; a repeated start id overwrites the start.
  ImportBookmarkInfo& info = importer.GetPieceTableInfo().Bookmarks()[importer.ToUtf16(TrimView(*id))];
  if (auto name = reader.Attribute("name")) info.name = importer.ToUtf16(TrimView(*name));
  info.start = importer.Position().logPosition;
  return DoneDestination();
}

Destination* OnBookmarkEnd(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  auto id = reader.Attribute("id");
  if (!id) return DoneDestination();
  // An end with no matching start still creates an entry, holding only the end.
  importer.GetPieceTableInfo().Bookmarks()[importer.ToUtf16(TrimView(*id))].end = importer.Position().logPosition;
  return DoneDestination();
}

Destination* OnPermissionStart(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  auto id = reader.Attribute("id");
  if (!id) return DoneDestination();
  // Known group names are mapped to display names; any other group is kept as written, so
  // "editors" gives "Editors" and "reviewers" stays "reviewers".
  static const MLDictionary<std::u16string_view> groups{
      {"everyone", u"Everyone"},         {"current", u"Current User"}, {"editors", u"Editors"},
      {"owners", u"Owners"},             {"contributors", u"Contributors"},
      {"administrators", u"Administrators"}};
  // Same keying as bookmarks: start and end share one entry per trimmed id.
  auto& info = importer.Permissions()[importer.ToUtf16(TrimView(*id))];
  if (auto user = reader.Attribute("ed")) info.userName = importer.ToUtf16(TrimView(*user));
  if (auto group = reader.Attribute("edGrp")) {
    std::string_view trimmed = TrimView(*group);
    auto known = groups.Find(trimmed);
    info.group = known ? std::u16string(*known) : importer.ToUtf16(trimmed);
  }
  info.start = importer.Position().logPosition;
  return DoneDestination();
}

Destination* OnPermissionEnd(OpenXmlImporter& importer, XmlReader& reader, Destination&) {
  auto id = reader.Attribute("id");
  if (!id) return DoneDestination();
  importer.Permissions()[importer.ToUtf16(TrimView(*id))].end = importer.Position().logPosition;
  return DoneDestination();
}

// Used for wrappers such as "customXml", "dir" and "bdo", whose children are read as if they stood
// in the parent.
Destination* OnTransparent(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TransparentDestination(&importer, parent);
}

Destination* OnStructuredDocument(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new StructuredDocumentDestination(&importer, parent);
}

// A null destination means the element and its whole subtree are skipped, unlike DoneDestination,
// which is pushed and swallows the content.
Destination* OnIgnored(OpenXmlImporter&, XmlReader&, Destination&) { return nullptr; }

// --- Paragraphs ------------------------------------------------------------------------------------

ParagraphDestination::ParagraphDestination(OpenXmlImporter* importer) : ElementDestination(importer) {
  // Every paragraph-level field is reset so no formatting, tabs, frame or numbering carries over
  // from the previous paragraph; numbering stays kNotGiven until properties set it.
  ImportInputPosition& position = importer->Position();
  position.paragraphFormatting = ParagraphFormattingBase();
  position.paragraphStyleIndex = 0;
  position.paragraphMarkCharacterFormatting = CharacterFormattingBase();
  position.paragraphMarkCharacterStyleIndex = 0;
  position.paragraphTabs = TabFormattingInfo();
  position.paragraphFrameFormatting = ParagraphFrameFormattingInfo();
  position.listLevelIndex = ImportInputPosition::kNotGiven;
  position.numberingId = ImportInputPosition::kNotGiven;
}

bool ParagraphDestination::IsChoiceNamespaceSupported(std::string_view uri) const {
  // Unlike runs, paragraphs do not accept the undeclared "pic" prefix in a Choice's requirements.
  return RunDestination::EqualsIgnoreCase(uri, "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
}

void ParagraphDestination::ProcessElementClose(XmlReader&) {
  OpenXmlImporter& importer = GetImporter();
  ImportInputPosition& position = importer.Position();
  // The paragraph mark takes the formatting from the "rPr" inside "pPr" and the numbering gathered
  // into numbering_, so these must be copied before the insert.
  position.characterFormatting = position.paragraphMarkCharacterFormatting;
  position.characterStyleIndex = position.paragraphMarkCharacterStyleIndex;
  position.listLevelIndex = numbering_.listLevelIndex;
  position.numberingId = numbering_.numberingId;
  // A section break ends a section only when the document may hold sections and the paragraph is
  // not in a table; otherwise it ends a plain paragraph.
  if (sectionBreak_ && IsCapabilityAllowed(importer.GetDocumentModel()->DocumentCapabilities().sections) &&
      !importer.IsInsideTable())
    importer.InsertSection();
  else
    importer.InsertParagraph();
  // Reset after the insert so the mark's character style does not reach the next paragraph's text.
  position.characterStyleIndex = 0;
}

const ElementHandlerTable& ParagraphDestination::GetElementHandlerTable() const {
  // Built once on first use by copying the inline table and adding "pPr"; the cast in the handler
  // holds because only ParagraphDestination owns this table.
  static const ElementHandlerTable table = [] {
    ElementHandlerTable t = InlineHandlerTable();
    t.emplace("pPr", [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
      // Cleared so only this "pPr" counts; the properties destination then fills the position's
      // formatting in place.
      importer.Position().paragraphFormatting = ParagraphFormattingBase();
      return new ParagraphPropertiesDestination(&importer, static_cast<ParagraphDestination&>(parent));
    });
    return t;
  }();
  return table;
}

// Passes references to the position's formatting, tabs and frame, and to the paragraph's
// numbering, so the properties land where ProcessElementClose reads them.
ParagraphPropertiesDestination::ParagraphPropertiesDestination(OpenXmlImporter* importer,
                                                               ParagraphDestination& paragraph)
    : ParagraphPropertiesBaseDestination(importer, importer->Position().paragraphFormatting,
                                         importer->Position().paragraphTabs, &paragraph.Numbering(),
                                         &importer->Position().paragraphFrameFormatting),
      paragraph_(paragraph) {}

const ElementHandlerTable& ParagraphPropertiesDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table = [] {
    ElementHandlerTable t = ParagraphPropertiesBaseDestination::NumberedTable();
    t.emplace("pStyle", [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
      if (auto id = reader.Attribute("val")) {
        // An unknown style id gives a negative index and leaves the style at the 0 set when the
        // paragraph began.
        const int32_t index = importer.LookupParagraphStyleIndex(*id);
        if (index >= 0) importer.Position().paragraphStyleIndex = index;
      }
      return DoneDestination();
    });
    t.emplace("sectPr", OnInnerSection);
    // An "rPr" inside "pPr" formats the paragraph mark, not the runs, so it fills the separate
    // mark formatting and style index.
    t.emplace("rPr", [](OpenXmlImporter& importer, XmlReader&, Destination&) -> Destination* {
      ImportInputPosition& position = importer.Position();
      position.paragraphMarkCharacterFormatting = CharacterFormattingBase();
      return new RunPropertiesDestination(&importer, position.paragraphMarkCharacterFormatting,
                                          position.paragraphMarkCharacterStyleIndex);
    });
    return t;
  }();
  return table;
}

Destination* OnParagraph(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new ParagraphDestination(&importer);
}

// --- Containers ---------------------------------------------------------------------------------------

const ElementHandlerTable& ContentHandlerTable(ContentKind kind) {
  // All four tables are built on the first call, since each static is initialized as control
  // passes it. Only the body gets "sectPr" and the comment ranges, only body and text box take
  // "altChunk", and header/footer and note content skip those elements.
  auto make = [](ContentKind k) {
    ElementHandlerTable t{
        {"p", OnParagraph},
        {"tbl", OnTable},
        {"bookmarkStart", OnBookmarkStart},
        {"bookmarkEnd", OnBookmarkEnd},
        {"permStart", OnPermissionStart},
        {"permEnd", OnPermissionEnd},
        {"sdt", OnStructuredDocument},
        {"customXml", OnTransparent},
        {"ins", OnInsertion},
        {"moveTo", OnInsertion},
    };
    if (k == ContentKind::Body) {
      t.emplace("sectPr", OnLastSection);
      t.emplace("commentRangeStart", OnIgnored);
      t.emplace("commentRangeEnd", OnIgnored);
    }
    if (k == ContentKind::Body || k == ContentKind::TextBox)
      t.emplace("altChunk", [](OpenXmlImporter& importer, XmlReader& reader, Destination&) -> Destination* {
        // The relationship id is stored with the current piece table and position for later; a
        // missing id is stored as an empty string, and the null return skips the element's
        // children.
        auto id = reader.Attribute("id", XmlNamespace::Relationships);
        importer.AddAltChunkInfo({id ? std::string(*id) : std::string(), importer.GetPieceTable(),
                                  importer.Position().logPosition});
        return nullptr;
      });
    return t;
  };
  static const ElementHandlerTable body = make(ContentKind::Body);
  static const ElementHandlerTable headerFooter = make(ContentKind::HeaderFooter);
  static const ElementHandlerTable note = make(ContentKind::Note);
  static const ElementHandlerTable textBox = make(ContentKind::TextBox);
  switch (kind) {
    case ContentKind::Body: return body;
    case ContentKind::HeaderFooter: return headerFooter;
    case ContentKind::Note: return note;
    // Any kind other than the first three reads with the text box table.
    default: return textBox;
  }
}

// The reader's root destination, reading the body and the page background.
Destination* CreateDocumentDestination(OpenXmlImporter& importer) { return new DocumentDestination(&importer); }

Destination* CreateContentDestination(OpenXmlImporter& importer, ContentKind kind) {
  return new ContentDestination(&importer, kind);
}

}  // namespace zeda::docx
