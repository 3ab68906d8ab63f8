// Documents laid out for tests: a small DOCX body on a small page, measured with the fake font
// engine's round numbers (10 pt text: characters 100 wide, rows 200 high).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout/DocumentLayout.h"
#include "layout/LayoutDump.h"
#include "layout/ParagraphFinalFormatter.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "tests/formats/docx/DocxFixture.h"
#include "tests/layout/FakeFontEngine.h"

namespace zeda::layout::testing {

using docx::testing::LoadDocx;
using docx::testing::MakeDocx;
using docx::testing::Part;

inline const std::string kStyles = Part("styles",
                                 "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault><w:pPrDefault/>"
                                 "</w:docDefaults>");

// A 4000 x 3000 page with 500 margins (a body of 10 rows), with what else the section says.
inline std::string Section(const std::string& inner = "", int32_t width = 4000, int32_t height = 3000, int32_t margin = 500) {
  const std::string m = std::to_string(margin);
  return "<w:sectPr>" + inner + "<w:pgSz w:w=\"" + std::to_string(width) + "\" w:h=\"" + std::to_string(height) +
         "\"/><w:pgMar w:top=\"" + m + "\" w:bottom=\"" + m + "\" w:left=\"" + m + "\" w:right=\"" + m +
         "\" w:header=\"200\" w:footer=\"200\"/></w:sectPr>";
}

inline std::string P(const std::string& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }
// A paragraph that ends a section with these properties.
inline std::string SectionEnd(const std::string& text, const std::string& sectPr) {
  return "<w:p><w:pPr>" + sectPr + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}
inline std::string Paragraphs(int n, const std::string& text = "line") {
  std::string out;
  for (int i = 0; i < n; ++i) out += P(text);
  return out;
}

// A fixed table of one cell, 1500 wide, holding `content`.
inline std::string OneCellTable(const std::string& content) {
  return "<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tr><w:tc><w:tcPr><w:tcW w:w=\"1500\" "
         "w:type=\"dxa\"/></w:tcPr>" +
         content + "</w:tc></w:tr></w:tbl>";
}

struct Laid {
  std::unique_ptr<DocumentModel> model;
  std::unique_ptr<BoxMeasurer> measurer;
  std::unique_ptr<DocumentLayout> layout;
  const Page& page(size_t i) const { return *layout->Pages().at(i); }
  std::string Dump() const { return DumpLayout(*layout, {false}); }
};

inline Laid Lay(const std::string& body, std::map<std::string, std::string> parts = {},
         const std::vector<std::array<std::string, 3>>& relations = {}) {
  Laid laid;
  laid.model = std::make_unique<DocumentModel>();
  parts.emplace("styles.xml", kStyles);
  const auto result = LoadDocx(*laid.model, MakeDocx(body, parts, relations));
  EXPECT_TRUE(result.ok) << result.error;
  laid.model->SetLayoutUnit(DocumentLayoutUnit::Twip);
  laid.measurer = std::make_unique<BoxMeasurer>(std::make_shared<FakeFontEngine>(), 1440);
  laid.layout = FormatDocument(*laid.model, *laid.measurer);
  ParagraphFinalFormatter(*laid.model, *laid.layout).FormatPages();
  if (getenv("ZEDA_DUMP")) printf("%s\n", laid.Dump().c_str());
  return laid;
}

}  // namespace zeda::layout::testing
