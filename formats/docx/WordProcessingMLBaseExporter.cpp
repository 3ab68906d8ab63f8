// WordprocessingML markup of the body: values, run and paragraph properties, paragraphs, runs,
// fields, bookmarks, range permissions and note references.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "formats/docx/OpenXmlExporter.h"
#include "formats/docx/OpenXmlValueTables.h"
#include "model/fields/Fields.h"
#include "model/formatting/Borders.h"
#include "model/formatting/DocumentCache.h"
#include "model/formatting/TabFormatting.h"
#include "model/protection/DocumentProtection.h"
#include "model/sections/Section.h"
#include "model/tables/TableInfos.h"
#include "model/text/DocumentIntervals.h"

namespace zeda::docx {

std::string ColorText(uint32_t color) {
  if (color == EmptyColor) return "auto";
  char text[8];
  std::snprintf(text, sizeof text, "%.2x%.2x%.2x", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
  return text;
}

std::u16string MakeUniqueLimitedName(const std::u16string& name, size_t limit, std::set<std::u16string>& used) {
  std::u16string result = name.size() > limit ? name.substr(0, limit) : name;
  for (int32_t n = 2; used.count(result) != 0; ++n) {
    std::string digits = std::to_string(n);
    const std::u16string suffix(digits.begin(), digits.end());
    const size_t keep = std::min(name.size(), limit > suffix.size() ? limit - suffix.size() : 0);
    result = name.substr(0, keep) + suffix;
  }
  used.insert(result);
  return result;
}

WordProcessingMLBaseExporter::WordProcessingMLBaseExporter(DocumentModel* documentModel, DocumentExporterOptions& options)
    : XmlBasedDocumentModelExporter(documentModel, options),
      openXmlOptions_(dynamic_cast<const OpenXmlDocumentExporterOptions*>(&options)) {
  const auto& capabilities = documentModel->DocumentCapabilities();
  sectionsAllowed_ = IsCapabilityAllowed(capabilities.sections);
  notesAllowed_ = IsCapabilityAllowed(capabilities.footNotes) || IsCapabilityAllowed(capabilities.endNotes);
  headersFootersAllowed_ = IsCapabilityAllowed(capabilities.headersFooters);
  numberingAllowed_ = IsCapabilityAllowed(capabilities.numberingBulleted) ||
                      IsCapabilityAllowed(capabilities.numberingSimple) ||
                      IsCapabilityAllowed(capabilities.numberingMultiLevel);
}

// --- Values --------------------------------------------------------------------------------------

void WordProcessingMLBaseExporter::WriteWpBoolValue(std::string_view tag, bool value) {
  Writer().WriteValueElement(tag, value ? std::string_view("1") : std::string_view("0"));
}

void WordProcessingMLBaseExporter::WriteWpIntValue(std::string_view tag, int64_t value) {
  Writer().WriteValueElement(tag, value);
}

void WordProcessingMLBaseExporter::WriteWpStringValue(std::string_view tag, std::string_view value) {
  Writer().WriteValueElement(tag, value);
}

void WordProcessingMLBaseExporter::WriteWidth(std::string_view tag, int32_t value, int32_t unitType) {
  const auto type = static_cast<WidthUnitType>(unitType);
  if (type == WidthUnitType::Nil && value == 0) return;
  static constexpr std::string_view names[] = {"nil", "auto", "pct", "dxa"};
  Writer().StartElement(tag);
  Writer().WriteAttribute("w:w", static_cast<int64_t>(value));
  Writer().WriteAttribute("w:type", names[std::min<size_t>(static_cast<size_t>(type), 3)]);
  Writer().EndElement();
}

void WordProcessingMLBaseExporter::WriteBorder(std::string_view tag, const BorderInfo& border) {
  Writer().StartElement(tag);
  Writer().WriteAttribute("w:val", BorderLineStyleTable().NameOf(border.Style()));
  // Eighths of a point, rounded: the reader truncates to twips, and only rounding gives back the
  // eighths it read (7 eighths are 17 twips, which truncated would write 6). Whole points.
  Writer().WriteAttribute("w:sz", (static_cast<int64_t>(border.Width()) * 8 + 10) / 20);
  Writer().WriteAttribute("w:space", static_cast<int64_t>(border.Offset() / 20));
  Writer().WriteAttribute("w:shadow", border.Shadow() ? std::string_view("1") : std::string_view("0"));
  Writer().WriteAttribute("w:frame", border.Frame() ? std::string_view("1") : std::string_view("0"));
  Writer().WriteAttribute("w:color", ColorText(border.Color()));
  Writer().EndElement();
}

void WordProcessingMLBaseExporter::WriteShading(uint32_t backColor) {
  Writer().StartElement("w:shd");
  Writer().WriteAttribute("w:val", std::string_view("clear"));
  Writer().WriteAttribute("w:fill", ColorText(backColor));
  Writer().EndElement();
}

// --- Run properties ------------------------------------------------------------------------------

namespace {
// A back colour worth writing: set, and not the "no colour" a white transparent value stands for.
bool WritesBackColor(const CharacterFormattingBase& f) {
  return f.GetUseBackColor() && f.GetBackColor() != TransparentColor;
}
}  // namespace

bool WordProcessingMLBaseExporter::HasRunProperties(const CharacterFormattingBase& formatting,
                                                    int32_t characterStyleIndex) const {
  return characterStyleIndex > 0 || formatting.Options().value != CharacterFormattingOptions::EmptyMask;
}

void WordProcessingMLBaseExporter::WriteRunProperties(const CharacterFormattingBase& formatting,
                                                      int32_t characterStyleIndex) {
  if (!HasRunProperties(formatting, characterStyleIndex)) return;
  Writer().StartElement("w:rPr");
  if (characterStyleIndex > 0) WriteWpStringValue("w:rStyle", "C" + std::to_string(characterStyleIndex));
  WriteRunPropertiesContent(formatting);
  Writer().EndElement();
}

void WordProcessingMLBaseExporter::WriteRunPropertiesContent(const CharacterFormattingBase& f) {
  XmlWriter& w = Writer();
  if (f.GetUseFontName()) {
    w.StartElement("w:rFonts");
    w.WriteAttribute("w:ascii", std::u16string_view(f.GetFontName()));
    w.WriteAttribute("w:hAnsi", std::u16string_view(f.GetFontName()));
    w.EndElement();
  }
  if (f.GetUseFontBold()) WriteWpBoolValue("w:b", f.GetFontBold());
  if (f.GetUseFontItalic()) WriteWpBoolValue("w:i", f.GetFontItalic());
  if (f.GetUseAllCaps()) WriteWpBoolValue("w:caps", f.GetAllCaps());
  if (f.GetUseFontStrikeoutType()) {
    if (f.GetFontStrikeoutType() == StrikeoutType::Double)
      WriteWpBoolValue("w:dstrike", true);
    else
      WriteWpBoolValue("w:strike", f.GetFontStrikeoutType() == StrikeoutType::Single);
  }
  if (f.GetUseNoProof()) WriteWpBoolValue("w:noProof", f.GetNoProof());
  if (f.GetUseHidden()) WriteWpBoolValue("w:vanish", f.GetHidden());
  if (f.GetUseForeColor()) WriteWpStringValue("w:color", ColorText(f.GetForeColor()));
  if (f.GetUseDoubleFontSize()) WriteWpIntValue("w:sz", f.GetDoubleFontSize());
  if (f.GetUseFontUnderlineType() || f.GetUseUnderlineColor()) {
    w.StartElement("w:u");
    const UnderlineType type = f.GetFontUnderlineType();
    std::string_view name = f.GetUnderlineWordsOnly() && type == UnderlineType::Single
                                ? std::string_view("words")
                                : UnderlineTypeTable().NameOf(type);
    w.WriteAttribute("w:val", name.empty() ? std::string_view("none") : name);
    if (f.GetUseUnderlineColor() && f.GetUnderlineColor() != EmptyColor)
      w.WriteAttribute("w:color", ColorText(f.GetUnderlineColor()));
    w.EndElement();
  }
  if (WritesBackColor(f)) {
    w.StartElement("w:shd");
    if (f.GetBackColor() == EmptyColor) {
      w.WriteAttribute("w:val", std::string_view("nil"));
      w.WriteAttribute("w:fill", std::string_view("auto"));
    } else {
      w.WriteAttribute("w:val", std::string_view("clear"));
      w.WriteAttribute("w:fill", ColorText(f.GetBackColor()));
    }
    w.EndElement();
  }
  if (f.GetUseScript()) {
    static constexpr std::string_view names[] = {"baseline", "subscript", "superscript"};
    WriteWpStringValue("w:vertAlign", names[std::min<size_t>(static_cast<size_t>(f.GetScript()), 2)]);
  }
}

// --- Paragraph properties ------------------------------------------------------------------------

bool WordProcessingMLBaseExporter::HasParagraphProperties(const ParagraphPropertiesParts& parts) const {
  return parts.styleIndex > 0 || (parts.formatting && parts.formatting->Options().value != 0) ||
         (parts.tabs && !parts.tabs->Empty()) || parts.listIndex != -1 || parts.section ||
         (parts.frame && parts.frame->HasAnyProperty()) || parts.webDivisionId ||
         (parts.markFormatting && HasRunProperties(*parts.markFormatting, parts.markStyleIndex));
}

std::optional<int32_t> WordProcessingMLBaseExporter::WebSettingsDivisionId() const {
  const WebSettings& settings = documentModel_->HtmlSettings();
  if (!settings.HasBodyMargins()) return std::nullopt;
  // A division read without an id still needs one that paragraphs can name.
  const int32_t id = settings.BodyDivision()->id;
  return id >= 0 ? id : 1;
}

// The spacing around the frame is written too, or a saved frame would lose it.
void WordProcessingMLBaseExporter::WriteFrameProperties(const ParagraphFrameFormattingInfo& frame) {
  XmlWriter& w = Writer();
  w.StartElement("w:framePr");
  const auto length = [&](std::string_view name, int32_t value, uint32_t option) {
    if (frame.Uses(option)) w.WriteAttribute(name, static_cast<int64_t>(value));
  };
  const auto value = [&](std::string_view name, const auto& table, auto kind, uint32_t option) {
    if (!frame.Uses(option)) return;
    const std::string_view text = table.NameOf(kind);
    if (!text.empty()) w.WriteAttribute(name, text);
  };
  value("w:dropCap", FrameDropCapTable(), frame.dropCap, FrameUseDropCap);
  length("w:lines", frame.dropCapLines, FrameUseDropCapLines);
  length("w:w", frame.width, FrameUseWidth);
  length("w:h", frame.height, FrameUseHeight);
  value("w:hRule", FrameHorizontalRuleTable(), frame.horizontalRule, FrameUseHorizontalRule);
  length("w:hSpace", frame.horizontalPadding, FrameUseHorizontalPadding);
  length("w:vSpace", frame.verticalPadding, FrameUseVerticalPadding);
  value("w:wrap", FrameTextWrapTypeTable(), frame.textWrapType, FrameUseTextWrapType);
  value("w:vAnchor", FrameVerticalPositionTypeTable(), frame.verticalPositionType, FrameUseVerticalPositionType);
  value("w:hAnchor", FrameHorizontalPositionTypeTable(), frame.horizontalPositionType, FrameUseHorizontalPositionType);
  length("w:x", frame.x, FrameUseX);
  if (frame.horizontalPositionAlignment != ParagraphFrameHorizontalPositionAlignment::None)
    value("w:xAlign", FrameHorizontalAlignmentTable(), frame.horizontalPositionAlignment,
          FrameUseHorizontalPositionAlignment);
  length("w:y", frame.y, FrameUseY);
  if (frame.verticalPositionAlignment != ParagraphFrameVerticalPositionAlignment::None)
    value("w:yAlign", FrameVerticalAlignmentTable(), frame.verticalPositionAlignment, FrameUseVerticalPositionAlignment);
  w.EndElement();
}

void WordProcessingMLBaseExporter::WriteTabs(const TabFormattingInfo& tabs) {
  if (tabs.Empty()) return;
  XmlWriter& w = Writer();
  w.StartElement("w:tabs");
  for (const TabInfo& tab : tabs.Items()) {
    w.StartElement("w:tab");
    w.WriteAttribute("w:val", tab.Deleted() ? std::string_view("clear") : TabAlignmentTypeTable().NameOf(tab.Alignment()));
    if (tab.Leader() != TabLeaderType::None) {
      const std::string_view leader = TabLeaderTypeTable().NameOf(tab.Leader());
      if (!leader.empty()) w.WriteAttribute("w:leader", leader);
    }
    w.WriteAttribute("w:pos", static_cast<int64_t>(std::clamp(tab.Position(), -MaxTabPosition, MaxTabPosition)));
    w.EndElement();
  }
  w.EndElement();
}

void WordProcessingMLBaseExporter::WriteParagraphProperties(const ParagraphPropertiesParts& parts) {
  if (!HasParagraphProperties(parts)) return;
  XmlWriter& w = Writer();
  w.StartElement("w:pPr");
  if (parts.styleIndex > 0) WriteWpStringValue("w:pStyle", "P" + std::to_string(parts.styleIndex));
  static const ParagraphFormattingBase empty;
  const ParagraphFormattingBase& f = parts.formatting ? *parts.formatting : empty;
  if (f.GetUseKeepWithNext()) WriteWpBoolValue("w:keepNext", f.GetKeepWithNext());
  if (f.GetUseKeepLinesTogether()) WriteWpBoolValue("w:keepLines", f.GetKeepLinesTogether());
  // Written when off too: a style that turns off its parent's break must keep doing so.
  if (f.GetUsePageBreakBefore()) WriteWpBoolValue("w:pageBreakBefore", f.GetPageBreakBefore());
  if (parts.frame && parts.frame->HasAnyProperty()) WriteFrameProperties(*parts.frame);
  if (f.GetUseWidowOrphanControl()) WriteWpBoolValue("w:widowControl", f.GetWidowOrphanControl());
  if (parts.listIndex != -1 && numberingAllowed_) {
    w.StartElement("w:numPr");
    if (!parts.writeNumberingWithoutLevel) WriteWpIntValue("w:ilvl", std::clamp(parts.listLevel, 0, 8));
    WriteWpIntValue("w:numId", parts.listIndex >= 0 ? parts.listIndex + 1 : 0);
    w.EndElement();
  }
  if (f.GetUseSuppressLineNumbers()) WriteWpBoolValue("w:suppressLineNumbers", f.GetSuppressLineNumbers());
  const bool anyBorder = f.GetUseTopBorder() || f.GetUseLeftBorder() || f.GetUseBottomBorder() || f.GetUseRightBorder();
  if (anyBorder) {
    w.StartElement("w:pBdr");
    if (f.GetUseTopBorder()) WriteBorder("w:top", f.GetTopBorder());
    if (f.GetUseLeftBorder()) WriteBorder("w:left", f.GetLeftBorder());
    if (f.GetUseBottomBorder()) WriteBorder("w:bottom", f.GetBottomBorder());
    if (f.GetUseRightBorder()) WriteBorder("w:right", f.GetRightBorder());
    w.EndElement();
  }
  if (f.GetUseBackColor()) WriteShading(f.GetBackColor());
  if (parts.tabs) WriteTabs(*parts.tabs);
  if (f.GetUseSuppressHyphenation()) WriteWpBoolValue("w:suppressAutoHyphens", f.GetSuppressHyphenation());
  if (f.GetUseLineSpacing() || f.GetUseSpacingBefore() || f.GetUseSpacingAfter() || f.GetUseBeforeAutoSpacing() ||
      f.GetUseAfterAutoSpacing()) {
    w.StartElement("w:spacing");
    if (f.GetUseLineSpacing()) {
      std::string_view rule = "auto";
      int64_t line = 240;
      switch (f.GetLineSpacingType()) {
        case ParagraphLineSpacing::Single: line = 240; break;
        case ParagraphLineSpacing::Sesquialteral: line = 360; break;
        case ParagraphLineSpacing::Double: line = 480; break;
        case ParagraphLineSpacing::Multiple: line = std::lround(f.GetLineSpacing() * 240.0); break;
        case ParagraphLineSpacing::Exactly:
          rule = "exact";
          line = std::lround(f.GetLineSpacing());
          break;
        case ParagraphLineSpacing::AtLeast:
          rule = "atLeast";
          line = std::lround(f.GetLineSpacing());
          break;
      }
      w.WriteAttribute("w:lineRule", rule);
      w.WriteAttribute("w:line", line);
    }
    if (f.GetUseSpacingBefore()) w.WriteAttribute("w:before", static_cast<int64_t>(f.GetSpacingBefore()));
    if (f.GetUseSpacingAfter()) w.WriteAttribute("w:after", static_cast<int64_t>(f.GetSpacingAfter()));
    if (f.GetUseBeforeAutoSpacing())
      w.WriteAttribute("w:beforeAutospacing", f.GetBeforeAutoSpacing() ? std::string_view("1") : std::string_view("0"));
    if (f.GetUseAfterAutoSpacing())
      w.WriteAttribute("w:afterAutospacing", f.GetAfterAutoSpacing() ? std::string_view("1") : std::string_view("0"));
    w.EndElement();
  }
  if (f.GetUseFirstLineIndent() || f.GetUseLeftIndent() || f.GetUseRightIndent()) {
    w.StartElement("w:ind");
    if (f.GetUseFirstLineIndent()) {
      switch (f.GetFirstLineIndentType()) {
        case ParagraphFirstLineIndent::None: w.WriteAttribute("w:firstLine", int64_t{0}); break;
        case ParagraphFirstLineIndent::Indented: w.WriteAttribute("w:firstLine", static_cast<int64_t>(f.GetFirstLineIndent())); break;
        case ParagraphFirstLineIndent::Hanging: w.WriteAttribute("w:hanging", static_cast<int64_t>(f.GetFirstLineIndent())); break;
      }
    }
    if (f.GetUseLeftIndent()) w.WriteAttribute("w:left", static_cast<int64_t>(f.GetLeftIndent()));
    if (f.GetUseRightIndent()) w.WriteAttribute("w:right", static_cast<int64_t>(f.GetRightIndent()));
    w.EndElement();
  }
  if (f.GetUseContextualSpacing()) WriteWpBoolValue("w:contextualSpacing", f.GetContextualSpacing());
  if (f.GetUseAlignment()) WriteWpStringValue("w:jc", ParagraphAlignmentTable().NameOf(f.GetAlignment()));
  // Level 0 set on purpose (body text under a heading style) is the file's 9.
  if (f.GetUseOutlineLevel()) {
    const int32_t level = f.GetOutlineLevel();
    WriteWpIntValue("w:outlineLvl", level >= 1 && level <= 9 ? level - 1 : 9);
  }
  if (parts.webDivisionId) WriteWpIntValue("w:divId", *parts.webDivisionId);
  if (parts.markFormatting) WriteRunProperties(*parts.markFormatting, parts.markStyleIndex);
  if (parts.section) WriteSectionProperties(*parts.section);
  w.EndElement();
}

// --- Body ----------------------------------------------------------------------------------------

void WordProcessingMLBaseExporter::ExportPieceTableContent(PieceTable* pieceTable) {
  PerformExportPieceTable(pieceTable);
}

bool WordProcessingMLBaseExporter::ParagraphEndsSection(ParagraphIndex paragraphIndex) const {
  if (!sectionsAllowed_ || !pieceTable_->GetIsMain() || !currentSection_) return false;
  if (paragraphIndex != currentSection_->LastParagraphIndex()) return false;
  return paragraphIndex != pieceTable_->GetParagraphCount() - 1;
}

void WordProcessingMLBaseExporter::ExportParagraph(ParagraphIndex paragraphIndex) {
  const Paragraph* paragraph = pieceTable_->Paragraphs()[paragraphIndex];
  DocumentCache& cache = documentModel_->Cache();
  const ParagraphFormattingBase formatting =
      cache.ParagraphFormattingCache().GetItem(paragraph->ParagraphPropertiesIndex());
  const TabFormattingInfo& tabs = cache.TabFormattingInfoCache()[paragraph->TabsIndex()];
  const TextRunBase* mark = pieceTable_->Runs()[paragraph->GetLastRunIndex()];
  const CharacterFormattingBase markFormatting =
      cache.CharacterFormattingCache().GetItem(mark->CharacterPropertiesIndex());

  ParagraphPropertiesParts parts;
  parts.styleIndex = paragraph->ParagraphStyleIndex();
  parts.formatting = &formatting;
  parts.tabs = &tabs;
  parts.listIndex = paragraph->GetOwnNumberingListIndex();
  if (parts.listIndex < -2) parts.listIndex = -1;
  parts.listLevel = paragraph->GetOwnListLevelIndex();
  parts.markFormatting = &markFormatting;
  parts.markStyleIndex = mark->CharacterStyleIndex();
  if (ParagraphEndsSection(paragraphIndex)) parts.section = currentSection_;
  if (paragraph->HasFrameProperties())
    parts.frame = &cache.ParagraphFrameFormattingCache()[paragraph->FramePropertiesIndex()];
  parts.webDivisionId = WebSettingsDivisionId();

  XmlWriter& w = Writer();
  w.StartElement("w:p");
  WriteParagraphProperties(parts);
  inParagraph_ = true;
  DocumentModelExporter::ExportParagraph(paragraphIndex);
  inParagraph_ = false;
  w.EndElement();
}

void WordProcessingMLBaseExporter::StartRun(const TextRunBase& run) {
  Writer().StartElement("w:r");
  const CharacterFormattingBase formatting =
      documentModel_->Cache().CharacterFormattingCache().GetItem(run.CharacterPropertiesIndex());
  WriteRunProperties(formatting, run.CharacterStyleIndex());
}

void WordProcessingMLBaseExporter::WriteTextElement(std::u16string_view text) {
  if (text.empty()) return;
  XmlWriter& w = Writer();
  w.StartElement(fieldCodeDepth_ > 0 ? "w:instrText" : "w:t");
  const bool preserve = text.front() == u' ' || text.back() == u' ' || text.find(u"  ") != std::u16string_view::npos;
  if (preserve) w.WriteAttribute("xml:space", std::string_view("preserve"));
  w.WriteString(text);
  w.EndElement();
}

void WordProcessingMLBaseExporter::WriteRunText(std::u16string_view text) {
  XmlWriter& w = Writer();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\t' && c != 0x0B && c != 0x0C && c != 0x0E && c != u'\r' && c != u'\n') continue;
    WriteTextElement(text.substr(start, i - start));
    start = i + 1;
    if (c == u'\t') {
      w.WriteEmptyElement("w:tab");
      continue;
    }
    w.StartElement("w:br");
    // A paragraph mark inside a run's text can only stand for a line break.
    if (c == 0x0C)
      w.WriteAttribute("w:type", std::string_view("page"));
    else if (c == 0x0E)
      w.WriteAttribute("w:type", std::string_view("column"));
    else
      w.WriteAttribute("w:type", std::string_view("textWrapping"));
    w.EndElement();
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') start = ++i + 1;
  }
  WriteTextElement(text.substr(start));
}

void WordProcessingMLBaseExporter::ExportTextRun(const TextRun& run) {
  const std::u16string text = run.GetText(*pieceTable_);
  if (text.empty()) return;
  StartRun(run);
  WriteRunText(text);
  EndRun();
}

void WordProcessingMLBaseExporter::ExportSeparatorTextRun(const SeparatorTextRun&) {}

void WordProcessingMLBaseExporter::WriteFieldChar(const TextRunBase& run, std::string_view type, const Field* field) {
  StartRun(run);
  XmlWriter& w = Writer();
  w.StartElement("w:fldChar");
  w.WriteAttribute("w:fldCharType", type);
  if (field && field->DisableUpdate()) w.WriteAttribute("w:disableUpdate", std::string_view("1"));
  if (field && field->Locked()) w.WriteAttribute("w:fldLock", std::string_view("1"));
  w.EndElement();
  EndRun();
}

void WordProcessingMLBaseExporter::ExportFieldCodeStartRun(const FieldCodeStartRun& run) {
  const Field* field = pieceTable_->FindFieldByRunIndex(currentRunIndex_);
  WriteFieldChar(run, "begin", field);
  ++fieldCodeDepth_;
}

void WordProcessingMLBaseExporter::ExportFieldCodeEndRun(const FieldCodeEndRun& run) {
  fieldCodeDepth_ = std::max(0, fieldCodeDepth_ - 1);
  WriteFieldChar(run, "separate", nullptr);
}

void WordProcessingMLBaseExporter::ExportFieldResultEndRun(const FieldResultEndRun& run) {
  WriteFieldChar(run, "end", nullptr);
}

void WordProcessingMLBaseExporter::ExportFootNoteRun(const FootNoteRun& run, const NoteExportInfo&) {
  if (!notesAllowed_) return;
  StartRun(run);
  if (!pieceTable_->GetIsMain() && currentNoteIndex_ == run.NoteIndex() && !currentNoteIsEndNote_)
    Writer().WriteEmptyElement("w:footnoteRef");
  else
    WriteNoteReference(false, run.NoteIndex());
  EndRun();
}

void WordProcessingMLBaseExporter::ExportEndNoteRun(const EndNoteRun& run, const NoteExportInfo&) {
  if (!notesAllowed_) return;
  StartRun(run);
  if (!pieceTable_->GetIsMain() && currentNoteIndex_ == run.NoteIndex() && currentNoteIsEndNote_)
    Writer().WriteEmptyElement("w:endnoteRef");
  else
    WriteNoteReference(true, run.NoteIndex());
  EndRun();
}

void WordProcessingMLBaseExporter::ExportBookmarkStart(const Bookmark& bookmark) {
  std::u16string name = bookmark.Name();
  if (openXmlOptions_ && openXmlOptions_->LimitBookmarkNameTo40Chars())
    name = MakeUniqueLimitedName(name, 40, bookmarkNames_);
  exportedBookmarkNames_[&bookmark] = name;
  XmlWriter& w = Writer();
  w.StartElement("w:bookmarkStart");
  w.WriteAttribute("w:id", static_cast<int64_t>(pieceTable_->Bookmarks().IndexOf(&bookmark)));
  w.WriteAttribute("w:name", std::u16string_view(name));
  w.EndElement();
}

void WordProcessingMLBaseExporter::ExportBookmarkEnd(const Bookmark& bookmark) {
  XmlWriter& w = Writer();
  w.StartElement("w:bookmarkEnd");
  w.WriteAttribute("w:id", static_cast<int64_t>(pieceTable_->Bookmarks().IndexOf(&bookmark)));
  w.EndElement();
}

namespace {
// The groups a file can name: the model's name and the file's.
struct PermissionGroupName {
  std::u16string_view model;
  std::string_view file;
};
constexpr PermissionGroupName kPermissionGroups[] = {
    {u"Everyone", "everyone"}, {u"Current User", "current"},   {u"Editors", "editors"},
    {u"Owners", "owners"},     {u"Contributors", "contributors"}, {u"Administrators", "administrators"},
    {u"None", "none"},
};

// A group the file format has no value for goes unwritten: any other value makes the file invalid.
std::optional<std::string_view> PermissionGroupFileName(std::u16string_view group) {
  for (const PermissionGroupName& name : kPermissionGroups) {
    // The model's name, or the file's own value in any case (a group read from a file keeps it).
    if (NamesEqualIgnoreCase(group, name.model) ||
        NamesEqualIgnoreCase(group, std::u16string(name.file.begin(), name.file.end())))
      return name.file;
  }
  return std::nullopt;
}
}  // namespace

void WordProcessingMLBaseExporter::ExportRangePermissionStart(const RangePermission& permission) {
  const int32_t id = rangePermissionCounter_++;
  rangePermissionIds_[&permission] = id;
  const RangePermissionInfo& info = pieceTable_->GetRangePermissionInfo(permission);
  XmlWriter& w = Writer();
  w.StartElement("w:permStart");
  w.WriteAttribute("w:id", static_cast<int64_t>(id));
  if (!info.UserName().empty()) w.WriteAttribute("w:ed", std::u16string_view(info.UserName()));
  if (!info.Group().empty())
    if (auto group = PermissionGroupFileName(info.Group())) w.WriteAttribute("w:edGrp", *group);
  w.EndElement();
}

void WordProcessingMLBaseExporter::ExportRangePermissionEnd(const RangePermission& permission) {
  auto found = rangePermissionIds_.find(&permission);
  if (found == rangePermissionIds_.end()) return;
  XmlWriter& w = Writer();
  w.StartElement("w:permEnd");
  w.WriteAttribute("w:id", static_cast<int64_t>(found->second));
  w.EndElement();
}

void WordProcessingMLBaseExporter::ExportInlinePictureRun(const InlinePictureRun& run) {
  if (!run.Image() || run.Image()->bytes.empty()) return;
  StartRun(run);
  WritePictureDrawing(run);
  EndRun();
}

}  // namespace zeda::docx
