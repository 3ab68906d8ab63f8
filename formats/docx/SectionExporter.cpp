// Section properties: "sectPr" and what it holds, and the note options shared with the settings.
//
// The reader starts every section but the first from the new document's records and the first one
// from the settings' note options, so a value equal to those needs no markup. The children follow
// the schema's sequence, which puts "paperSrc" right after the margins.
#include <algorithm>

#include "formats/docx/OpenXmlExporter.h"
#include "formats/docx/OpenXmlValueTables.h"
#include "model/document/DocumentModel.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionInfos.h"

namespace zeda::docx {

namespace {

void WriteNamedValue(XmlWriter& writer, std::string_view tag, std::string_view name) {
  // A value without a spelling (a marker like the 255 of "line numbering off") is left to the default.
  if (!name.empty()) writer.WriteValueElement(tag, name);
}

}  // namespace

void WordProcessingMLBaseExporter::WriteNoteProperties(std::string_view tag, const FootNoteInfo& info,
                                                       const FootNoteInfo& reference,
                                                       const FootNoteInfo& inherited) {
  // A child is needed where a reader that starts from the defaults, or one that starts from the
  // document's options, would otherwise arrive at another value.
  auto differs = [&](auto get) { return get(info) != get(reference) || get(info) != get(inherited); };
  const bool position = differs([](const FootNoteInfo& n) { return n.Position(); });
  const bool format = differs([](const FootNoteInfo& n) { return n.NumberingFormat(); });
  const bool start = differs([](const FootNoteInfo& n) { return n.StartingNumber(); });
  const bool restart = differs([](const FootNoteInfo& n) { return n.NumberingRestartType(); });
  if (!position && !format && !start && !restart) return;
  XmlWriter& w = Writer();
  w.StartElement(tag);
  // Endnotes gather at the end of a section or of the document; the page positions are not theirs.
  const bool pagePosition =
      info.Position() == FootNotePosition::BottomOfPage || info.Position() == FootNotePosition::BelowText;
  if (position && !(tag == "w:endnotePr" && pagePosition))
    WriteNamedValue(w, "w:pos", FootNotePositionTable().NameOf(info.Position()));
  if (format) WriteNamedValue(w, "w:numFmt", NumberingFormatTable().NameOf(info.NumberingFormat()));
  if (start) WriteWpIntValue("w:numStart", info.StartingNumber());
  if (restart)
    WriteNamedValue(w, "w:numRestart", NoteNumberingRestartTable().NameOf(info.NumberingRestartType()));
  w.EndElement();
}

void WordProcessingMLBaseExporter::WriteSectionProperties(const Section& section) {
  XmlWriter& w = Writer();
  w.StartElement("w:sectPr");
  WriteSectionHeaderFooterReferences(section);

  // The document's note options are those of its first section; the settings part carries them.
  const Section& first = *documentModel_->Sections().First();
  WriteNoteProperties("w:footnotePr", GetFootNoteInfo(section), GetFootNoteInfo(first),
                      &section == &first ? GetFootNoteInfo(first) : FootNoteInfo::CreateDefaultFootNote());
  WriteNoteProperties("w:endnotePr", GetEndNoteInfo(section), GetEndNoteInfo(first),
                      &section == &first ? GetEndNoteInfo(first) : FootNoteInfo::CreateDefaultEndNote());

  const GeneralSectionInfo& general = GetGeneralSectionInfo(section);
  const GeneralSectionInfo defaultGeneral = GeneralSectionInfo::CreateDefault();
  WriteNamedValue(w, "w:type", SectionStartTypeTable().NameOf(general.StartType()));

  const PageInfo& page = GetPageInfo(section);
  const PageInfo defaultPage = PageInfo::CreateDefault();
  // Page size and margins are written even when they are ours by default: other programs' defaults
  // differ, and every page they lay out would come out another shape.
  {
    w.StartElement("w:pgSz");
    // Both sides always: a reader missing one falls back to a default of its own, not ours.
    w.WriteAttribute("w:w", static_cast<int64_t>(page.Width()));
    w.WriteAttribute("w:h", static_cast<int64_t>(page.Height()));
    // A custom size is no printer's paper code; the reader names the kind from the size anyway.
    if (page.PaperKind() != defaultPage.PaperKind() && page.PaperKind() != PaperKind::Custom)
      w.WriteAttribute("w:code", static_cast<int64_t>(page.PaperKind()));
    if (page.Landscape()) w.WriteAttribute("w:orient", std::string_view("landscape"));
    w.EndElement();
  }

  const MarginsInfo& margins = GetMarginsInfo(section);
  {
    w.StartElement("w:pgMar");
    w.WriteAttribute("w:left", static_cast<int64_t>(margins.Left()));
    w.WriteAttribute("w:right", static_cast<int64_t>(margins.Right()));
    w.WriteAttribute("w:top", static_cast<int64_t>(margins.Top()));
    w.WriteAttribute("w:bottom", static_cast<int64_t>(margins.Bottom()));
    w.WriteAttribute("w:header", static_cast<int64_t>(margins.HeaderOffset()));
    w.WriteAttribute("w:footer", static_cast<int64_t>(margins.FooterOffset()));
    w.WriteAttribute("w:gutter", static_cast<int64_t>(margins.Gutter()));
    w.EndElement();
  }

  if (general.FirstPagePaperSource() != defaultGeneral.FirstPagePaperSource() ||
      general.OtherPagePaperSource() != defaultGeneral.OtherPagePaperSource()) {
    w.StartElement("w:paperSrc");
    if (general.FirstPagePaperSource() != defaultGeneral.FirstPagePaperSource())
      w.WriteAttribute("w:first", static_cast<int64_t>(general.FirstPagePaperSource()));
    if (general.OtherPagePaperSource() != defaultGeneral.OtherPagePaperSource())
      w.WriteAttribute("w:other", static_cast<int64_t>(general.OtherPagePaperSource()));
    w.EndElement();
  }

  // With a step of 0 line numbering is off, and the other values say nothing.
  const LineNumberingInfo& lines = GetLineNumberingInfo(section);
  const LineNumberingInfo defaultLines = LineNumberingInfo::CreateDefault();
  if (lines.Step() != defaultLines.Step()) {
    w.StartElement("w:lnNumType");
    w.WriteAttribute("w:countBy", static_cast<int64_t>(lines.Step()));
    if (lines.StartingLineNumber() != defaultLines.StartingLineNumber())
      w.WriteAttribute("w:start", static_cast<int64_t>(lines.StartingLineNumber()));
    if (lines.Distance() != defaultLines.Distance())
      w.WriteAttribute("w:distance", static_cast<int64_t>(lines.Distance()));
    const std::string_view restart = LineNumberingRestartTable().NameOf(lines.NumberingRestartType());
    if (lines.NumberingRestartType() != defaultLines.NumberingRestartType() && !restart.empty())
      w.WriteAttribute("w:restart", restart);
    w.EndElement();
  }

  const PageNumberingInfo& numbering = GetPageNumberingInfo(section);
  const PageNumberingInfo defaultNumbering = PageNumberingInfo::CreateDefault();
  const std::string_view numberFormat = NumberingFormatTable().NameOf(numbering.NumberingFormat());
  const std::string_view separator = ChapterSeparatorTable().NameOf(numbering.ChapterSeparator());
  const bool writeFormat =
      numbering.NumberingFormat() != defaultNumbering.NumberingFormat() && !numberFormat.empty();
  const bool writeSeparator =
      numbering.ChapterSeparator() != defaultNumbering.ChapterSeparator() && !separator.empty();
  if (!numbering.ContinueNumbering() || writeFormat || writeSeparator) {
    w.StartElement("w:pgNumType");
    if (writeFormat) w.WriteAttribute("w:fmt", numberFormat);
    // A restart without a number of its own starts at 1, as the model's property does.
    if (!numbering.ContinueNumbering()) {
      const int32_t start = numbering.FirstPageNumber();
      w.WriteAttribute("w:start",
                       static_cast<int64_t>(start == FirstPageNumberNotSet ? 1 : std::max(start, 0)));
    }
    if (writeSeparator) w.WriteAttribute("w:chapSep", separator);
    w.EndElement();
  }

  const ColumnsInfo& columns = GetColumnsInfo(section);
  const ColumnsInfo defaultColumns = ColumnsInfo::CreateDefault();
  if (columns != defaultColumns) {
    w.StartElement("w:cols");
    const bool equal = columns.EqualWidthColumns() || columns.Columns().empty();
    // Always given: the attribute's own default is "off", the model's is equal widths.
    w.WriteAttribute("w:equalWidth", std::string_view(equal ? "1" : "0"));
    if (columns.Space() != defaultColumns.Space())
      w.WriteAttribute("w:space", static_cast<int64_t>(columns.Space()));
    if (columns.ColumnCount() != defaultColumns.ColumnCount())
      w.WriteAttribute("w:num", static_cast<int64_t>(columns.ColumnCount()));
    if (columns.DrawVerticalSeparator() != defaultColumns.DrawVerticalSeparator())
      w.WriteAttribute("w:sep", std::string_view(columns.DrawVerticalSeparator() ? "1" : "0"));
    if (!equal) {
      for (const ColumnInfo& column : columns.Columns()) {
        w.StartElement("w:col");
        w.WriteAttribute("w:w", static_cast<int64_t>(column.Width()));
        w.WriteAttribute("w:space", static_cast<int64_t>(column.Space()));
        w.EndElement();
      }
    }
    w.EndElement();
  }

  if (general.VerticalTextAlignment() != defaultGeneral.VerticalTextAlignment())
    WriteNamedValue(w, "w:vAlign", SectionVerticalAlignmentTable().NameOf(general.VerticalTextAlignment()));
  if (general.DifferentFirstPage() != defaultGeneral.DifferentFirstPage())
    WriteWpBoolValue("w:titlePg", general.DifferentFirstPage());
  if (general.TextDirection() != defaultGeneral.TextDirection())
    WriteNamedValue(w, "w:textDirection", TextDirectionTable().NameOf(general.TextDirection()));
  if (general.GridType() != DocumentGridType::None || general.GridLinePitch() > 0) {
    w.StartElement("w:docGrid");
    static constexpr std::string_view kGridTypes[] = {"default", "lines", "linesAndChars", "snapToChars"};
    if (general.GridType() != DocumentGridType::None)
      w.WriteAttribute("w:type", kGridTypes[static_cast<size_t>(general.GridType())]);
    if (general.GridLinePitch() > 0) w.WriteAttribute("w:linePitch", static_cast<int64_t>(general.GridLinePitch()));
    w.EndElement();
  }
  w.EndElement();
}

}  // namespace zeda::docx
