// The destinations of the WordprocessingML reader that more than one part of it builds on, and the
// first destinations of each part.
#pragma once

#include <cstdint>
#include <string>

#include "formats/docx/Destination.h"
#include "formats/docx/OpenXmlImporter.h"
#include "formats/docx/OpenXmlValueTables.h"
#include "formats/docx/OpenXmlValues.h"
#include "model/formatting/Borders.h"
#include "model/numbering/NumberingFormat.h"
#include "model/sections/SectionInfos.h"
#include "model/tables/TableInfos.h"

namespace zeda::docx {


// The colour a shading gives: a percentage pattern over automatic colours is a grey of its density,
// a solid pattern its foreground colour, everything else its fill. `fill` and `color` are absent
// (nullopt) or the file's text.
uint32_t GetActualBackColor(std::optional<std::string_view> fill, std::optional<std::string_view> color,
                            ShadingPattern pattern);
// The border of a "pBdr", "tblBorders" or "tcBorders" child, in model units.
struct OpenXmlBorder {
  BorderInfo info;
  bool styleGiven = false;
  bool colorGiven = false;
  bool frameGiven = false;
  bool shadowGiven = false;
  bool spaceGiven = false;
  bool widthGiven = false;
};
OpenXmlBorder ReadBorder(OpenXmlImporter& importer, XmlReader& reader);

// --- Run and paragraph properties ---------------------------------------------------------------

// "rPr" into a character formatting record (runs, paragraph marks, styles, list levels, defaults).
class RunPropertiesBaseDestination : public ElementDestination {
 public:
  RunPropertiesBaseDestination(OpenXmlImporter* importer, CharacterFormattingBase& formatting) noexcept
      : ElementDestination(importer), formatting_(formatting) {}
  CharacterFormattingBase& Formatting() noexcept { return formatting_; }
  static const ElementHandlerTable& BaseTable();

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override { return BaseTable(); }
  CharacterFormattingBase& formatting_;
};

// A run's or a paragraph mark's "rPr": also "rStyle" into `styleIndex`.
class RunPropertiesDestination : public RunPropertiesBaseDestination {
 public:
  RunPropertiesDestination(OpenXmlImporter* importer, CharacterFormattingBase& formatting, int32_t& styleIndex) noexcept
      : RunPropertiesBaseDestination(importer, formatting), styleIndex_(styleIndex) {}
  int32_t& StyleIndex() noexcept { return styleIndex_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
  int32_t& styleIndex_;
};

// Numbering a paragraph or a style asks for: "ilvl" and "numId".
struct NumberingReference {
  int32_t listLevelIndex = ImportInputPosition::kNotGiven;
  int32_t numberingId = ImportInputPosition::kNotGiven;
};

// "pPr" into a paragraph formatting record and tabs (styles, list levels, defaults); with a
// numbering reference also "numPr".
class ParagraphPropertiesBaseDestination : public ElementDestination {
 public:
  ParagraphPropertiesBaseDestination(OpenXmlImporter* importer, ParagraphFormattingBase& formatting,
                                     TabFormattingInfo& tabs, NumberingReference* numbering = nullptr,
                                     ParagraphFrameFormattingInfo* frame = nullptr) noexcept
      : ElementDestination(importer), formatting_(formatting), tabs_(tabs), numbering_(numbering), frame_(frame) {}
  ParagraphFormattingBase& Formatting() noexcept { return formatting_; }
  TabFormattingInfo& Tabs() noexcept { return tabs_; }
  NumberingReference* Numbering() noexcept { return numbering_; }
  // Where "framePr" goes; none where a frame means nothing (list levels, defaults).
  ParagraphFrameFormattingInfo* Frame() noexcept { return frame_; }
  static const ElementHandlerTable& BaseTable();
  // The base table with "numPr".
  static const ElementHandlerTable& NumberedTable();

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override { return NumberedTable(); }
  ParagraphFormattingBase& formatting_;
  TabFormattingInfo& tabs_;
  NumberingReference* numbering_;
  ParagraphFrameFormattingInfo* frame_;
};

// A body paragraph's "pPr": also "pStyle", "sectPr" and the paragraph mark's "rPr".
class ParagraphPropertiesDestination : public ParagraphPropertiesBaseDestination {
 public:
  ParagraphPropertiesDestination(OpenXmlImporter* importer, class ParagraphDestination& paragraph);
  class ParagraphDestination& Paragraph() noexcept { return paragraph_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
  class ParagraphDestination& paragraph_;
  NumberingReference numberingStorage_;
};

class ParagraphDestination : public ElementDestination {
 public:
  explicit ParagraphDestination(OpenXmlImporter* importer);
  void ProcessElementClose(XmlReader& reader) override;
  bool IsChoiceNamespaceSupported(std::string_view uri) const override;
  // A "sectPr" in the properties: a section break ends the paragraph.
  void SetSectionBreak() noexcept { sectionBreak_ = true; }
  NumberingReference& Numbering() noexcept { return numbering_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
  bool sectionBreak_ = false;
  NumberingReference numbering_;
};

// Content containers: the body, headers, footers, notes, text boxes and cells share these children.
enum class ContentKind : uint8_t { Body, HeaderFooter, Note, TextBox };
const ElementHandlerTable& ContentHandlerTable(ContentKind kind);

// Children shared by paragraphs and containers.
Destination* OnParagraph(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnBookmarkStart(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnBookmarkEnd(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnPermissionStart(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnPermissionEnd(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnTransparent(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnStructuredDocument(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnIgnored(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
// Pictures: DrawingML drawings, VML pictures and objects.
Destination* OnDrawing(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnVmlPicture(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnVmlObject(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);

// --- First destinations of parts and the factories other files provide --------------------------
Destination* CreateDocumentDestination(OpenXmlImporter& importer);
Destination* CreateContentDestination(OpenXmlImporter& importer, ContentKind kind);
Destination* CreateSettingsDestination(OpenXmlImporter& importer);
Destination* CreateWebSettingsDestination(OpenXmlImporter& importer);
Destination* CreateStylesDestination(OpenXmlImporter& importer);
// What a document's text looks like where neither its document defaults nor its styles say: the
// format's 10-point Times New Roman in single-spaced paragraphs without spacing, not the model's
// defaults; the styles part, when there is one, builds on these.
void SetFormatDocumentDefaults(DocumentModel& model);
Destination* CreateNumberingsDestination(OpenXmlImporter& importer);
Destination* CreateFootNotesDestination(OpenXmlImporter& importer);
Destination* CreateEndNotesDestination(OpenXmlImporter& importer);
Destination* CreateCommentsDestination(OpenXmlImporter& importer);
Destination* CreateHeaderFooterDestination(OpenXmlImporter& importer, bool header, PieceTable* pieceTable);

// "tbl" in any content container.
Destination* OnTable(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
// "tblPr" (without "tblStyle"), "trPr" and "tcPr" (without "tblCStyle") into records that are not
// yet any table's: table styles collect them before the style exists.
Destination* CreateTablePropertiesDestination(OpenXmlImporter& importer, TablePropertiesInfo& info);
Destination* CreateTableRowPropertiesDestination(OpenXmlImporter& importer, TableRowPropertiesInfo& info);
Destination* CreateTableCellPropertiesDestination(OpenXmlImporter& importer, TableCellPropertiesInfo& info);
// "sectPr" inside "pPr" (marks the paragraph) and under "body".
Destination* OnInnerSection(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnLastSection(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
// "footnotePr" / "endnotePr" at document level.
Destination* OnDocumentFootNoteProperties(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
Destination* OnDocumentEndNoteProperties(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);

}  // namespace zeda::docx
