/*
 * Renders a loaded DocumentModel as plain text or JSON for inspection, and counts its contents.
 * Each formatting helper yields DumpProperty entries that carry both a text and a JSON form of one
 * value, so both outputs come from the same comparisons. DumpModel walks the main story, inserting
 * the section lines through a callback after the paragraphs, then each referenced header, footer
 * and note, then protection and web-body settings. Paragraph, run and section properties appear as
 * differences from built-in defaults, while styles and list levels show what their use masks set.
 * DumpLists, DumpStyles and CountDocument each read the model on their own.
 */
#include "cli/ModelDump.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <functional>
#include <vector>

#include "cli/Json.h"
#include "model/formatting/DocumentCache.h"
#include "model/document/DocumentModel.h"
#include "model/fields/FieldCalculatorService.h"
#include "model/numbering/NumberingFormat.h"
#include "model/numbering/NumberingLists.h"
#include "model/sections/PaperKind.h"
#include "model/sections/SectionGroups.h"
#include "model/text/PieceTable.h"
#include "model/styles/Styles.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/TableStyles.h"
#include "platform/TextEncoding.h"

namespace zeda::cli {

namespace {

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// Characters a terminal would hide or act on rather than show.
bool IsUnprintable(char16_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029 || ch == 0xFEFF || ch == 0xFFFE ||
         ch == 0xFFFF;
}

std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    // A valid pair is handed to the conversion as two units together, and the low unit is then
    // skipped.
    if (IsHighSurrogate(ch) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += platform::Utf16ToUtf8(text.substr(i, 2));
      ++i;
    } else if (IsHighSurrogate(ch) || IsLowSurrogate(ch) || IsUnprintable(ch)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(ch));
      out += buffer;
    } else if (ch == u'"') {
      out += "\\\"";
    } else if (ch == u'\\') {
      out += "\\\\";
    } else {
      out += platform::Utf16ToUtf8(text.substr(i, 1));
    }
  }
  out += '"';
  return out;
}

// Runs whose text is the content itself; the others stand for one fixed mark character.
bool HasOwnText(RunKind kind) { return kind == RunKind::Text || kind == RunKind::FieldSymbol; }

// The text strictly between two runs: a field's code or result, nested field marks included.
std::u16string TextBetweenRuns(const PieceTable& table, RunIndex first, RunIndex last) {
  // Empty when first is negative or the two runs are adjacent. Otherwise it returns the text from
  // the start of run first+1 to the start of run last, so for runs 4 and 8 it covers runs 5
  // through 7.
  if (first < 0 || last <= first + 1) return {};
  return table.GetText(table.GetRunLogPosition(first + 1), table.GetRunLogPosition(last));
}

// ---- formatting --------------------------------------------------------------------------------

// One property as the dump shows it: `key=text` in the text form, `"key": json` in JSON.
struct DumpProperty {
  // The property name, used by both forms.
  std::string key;
  // Already quoted or formatted for the text form, so PropertiesText appends it unchanged.
  std::string text;
  // The JSON form, which can differ in type from the text: colors and frame values are JSON
  // strings.
  JsonValue json;
};
using DumpProperties = std::vector<DumpProperty>;

// Eight uppercase hex digits after '#', so 0xFF0000FF prints as #FF0000FF.
std::string ColorText(uint32_t color) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%08X", static_cast<unsigned>(color));
  return buffer;
}

// Each of these helpers builds both forms from one value, which keeps the text and JSON output in
// step.
void AddInt(DumpProperties& out, const char* key, int64_t value) {
  out.push_back({key, std::to_string(value), JsonValue(value)});
}
void AddBool(DumpProperties& out, const char* key, bool value) {
  out.push_back({key, value ? "true" : "false", JsonValue(value)});
}
// The name is written bare in the text form and as a JSON string.
void AddName(DumpProperties& out, const char* key, std::string_view name) {
  out.push_back({key, std::string(name), JsonValue(name)});
}
void AddColor(DumpProperties& out, const char* key, uint32_t value) {
  out.push_back({key, ColorText(value), JsonValue(ColorText(value))});
}

// Each name table is indexed by the enum's numeric value, so its entries must stay in the enum's
// declaration order.
std::string_view UnderlineName(UnderlineType type) {
  static constexpr std::string_view names[] = {
      "none", "single", "dotted", "dashed", "dash-dotted", "dash-dot-dotted", "double", "heavy-wave", "long-dashed",
      "thick-single", "thick-dotted", "thick-dashed", "thick-dash-dotted", "thick-dash-dot-dotted",
      "thick-long-dashed", "double-wave", "wave", "dash-small-gap"};
  return names[static_cast<size_t>(type)];
}
std::string_view StrikeoutName(StrikeoutType type) {
  static constexpr std::string_view names[] = {"none", "single", "double"};
  return names[static_cast<size_t>(type)];
}
std::string_view ScriptName(CharacterFormattingScript script) {
  static constexpr std::string_view names[] = {"normal", "subscript", "superscript"};
  return names[static_cast<size_t>(script)];
}
std::string_view AlignmentName(ParagraphAlignment alignment) {
  static constexpr std::string_view names[] = {"left", "right", "center", "justify"};
  return names[static_cast<size_t>(alignment)];
}
std::string_view LineSpacingName(ParagraphLineSpacing type) {
  static constexpr std::string_view names[] = {"single", "sesquialteral", "double", "multiple", "exactly", "at-least"};
  return names[static_cast<size_t>(type)];
}
std::string_view FirstLineIndentName(ParagraphFirstLineIndent type) {
  static constexpr std::string_view names[] = {"none", "indented", "hanging"};
  return names[static_cast<size_t>(type)];
}
std::string_view TabAlignmentName(TabAlignmentType type) {
  static constexpr std::string_view names[] = {"left", "center", "right", "decimal"};
  return names[static_cast<size_t>(type)];
}
std::string_view TabLeaderName(TabLeaderType type) {
  static constexpr std::string_view names[] = {"none",      "dots",       "middle-dots", "hyphens",
                                               "underline", "thick-line", "equal-sign"};
  return names[static_cast<size_t>(type)];
}

// Either every property that differs from `reference`, or (no reference) every property the use
// mask sets.
DumpProperties DescribeCharacter(const CharacterFormattingInfo& info, const CharacterFormattingInfo* reference,
                                   CharacterFormattingOptions options = {CharacterFormattingOptions::RootMask}) {
  // Used two ways. With a reference (the built-in defaults, for paragraphs and runs) it compares
  // against it; with a null reference it reads the options mask of a style's or list level's own
  // properties.
  DumpProperties out;
  // With a reference only `differs` counts; without one only the mask does. A style whose mask has
  // UseFontBold therefore shows bold even when the value equals the default.
  auto show = [&](CharacterFormattingOption use, bool differs) {
    return reference ? differs : options.Has(use);
  };
  using O = CharacterFormattingOption;
  // With no reference, r is info itself, so every `differs` argument is false and has no effect.
  const CharacterFormattingInfo& r = reference ? *reference : info;
  if (show(O::UseFontName, info.GetFontName() != r.GetFontName()))
    out.push_back({"font-name", Quote(info.GetFontName()), JsonValue(info.GetFontName())});
  if (show(O::UseDoubleFontSize, info.GetDoubleFontSize() != r.GetDoubleFontSize()))
    AddInt(out, "double-font-size", info.GetDoubleFontSize());
  if (show(O::UseFontBold, info.GetFontBold() != r.GetFontBold())) AddBool(out, "bold", info.GetFontBold());
  if (show(O::UseFontItalic, info.GetFontItalic() != r.GetFontItalic())) AddBool(out, "italic", info.GetFontItalic());
  if (show(O::UseFontUnderlineType, info.GetFontUnderlineType() != r.GetFontUnderlineType()))
    AddName(out, "underline", UnderlineName(info.GetFontUnderlineType()));
  if (show(O::UseFontStrikeoutType, info.GetFontStrikeoutType() != r.GetFontStrikeoutType()))
    AddName(out, "strikeout", StrikeoutName(info.GetFontStrikeoutType()));
  if (show(O::UseAllCaps, info.GetAllCaps() != r.GetAllCaps())) AddBool(out, "all-caps", info.GetAllCaps());
  if (show(O::UseForeColor, info.GetForeColor() != r.GetForeColor())) AddColor(out, "fore-color", info.GetForeColor());
  if (show(O::UseBackColor, info.GetBackColor() != r.GetBackColor())) AddColor(out, "back-color", info.GetBackColor());
  if (show(O::UseUnderlineColor, info.GetUnderlineColor() != r.GetUnderlineColor()))
    AddColor(out, "underline-color", info.GetUnderlineColor());
  if (show(O::UseStrikeoutColor, info.GetStrikeoutColor() != r.GetStrikeoutColor()))
    AddColor(out, "strikeout-color", info.GetStrikeoutColor());
  if (show(O::UseUnderlineWordsOnly, info.GetUnderlineWordsOnly() != r.GetUnderlineWordsOnly()))
    AddBool(out, "underline-words-only", info.GetUnderlineWordsOnly());
  if (show(O::UseStrikeoutWordsOnly, info.GetStrikeoutWordsOnly() != r.GetStrikeoutWordsOnly()))
    AddBool(out, "strikeout-words-only", info.GetStrikeoutWordsOnly());
  if (show(O::UseScript, info.GetScript() != r.GetScript())) AddName(out, "script", ScriptName(info.GetScript()));
  if (show(O::UseHidden, info.GetHidden() != r.GetHidden())) AddBool(out, "hidden", info.GetHidden());
  if (show(O::UseNoProof, info.GetNoProof() != r.GetNoProof())) AddBool(out, "no-proof", info.GetNoProof());
  return out;
}

// The text form is one comma list of style,width=..,color=#..,offset=..,frame=..,shadow=..; the
// JSON form is an object with the same six fields.
void AddBorder(DumpProperties& out, const char* key, const BorderInfo& border) {
  std::string text = std::string(BorderLineStyleName(border.Style())) + ",width=" + std::to_string(border.Width()) +
                     ",color=" + ColorText(border.Color()) + ",offset=" + std::to_string(border.Offset()) +
                     ",frame=" + (border.Frame() ? "true" : "false") + ",shadow=" + (border.Shadow() ? "true" : "false");
  JsonValue json = JsonValue::MakeObject();
  json.Set("style", BorderLineStyleName(border.Style()));
  json.Set("width", border.Width());
  json.Set("color", ColorText(border.Color()));
  json.Set("offset", border.Offset());
  json.Set("frame", border.Frame());
  json.Set("shadow", border.Shadow());
  out.push_back({key, text, std::move(json)});
}

// Only what the frame states, in a fixed order.
void AddFrame(DumpProperties& out, const ParagraphFrameFormattingInfo& frame) {
  // A frame that states nothing adds no property. Otherwise a single frame property gathers only
  // the fields whose use bit is set, in the fixed order below.
  if (!frame.HasAnyProperty()) return;
  // The enum fields index these tables by numeric value, so each table follows its enum's order.
  static constexpr const char* kRules[] = {"auto", "at-least", "exact"};
  static constexpr const char* kWraps[] = {"auto", "around", "none", "not-beside", "through", "tight"};
  static constexpr const char* kVerticalAnchors[] = {"margin", "page", "paragraph"};
  static constexpr const char* kHorizontalAnchors[] = {"margin", "page", "column"};
  static constexpr const char* kHorizontalAlignments[] = {"none", "left", "center", "right", "inside", "outside"};
  static constexpr const char* kVerticalAlignments[] = {"none", "top", "center", "bottom", "inline", "inside", "outside"};
  std::string text;
  JsonValue json = JsonValue::MakeObject();
  // Adds a field only when its Uses bit is set. The text form joins name:value pairs with commas,
  // and JSON stores every value as a string, numbers included; width 2000 and wrap around alone
  // read width:2000,wrap:around.
  const auto add = [&](uint32_t option, const char* name, const std::string& value) {
    if (!frame.Uses(option)) return;
    if (!text.empty()) text += ",";
    text += std::string(name) + ":" + value;
    json.Set(name, value);
  };
  add(FrameUseWidth, "width", std::to_string(frame.width));
  add(FrameUseHeight, "height", std::to_string(frame.height));
  add(FrameUseHorizontalRule, "height-rule", kRules[static_cast<int>(frame.horizontalRule)]);
  add(FrameUseHorizontalPadding, "horizontal-padding", std::to_string(frame.horizontalPadding));
  add(FrameUseVerticalPadding, "vertical-padding", std::to_string(frame.verticalPadding));
  add(FrameUseTextWrapType, "wrap", kWraps[static_cast<int>(frame.textWrapType)]);
  add(FrameUseVerticalPositionType, "vertical-anchor", kVerticalAnchors[static_cast<int>(frame.verticalPositionType)]);
  add(FrameUseHorizontalPositionType, "horizontal-anchor",
      kHorizontalAnchors[static_cast<int>(frame.horizontalPositionType)]);
  add(FrameUseX, "x", std::to_string(frame.x));
  add(FrameUseY, "y", std::to_string(frame.y));
  add(FrameUseHorizontalPositionAlignment, "x-align",
      kHorizontalAlignments[static_cast<int>(frame.horizontalPositionAlignment)]);
  add(FrameUseVerticalPositionAlignment, "y-align",
      kVerticalAlignments[static_cast<int>(frame.verticalPositionAlignment)]);
  static constexpr const char* kDropCaps[] = {"none", "drop", "margin"};
  add(FrameUseDropCap, "drop-cap", kDropCaps[static_cast<int>(frame.dropCap)]);
  add(FrameUseDropCapLines, "drop-cap-lines", std::to_string(frame.dropCapLines));
  out.push_back({"frame", text, std::move(json)});
}

// Lists every tab, not only differences, as position:alignment:leader, with :deleted appended for
// deleted tabs. A left tab at 720 with no leader reads 720:left:none. JSON writes deleted only
// when it is true, and an empty tab set adds nothing.
void AddTabs(DumpProperties& out, const TabFormattingInfo& tabs) {
  if (tabs.Empty()) return;
  std::string text;
  JsonValue json = JsonValue::MakeArray();
  for (const TabInfo& tab : tabs.Items()) {
    if (!text.empty()) text += ",";
    text += std::to_string(tab.Position()) + ":" + std::string(TabAlignmentName(tab.Alignment())) + ":" +
            std::string(TabLeaderName(tab.Leader()));
    if (tab.Deleted()) text += ":deleted";
    JsonValue& item = json.Push(JsonValue::MakeObject());
    item.Set("position", tab.Position());
    item.Set("alignment", TabAlignmentName(tab.Alignment()));
    item.Set("leader", TabLeaderName(tab.Leader()));
    if (tab.Deleted()) item.Set("deleted", true);
  }
  out.push_back({"tabs", text, std::move(json)});
}

DumpProperties DescribeParagraph(const ParagraphFormattingInfo& info, const ParagraphFormattingInfo* reference,
                                   ParagraphFormattingOptions options = {ParagraphFormattingOptions::RootMask}) {
  DumpProperties out;
  // The same reference-or-mask rule as DescribeCharacter.
  auto show = [&](ParagraphFormattingOption use, bool differs) { return reference ? differs : options.Has(use); };
  using O = ParagraphFormattingOption;
  const ParagraphFormattingInfo& r = reference ? *reference : info;
  if (show(O::UseAlignment, info.GetAlignment() != r.GetAlignment()))
    AddName(out, "alignment", AlignmentName(info.GetAlignment()));
  if (show(O::UseLeftIndent, info.GetLeftIndent() != r.GetLeftIndent())) AddInt(out, "left-indent", info.GetLeftIndent());
  if (show(O::UseRightIndent, info.GetRightIndent() != r.GetRightIndent()))
    AddInt(out, "right-indent", info.GetRightIndent());
  // Type and amount share UseFirstLineIndent. The amount is compared and printed only when the
  // type is not None, so an indent of 360 stored under type None shows nothing when the default is
  // also None.
  if (show(O::UseFirstLineIndent, info.GetFirstLineIndentType() != r.GetFirstLineIndentType() ||
                                      (info.GetFirstLineIndentType() != ParagraphFirstLineIndent::None &&
                                       info.GetFirstLineIndent() != r.GetFirstLineIndent()))) {
    AddName(out, "first-line-indent-type", FirstLineIndentName(info.GetFirstLineIndentType()));
    if (info.GetFirstLineIndentType() != ParagraphFirstLineIndent::None)
      AddInt(out, "first-line-indent", info.GetFirstLineIndent());
  }
  if (show(O::UseSpacingBefore, info.GetSpacingBefore() != r.GetSpacingBefore()))
    AddInt(out, "spacing-before", info.GetSpacingBefore());
  if (show(O::UseSpacingAfter, info.GetSpacingAfter() != r.GetSpacingAfter()))
    AddInt(out, "spacing-after", info.GetSpacingAfter());
  // In the same way, the spacing value counts only for types that use one, as
  // LineSpacingTypeUsesValue decides.
  const bool usesValue = LineSpacingTypeUsesValue(info.GetLineSpacingType());
  if (show(O::UseLineSpacing, info.GetLineSpacingType() != r.GetLineSpacingType() ||
                                  (usesValue && info.GetLineSpacing() != r.GetLineSpacing()))) {
    AddName(out, "line-spacing-type", LineSpacingName(info.GetLineSpacingType()));
    if (usesValue) {
      // The JSON number is parsed back from the same shortest text, so both forms carry the same
      // digits.
      const std::string text = FormatShortest(info.GetLineSpacing());
      out.push_back({"line-spacing", text, JsonValue(std::stod(text))});
    }
  }
// Expands to one show/AddBool test for a boolean property whose option and getter share the
// macro's Name.
#define ZEDA_FLAG(Name, key)                                                  \
  if (show(O::Use##Name, info.Get##Name() != r.Get##Name())) AddBool(out, key, info.Get##Name());
  ZEDA_FLAG(SuppressHyphenation, "suppress-hyphenation")
  ZEDA_FLAG(SuppressLineNumbers, "suppress-line-numbers")
  ZEDA_FLAG(ContextualSpacing, "contextual-spacing")
  ZEDA_FLAG(PageBreakBefore, "page-break-before")
  ZEDA_FLAG(BeforeAutoSpacing, "before-auto-spacing")
  ZEDA_FLAG(AfterAutoSpacing, "after-auto-spacing")
  ZEDA_FLAG(KeepWithNext, "keep-with-next")
  ZEDA_FLAG(KeepLinesTogether, "keep-lines-together")
  ZEDA_FLAG(WidowOrphanControl, "widow-orphan-control")
#undef ZEDA_FLAG
  if (show(O::UseOutlineLevel, info.GetOutlineLevel() != r.GetOutlineLevel()))
    AddInt(out, "outline-level", info.GetOutlineLevel());
  if (show(O::UseBackColor, info.GetBackColor() != r.GetBackColor())) AddColor(out, "back-color", info.GetBackColor());
  if (show(O::UseLeftBorder, info.GetLeftBorder() != r.GetLeftBorder())) AddBorder(out, "left-border", info.GetLeftBorder());
  if (show(O::UseRightBorder, info.GetRightBorder() != r.GetRightBorder()))
    AddBorder(out, "right-border", info.GetRightBorder());
  if (show(O::UseTopBorder, info.GetTopBorder() != r.GetTopBorder())) AddBorder(out, "top-border", info.GetTopBorder());
  if (show(O::UseBottomBorder, info.GetBottomBorder() != r.GetBottomBorder()))
    AddBorder(out, "bottom-border", info.GetBottomBorder());
  return out;
}

// Each property is preceded by a space, so the result can be appended straight after a line's
// head; an empty list adds nothing.
std::string PropertiesText(const DumpProperties& properties) {
  std::string out;
  for (const DumpProperty& p : properties) out += " " + p.key + "=" + p.text;
  return out;
}

// Members keep the list's order, so both forms list properties in the same order.
JsonValue PropertiesJson(const DumpProperties& properties) {
  JsonValue object = JsonValue::MakeObject();
  for (const DumpProperty& p : properties) object.Set(p.key, p.json);
  return object;
}

// The effective formatting compared with the built-in defaults, so that a document whose defaults
// differ shows that difference on every paragraph and run.
const CharacterFormattingInfo& DefaultCharacterInfo() {
  // Built once on first use and shared by every later call, as is the paragraph default below.
  static const CharacterFormattingInfo info = CharacterFormattingInfo::CreateDefault();
  return info;
}
const ParagraphFormattingInfo& DefaultParagraphInfo() {
  static const ParagraphFormattingInfo info = ParagraphFormattingInfo::CreateDefault();
  return info;
}

DumpProperties ParagraphDifferences(const Paragraph& paragraph) {
  // Compares the merged paragraph properties with the defaults, then adds every tab, then the
  // frame when the paragraph has one. The frame is looked up by its index in the document's frame
  // formatting cache.
  DumpProperties out = DescribeParagraph(paragraph.GetMergedParagraphProperties().info, &DefaultParagraphInfo());
  AddTabs(out, paragraph.GetTabs());
  if (paragraph.HasFrameProperties())
    AddFrame(out, paragraph.GetPieceTable()->GetDocumentModel()->Cache().ParagraphFrameFormattingCache()[
                      paragraph.FramePropertiesIndex()]);
  return out;
}

DumpProperties CharacterDifferences(const TextRunBase& run) {
  // Compares the effective run formatting with the defaults; a run that matches them gets an empty
  // list.
  return DescribeCharacter(run.GetMergedCharacterProperties().info, &DefaultCharacterInfo());
}

template <typename TStyle>
std::u16string StyleNameAt(const StyleCollectionBase<TStyle>& styles, int32_t index) {
  // An index outside the collection, negative included, gives an empty name.
  return index >= 0 && index < styles.Count() ? styles[index]->StyleName() : u"";
}

}  // namespace

std::string_view RunKindName(RunKind kind) noexcept {
  // A value outside the switch falls through to unknown.
  switch (kind) {
    case RunKind::Text: return "text";
    case RunKind::FieldCodeStart: return "field-code-start";
    case RunKind::FieldCodeEnd: return "field-code-end";
    case RunKind::FieldResultEnd: return "field-result-end";
    case RunKind::FieldSymbol: return "field-symbol";
    case RunKind::Separator: return "separator";
    case RunKind::LayoutDependentText: return "layout-dependent-text";
    case RunKind::FootNote: return "footnote";
    case RunKind::EndNote: return "endnote";
    case RunKind::Paragraph: return "paragraph-mark";
    case RunKind::Section: return "section-mark";
    case RunKind::InlinePicture: return "inline-picture";
    case RunKind::InlineCustomObject: return "inline-custom-object";
    case RunKind::FloatingObjectAnchor: return "floating-object-anchor";
    case RunKind::LineNumberCommon: return "line-number-common";
  }
  return "unknown";
}

namespace {

std::string ListText(const Paragraph& paragraph) {
  // There are three cases. A paragraph in a list shows its list index, level and rendered number.
  // One whose own list index is the no-numbering marker shows list=none. Any other shows nothing.
  if (paragraph.IsInList())
    return " list=" + std::to_string(paragraph.GetNumberingListIndex()) + " level=" +
           std::to_string(paragraph.GetListLevelIndex()) + " number=" + Quote(paragraph.GetNumberingListText());
  return paragraph.GetOwnNumberingListIndex() == NumberingListIndexNoNumberingList ? " list=none" : "";
}

// ---- tables ------------------------------------------------------------------------------------

template <size_t N>
std::string_view EnumName(const std::string_view (&names)[N], size_t value) {
  // A bounds-checked lookup: a value past the end of the table gives unknown.
  return value < N ? names[value] : std::string_view("unknown");
}


std::string_view WidthUnitTypeName(WidthUnitType type) {
  static constexpr std::string_view names[] = {"nil", "auto", "fiftieths-of-percent", "model-units"};
  return EnumName(names, static_cast<size_t>(type));
}
std::string_view HeightUnitTypeName(HeightUnitType type) {
  static constexpr std::string_view names[] = {"minimum", "auto", "exact"};
  return EnumName(names, static_cast<size_t>(type));
}
std::string_view MergingStateName(MergingState state) {
  static constexpr std::string_view names[] = {"none", "continue", "restart"};
  return EnumName(names, static_cast<size_t>(state));
}

// A cell is named by where it is, never by address: table index, row index, index in the row.
std::string CellAddressText(const TableCell& cell) {
  return std::to_string(cell.GetTable()->GetIndex()) + ":" + std::to_string(cell.GetRow()->GetIndex()) + ":" +
         std::to_string(cell.GetIndexInRow());
}
JsonValue CellAddressJson(const TableCell& cell) {
  JsonValue out = JsonValue::MakeObject();
  out.Set("table", cell.GetTable()->GetIndex());
  out.Set("row", cell.GetRow()->GetIndex());
  out.Set("cell", cell.GetIndexInRow());
  return out;
}

std::string RangeText(ParagraphIndex first, ParagraphIndex last) {
  // Prints both ends as given, for example 3..7.
  return std::to_string(first) + ".." + std::to_string(last);
}

// The innermost cell holding the paragraph.
const TableCell* CellOf(const PieceTable& table, ParagraphIndex p) {
  // A story with no tables gives nullptr without querying the table collection.
  return table.MyTables().Empty() ? nullptr : table.MyTables().GetCell(p);
}

// Writes each table at `indent`, its rows two spaces deeper and its cells four deeper, in
// collection order. A top-level table has parent none; a nested one names its parent cell by
// position. The style appears as its index, then its quoted name.
void DumpTablesText(const DocumentModel& model, const PieceTable& pieceTable, const std::string& indent,
                    std::string& out) {
  for (const auto& table : pieceTable.Tables()) {
    out += indent + "table " + std::to_string(table->GetIndex()) + " paragraphs " +
           RangeText(table->GetStartParagraphIndex(), table->GetEndParagraphIndex()) + " level " +
           std::to_string(table->GetNestedLevel()) + " parent " +
           (table->GetParentCell() ? CellAddressText(*table->GetParentCell()) : std::string("none")) + " style " +
           std::to_string(table->GetStyleIndex()) + " " + Quote(StyleNameAt(model.TableStyles(), table->GetStyleIndex())) +
           "\n";
    for (const auto& row : table->Rows()) {
      const HeightUnitInfo height = row->GetHeight();
      out += indent + "  row " + std::to_string(row->GetIndex()) + " paragraphs " +
             RangeText(row->GetStartParagraphIndex(), row->GetEndParagraphIndex()) + " grid-before " +
             std::to_string(row->GetGridBefore()) + " grid-after " + std::to_string(row->GetGridAfter()) + " height " +
             std::string(HeightUnitTypeName(height.type)) + ":" + std::to_string(height.value) + "\n";
      for (const auto& cell : row->Cells()) {
        const WidthUnitInfo width = cell->GetPreferredWidth();
        out += indent + "    cell " + std::to_string(cell->GetIndexInRow()) + " paragraphs " +
               RangeText(cell->GetStartParagraphIndex(), cell->GetEndParagraphIndex()) + " column " +
               std::to_string(cell->GetStartColumnIndexConsiderRowGrid()) + " span " +
               std::to_string(cell->GetColumnSpan()) + " vertical-merging " +
               std::string(MergingStateName(cell->GetVerticalMerging())) + " width " +
               std::string(WidthUnitTypeName(width.type)) + ":" + std::to_string(width.value) + "\n";
      }
    }
  }
}

// The JSON counterpart: the same tables, rows and cells in a tables array on root, with a null
// parentCell for top-level tables.
void DumpTablesJson(const DocumentModel& model, const PieceTable& pieceTable, JsonValue& root) {
  JsonValue& tableList = root.Set("tables", JsonValue::MakeArray());
  for (const auto& table : pieceTable.Tables()) {
    JsonValue& item = tableList.Push(JsonValue::MakeObject());
    item.Set("index", table->GetIndex());
    item.Set("firstParagraph", table->GetStartParagraphIndex());
    item.Set("lastParagraph", table->GetEndParagraphIndex());
    item.Set("nestedLevel", table->GetNestedLevel());
    item.Set("parentCell", table->GetParentCell() ? CellAddressJson(*table->GetParentCell()) : JsonValue());
    item.Set("style", table->GetStyleIndex());
    item.Set("styleName", StyleNameAt(model.TableStyles(), table->GetStyleIndex()));
    JsonValue& rowList = item.Set("rows", JsonValue::MakeArray());
    for (const auto& row : table->Rows()) {
      JsonValue& rowItem = rowList.Push(JsonValue::MakeObject());
      rowItem.Set("index", row->GetIndex());
      rowItem.Set("firstParagraph", row->GetStartParagraphIndex());
      rowItem.Set("lastParagraph", row->GetEndParagraphIndex());
      rowItem.Set("gridBefore", row->GetGridBefore());
      rowItem.Set("gridAfter", row->GetGridAfter());
      JsonValue& height = rowItem.Set("height", JsonValue::MakeObject());
      height.Set("type", HeightUnitTypeName(row->GetHeight().type));
      height.Set("value", row->GetHeight().value);
      JsonValue& cellList = rowItem.Set("cells", JsonValue::MakeArray());
      for (const auto& cell : row->Cells()) {
        JsonValue& cellItem = cellList.Push(JsonValue::MakeObject());
        cellItem.Set("index", cell->GetIndexInRow());
        cellItem.Set("firstParagraph", cell->GetStartParagraphIndex());
        cellItem.Set("lastParagraph", cell->GetEndParagraphIndex());
        cellItem.Set("startColumn", cell->GetStartColumnIndexConsiderRowGrid());
        cellItem.Set("columnSpan", cell->GetColumnSpan());
        cellItem.Set("verticalMerging", MergingStateName(cell->GetVerticalMerging()));
        const WidthUnitInfo width = cell->GetPreferredWidth();
        JsonValue& widthItem = cellItem.Set("preferredWidth", JsonValue::MakeObject());
        widthItem.Set("type", WidthUnitTypeName(width.type));
        widthItem.Set("value", width.value);
      }
    }
  }
}

// What a field's code says: its type word, arguments and switches as the calculated field of
// its type reads them (the raw words for types that are not calculated), and where its result is.
struct FieldSummary {
  // The first token of the code, or empty when the code has no tokens.
  std::string type;
  std::vector<std::string> arguments;
  // Each switch name is paired with its argument, or with nullopt when it has none.
  std::vector<std::pair<std::string, std::optional<std::string>>> switches;
  // Document log positions of the result, from just after the code-end run to the result-end run.
  DocumentLogPosition resultStart = 0;
  DocumentLogPosition resultEnd = 0;
};

// Two scanners read the same code. The first gives the type word and, when parsing fails, the raw
// tokens after it. The second is consumed by CreateAndParse.
FieldSummary SummarizeField(const PieceTable& table, const Field& field) {
  FieldSummary summary;
  // One past the code-end run's position: a code-end run at position 40 gives a resultStart of 41.
  summary.resultStart = table.GetRunLogPosition(field.Code().end) + 1;
  summary.resultEnd = table.GetRunLogPosition(field.Result().end);
  FieldScanner scanner(table, field);
  Token* first = scanner.Scan();
  // An Eof first token means an empty code, which gives an empty type.
  summary.type = first->ActualKind() == TokenKind::Eof ? "" : platform::Utf16ToUtf8(first->Value());
  FieldScanner parser(table, field);
  // CreateAndParse takes a mutable PieceTable, hence the cast.
  auto parsed = FieldCalculatorService::CreateAndParse(parser, const_cast<PieceTable&>(table));
  if (!parsed) {
    // When no calculated field is produced, the first scanner continues after the type word, so
    // the type is not repeated. Switch tokens become switches without arguments, and all other
    // tokens become arguments.
    for (Token* token = scanner.Scan(); token->ActualKind() != TokenKind::Eof; token = scanner.Scan()) {
      if (IsSwitchToken(token->ActualKind())) summary.switches.emplace_back(platform::Utf16ToUtf8(token->Value()), std::nullopt);
      else summary.arguments.push_back(platform::Utf16ToUtf8(token->Value()));
    }
    return summary;
  }
  // For a calculated type, arguments and switches are taken as the parsed field holds them.
  for (const auto& argument : parsed->Switches().Arguments()) summary.arguments.push_back(platform::Utf16ToUtf8(argument.value));
  // Adds one entry per element of a switch's argument list; a null element gives the switch with
  // no argument.
  for (const auto& entry : parsed->Switches().Switches())
    for (const auto& argument : entry.arguments)
      summary.switches.emplace_back(platform::Utf16ToUtf8(entry.name),
                                    argument ? std::optional<std::string>(platform::Utf16ToUtf8(argument->value)) : std::nullopt);
  return summary;
}

// A story's permissions by range, then by whom they are for: the order among permissions that start
// together is no property of the document.
std::vector<const RangePermission*> SortedPermissions(const PieceTable& table) {
  // Collects pointers in collection order, then sorts by (start, end, user, group). stable_sort
  // leaves entries with equal keys in collection order. Two permissions on 10..20 for users b and
  // a come out with a first.
  std::vector<const RangePermission*> permissions;
  table.RangePermissions().ForEach([&](const RangePermission& permission) { permissions.push_back(&permission); });
  const auto key = [&](const RangePermission* p) {
    const RangePermissionInfo& info = table.GetRangePermissionInfo(*p);
    return std::make_tuple(p->NormalizedStart(), p->NormalizedEnd(), info.UserName(), info.Group());
  };
  std::stable_sort(permissions.begin(), permissions.end(),
                   [&](const RangePermission* a, const RangePermission* b) { return key(a) < key(b); });
  return permissions;
}

// One story (the main text, a header, a note): its paragraphs with their runs, then its tables,
// fields and bookmarks; every line of the text form behind `indent`.
void DumpStoryText(const DocumentModel& model, const PieceTable& table, const std::string& indent, std::string& out,
                   const std::function<void()>& afterParagraphs = {}) {
  // Each paragraph line holds style, list, cell and paragraph differences. Each run line sits two
  // spaces deeper, with kind, own text, note index, style and run differences. afterParagraphs
  // runs between the paragraphs and the tables, which is where DumpModel places the section lines.
  const auto& paragraphs = table.Paragraphs();
  const auto& runs = table.Runs();
  for (ParagraphIndex p = 0; p < paragraphs.Count(); ++p) {
    const Paragraph* paragraph = paragraphs[p];
    out += indent + "paragraph " + std::to_string(p) + " style " +
           Quote(StyleNameAt(model.ParagraphStyles(), paragraph->ParagraphStyleIndex())) + ListText(*paragraph);
    // The cell is named by table, row and index in row, as CellAddressText does.
    if (const TableCell* cell = CellOf(table, p))
      out += " table=" + std::to_string(cell->GetTable()->GetIndex()) + " row=" +
             std::to_string(cell->GetRow()->GetIndex()) + " cell=" + std::to_string(cell->GetIndexInRow());
    out += PropertiesText(ParagraphDifferences(*paragraph)) + "\n";
    // The run range is inclusive, so the paragraph's last run is dumped too.
    for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r) {
      const TextRunBase* run = runs[r];
      const RunKind kind = run->Kind();
      out += indent + "  ";
      out += RunKindName(kind);
      if (HasOwnText(kind)) out += " " + Quote(table.GetRunText(r));
      // Footnote and endnote runs are cast to FootNoteRunBase to print the index of the note they
      // refer to.
      if (kind == RunKind::FootNote || kind == RunKind::EndNote)
        out += " note " + std::to_string(static_cast<const FootNoteRunBase*>(run)->NoteIndex());
      out += " style " + Quote(StyleNameAt(model.CharacterStyles(), run->CharacterStyleIndex()));
      out += PropertiesText(CharacterDifferences(*run)) + "\n";
    }
  }
  if (afterParagraphs) afterParagraphs();
  DumpTablesText(model, table, indent, out);
  const auto& fields = table.Fields();
  for (int32_t f = 0; f < fields.Count(); ++f) {
    const Field& field = *fields[f];
    // runs a..b..c gives the code-start, code-end and result-end run indices. The code is the text
    // between the first two of these runs, and the result is the text between the last two.
    out += indent + "field " + std::to_string(f) + " runs " + std::to_string(field.Code().start) + ".." +
           std::to_string(field.Code().end) + ".." + std::to_string(field.Result().end) + " code " +
           Quote(TextBetweenRuns(table, field.Code().start, field.Code().end)) + " result " +
           Quote(TextBetweenRuns(table, field.Code().end, field.Result().end));
    const FieldSummary summary = SummarizeField(table, field);
    // The summary strings are UTF-8, so they go back to UTF-16 for Quote to escape.
    out += " type " + Quote(platform::Utf8ToUtf16(summary.type));
    for (const auto& argument : summary.arguments) out += " arg " + Quote(platform::Utf8ToUtf16(argument));
    // The switch name is printed bare; only its argument is quoted.
    for (const auto& [name, argument] : summary.switches) out += " switch " + name + (argument ? "=" + Quote(platform::Utf8ToUtf16(*argument)) : "");
    out += " result-range " + std::to_string(summary.resultStart) + ".." + std::to_string(summary.resultEnd);
    if (field.Locked()) out += " locked";
    if (field.IsCodeView()) out += " code-view";
    out += "\n";
  }
  const auto& bookmarks = table.Bookmarks();
  // Bookmarks are written in collection order with their normalized start..end positions.
  for (int32_t b = 0; b < bookmarks.Count(); ++b) {
    const Bookmark& bookmark = *bookmarks[b];
    out += indent + "bookmark " + Quote(bookmark.Name()) + " " + std::to_string(bookmark.NormalizedStart()) + ".." +
           std::to_string(bookmark.NormalizedEnd()) + "\n";
  }
  // Permissions are written in sorted order. User and group appear only when non-empty, whereas
  // the JSON form always writes both.
  for (const RangePermission* p : SortedPermissions(table)) {
    const RangePermission& permission = *p;
    const RangePermissionInfo& info = table.GetRangePermissionInfo(permission);
    out += indent + "permission " + std::to_string(permission.NormalizedStart()) + ".." +
           std::to_string(permission.NormalizedEnd());
    if (!info.UserName().empty()) out += " user " + Quote(info.UserName());
    if (!info.Group().empty()) out += " group " + Quote(info.Group());
    out += "\n";
  }
}

// Fills root with the story's paragraphs, tables, fields and bookmarks, plus permissions when the
// story has any. For the main story root is the document object; for a side story it is that
// story's item. The tables, fields and bookmarks arrays are present even when empty.
// afterParagraphs runs after paragraphs is set, so its keys land between paragraphs and tables.
void DumpStoryJson(const DocumentModel& model, const PieceTable& table, JsonValue& root,
                   const std::function<void()>& afterParagraphs = {}) {
  const auto& paragraphs = table.Paragraphs();
  const auto& runs = table.Runs();
  JsonValue& paragraphList = root.Set("paragraphs", JsonValue::MakeArray());
  for (ParagraphIndex p = 0; p < paragraphs.Count(); ++p) {
    const Paragraph* paragraph = paragraphs[p];
    JsonValue& paragraphItem = paragraphList.Push(JsonValue::MakeObject());
    paragraphItem.Set("style", StyleNameAt(model.ParagraphStyles(), paragraph->ParagraphStyleIndex()));
    // The same three list cases as ListText; the list key is absent in the third.
    if (paragraph->IsInList()) {
      JsonValue& list = paragraphItem.Set("list", JsonValue::MakeObject());
      list.Set("index", paragraph->GetNumberingListIndex());
      list.Set("level", paragraph->GetListLevelIndex());
      list.Set("number", paragraph->GetNumberingListText());
    } else if (paragraph->GetOwnNumberingListIndex() == NumberingListIndexNoNumberingList) {
      paragraphItem.Set("list", "none");
    }
    if (const TableCell* cell = CellOf(table, p)) paragraphItem.Set("cell", CellAddressJson(*cell));
    paragraphItem.Set("properties", PropertiesJson(ParagraphDifferences(*paragraph)));
    JsonValue& runList = paragraphItem.Set("runs", JsonValue::MakeArray());
    for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r) {
      const TextRunBase* source = runs[r];
      const RunKind kind = source->Kind();
      JsonValue& run = runList.Push(JsonValue::MakeObject());
      run.Set("kind", RunKindName(kind));
      // text is written only for runs whose text is their content.
      if (HasOwnText(kind)) run.Set("text", table.GetRunText(r));
      if (kind == RunKind::FootNote || kind == RunKind::EndNote)
        run.Set("note", static_cast<const FootNoteRunBase*>(source)->NoteIndex());
      run.Set("style", StyleNameAt(model.CharacterStyles(), source->CharacterStyleIndex()));
      run.Set("properties", PropertiesJson(CharacterDifferences(*source)));
    }
  }
  if (afterParagraphs) afterParagraphs();
  DumpTablesJson(model, table, root);
  const auto& fields = table.Fields();
  JsonValue& fieldList = root.Set("fields", JsonValue::MakeArray());
  for (int32_t f = 0; f < fields.Count(); ++f) {
    const Field& field = *fields[f];
    JsonValue& item = fieldList.Push(JsonValue::MakeObject());
    item.Set("codeStart", field.Code().start);
    item.Set("codeEnd", field.Code().end);
    item.Set("resultEnd", field.Result().end);
    item.Set("code", TextBetweenRuns(table, field.Code().start, field.Code().end));
    item.Set("result", TextBetweenRuns(table, field.Code().end, field.Result().end));
    const FieldSummary summary = SummarizeField(table, field);
    item.Set("type", summary.type);
    JsonValue& arguments = item.Set("arguments", JsonValue::MakeArray());
    for (const auto& argument : summary.arguments) arguments.Push(argument);
    JsonValue& switches = item.Set("switches", JsonValue::MakeArray());
    for (const auto& [name, argument] : summary.switches) {
      JsonValue& entry = switches.Push(JsonValue::MakeObject());
      entry.Set("name", name);
      if (argument) entry.Set("argument", *argument);
    }
    item.Set("resultStart", summary.resultStart);
    item.Set("resultEnd", summary.resultEnd);
    item.Set("locked", field.Locked());
    item.Set("codeView", field.IsCodeView());
  }
  const auto& bookmarks = table.Bookmarks();
  JsonValue& bookmarkList = root.Set("bookmarks", JsonValue::MakeArray());
  for (int32_t b = 0; b < bookmarks.Count(); ++b) {
    const Bookmark& bookmark = *bookmarks[b];
    JsonValue& item = bookmarkList.Push(JsonValue::MakeObject());
    item.Set("name", bookmark.Name());
    // The casts select JsonValue's 64-bit integer constructor.
    item.Set("start", static_cast<int64_t>(bookmark.NormalizedStart()));
    item.Set("end", static_cast<int64_t>(bookmark.NormalizedEnd()));
  }
  // Only in stories that have some, so documents without permissions dump as before.
  if (table.RangePermissions().Count() == 0) return;
  JsonValue& permissionList = root.Set("permissions", JsonValue::MakeArray());
  for (const RangePermission* p : SortedPermissions(table)) {
    const RangePermission& permission = *p;
    const RangePermissionInfo& info = table.GetRangePermissionInfo(permission);
    JsonValue& item = permissionList.Push(JsonValue::MakeObject());
    item.Set("start", static_cast<int64_t>(permission.NormalizedStart()));
    item.Set("end", static_cast<int64_t>(permission.NormalizedEnd()));
    item.Set("user", info.UserName());
    item.Set("group", info.Group());
  }
}

// The protection settings, when the document is protected or names a protection type: what a
// writer must carry over for the password to keep working.
bool HasProtection(const DocumentModel& model) {
  // True when enforcement is on or any protection type is named, even without enforcement.
  const DocumentProtectionProperties& protection = model.ProtectionProperties();
  return protection.GetEnforceProtection() || protection.GetProtectionType() != DocumentProtectionType::None;
}

std::string HexText(const std::vector<uint8_t>& bytes) {
  // Two lowercase hex digits per byte, high nibble first: {0x0A, 0xFF} gives 0aff, and no bytes
  // give an empty string.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

DumpProperties ProtectionProperties(const DocumentModel& model) {
  // enforced and type are always written; algorithm, spin count, hash and salt only when a
  // password hash is present.
  const DocumentProtectionProperties& protection = model.ProtectionProperties();
  DumpProperties out;
  AddBool(out, "enforced", protection.GetEnforceProtection());
  // Only ReadOnly has a name here; any other type prints as none.
  AddName(out, "type", protection.GetProtectionType() == DocumentProtectionType::ReadOnly ? "read-only" : "none");
  if (protection.GetPasswordHash().empty()) return out;
  // The algorithm is printed as its numeric enum value.
  AddInt(out, "algorithm", static_cast<int>(protection.GetHashAlgorithmType()));
  AddInt(out, "spin-count", protection.GetHashIterationCount());
  out.push_back({"hash", HexText(protection.GetPasswordHash()), JsonValue(HexText(protection.GetPasswordHash()))});
  out.push_back({"salt", HexText(protection.GetPasswordPrefix()), JsonValue(HexText(protection.GetPasswordPrefix()))});
  return out;
}

// The web page body's margins, which a DOCX carries for the HTML writer.
DumpProperties WebBodyProperties(const DocumentModel& model) {
  // Dereferences the body division; DumpModel calls this only after HasBodyMargins returns true.
  const WebSettingsDivision& body = *model.HtmlSettings().BodyDivision();
  DumpProperties out;
  AddInt(out, "margin-left", body.marginLeft);
  AddInt(out, "margin-right", body.marginRight);
  AddInt(out, "margin-top", body.marginTop);
  AddInt(out, "margin-bottom", body.marginBottom);
  return out;
}

std::string_view HeaderFooterTypeName(HeaderFooterType type) {
  // A value outside the three falls back to odd.
  switch (type) {
    case HeaderFooterType::First: return "first";
    case HeaderFooterType::Odd: return "odd";
    case HeaderFooterType::Even: return "even";
  }
  return "odd";
}

// The fixed order in which the index listings name the three types.
constexpr HeaderFooterType kHeaderFooterTypes[] = {HeaderFooterType::First, HeaderFooterType::Odd,
                                                   HeaderFooterType::Even};

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }


std::string_view RestartName(LineNumberingRestart restart) {
  // The off value is tested first. Every other value indexes the table, and a value past its end
  // gives unknown.
  if (restart == LineNumberingRestartOff) return "off";
  static constexpr std::string_view names[] = {"new-page", "new-section", "continuous"};
  return EnumName(names, static_cast<size_t>(restart));
}

void AddNoteDifferences(DumpProperties& out, const std::string& prefix, const FootNoteInfo& info,
                        const FootNoteInfo& reference) {
  static constexpr std::string_view positions[] = {"bottom-of-page", "below-text", "end-of-document",
                                                   "end-of-section"};
  // Keys get the prefix, as in footnote-position. Each value is printed only when it differs from
  // the reference note defaults.
  auto key = [&](const char* name) { return prefix + name; };
  if (info.Position() != reference.Position())
    out.push_back({key("position"), std::string(EnumName(positions, static_cast<size_t>(info.Position()))),
                   JsonValue(EnumName(positions, static_cast<size_t>(info.Position())))});
  if (info.NumberingFormat() != reference.NumberingFormat()) {
    const std::string name = Utf8(NumberingFormatName(info.NumberingFormat()));
    out.push_back({key("format"), name, JsonValue(name)});
  }
  if (info.NumberingRestartType() != reference.NumberingRestartType())
    out.push_back({key("restart"), std::string(RestartName(info.NumberingRestartType())),
                   JsonValue(RestartName(info.NumberingRestartType()))});
  if (info.StartingNumber() != reference.StartingNumber())
    out.push_back({key("start"), std::to_string(info.StartingNumber()), JsonValue(info.StartingNumber())});
  if (info.CustomMark() != reference.CustomMark())
    out.push_back({key("mark"), Quote(info.CustomMark()), JsonValue(info.CustomMark())});
}

// Section properties that differ from a new document's.
DumpProperties SectionDifferences(const DocumentModel&, const Section& section) {
  // Each group is compared field by field with its CreateDefault value, so a section that matches
  // a new document's layout adds no properties.
  DumpProperties out;
  const PageInfo& page = GetPageInfo(section);
  const PageInfo defaultPage = PageInfo::CreateDefault();
  if (page.Width() != defaultPage.Width()) AddInt(out, "page-width", page.Width());
  if (page.Height() != defaultPage.Height()) AddInt(out, "page-height", page.Height());
  if (page.Landscape() != defaultPage.Landscape()) AddBool(out, "landscape", page.Landscape());
  if (page.PaperKind() != defaultPage.PaperKind())
    AddName(out, "paper", Utf8(PaperSizeCalculator::Name(page.PaperKind())));

  const MarginsInfo& margins = GetMarginsInfo(section);
  const MarginsInfo defaultMargins = MarginsInfo::CreateDefault();
  if (margins.Left() != defaultMargins.Left()) AddInt(out, "margin-left", margins.Left());
  if (margins.Right() != defaultMargins.Right()) AddInt(out, "margin-right", margins.Right());
  if (margins.Top() != defaultMargins.Top()) AddInt(out, "margin-top", margins.Top());
  if (margins.Bottom() != defaultMargins.Bottom()) AddInt(out, "margin-bottom", margins.Bottom());
  if (margins.HeaderOffset() != defaultMargins.HeaderOffset()) AddInt(out, "header-offset", margins.HeaderOffset());
  if (margins.FooterOffset() != defaultMargins.FooterOffset()) AddInt(out, "footer-offset", margins.FooterOffset());
  if (margins.Gutter() != defaultMargins.Gutter()) AddInt(out, "gutter", margins.Gutter());
  if (margins.GutterAlignment() != defaultMargins.GutterAlignment()) {
    static constexpr std::string_view names[] = {"left", "right", "top", "bottom"};
    AddName(out, "gutter-alignment", EnumName(names, static_cast<size_t>(margins.GutterAlignment())));
  }

  const ColumnsInfo& columns = GetColumnsInfo(section);
  const ColumnsInfo defaultColumns = ColumnsInfo::CreateDefault();
  if (columns.ColumnCount() != defaultColumns.ColumnCount()) AddInt(out, "columns", columns.ColumnCount());
  if (columns.EqualWidthColumns() != defaultColumns.EqualWidthColumns())
    AddBool(out, "equal-width-columns", columns.EqualWidthColumns());
  if (columns.Space() != defaultColumns.Space()) AddInt(out, "column-space", columns.Space());
  if (columns.DrawVerticalSeparator() != defaultColumns.DrawVerticalSeparator())
    AddBool(out, "column-separator", columns.DrawVerticalSeparator());
  // An explicit column list is printed whenever present, with no default comparison, as
  // width:space pairs such as 4000:720,4000:720.
  if (!columns.Columns().empty()) {
    std::string text;
    JsonValue list = JsonValue::MakeArray();
    for (const ColumnInfo& column : columns.Columns()) {
      text += (text.empty() ? "" : ",") + std::to_string(column.Width()) + ":" + std::to_string(column.Space());
      JsonValue& item = list.Push(JsonValue::MakeObject());
      item.Set("width", column.Width());
      item.Set("space", column.Space());
    }
    out.push_back({"column-list", text, std::move(list)});
  }

  const GeneralSectionInfo& general = GetGeneralSectionInfo(section);
  const GeneralSectionInfo defaultGeneral = GeneralSectionInfo::CreateDefault();
  if (general.StartType() != defaultGeneral.StartType()) {
    static constexpr std::string_view names[] = {"next-page", "odd-page", "even-page", "continuous", "column"};
    AddName(out, "start", EnumName(names, static_cast<size_t>(general.StartType())));
  }
  if (general.DifferentFirstPage() != defaultGeneral.DifferentFirstPage())
    AddBool(out, "different-first-page", general.DifferentFirstPage());
  // Text direction is printed as its numeric enum value.
  if (general.TextDirection() != defaultGeneral.TextDirection()) AddInt(out, "text-direction", static_cast<int>(general.TextDirection()));
  if (general.VerticalTextAlignment() != defaultGeneral.VerticalTextAlignment()) {
    static constexpr std::string_view names[] = {"top", "both", "center", "bottom"};
    AddName(out, "vertical-alignment", EnumName(names, static_cast<size_t>(general.VerticalTextAlignment())));
  }
  if (general.FirstPagePaperSource() != defaultGeneral.FirstPagePaperSource())
    AddInt(out, "first-page-paper-source", general.FirstPagePaperSource());
  if (general.OtherPagePaperSource() != defaultGeneral.OtherPagePaperSource())
    AddInt(out, "other-page-paper-source", general.OtherPagePaperSource());
  if (general.OnlyAllowEditingOfFormFields() != defaultGeneral.OnlyAllowEditingOfFormFields())
    AddBool(out, "form-fields-only", general.OnlyAllowEditingOfFormFields());

  const PageNumberingInfo& numbering = GetPageNumberingInfo(section);
  const PageNumberingInfo defaultNumbering = PageNumberingInfo::CreateDefault();
  if (numbering.NumberingFormat() != defaultNumbering.NumberingFormat())
    AddName(out, "page-number-format", Utf8(NumberingFormatName(numbering.NumberingFormat())));
  if (numbering.FirstPageNumber() != defaultNumbering.FirstPageNumber())
    AddInt(out, "first-page-number", numbering.FirstPageNumber());
  if (numbering.ContinueNumbering() != defaultNumbering.ContinueNumbering())
    AddBool(out, "continue-numbering", numbering.ContinueNumbering());
  if (numbering.ChapterSeparator() != defaultNumbering.ChapterSeparator())
    out.push_back({"chapter-separator", Quote(std::u16string(1, numbering.ChapterSeparator())),
                   JsonValue(std::u16string(1, numbering.ChapterSeparator()))});
  if (numbering.ChapterHeaderStyle() != defaultNumbering.ChapterHeaderStyle())
    AddInt(out, "chapter-style", numbering.ChapterHeaderStyle());

  const LineNumberingInfo& lines = GetLineNumberingInfo(section);
  const LineNumberingInfo defaultLines = LineNumberingInfo::CreateDefault();
  if (lines.Step() != defaultLines.Step()) AddInt(out, "line-numbering-step", lines.Step());
  if (lines.StartingLineNumber() != defaultLines.StartingLineNumber())
    AddInt(out, "line-numbering-start", lines.StartingLineNumber());
  if (lines.Distance() != defaultLines.Distance()) AddInt(out, "line-numbering-distance", lines.Distance());
  if (lines.NumberingRestartType() != defaultLines.NumberingRestartType())
    AddName(out, "line-numbering-restart", RestartName(lines.NumberingRestartType()));

  // Footnotes and endnotes each have their own defaults, and the prefix keeps their keys apart.
  AddNoteDifferences(out, "footnote-", GetFootNoteInfo(section), FootNoteInfo::CreateDefaultFootNote());
  AddNoteDifferences(out, "endnote-", GetEndNoteInfo(section), FootNoteInfo::CreateDefaultEndNote());
  return out;
}

// The stories beside the main text that something refers to, as (kind, index in its list, story).
struct SideStory {
  // header, footer, footnote or endnote; DumpModel and CountDocument match on these words.
  const char* kind;
  // The position in the model's full list, so unreferenced stories leave gaps in the numbering.
  int32_t index;
  const ContentTypeBase* story;
  // Empty for notes, which tells DumpModel to leave out the type.
  std::string_view type;  // headers and footers
};

std::vector<SideStory> SideStories(const DocumentModel& model) {
  // Keeps only referenced stories: headers and footers by their own flag, notes by the model's
  // reference flags, which are indexed like the note lists. Output order is headers, footers,
  // footnotes, endnotes. With footnotes 0 and 2 referenced, they appear as indices 0 and 2.
  std::vector<SideStory> out;
  for (size_t i = 0; i < model.Headers().size(); ++i)
    if (model.Headers()[i]->GetIsReferenced())
      out.push_back({"header", static_cast<int32_t>(i), model.Headers()[i].get(),
                     HeaderFooterTypeName(model.Headers()[i]->Type())});
  for (size_t i = 0; i < model.Footers().size(); ++i)
    if (model.Footers()[i]->GetIsReferenced())
      out.push_back({"footer", static_cast<int32_t>(i), model.Footers()[i].get(),
                     HeaderFooterTypeName(model.Footers()[i]->Type())});
  const DocumentModel::NoteReferences references = model.GetNoteReferences();
  for (size_t i = 0; i < model.FootNotes().size(); ++i)
    if (references.footNotes[i])
      out.push_back({"footnote", static_cast<int32_t>(i), model.FootNotes()[i].get(), {}});
  for (size_t i = 0; i < model.EndNotes().size(); ++i)
    if (references.endNotes[i])
      out.push_back({"endnote", static_cast<int32_t>(i), model.EndNotes()[i].get(), {}});
  return out;
}

std::string IndicesText(const SectionHeadersFootersBase& container) {
  // Lists only types whose index is not negative, in First, Odd, Even order, for example
  // first:0,odd:1. A section with none gives none.
  std::string out;
  for (auto type : kHeaderFooterTypes) {
    if (container.GetIndex(type) < 0) continue;
    out += (out.empty() ? "" : ",") + std::string(HeaderFooterTypeName(type)) + ":" +
           std::to_string(container.GetIndex(type));
  }
  return out.empty() ? "none" : out;
}

JsonValue IndicesJson(const SectionHeadersFootersBase& container) {
  // Writes all three keys every time, negative indexes included, so the JSON shape is fixed.
  JsonValue out = JsonValue::MakeObject();
  for (auto type : kHeaderFooterTypes) out.Set(std::string(HeaderFooterTypeName(type)), container.GetIndex(type));
  return out;
}

}  // namespace

std::string DumpModel(const DocumentModel& model, bool json) {
  // The text form writes the main story's paragraphs, section lines, tables, fields, bookmarks and
  // permissions, then side stories, protection and web body. The JSON root keys follow the same
  // order, with header, footer and note arrays after the main story's. Both forms end with one
  // newline.
  const PieceTable& table = *model.MainPieceTable();
  const auto& sections = model.Sections();
  const std::vector<SideStory> stories = SideStories(model);

  if (!json) {
    std::string out;
    // Captures out by reference, so the section lines go into the same string DumpStoryText is
    // filling.
    DumpStoryText(model, table, "", out, [&] {
      for (int32_t s = 0; s < sections.Count(); ++s) {
        const Section& section = *sections[s];
        out += "section " + std::to_string(s) + " paragraphs " + std::to_string(section.FirstParagraphIndex()) +
               ".." + std::to_string(section.LastParagraphIndex()) + " headers " + IndicesText(section.Headers()) +
               " footers " + IndicesText(section.Footers()) + PropertiesText(SectionDifferences(model, section)) +
               "\n";
      }
    });
    for (const SideStory& story : stories) {
      out += std::string(story.kind) + " " + std::to_string(story.index);
      // Only headers and footers have a type to print.
      if (!story.type.empty()) out += " " + std::string(story.type);
      out += "\n";
      // Side stories are dumped two spaces deep under their heading line, with no section
      // callback.
      DumpStoryText(model, *story.story->GetPieceTable(), "  ", out);
    }
    if (HasProtection(model)) out += "protection" + PropertiesText(ProtectionProperties(model)) + "\n";
    if (model.HtmlSettings().HasBodyMargins()) out += "web-body" + PropertiesText(WebBodyProperties(model)) + "\n";
    return out;
  }

  JsonValue root = JsonValue::MakeObject();
  DumpStoryJson(model, table, root, [&] {
    JsonValue& sectionList = root.Set("sections", JsonValue::MakeArray());
    for (int32_t s = 0; s < sections.Count(); ++s) {
      const Section& section = *sections[s];
      JsonValue& item = sectionList.Push(JsonValue::MakeObject());
      item.Set("firstParagraph", section.FirstParagraphIndex());
      item.Set("lastParagraph", section.LastParagraphIndex());
      item.Set("headers", IndicesJson(section.Headers()));
      item.Set("footers", IndicesJson(section.Footers()));
      item.Set("properties", PropertiesJson(SectionDifferences(model, section)));
    }
  });
  // Each kind gets an array even when it has no referenced stories.
  for (const char* kind : {"headers", "footers", "footnotes", "endnotes"}) {
    JsonValue& list = root.Set(kind, JsonValue::MakeArray());
    for (const SideStory& story : stories) {
      // The plural key minus its last letter names the kind, so headers matches header.
      if (std::string_view(kind).substr(0, std::string_view(kind).size() - 1) != story.kind) continue;
      JsonValue& item = list.Push(JsonValue::MakeObject());
      item.Set("index", story.index);
      if (!story.type.empty()) item.Set("type", std::string(story.type));
      // Each item receives its story's paragraphs, tables, fields and bookmarks keys after index
      // and type.
      DumpStoryJson(model, *story.story->GetPieceTable(), item);
    }
  }
  if (HasProtection(model)) root.Set("protection", PropertiesJson(ProtectionProperties(model)));
  if (model.HtmlSettings().HasBodyMargins()) root.Set("web-body", PropertiesJson(WebBodyProperties(model)));
  // Serialize leaves out the final newline, so it is added here.
  return root.Serialize() + "\n";
}

namespace {

DumpProperties LevelProperties(const DocumentModel& model, const IListLevel& level) {
  // format, start and template are always written. separator is written only when it is not a tab,
  // alignment only when it is not left, and the flags only when set. The level's own paragraph and
  // character properties follow, as their cache masks set them.
  DumpProperties out;
  const ListLevelInfo& info = GetListLevelInfo(model, level);
  AddName(out, "format", platform::Utf16ToUtf8(NumberingFormatName(info.Format())));
  AddInt(out, "start", info.Start());
  out.push_back({"template", Quote(info.DisplayFormatString()), JsonValue(info.DisplayFormatString())});
  if (info.Separator() != u'\t')
    out.push_back({"separator", Quote(std::u16string(1, info.Separator())), JsonValue(std::u16string(1, info.Separator()))});
  static constexpr std::string_view alignments[] = {"left", "center", "right"};
  if (info.Alignment() != ListNumberAlignment::Left)
    AddName(out, "alignment", alignments[static_cast<size_t>(info.Alignment()) % 3]);
  if (info.ConvertPreviousLevelNumberingToDecimal()) AddBool(out, "legal", true);
  if (info.SuppressRestart()) AddBool(out, "suppress-restart", true);
  if (info.RelativeRestartLevel() != 0) AddInt(out, "restart-level", info.RelativeRestartLevel());
  if (info.HasTemplateCode()) AddBool(out, "template-code", true);
  const auto& paragraphs = model.Cache().ParagraphFormattingCache();
  // The level's records hold cache indexes; both the info and the options for that index come from
  // the same cache.
  const int32_t index = level.Records().paragraphPropertiesIndex;
  const DumpProperties indents = DescribeParagraph(paragraphs.GetInfo(index), nullptr, paragraphs.GetOptions(index));
  out.insert(out.end(), indents.begin(), indents.end());
  const auto& characters = model.Cache().CharacterFormattingCache();
  const int32_t character = level.Records().characterPropertiesIndex;
  const DumpProperties look = DescribeCharacter(characters.GetInfo(character), nullptr, characters.GetOptions(character));
  out.insert(out.end(), look.begin(), look.end());
  return out;
}

}  // namespace

std::string DumpLists(const DocumentModel& model, bool json) {
  // The text form lists each abstract list with all ListLevelCount levels, then each list with its
  // abstract list and the levels whose start it overrides. JSON holds the same data, always writes
  // deleted, and gives overrides as an array.
  const auto& abstractLists = model.AbstractNumberingLists();
  const auto& lists = model.NumberingLists();
  if (!json) {
    std::string out;
    for (size_t a = 0; a < abstractLists.size(); ++a) {
      out += "abstract-list " + std::to_string(a) + (abstractLists[a]->Deleted() ? " deleted" : "") + "\n";
      for (int32_t i = 0; i < ListLevelCount; ++i)
        out += "  level " + std::to_string(i) + PropertiesText(LevelProperties(model, abstractLists[a]->Level(i))) + "\n";
    }
    for (size_t l = 0; l < lists.size(); ++l) {
      out += "list " + std::to_string(l) + " abstract-list " + std::to_string(lists[l]->AbstractNumberingListIndex());
      for (int32_t i = 0; i < ListLevelCount; ++i)
        if (lists[l]->Level(i).GetOverrideStart())
          out += " restart-level-" + std::to_string(i) + "=" + std::to_string(lists[l]->Level(i).GetNewStart());
      out += "\n";
    }
    return out;
  }
  JsonValue root = JsonValue::MakeObject();
  JsonValue& abstractList = root.Set("abstractLists", JsonValue::MakeArray());
  for (size_t a = 0; a < abstractLists.size(); ++a) {
    JsonValue& item = abstractList.Push(JsonValue::MakeObject());
    item.Set("index", static_cast<int64_t>(a));
    item.Set("deleted", abstractLists[a]->Deleted());
    JsonValue& levels = item.Set("levels", JsonValue::MakeArray());
    for (int32_t i = 0; i < ListLevelCount; ++i) levels.Push(PropertiesJson(LevelProperties(model, abstractLists[a]->Level(i))));
  }
  JsonValue& listList = root.Set("lists", JsonValue::MakeArray());
  for (size_t l = 0; l < lists.size(); ++l) {
    JsonValue& item = listList.Push(JsonValue::MakeObject());
    item.Set("index", static_cast<int64_t>(l));
    item.Set("abstractList", lists[l]->AbstractNumberingListIndex());
    JsonValue& overrides = item.Set("overrides", JsonValue::MakeArray());
    for (int32_t i = 0; i < ListLevelCount; ++i) {
      if (!lists[l]->Level(i).GetOverrideStart()) continue;
      JsonValue& entry = overrides.Push(JsonValue::MakeObject());
      entry.Set("level", i);
      entry.Set("newStart", lists[l]->Level(i).GetNewStart());
    }
  }
  return root.Serialize() + "\n";
}

namespace {

DumpProperties StyleOwnCharacter(const zeda::CharacterProperties& properties) {
  // A style's own character properties, as its options mask sets them, compared with no default.
  return DescribeCharacter(properties.Info(), nullptr, properties.Options());
}

void StyleFlagsText(std::string& out, const StyleBase& style) {
  // The text form names a flag only when it is true; the JSON form always writes all three.
  if (style.Deleted()) out += " deleted";
  if (style.Hidden()) out += " hidden";
  if (style.Semihidden()) out += " semihidden";
}

void StyleFlagsJson(JsonValue& item, const StyleBase& style) {
  item.Set("deleted", style.Deleted());
  item.Set("hidden", style.Hidden());
  item.Set("semihidden", style.Semihidden());
}

// A missing style becomes JSON null.
JsonValue NameOrNull(const StyleBase* style) { return style ? JsonValue(style->StyleName()) : JsonValue(); }

}  // namespace

std::string DumpStyles(const DocumentModel& model, bool json) {
  // Paragraph styles come first, each with parent, next and linked character style when present,
  // its flags, then its own paragraph properties, tabs, frame and character properties. Character
  // styles follow, with parent, linked paragraph style and flags. JSON splits the paragraph
  // style's properties into two objects and writes null for a missing relation.
  const ParagraphStyleCollection& paragraphStyles = model.ParagraphStyles();
  const CharacterStyleCollection& characterStyles = model.CharacterStyles();
  const zeda::StyleLinkManager& links = model.StyleLinkManager();
  if (!json) {
    std::string out;
    for (int32_t i = 0; i < paragraphStyles.Count(); ++i) {
      const ParagraphStyle& style = *paragraphStyles[i];
      out += "paragraph-style " + std::to_string(i) + " " + Quote(style.StyleName());
      if (style.Parent()) out += " parent " + Quote(style.Parent()->StyleName());
      if (style.NextParagraphStyle()) out += " next " + Quote(style.NextParagraphStyle()->StyleName());
      if (const CharacterStyle* link = links.GetLinkedCharacterStyle(&style)) out += " link " + Quote(link->StyleName());
      StyleFlagsText(out, style);
      DumpProperties properties = DescribeParagraph(style.ParagraphProperties().Info(), nullptr,
                                                      style.ParagraphProperties().Options());
      AddTabs(properties, style.Tabs().GetTabs());
      AddFrame(properties, style.FrameProperties());
      // The character properties follow the paragraph ones on the same text line.
      for (DumpProperty& p : StyleOwnCharacter(style.CharacterProperties())) properties.push_back(std::move(p));
      out += PropertiesText(properties) + "\n";
    }
    for (int32_t i = 0; i < characterStyles.Count(); ++i) {
      const CharacterStyle& style = *characterStyles[i];
      out += "character-style " + std::to_string(i) + " " + Quote(style.StyleName());
      if (style.Parent()) out += " parent " + Quote(style.Parent()->StyleName());
      if (const ParagraphStyle* link = links.GetLinkedParagraphStyle(&style)) out += " link " + Quote(link->StyleName());
      StyleFlagsText(out, style);
      out += PropertiesText(StyleOwnCharacter(style.CharacterProperties())) + "\n";
    }
    return out;
  }
  JsonValue root = JsonValue::MakeObject();
  JsonValue& paragraphList = root.Set("paragraphStyles", JsonValue::MakeArray());
  for (int32_t i = 0; i < paragraphStyles.Count(); ++i) {
    const ParagraphStyle& style = *paragraphStyles[i];
    JsonValue& item = paragraphList.Push(JsonValue::MakeObject());
    item.Set("name", style.StyleName());
    item.Set("parent", NameOrNull(style.Parent()));
    item.Set("next", NameOrNull(style.NextParagraphStyle()));
    item.Set("link", NameOrNull(links.GetLinkedCharacterStyle(&style)));
    StyleFlagsJson(item, style);
    DumpProperties paragraph = DescribeParagraph(style.ParagraphProperties().Info(), nullptr,
                                                   style.ParagraphProperties().Options());
    AddTabs(paragraph, style.Tabs().GetTabs());
    AddFrame(paragraph, style.FrameProperties());
    item.Set("paragraphProperties", PropertiesJson(paragraph));
    item.Set("characterProperties", PropertiesJson(StyleOwnCharacter(style.CharacterProperties())));
  }
  JsonValue& characterList = root.Set("characterStyles", JsonValue::MakeArray());
  for (int32_t i = 0; i < characterStyles.Count(); ++i) {
    const CharacterStyle& style = *characterStyles[i];
    JsonValue& item = characterList.Push(JsonValue::MakeObject());
    item.Set("name", style.StyleName());
    item.Set("parent", NameOrNull(style.Parent()));
    item.Set("link", NameOrNull(links.GetLinkedParagraphStyle(&style)));
    StyleFlagsJson(item, style);
    item.Set("characterProperties", PropertiesJson(StyleOwnCharacter(style.CharacterProperties())));
  }
  return root.Serialize() + "\n";
}

DocumentCounts CountDocument(const DocumentModel& model) {
  // The counts describe the main story, except the header, footer and note counts, which cover
  // referenced side stories only.
  const PieceTable& table = *model.MainPieceTable();
  DocumentCounts counts;
  counts.paragraphs = table.Paragraphs().Count();
  counts.sections = model.Sections().Count();
  for (const SideStory& story : SideStories(model)) {
    const std::string_view kind = story.kind;
    if (kind == "header") ++counts.headers;
    if (kind == "footer") ++counts.footers;
    if (kind == "footnote") ++counts.footNotes;
    if (kind == "endnote") ++counts.endNotes;
  }
  counts.tables = table.Tables().Count();
  counts.fields = table.Fields().Count();
  for (int32_t f = 0; f < table.Fields().Count(); ++f) {
    // Field types are tallied by the first token of each code; an empty code counts under the
    // empty string.
    Token first = FieldCalculatorService::GetFirstToken(table, *table.Fields()[f]);
    ++counts.fieldTypes[first.ActualKind() == TokenKind::Eof ? "" : platform::Utf16ToUtf8(first.Value())];
  }
  counts.bookmarks = table.Bookmarks().Count();
  const auto& runs = table.Runs();
  for (RunIndex r = 0; r < runs.Count(); ++r) {
    const TextRunBase* run = runs[r];
    // Inline picture runs are counted before non-text runs are skipped.
    if (run->Kind() == RunKind::InlinePicture) ++counts.pictures;
    if (run->Kind() != RunKind::Text) continue;
    // A surrogate pair is one character.
    // Counted without a branch per unit, so the loop vectorises: this is most of `info`.
    table.TextBuffer().ForEachPiece(run->StartIndex(), run->GetLength(), [&](std::u16string_view piece) {
      size_t lowSurrogates = 0;
      // (ch & 0xFC00) == 0xDC00 holds exactly for U+DC00..U+DFFF. A piece holding a followed by
      // the pair D83D DE00 has 3 units and 1 low surrogate, so it counts as 2.
      for (char16_t ch : piece) lowSurrogates += (ch & 0xFC00) == 0xDC00;
      counts.characters += static_cast<int64_t>(piece.size() - lowSurrogates);
    });
  }
  return counts;
}

}  // namespace zeda::cli
