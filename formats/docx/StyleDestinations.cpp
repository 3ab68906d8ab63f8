// Styles part reader: the document defaults and the styles of every kind. A style is read whole
// into detached records first and only handed to the model when its element closes, because what
// it becomes (the default style, a style of the same name, a new one) is known only then.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/docx/OpenXmlDestinations.h"
#include "model/formatting/DocumentCache.h"
#include "model/styles/Styles.h"
#include "model/tables/TableStyles.h"
#include "platform/TextEncoding.h"

namespace zeda::docx {

namespace {

// An absent attribute yields an empty string. For "styleId", that empty string makes
// ProcessElementClose fall back to the name, or drop the style when it has no name either.
std::string ToString(std::optional<std::string_view> text) { return text ? std::string(*text) : std::string(); }

// What a style, or one conditional part of a table style, collects before it exists in the model.
struct OpenXmlTableFormattingInfo {
  // Each field is filled by its own child element. The exception is "pPr", which fills the
  // paragraph record and the tab stops together (and, for a style, the frame record as well).
  CharacterFormattingBase character;
  ParagraphFormattingBase paragraph;
  TabFormattingInfo tabs;
  ParagraphFrameFormattingInfo frame;
  TablePropertiesInfo table;
  TableRowPropertiesInfo row;
  TableCellPropertiesInfo cell;
};

// Children shared by "style" and "tblStylePr": the formatting of one OpenXmlTableFormattingInfo.
Destination* ReadRunProperties(OpenXmlImporter& importer, OpenXmlTableFormattingInfo& info) {
  // The returned destination writes straight into the referenced record. The record must therefore
  // stay at one address until its element closes, which is why the records are kept behind
  // unique_ptr.
  return new RunPropertiesBaseDestination(&importer, info.character);
}
Destination* ReadTableProperties(OpenXmlImporter& importer, OpenXmlTableFormattingInfo& info) {
  return CreateTablePropertiesDestination(importer, info.table);
}
Destination* ReadRowProperties(OpenXmlImporter& importer, OpenXmlTableFormattingInfo& info) {
  return CreateTableRowPropertiesDestination(importer, info.row);
}
Destination* ReadCellProperties(OpenXmlImporter& importer, OpenXmlTableFormattingInfo& info) {
  return CreateTableCellPropertiesDestination(importer, info.cell);
}

// "tblStylePr": one conditional part of a table style.
class TableStyleConditionalDestination : public ElementDestination {
 public:
  // info_ refers to a record owned by the enclosing StyleDestination's conditionals_. That record
  // outlives this destination, since the style closes only after all its "tblStylePr" children.
  TableStyleConditionalDestination(OpenXmlImporter* importer, OpenXmlTableFormattingInfo& info)
      : ElementDestination(importer), info_(info) {}
 protected:
  // Built once and shared by every instance. Each handler receives the destination that owns the
  // table and reaches its record through Self, a static_cast with no check.
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"pPr",
         [](OpenXmlImporter& i, XmlReader&, Destination& parent) -> Destination* {
           auto& info = Self(parent).info_;
           // The paragraph record starts fresh, so a second "pPr" in the same part replaces the
           // first instead of adding to it.
           info.paragraph = ParagraphFormattingBase();
           return new ParagraphPropertiesBaseDestination(&i, info.paragraph, info.tabs);
         }},
        {"rPr", [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadRunProperties(i, Self(p).info_); }},
        {"tblPr", [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadTableProperties(i, Self(p).info_); }},
        {"trPr", [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadRowProperties(i, Self(p).info_); }},
        {"tcPr", [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadCellProperties(i, Self(p).info_); }},
    };
    return table;
  }

 private:
  static TableStyleConditionalDestination& Self(Destination& d) { return static_cast<TableStyleConditionalDestination&>(d); }
  OpenXmlTableFormattingInfo& info_;
};

class StyleDestination : public ElementDestination {
 public:
  explicit StyleDestination(OpenXmlImporter* importer)
      : ElementDestination(importer), formatting_(std::make_unique<OpenXmlTableFormattingInfo>()) {}

  // Only the attributes are taken here; children arrive through the handler table, and the style
  // is built in ProcessElementClose.
  void ProcessElementOpen(XmlReader& reader) override {
    OpenXmlImporter& importer = GetImporter();
    styleId_ = ToString(reader.Attribute("styleId"));
    // A missing "type" reads as "paragraph". A type present but spelled otherwise than the five
    // known kinds makes ProcessElementClose return without creating anything.
    type_ = reader.Attribute("type") ? ToString(reader.Attribute("type")) : std::string("paragraph");
    // An absent "default" attribute means false, so only styles marked explicitly can claim a
    // collection's default slot.
    isDefault_ = importer.GetOnOffValue(reader, "default", false);
  }

  void ProcessElementClose(XmlReader&) override;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"name", OnName},
        {"basedOn",
         [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
           // The parent, link and next styles are kept as ids, not indices. They are only copied
           // into the OpenXmlStyleInfo at close, since the styles they name may not have been read
           // yet.
           Self(p).parentId_ = ToString(r.Attribute("val"));
           return DoneDestination();
         }},
        {"link",
         [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
           Self(p).linkId_ = ToString(r.Attribute("val"));
           return DoneDestination();
         }},
        {"next",
         [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
           Self(p).nextId_ = ToString(r.Attribute("val"));
           return DoneDestination();
         }},
        {"hidden",
         [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
           // The default passed here is true, so a bare "<w:hidden/>" with no "val" turns the flag
           // on. The same holds for "semiHidden" and "qFormat".
           Self(p).hidden_ = i.GetOnOffValue(r, "val", true);
           return DoneDestination();
         }},
        {"semiHidden",
         [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
           Self(p).semihidden_ = i.GetOnOffValue(r, "val", true);
           return DoneDestination();
         }},
        {"qFormat",
         [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
           Self(p).primary_ = i.GetOnOffValue(r, "val", true);
           return DoneDestination();
         }},
        {"pPr",
         [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
           StyleDestination& self = Self(p);
           // Paragraph and frame records are reset before reading, as in the conditional part.
           // numbering_ is handed to the same reader, so a numbering reference inside "pPr" lands
           // there.
           self.formatting_->paragraph = ParagraphFormattingBase();
           self.formatting_->frame = ParagraphFrameFormattingInfo();
           return new ParagraphPropertiesBaseDestination(&i, self.formatting_->paragraph, self.formatting_->tabs,
                                                         &self.numbering_, &self.formatting_->frame);
         }},
        {"rPr", [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadRunProperties(i, *Self(p).formatting_); }},
        {"tblPr",
         [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadTableProperties(i, *Self(p).formatting_); }},
        {"trPr", [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadRowProperties(i, *Self(p).formatting_); }},
        {"tcPr",
         [](OpenXmlImporter& i, XmlReader&, Destination& p) { return ReadCellProperties(i, *Self(p).formatting_); }},
        {"tblStylePr", OnConditional},
    };
    return table;
  }

 private:
  static StyleDestination& Self(Destination& d) { return static_cast<StyleDestination&>(d); }

  static Destination* OnName(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
    // Without "val" the name stays unset, and Name() then falls back to the style id.
    if (reader.Attribute("val")) Self(parent).name_ = importer.GetStringValue(reader, "val");
    return DoneDestination();
  }

  static Destination* OnConditional(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
    StyleDestination& self = Self(parent);
    // A missing or unknown "type" reads as the whole table. Each "tblStylePr" appends its own
    // entry, even when an earlier one had the same type.
    const auto type = ConditionalTableStyleFormattingTypeTable().Get(reader.Attribute("type"), ConditionalTableStyleFormattingType::WholeTable);
    // The record sits behind unique_ptr so that growing the vector does not move it while a
    // TableStyleConditionalDestination still refers to it.
    self.conditionals_.emplace_back(type, std::make_unique<OpenXmlTableFormattingInfo>());
    return new TableStyleConditionalDestination(&importer, *self.conditionals_.back().second);
  }

  // The name the style is matched and created by. A style without one keeps its id as its name, so
  // that unnamed styles do not all collapse into one.
  std::u16string Name() const {
    // A present but empty "val" still counts as a name here, because name_ holds a value.
    if (name_) return *name_;
    return DestinationAndXmlBasedImporter::ToUtf16(styleId_);
  }

  // Name and flags: every kind of style receives them.
  void ReceiveCommon(StyleBase& style) const {
    const std::u16string name = Name();
    // The name is set only when it differs, so a reused style whose name already matches is left
    // as it is.
    if (style.StyleName() != name) style.SetStyleName(name);
    style.SetSemihidden(semihidden_);
    style.SetHidden(hidden_);
    style.SetPrimary(primary_);
  }

  // Each of these three turns a collected record into the model's index for an equal record. Those
  // indices are what the style properties store.
  int32_t CharacterIndex(DocumentModel& model) const {
    return CharacterPropertiesTraits::GetItemIndex(model, formatting_->character);
  }
  int32_t ParagraphIndex(DocumentModel& model) const {
    return ParagraphPropertiesTraits::GetItemIndex(model, formatting_->paragraph);
  }
  int32_t TabsIndex(DocumentModel& model) const { return TabPropertiesTraits::GetItemIndex(model, formatting_->tabs); }

  int32_t ReceiveParagraphStyle(DocumentModel& model);
  int32_t ReceiveCharacterStyle(DocumentModel& model);
  int32_t ReceiveTableStyle(DocumentModel& model);
  int32_t ReceiveTableCellStyle(DocumentModel& model);
  int32_t ReceiveNumberingStyle(DocumentModel& model);

  // The default style when this one is the first default of its kind, else the style of that name,
  // else a new one; its index.
  template <typename TCollection, typename TStyle>
  int32_t TakeStyle(DocumentModel& model, TCollection& styles, bool& defaultProcessed) {
    // The first style of a kind marked default takes index 0, the collection's default style,
    // whatever its name. Example: two paragraph styles marked default. The first maps to 0 and
    // sets the flag; the second falls through to the lookup by name.
    if (isDefault_ && !defaultProcessed) {
      defaultProcessed = true;
      return 0;
    }
    const std::u16string name = Name();
    // A negative index means no style of that name exists yet.
    const int32_t index = styles.GetStyleIndexByName(name);
    if (index >= 0) {
      styles.Add(styles[index]);  // a deleted style of that name comes back
      return index;
    }
    // Add returns the new style's index, which the Receive methods then use to reach the style.
    return styles.Add(std::make_unique<TStyle>(&model, name));
  }

  std::string styleId_;
  std::string type_;
  bool isDefault_ = false;
  // Optional, so that "no name given" can be told apart from an empty name.
  std::optional<std::u16string> name_;
  std::string parentId_;
  std::string linkId_;
  std::string nextId_;
  bool hidden_ = false;
  bool semihidden_ = false;
  bool primary_ = false;
  // Filled by the "pPr" reader. At close, its list id and level are copied into the style info.
  NumberingReference numbering_;
  // Kept behind unique_ptr like each conditional part, so the readers created for "rPr", "tblPr"
  // and the rest can point into it.
  std::unique_ptr<OpenXmlTableFormattingInfo> formatting_;
  std::vector<std::pair<ConditionalTableStyleFormattingType, std::unique_ptr<OpenXmlTableFormattingInfo>>> conditionals_;
};

int32_t StyleDestination::ReceiveParagraphStyle(DocumentModel& model) {
  OpenXmlImporter& importer = GetImporter();
  ParagraphStyleCollection& styles = model.ParagraphStyles();
  // The flag lives on the importer. It is therefore shared by every StyleDestination of the part,
  // and only one paragraph style per import can claim index 0.
  const int32_t index =
      TakeStyle<ParagraphStyleCollection, ParagraphStyle>(model, styles, importer.defaultParagraphStyleProcessed_);
  ParagraphStyle& style = *styles[index];
  ReceiveCommon(style);
  // The indices are replaced outright. A style reused by name or as the default ends with exactly
  // the properties read here, not a merge with its earlier ones.
  style.CharacterProperties().Owner().SetPropertiesIndex(CharacterIndex(model));
  style.ParagraphProperties().Owner().SetPropertiesIndex(ParagraphIndex(model));
  style.Tabs().Owner().SetPropertiesIndex(TabsIndex(model));
  // Frame properties reach the style only when the document's capabilities allow paragraph frames;
  // otherwise the collected frame record is not used.
  if (IsCapabilityAllowed(model.DocumentCapabilities().paragraphFrames)) style.SetFrameProperties(formatting_->frame);
  // Only this one value of the list id is set on the style itself. Every id, this one included,
  // also goes into the style info at close.
  if (numbering_.numberingId == -2) style.SetNumberingListIndex(-2);
  return index;
}

int32_t StyleDestination::ReceiveCharacterStyle(DocumentModel& model) {
  OpenXmlImporter& importer = GetImporter();
  CharacterStyleCollection& styles = model.CharacterStyles();
  const int32_t index =
      TakeStyle<CharacterStyleCollection, CharacterStyle>(model, styles, importer.defaultCharacterStyleProcessed_);
  CharacterStyle& style = *styles[index];
  ReceiveCommon(style);
  style.CharacterProperties().Owner().SetPropertiesIndex(CharacterIndex(model));
  return index;
}

int32_t StyleDestination::ReceiveTableStyle(DocumentModel& model) {
  OpenXmlImporter& importer = GetImporter();
  TableStyleCollection& styles = model.TableStyles();
  const int32_t index = TakeStyle<TableStyleCollection, TableStyle>(model, styles, importer.defaultTableStyleProcessed_);
  TableStyle& style = *styles[index];
  ReceiveCommon(style);
  const OpenXmlTableFormattingInfo& info = *formatting_;
  // The normal table style carries the document's default cell margins and nothing else worth taking.
  bool takeTable = true;
  // For the collection's default table style, the table record is taken only when it sets at least
  // one of the four margins. Once one side is found, the "||" keeps takeTable true. Example: a
  // default style with only a top margin sets takeTable, and the whole table record, margins and
  // all, is taken.
  if (style.StyleName() == TableStyleCollection::kDefaultStyleName) {
    takeTable = false;
    for (TableBorderKind side :
         {TableBorderKind::Top, TableBorderKind::Left, TableBorderKind::Bottom, TableBorderKind::Right})
      takeTable = takeTable || info.table.Uses(TableMarginOption(side));
  }
  // When the record is skipped, the style keeps the table properties it already had.
  if (takeTable) style.TableProperties().Owner().SetPropertiesIndex(TablePropertiesTraits::GetItemIndex(model, info.table));
  style.TableRowProperties().Owner().SetPropertiesIndex(TableRowPropertiesTraits::GetItemIndex(model, info.row));
  style.TableCellProperties().Owner().SetPropertiesIndex(TableCellPropertiesTraits::GetItemIndex(model, info.cell));
  style.CharacterProperties().Owner().SetPropertiesIndex(CharacterIndex(model));
  style.ParagraphProperties().Owner().SetPropertiesIndex(ParagraphIndex(model));
  style.Tabs().Owner().SetPropertiesIndex(TabsIndex(model));
  // Parts are applied in file order. Two parts of the same type reach the same conditional style,
  // so the later one's indices overwrite the earlier one's.
  for (auto& [type, part] : conditionals_) {
    TableConditionalStyle& conditional = style.GetConditionalStyle(type);
    conditional.TableCellProperties().Owner().SetPropertiesIndex(TableCellPropertiesTraits::GetItemIndex(model, part->cell));
    conditional.TableRowProperties().Owner().SetPropertiesIndex(TableRowPropertiesTraits::GetItemIndex(model, part->row));
    conditional.TableProperties().Owner().SetPropertiesIndex(TablePropertiesTraits::GetItemIndex(model, part->table));
    conditional.CharacterProperties().Owner().SetPropertiesIndex(
        CharacterPropertiesTraits::GetItemIndex(model, part->character));
    conditional.ParagraphProperties().Owner().SetPropertiesIndex(
        ParagraphPropertiesTraits::GetItemIndex(model, part->paragraph));
    conditional.Tabs().Owner().SetPropertiesIndex(TabPropertiesTraits::GetItemIndex(model, part->tabs));
  }
  return index;
}

int32_t StyleDestination::ReceiveTableCellStyle(DocumentModel& model) {
  TableCellStyleCollection& styles = model.TableCellStyles();
  // Table-cell styles have no default flag of their own to track.
  bool noDefault = true;
  const int32_t index = TakeStyle<TableCellStyleCollection, TableCellStyle>(model, styles, noDefault);
  TableCellStyle& style = *styles[index];
  ReceiveCommon(style);
  style.TableCellProperties().Owner().SetPropertiesIndex(TableCellPropertiesTraits::GetItemIndex(model, formatting_->cell));
  style.CharacterProperties().Owner().SetPropertiesIndex(CharacterIndex(model));
  return index;
}

int32_t StyleDestination::ReceiveNumberingStyle(DocumentModel&) {
  // A numbering style is handed to the importer by name alone, and the index it returns is
  // recorded. The formatting collected for it is not applied here.
  return GetImporter().TakeNumberingStyle(Name());
}

void StyleDestination::ProcessElementClose(XmlReader&) {
  // Some writers leave the id out; paragraphs still name the style, by its name. Dropping it would
  // lose its formatting wherever it is used.
  if (styleId_.empty() && name_) styleId_ = platform::Utf16ToUtf8(*name_);
  // A style with neither id nor name leaves no trace: nothing is added to the model or to the
  // style infos.
  if (styleId_.empty()) return;
  OpenXmlImporter& importer = GetImporter();
  DocumentModel& model = *importer.GetDocumentModel();

  // Each kind of style has its own collection and its own list of infos. The two are chosen
  // together so that the info's index points into the right collection.
  std::vector<OpenXmlStyleInfo>* infos = nullptr;
  int32_t index = -1;
  if (type_ == "paragraph") {
    index = ReceiveParagraphStyle(model);
    infos = &importer.ParagraphStyleInfos();
  } else if (type_ == "character") {
    index = ReceiveCharacterStyle(model);
    infos = &importer.CharacterStyleInfos();
  } else if (type_ == "table") {
    index = ReceiveTableStyle(model);
    infos = &importer.TableStyleInfos();
  } else if (type_ == "tableCell") {
    index = ReceiveTableCellStyle(model);
    infos = &importer.TableCellStyleInfos();
  } else if (type_ == "numbering") {
    index = ReceiveNumberingStyle(model);
    infos = &importer.NumberingStyleInfos();
  } else {
    // An unknown type returns before any Receive call, so no style is created or renamed.
    return;
  }
  // The info keeps the ids that link styles to one another, next to the index the style received.
  OpenXmlStyleInfo info;
  info.styleId = styleId_;
  info.parentStyleId = parentId_;
  info.linkedStyleId = linkId_;
  info.nextStyleId = nextId_;
  info.styleIndex = index;
  info.numberingId = numbering_.numberingId;
  // A level left unset is recorded as 0.
  info.listLevelIndex = numbering_.listLevelIndex == ImportInputPosition::kNotGiven ? 0 : numbering_.listLevelIndex;
  infos->push_back(std::move(info));
}

// "rPrDefault": the format's defaults (SetFormatDocumentDefaults), then the file's run properties.
class RunPropertiesDefaultDestination : public ElementDestination {
 public:
  // Reading starts from the current default record, so "rPr" changes only the properties it names.
  // With no "rPr" child, the same record is written back at close.
  explicit RunPropertiesDefaultDestination(OpenXmlImporter* importer) : ElementDestination(importer) {
    DocumentModel& model = *importer->GetDocumentModel();
    formatting_ = CharacterPropertiesTraits::GetItem(model, model.DefaultCharacterProperties().Index());
  }
  void ProcessElementClose(XmlReader&) override {
    DocumentModel& model = *GetImporter().GetDocumentModel();
    // The edited copy is turned into an index and becomes the document's default character
    // properties.
    model.DefaultCharacterProperties().Owner().SetPropertiesIndex(CharacterPropertiesTraits::GetItemIndex(model, formatting_));
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"rPr",
         [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
           return new RunPropertiesBaseDestination(&i, static_cast<RunPropertiesDefaultDestination&>(p).formatting_);
         }},
    };
    return table;
  }

 private:
  CharacterFormattingBase formatting_;
};

// "pPrDefault": the format's defaults (SetFormatDocumentDefaults), then the file's properties.
class ParagraphPropertiesDefaultDestination : public ElementDestination {
 public:
  // As for the run defaults, reading starts from the current record, so "pPr" overrides only what
  // it names.
  explicit ParagraphPropertiesDefaultDestination(OpenXmlImporter* importer) : ElementDestination(importer) {
    DocumentModel& model = *importer->GetDocumentModel();
    formatting_ = ParagraphPropertiesTraits::GetItem(model, model.DefaultParagraphProperties().Index());
  }
  void ProcessElementClose(XmlReader&) override {
    DocumentModel& model = *GetImporter().GetDocumentModel();
    model.DefaultParagraphProperties().Owner().SetPropertiesIndex(
        ParagraphPropertiesTraits::GetItemIndex(model, formatting_));
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"pPr",
         [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
           auto& self = static_cast<ParagraphPropertiesDefaultDestination&>(p);
           return new ParagraphPropertiesBaseDestination(&i, self.formatting_, self.tabs_);
         }},
    };
    return table;
  }

 private:
  ParagraphFormattingBase formatting_;
  // The defaults have no tab stops of their own; stops given here are read and dropped.
  TabFormattingInfo tabs_;
};

class DocumentDefaultsDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  // A "docDefaults" element hands each of its two children to its own destination. Each one writes
  // its result into the model when that child closes.
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"rPrDefault",
         [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* { return new RunPropertiesDefaultDestination(&i); }},
        {"pPrDefault",
         [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* {
           return new ParagraphPropertiesDefaultDestination(&i);
         }},
    };
    return table;
  }
};

class StylesDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  // Entry point of the styles part. A new StyleDestination is created for each "style" element, so
  // no per-style state carries over from one style to the next. Default slots are the exception:
  // those flags live on the importer.
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"docDefaults",
         [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* { return new DocumentDefaultsDestination(&i); }},
        {"style", [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* { return new StyleDestination(&i); }},
    };
    return table;
  }
};

}  // namespace

// Each record is copied from the model, edited and re-indexed, so properties other than those set
// here are kept. The font size is given doubled: a value of 20 stands for a size of 10.
void SetFormatDocumentDefaults(DocumentModel& model) {
  CharacterFormattingBase character =
      CharacterPropertiesTraits::GetItem(model, model.DefaultCharacterProperties().Index());
  character.SetFontName(u"Times New Roman");
  character.SetDoubleFontSize(20);
  model.DefaultCharacterProperties().Owner().SetPropertiesIndex(
      CharacterPropertiesTraits::GetItemIndex(model, character));
  ParagraphFormattingBase paragraph =
      ParagraphPropertiesTraits::GetItem(model, model.DefaultParagraphProperties().Index());
  // Single line spacing with no space before or after is set explicitly, so these values do not
  // depend on what the model's default record held before.
  paragraph.SetLineSpacingType(ParagraphLineSpacing::Single);
  paragraph.SetSpacingBefore(0);
  paragraph.SetSpacingAfter(0);
  model.DefaultParagraphProperties().Owner().SetPropertiesIndex(
      ParagraphPropertiesTraits::GetItemIndex(model, paragraph));
}

// Returns a new StylesDestination bound to the importer; it hands "docDefaults" and each "style"
// child to their own destinations.
Destination* CreateStylesDestination(OpenXmlImporter& importer) { return new StylesDestination(&importer); }

// Maps the spellings of "tblStylePr"'s "type" attribute to conditional parts; OnConditional reads
// through it. The dictionary is built once, on first use.
const MLDictionary<ConditionalTableStyleFormattingType>& ConditionalTableStyleFormattingTypeTable() {
  using T = ConditionalTableStyleFormattingType;
  static const MLDictionary<T> table{
      {"wholeTable", T::WholeTable},       {"firstRow", T::FirstRow},
      {"lastRow", T::LastRow},             {"firstCol", T::FirstColumn},
      {"lastCol", T::LastColumn},          {"band1Vert", T::OddColumnBanding},
      {"band2Vert", T::EvenColumnBanding}, {"band1Horz", T::OddRowBanding},
      {"band2Horz", T::EvenRowBanding},    {"neCell", T::TopRightCell},
      {"nwCell", T::TopLeftCell},          {"seCell", T::BottomRightCell},
      {"swCell", T::BottomLeftCell},
  };
  return table;
}

}  // namespace zeda::docx
