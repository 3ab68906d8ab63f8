// Run and paragraph properties, and the value tables every part of the reader shares.
#include <algorithm>
#include <cctype>

#include "formats/docx/OpenXmlDestinations.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/ReaderValues.h"
#include "model/formatting/UnitConverter.h"
#include "model/sections/SectionInfos.h"
#include "model/styles/Styles.h"

namespace zeda::docx {

namespace {

using Handler = ElementHandler;

std::string LowerFirst(std::string_view name) {
  std::string out(name);
  if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace

// --- Value tables ---------------------------------------------------------------------------------

const MLDictionary<ShadingPattern>& ShadingPatternTable() {
  using P = ShadingPattern;
  static const MLDictionary<P> table{
      {"clear", P::Clear}, {"diagCross", P::DiagCross}, {"diagStripe", P::DiagStripe}, {"horzCross", P::HorzCross},
      {"horzStripe", P::HorzStripe}, {"nil", P::Nil}, {"pct5", P::Pct5}, {"pct10", P::Pct10}, {"pct12", P::Pct12},
      {"pct15", P::Pct15}, {"pct20", P::Pct20}, {"pct25", P::Pct25}, {"pct30", P::Pct30}, {"pct35", P::Pct35},
      {"pct37", P::Pct37}, {"pct40", P::Pct40}, {"pct45", P::Pct45}, {"pct50", P::Pct50}, {"pct55", P::Pct55},
      {"pct60", P::Pct60}, {"pct62", P::Pct62}, {"pct65", P::Pct65}, {"pct70", P::Pct70}, {"pct75", P::Pct75},
      {"pct80", P::Pct80}, {"pct85", P::Pct85}, {"pct87", P::Pct87}, {"pct90", P::Pct90}, {"pct95", P::Pct95},
      {"reverseDiagStripe", P::ReverseDiagStripe}, {"solid", P::Solid}, {"thinDiagCross", P::ThinDiagCross},
      {"thinDiagStripe", P::ThinDiagStripe}, {"thinHorzCross", P::ThinHorzCross},
      {"thinHorzStripe", P::ThinHorzStripe}, {"thinReverseDiagStripe", P::ThinReverseDiagStripe},
      {"thinVertStripe", P::ThinVertStripe}, {"vertStripe", P::VertStripe}};
  return table;
}

const MLDictionary<BorderLineStyle>& BorderLineStyleTable() {
  static const MLDictionary<BorderLineStyle> table = [] {
    // The file's names are the style names with a lower-case first letter; the strings live as long
    // as the table.
    static std::vector<std::string> names;
    names.reserve(BorderLineStyleCount);
    for (int32_t i = 0; i < BorderLineStyleCount; ++i)
      names.push_back(LowerFirst(BorderLineStyleName(static_cast<BorderLineStyle>(i))));
    std::vector<MLDictionary<BorderLineStyle>::Entry> entries;
    for (int32_t i = 0; i < BorderLineStyleCount; ++i)
      entries.push_back({WordProcessingMLValue(names[static_cast<size_t>(i)], names[static_cast<size_t>(i)]),
                         static_cast<BorderLineStyle>(i)});
    return MLDictionary<BorderLineStyle>(std::move(entries));
  }();
  return table;
}

const MLDictionary<TabLeaderType>& TabLeaderTypeTable() {
  static const MLDictionary<TabLeaderType> table{
      {"none", TabLeaderType::None},          {"dot", TabLeaderType::Dots},
      {"middleDot", TabLeaderType::MiddleDots}, {"hyphen", TabLeaderType::Hyphens},
      {"underscore", TabLeaderType::Underline}, {"heavy", TabLeaderType::ThickLine}};
  return table;
}

const MLDictionary<TabAlignmentType>& TabAlignmentTypeTable() {
  static const MLDictionary<TabAlignmentType> table{
      {"left", TabAlignmentType::Left},     {"center", TabAlignmentType::Center},
      {"right", TabAlignmentType::Right},   {"decimal", TabAlignmentType::Decimal},
      {"start", TabAlignmentType::Left},    {"end", TabAlignmentType::Right}};
  return table;
}

const MLDictionary<TextDirection>& TextDirectionTable() {
  static const MLDictionary<TextDirection> table{
      {"lrTb", TextDirection::LeftToRightTopToBottom},
      {"tbRl", TextDirection::TopToBottomRightToLeft},
      {"btLr", TextDirection::BottomToTopLeftToRight},
      {"lrTbV", TextDirection::LeftToRightTopToBottomRotated},
      {"tbRlV", TextDirection::TopToBottomRightToLeftRotated},
      {"tbLrV", TextDirection::TopToBottomLeftToRightRotated}};
  return table;
}

const MLDictionary<ParagraphAlignment>& ParagraphAlignmentTable() {
  using A = ParagraphAlignment;
  static const MLDictionary<A> table{{"left", A::Left},     {"right", A::Right}, {"center", A::Center},
                                     {"both", A::Justify},  {"start", A::Left}, {"end", A::Right},
                                     {"distribute", A::Justify}};
  return table;
}

const MLDictionary<UnderlineType>& UnderlineTypeTable() {
  using U = UnderlineType;
  static const MLDictionary<U> table{
      {"none", U::None},           {"single", U::Single},
      {"double", U::Double},       {"dotted", U::Dotted},
      {"dash", U::Dashed},         {"dashLong", U::LongDashed},
      {"dotDash", U::DashDotted},  {"dotDotDash", U::DashDotDotted},
      {"wavyDouble", U::DoubleWave}, {"wavyHeavy", U::HeavyWave},
      {"dashDotDotHeavy", U::ThickDashDotDotted}, {"dashDotHeavy", U::ThickDashDotted},
      {"dashedHeavy", U::ThickDashed}, {"dottedHeavy", U::ThickDotted},
      {"dashLongHeavy", U::ThickLongDashed}, {"thick", U::ThickSingle},
      {"wave", U::Wave}};
  return table;
}

namespace {

// Density in tenths of a percent; -1 for patterns without one.
int32_t PatternDensity(ShadingPattern pattern) {
  using P = ShadingPattern;
  switch (pattern) {
    case P::Pct5: return 50;
    case P::Pct10: return 100;
    case P::Pct12: return 125;
    case P::Pct15: return 150;
    case P::Pct20: return 200;
    case P::Pct25: return 250;
    case P::Pct30: return 300;
    case P::Pct35: return 350;
    case P::Pct37: return 375;
    case P::Pct40: return 400;
    case P::Pct45: return 450;
    case P::Pct50: return 500;
    case P::Pct55: return 550;
    case P::Pct60: return 600;
    case P::Pct62: return 625;
    case P::Pct65: return 650;
    case P::Pct70: return 700;
    case P::Pct75: return 750;
    case P::Pct80: return 800;
    case P::Pct85: return 850;
    case P::Pct87: return 875;
    case P::Pct90: return 900;
    case P::Pct95: return 950;
    case P::Solid: return 1000;
    default: return -1;
  }
}

uint32_t ColorOrNone(std::optional<std::string_view> text) {
  if (!text || *text == "auto") return EmptyColor;
  auto color = DestinationAndXmlBasedImporter::ParseColor(*text);
  return color ? *color : EmptyColor;
}

}  // namespace

uint32_t GetActualBackColor(std::optional<std::string_view> fill, std::optional<std::string_view> color,
                            ShadingPattern pattern) {
  const bool fillAutomatic = !fill || *fill == "auto" || *fill == "FFFFFF" || *fill == "ffffff";
  const bool colorAutomatic = !color || *color == "auto";
  const int32_t density = PatternDensity(pattern);
  if (pattern != ShadingPattern::Clear && pattern != ShadingPattern::Nil && fillAutomatic && colorAutomatic &&
      density >= 0) {
    const uint32_t c = static_cast<uint32_t>((1000 - density) * 255 / 1000);
    return 0xFF000000u | (c << 16) | (c << 8) | c;
  }
  if (pattern == ShadingPattern::Solid) return ColorOrNone(color);
  return ColorOrNone(fill);
}

OpenXmlBorder ReadBorder(OpenXmlImporter& importer, XmlReader& reader) {
  OpenXmlBorder border;
  border.info = BorderInfo::CreateDefault();
  if (auto style = reader.Attribute("val")) {
    border.styleGiven = true;
    border.info.SetStyle(BorderLineStyleTable().Get(style, BorderLineStyle::None));
  }
  if (auto color = reader.Attribute("color")) {
    border.colorGiven = *color != "auto";
    border.info.SetColor(ColorOrNone(color));
  }
  if (auto frame = reader.Attribute("frame")) {
    border.frameGiven = true;
    border.info.SetFrame(importer.ConvertToBool(*frame));
  }
  if (auto shadow = reader.Attribute("shadow")) {
    border.shadowGiven = true;
    border.info.SetShadow(importer.ConvertToBool(*shadow));
  }
  if (auto space = reader.Attribute("space")) {
    border.spaceGiven = true;
    border.info.SetOffset(std::clamp(DocumentModelUnitTwipsConverter::PointsToTwips(importer.GetIntegerValue(space, 0)), 0, MaxBorderLength));
  }
  if (auto size = reader.Attribute("sz")) {
    border.widthGiven = true;
    // Eighths of a point.
    const int64_t eighths = std::max(importer.GetIntegerValue(size, 0), 0);
    border.info.SetWidth(static_cast<int32_t>(std::min<int64_t>(eighths * 20 / 8, MaxBorderLength)));
  }
  return border;
}

// --- Run properties -------------------------------------------------------------------------------

namespace {

CharacterFormattingBase& RunTarget(Destination& parent) {
  return static_cast<RunPropertiesBaseDestination&>(parent).Formatting();
}

template <bool (CharacterFormattingBase::*Setter)(bool)>
Destination* OnToggle(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  (RunTarget(parent).*Setter)(importer.GetOnOffValue(reader, "val", true));
  return DoneDestination();
}

template <StrikeoutType On>
Destination* OnStrike(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  RunTarget(parent).SetFontStrikeoutType(importer.GetOnOffValue(reader, "val", true) ? On : StrikeoutType::None);
  return DoneDestination();
}

Destination* OnUnderline(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  CharacterFormattingBase& f = RunTarget(parent);
  auto value = reader.Attribute("val");
  if (!value) {
    f.SetFontUnderlineType(UnderlineType::None);
  } else if (*value == "words") {
    f.SetFontUnderlineType(UnderlineType::Single);
    f.SetUnderlineWordsOnly(true);
  } else {
    f.SetFontUnderlineType(UnderlineTypeTable().Get(value, UnderlineType::Single));
  }
  const uint32_t color = importer.GetColorValue(reader, "color", EmptyColor);
  if (color != EmptyColor) f.SetUnderlineColor(color);
  return DoneDestination();
}

Destination* OnColor(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  auto value = reader.Attribute("val");
  if (!value) return DoneDestination();
  if (*value == "auto") {
    RunTarget(parent).SetForeColor(EmptyColor);
  } else if (auto color = DestinationAndXmlBasedImporter::ParseColor(*value)) {
    RunTarget(parent).SetForeColor(*color);
  }
  return DoneDestination();
}

const MLDictionary<uint32_t>& HighlightTable() {
  static const MLDictionary<uint32_t> table{
      {"none", EmptyColor},           {"black", 0xFF000000u},       {"blue", 0xFF0000FFu},
      {"cyan", 0xFF00FFFFu},          {"darkBlue", 0xFF000080u},    {"darkCyan", 0xFF008080u},
      {"darkGray", 0xFF808080u},      {"darkGreen", 0xFF008000u},   {"darkMagenta", 0xFF800080u},
      {"darkRed", 0xFF800000u},       {"darkYellow", 0xFF808000u},  {"green", 0xFF00FF00u},
      {"lightGray", 0xFFC0C0C0u},     {"magenta", 0xFFFF00FFu},     {"red", 0xFFFF0000u},
      {"white", 0xFFFFFFFFu},         {"yellow", 0xFFFFFF00u}};
  return table;
}

Destination* OnHighlight(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  auto color = HighlightTable().Find(reader.Attribute("val").value_or(""));
  if (color && *color != EmptyColor) RunTarget(parent).SetBackColor(*color);
  return DoneDestination();
}

Destination* OnRunShading(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  CharacterFormattingBase& f = RunTarget(parent);
  auto fill = reader.Attribute("fill");
  auto pattern = reader.Attribute("val");
  if (!fill || (pattern && *pattern != "clear" && *pattern != "nil")) return DoneDestination();
  // Highlighting wins over shading.
  if (f.GetUseBackColor() && f.GetBackColor() != EmptyColor) return DoneDestination();
  if (auto color = DestinationAndXmlBasedImporter::ParseColor(*fill)) f.SetBackColor(*color);
  return DoneDestination();
}

Destination* OnFontSize(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  const int32_t value = importer.GetIntegerValue(reader, "val", 0);
  if (value >= 1) RunTarget(parent).SetDoubleFontSize(reader::DoubleFontSize(value));
  return DoneDestination();
}

Destination* OnVerticalAlign(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  auto value = reader.Attribute("val");
  if (!value) return DoneDestination();
  if (*value == "baseline") RunTarget(parent).SetScript(CharacterFormattingScript::Normal);
  else if (*value == "subscript") RunTarget(parent).SetScript(CharacterFormattingScript::Subscript);
  else if (*value == "superscript") RunTarget(parent).SetScript(CharacterFormattingScript::Superscript);
  return DoneDestination();
}

Destination* OnFonts(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  // A theme font stands in for the named one.
  auto theme = reader.Attribute("asciiTheme");
  if (!theme) theme = reader.Attribute("hAnsiTheme");
  if (theme) {
    const bool eastAsia = theme->ends_with("EastAsia");
    const std::u16string& font =
        theme->starts_with("major") ? (eastAsia ? importer.ThemeMajorEastAsiaFont() : importer.ThemeMajorFont())
        : theme->starts_with("minor") ? (eastAsia ? importer.ThemeMinorEastAsiaFont() : importer.ThemeMinorFont())
                                      : std::u16string();
    if (!font.empty()) {
      RunTarget(parent).SetFontName(font);
      return DoneDestination();
    }
  }
  auto name = reader.Attribute("ascii");
  if (!name) name = reader.Attribute("hAnsi");
  if (!name) name = reader.Attribute("h-ansi");
  if (name && !name->empty()) RunTarget(parent).SetFontName(importer.ToUtf16(*name));
  return DoneDestination();
}

Destination* OnRunStyle(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  auto id = reader.Attribute("val");
  if (!id) return DoneDestination();
  const int32_t index = importer.LookupCharacterStyleIndex(*id);
  if (index < 0) return DoneDestination();
  // The entries of a table of contents are links, and their writers mark them with the hyperlink
  // style; yet they look as the contents styles and their own properties make them, never blue and
  // underlined. The style's look is not theirs; the link stays.
  const auto& styles = importer.GetDocumentModel()->CharacterStyles();
  if (styles[index]->StyleName() == CharacterStyleCollection::kHyperlinkStyleName &&
      importer.InTableOfContentsResult())
    return DoneDestination();
  static_cast<RunPropertiesDestination&>(parent).StyleIndex() = index;
  return DoneDestination();
}

}  // namespace

const ElementHandlerTable& RunPropertiesBaseDestination::BaseTable() {
  static const ElementHandlerTable table{
      {"b", OnToggle<&CharacterFormattingBase::SetFontBold>},
      {"i", OnToggle<&CharacterFormattingBase::SetFontItalic>},
      {"caps", OnToggle<&CharacterFormattingBase::SetAllCaps>},
      {"vanish", OnToggle<&CharacterFormattingBase::SetHidden>},
      {"noProof", OnToggle<&CharacterFormattingBase::SetNoProof>},
      {"strike", OnStrike<StrikeoutType::Single>},
      {"dstrike", OnStrike<StrikeoutType::Double>},
      {"u", OnUnderline},
      {"color", OnColor},
      {"highlight", OnHighlight},
      {"shd", OnRunShading},
      {"sz", OnFontSize},
      {"vertAlign", OnVerticalAlign},
      {"rFonts", OnFonts},
  };
  return table;
}

const ElementHandlerTable& RunPropertiesDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table = [] {
    ElementHandlerTable t = BaseTable();
    t.emplace("rStyle", OnRunStyle);
    return t;
  }();
  return table;
}

const MLDictionary<ParagraphFrameHorizontalRule>& FrameHorizontalRuleTable() {
  using R = ParagraphFrameHorizontalRule;
  static const MLDictionary<R> table{{"auto", R::Auto}, {"atLeast", R::AtLeast}, {"exact", R::Exact}};
  return table;
}

const MLDictionary<ParagraphFrameTextWrapType>& FrameTextWrapTypeTable() {
  using W = ParagraphFrameTextWrapType;
  static const MLDictionary<W> table{{"auto", W::Auto},           {"around", W::Around},   {"none", W::None},
                                     {"notBeside", W::NotBeside}, {"through", W::Through}, {"tight", W::Tight}};
  return table;
}

const MLDictionary<ParagraphFrameVerticalPositionType>& FrameVerticalPositionTypeTable() {
  using V = ParagraphFrameVerticalPositionType;
  static const MLDictionary<V> table{{"margin", V::Margin}, {"page", V::Page}, {"text", V::Paragraph}};
  return table;
}

const MLDictionary<ParagraphFrameHorizontalPositionType>& FrameHorizontalPositionTypeTable() {
  using H = ParagraphFrameHorizontalPositionType;
  static const MLDictionary<H> table{{"margin", H::Margin}, {"page", H::Page}, {"text", H::Column}};
  return table;
}

const MLDictionary<ParagraphFrameHorizontalPositionAlignment>& FrameHorizontalAlignmentTable() {
  using A = ParagraphFrameHorizontalPositionAlignment;
  static const MLDictionary<A> table{
      {"left", A::Left}, {"center", A::Center}, {"right", A::Right}, {"inside", A::Inside}, {"outside", A::Outside}};
  return table;
}

const MLDictionary<ParagraphFrameVerticalPositionAlignment>& FrameVerticalAlignmentTable() {
  using A = ParagraphFrameVerticalPositionAlignment;
  static const MLDictionary<A> table{{"top", A::Top},       {"center", A::Center}, {"bottom", A::Bottom},
                                     {"inline", A::Inline}, {"inside", A::Inside}, {"outside", A::Outside}};
  return table;
}

const MLDictionary<ParagraphFrameDropCap>& FrameDropCapTable() {
  using D = ParagraphFrameDropCap;
  static const MLDictionary<D> table{{"none", D::None}, {"drop", D::Drop}, {"margin", D::Margin}};
  return table;
}

// --- Paragraph properties -------------------------------------------------------------------------

namespace {

ParagraphPropertiesBaseDestination& ParagraphTarget(Destination& parent) {
  return static_cast<ParagraphPropertiesBaseDestination&>(parent);
}

template <bool (ParagraphFormattingBase::*Setter)(bool)>
Destination* OnParagraphToggle(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  (ParagraphTarget(parent).Formatting().*Setter)(importer.GetOnOffValue(reader, "val", true));
  return DoneDestination();
}

Destination* OnSpacing(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  ParagraphFormattingBase& f = ParagraphTarget(parent).Formatting();
  constexpr int32_t notGiven = INT32_MIN;
  int32_t after = importer.GetIntegerValue(reader, "after", notGiven);
  if (after != notGiven) f.SetSpacingAfter(reader::Spacing(after));
  int32_t before = importer.GetIntegerValue(reader, "before", notGiven);
  if (before != notGiven) f.SetSpacingBefore(reader::Spacing(before));
  if (auto v = reader.Attribute("beforeAutospacing")) f.SetBeforeAutoSpacing(importer.ConvertToBool(*v));
  if (auto v = reader.Attribute("afterAutospacing")) f.SetAfterAutoSpacing(importer.ConvertToBool(*v));
  int32_t line = importer.GetIntegerValue(reader, "line", notGiven);
  if (line == notGiven) return DoneDestination();
  if (line <= 0) {
    f.SetLineSpacingType(ParagraphLineSpacing::Single);
    return DoneDestination();
  }
  auto rule = reader.Attribute("lineRule");
  if (rule && (*rule == "atLeast" || *rule == "at-least")) {
    f.SetLineSpacingType(ParagraphLineSpacing::AtLeast);
    f.SetLineSpacing(static_cast<float>(std::min(line, MaxSpacing)));
  } else if (rule && *rule == "exact") {
    f.SetLineSpacingType(ParagraphLineSpacing::Exactly);
    f.SetLineSpacing(static_cast<float>(std::min(line, MaxSpacing)));
  } else if (line == 240) {
    f.SetLineSpacingType(ParagraphLineSpacing::Single);
  } else if (line == 360) {
    f.SetLineSpacingType(ParagraphLineSpacing::Sesquialteral);
  } else if (line == 480) {
    f.SetLineSpacingType(ParagraphLineSpacing::Double);
  } else {
    f.SetLineSpacingType(ParagraphLineSpacing::Multiple);
    f.SetLineSpacing(reader::LineSpacing(line / 240.0));
  }
  return DoneDestination();
}

Destination* OnIndent(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  ParagraphFormattingBase& f = ParagraphTarget(parent).Formatting();
  constexpr int32_t notGiven = INT32_MIN;
  auto read = [&](std::string_view a, std::string_view b) {
    auto text = reader.Attribute(a);
    if (!text && !b.empty()) text = reader.Attribute(b);
    return importer.GetIntegerValue(text, notGiven);
  };
  int32_t left = read("left", "start");
  if (left != notGiven) f.SetLeftIndent(reader::Indent(left));
  int32_t right = read("right", "end");
  if (right != notGiven) f.SetRightIndent(reader::Indent(right));
  int32_t firstLine = read("firstLine", "first-line");
  if (firstLine != notGiven) {
    f.SetFirstLineIndentType(firstLine > 0   ? ParagraphFirstLineIndent::Indented
                             : firstLine < 0 ? ParagraphFirstLineIndent::Hanging
                                             : ParagraphFirstLineIndent::None);
    f.SetFirstLineIndent(reader::Indent(std::abs(static_cast<int64_t>(firstLine))));
  }
  int32_t hanging = read("hanging", "");
  if (hanging != notGiven) {
    f.SetFirstLineIndentType(ParagraphFirstLineIndent::Hanging);
    f.SetFirstLineIndent(reader::Indent(std::abs(static_cast<int64_t>(hanging))));
  }
  return DoneDestination();
}

Destination* OnJustification(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  auto value = reader.Attribute("val");
  if (value) ParagraphTarget(parent).Formatting().SetAlignment(ParagraphAlignmentTable().Get(value, ParagraphAlignment::Left));
  return DoneDestination();
}

Destination* OnOutlineLevel(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  const int32_t value = importer.GetIntegerValue(reader, "val", -1);
  ParagraphTarget(parent).Formatting().SetOutlineLevel(value >= 0 && value <= 8 ? value + 1 : 0);
  return DoneDestination();
}

Destination* OnParagraphShading(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  auto pattern = ShadingPatternTable().Get(reader.Attribute("val"), ShadingPattern::Clear);
  ParagraphTarget(parent).Formatting().SetBackColor(
      GetActualBackColor(reader.Attribute("fill"), reader.Attribute("color"), pattern));
  return DoneDestination();
}

class TabsDestination : public ElementDestination {
 public:
  TabsDestination(OpenXmlImporter* importer, TabFormattingInfo& tabs) : ElementDestination(importer), tabs_(tabs) {}

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{{"tab", [](OpenXmlImporter& importer, XmlReader& reader,
                                                      Destination& parent) -> Destination* {
      const auto& leaders = TabLeaderTypeTable();
      const auto& alignments = TabAlignmentTypeTable();
      const int32_t position = importer.GetIntegerValue(reader, "pos", INT32_MIN);
      if (position == INT32_MIN) return DoneDestination();
      auto value = reader.Attribute("val");
      const bool clear = value && *value == "clear";
      TabInfo tab(reader::Indent(position), alignments.Get(value, TabAlignmentType::Left),
                  leaders.Get(reader.Attribute("leader"), TabLeaderType::None), clear);
      static_cast<TabsDestination&>(parent).tabs_.Add(tab);
      return DoneDestination();
    }}};
    return table;
  }

 private:
  TabFormattingInfo& tabs_;
};

class ParagraphBordersDestination : public ElementDestination {
 public:
  ParagraphBordersDestination(OpenXmlImporter* importer, ParagraphFormattingBase& formatting)
      : ElementDestination(importer), formatting_(formatting) {}

 protected:
  template <bool (ParagraphFormattingBase::*Setter)(const BorderInfo&)>
  static Destination* OnBorder(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
    OpenXmlBorder border = ReadBorder(importer, reader);
    auto& self = static_cast<ParagraphBordersDestination&>(parent);
    const bool nothing = (border.info.Style() == BorderLineStyle::None || !border.styleGiven) && !border.colorGiven &&
                         !border.info.Frame() && !border.info.Shadow();
    if (nothing && !border.spaceGiven && !border.widthGiven) return DoneDestination();
    (self.formatting_.*Setter)(border.info);
    return DoneDestination();
  }
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"top", OnBorder<&ParagraphFormattingBase::SetTopBorder>},
        {"left", OnBorder<&ParagraphFormattingBase::SetLeftBorder>},
        {"start", OnBorder<&ParagraphFormattingBase::SetLeftBorder>},
        {"bottom", OnBorder<&ParagraphFormattingBase::SetBottomBorder>},
        {"right", OnBorder<&ParagraphFormattingBase::SetRightBorder>},
        {"end", OnBorder<&ParagraphFormattingBase::SetRightBorder>},
    };
    return table;
  }

 private:
  ParagraphFormattingBase& formatting_;
};

class NumberingPropertiesDestination : public ElementDestination {
 public:
  NumberingPropertiesDestination(OpenXmlImporter* importer, NumberingReference& numbering)
      : ElementDestination(importer), numbering_(numbering) {}

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"ilvl",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           const int32_t value = importer.GetIntegerValue(reader, "val", -1);
           static_cast<NumberingPropertiesDestination&>(parent).numbering_.listLevelIndex = std::clamp(value, 0, 8);
           return DoneDestination();
         }},
        {"numId",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           const int32_t value = importer.GetIntegerValue(reader, "val", ImportInputPosition::kNotGiven);
           if (value == ImportInputPosition::kNotGiven) return DoneDestination();
           // Zero switches numbering off, also the numbering a style would give.
           static_cast<NumberingPropertiesDestination&>(parent).numbering_.numberingId = value == 0 ? -2 : value;
           return DoneDestination();
         }},
    };
    return table;
  }

 private:
  NumberingReference& numbering_;
};

Destination* OnTabs(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TabsDestination(&importer, ParagraphTarget(parent).Tabs());
}

Destination* OnParagraphBorders(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new ParagraphBordersDestination(&importer, ParagraphTarget(parent).Formatting());
}

// A value outside its table, like an absent attribute, leaves the property as it was.
template <typename E>
void ReadFrameValue(XmlReader& reader, std::string_view name, const MLDictionary<E>& table, E& value,
                    ParagraphFrameFormattingInfo& frame, uint32_t option) {
  auto text = reader.Attribute(name);
  if (!text) return;
  if (auto found = table.Find(*text)) {
    value = *found;
    frame.options |= option;
  }
}

Destination* OnFrameProperties(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  ParagraphFrameFormattingInfo* target = ParagraphTarget(parent).Frame();
  if (!target) return DoneDestination();
  ParagraphFrameFormattingInfo& frame = *target;
  constexpr int32_t notGiven = INT32_MIN;
  const auto length = [&](std::string_view name, int32_t& value, uint32_t option) {
    const int32_t twips = importer.GetIntegerValue(reader.Attribute(name), notGiven);
    if (twips == notGiven) return false;
    value = reader::Indent(twips);
    frame.options |= option;
    return true;
  };
  length("w", frame.width, FrameUseWidth);
  if (length("h", frame.height, FrameUseHeight)) {
    frame.horizontalRule = ParagraphFrameHorizontalRule::AtLeast;
    frame.options |= FrameUseHorizontalRule;
  }
  ReadFrameValue(reader, "hRule", FrameHorizontalRuleTable(), frame.horizontalRule, frame, FrameUseHorizontalRule);
  length("vSpace", frame.verticalPadding, FrameUseVerticalPadding);
  length("hSpace", frame.horizontalPadding, FrameUseHorizontalPadding);
  ReadFrameValue(reader, "wrap", FrameTextWrapTypeTable(), frame.textWrapType, frame, FrameUseTextWrapType);
  ReadFrameValue(reader, "vAnchor", FrameVerticalPositionTypeTable(), frame.verticalPositionType, frame,
                 FrameUseVerticalPositionType);
  ReadFrameValue(reader, "hAnchor", FrameHorizontalPositionTypeTable(), frame.horizontalPositionType, frame,
                 FrameUseHorizontalPositionType);
  length("x", frame.x, FrameUseX);
  length("y", frame.y, FrameUseY);
  ReadFrameValue(reader, "xAlign", FrameHorizontalAlignmentTable(), frame.horizontalPositionAlignment, frame,
                 FrameUseHorizontalPositionAlignment);
  ReadFrameValue(reader, "yAlign", FrameVerticalAlignmentTable(), frame.verticalPositionAlignment, frame,
                 FrameUseVerticalPositionAlignment);
  // Drop caps are frames too; without these a saved drop cap would become a plain framed letter.
  ReadFrameValue(reader, "dropCap", FrameDropCapTable(), frame.dropCap, frame, FrameUseDropCap);
  const int32_t lines = importer.GetIntegerValue(reader.Attribute("lines"), notGiven);
  if (lines != notGiven) {
    frame.dropCapLines = std::clamp(lines, 1, 10);
    frame.options |= FrameUseDropCapLines;
  }
  return DoneDestination();
}

Destination* OnNumberingProperties(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  NumberingReference* numbering = ParagraphTarget(parent).Numbering();
  return numbering ? new NumberingPropertiesDestination(&importer, *numbering) : nullptr;
}

}  // namespace

const ElementHandlerTable& ParagraphPropertiesBaseDestination::BaseTable() {
  static const ElementHandlerTable table{
      {"spacing", OnSpacing},
      {"ind", OnIndent},
      {"suppressAutoHyphens", OnParagraphToggle<&ParagraphFormattingBase::SetSuppressHyphenation>},
      {"suppressLineNumbers", OnParagraphToggle<&ParagraphFormattingBase::SetSuppressLineNumbers>},
      {"supressLineNumbers", OnParagraphToggle<&ParagraphFormattingBase::SetSuppressLineNumbers>},
      {"contextualSpacing", OnParagraphToggle<&ParagraphFormattingBase::SetContextualSpacing>},
      {"pageBreakBefore", OnParagraphToggle<&ParagraphFormattingBase::SetPageBreakBefore>},
      {"keepNext", OnParagraphToggle<&ParagraphFormattingBase::SetKeepWithNext>},
      {"keepLines", OnParagraphToggle<&ParagraphFormattingBase::SetKeepLinesTogether>},
      {"widowControl", OnParagraphToggle<&ParagraphFormattingBase::SetWidowOrphanControl>},
      {"jc", OnJustification},
      {"tabs", OnTabs},
      {"outlineLvl", OnOutlineLevel},
      {"shd", OnParagraphShading},
      {"pBdr", OnParagraphBorders},
      {"framePr", OnFrameProperties},
  };
  return table;
}

const ElementHandlerTable& ParagraphPropertiesBaseDestination::NumberedTable() {
  static const ElementHandlerTable table = [] {
    ElementHandlerTable t = BaseTable();
    t.emplace("numPr", OnNumberingProperties);
    return t;
  }();
  return table;
}

}  // namespace zeda::docx
