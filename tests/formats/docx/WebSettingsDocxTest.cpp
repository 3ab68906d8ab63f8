// The web-settings divisions: kept by the reader for the HTML writer, and written back when the web
// page body has margins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formats/docx/DocxWriterFixture.h"
#include "tests/formats/docx/OpenXmlSchemaOrder.h"

namespace zeda::docx::testing {
namespace {

// Loads a package of two paragraphs, one holding "x" and one empty, whose webSettings part wraps
// the given markup; a failed load is reported but the model is still returned.
std::unique_ptr<DocumentModel> LoadWebSettings(const std::string& inner) {
  auto model = std::make_unique<DocumentModel>();
  const LoadResult result =
      LoadDocx(*model, MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:p/>", {{"webSettings.xml", Part("webSettings", inner)}}));
  EXPECT_TRUE(result.ok) << result.error;
  return model;
}

TEST(DocxWebSettings, ReaderKeepsTheDivisions) {
  auto model = LoadWebSettings(
      "<w:optimizeForBrowser/><w:divs>"
      "<w:div w:id=\"1395464522\"><w:marLeft w:val=\"0\"/><w:marRight w:val=\"0\"/><w:marTop w:val=\"0\"/>"
      "<w:marBottom w:val=\"0\"/><w:divBdr><w:top w:val=\"none\"/></w:divBdr></w:div>"
      // Unqualified attributes, text that is not a number, and an id left out.
      "<w:div><w:bodyDiv val=\"1\"/><w:marLeft val=\"1440\"/><w:marRight w:val=\"wide\"/>"
      "<w:marTop w:val=\"-20\"/><w:marBottom w:val=\"567\"/></w:div></w:divs>");
  // The second division shows the reader's fallbacks: the missing id becomes -1, unqualified val
  // attributes are still read, the non-numeric "wide" becomes 0, and the negative top margin is
  // kept.
  const auto& divisions = model->HtmlSettings().divisions;
  ASSERT_EQ(divisions.size(), 2u);
  EXPECT_EQ(divisions[0], (WebSettingsDivision{1395464522, false, 0, 0, 0, 0}));
  EXPECT_EQ(divisions[1], (WebSettingsDivision{-1, true, 1440, 0, -20, 567}));
  // True here because the second division is marked as the body and has nonzero margins.
  EXPECT_TRUE(model->HtmlSettings().HasBodyMargins());
}

TEST(DocxWebSettings, WriterCarriesTheBodyMargins) {
  struct Case {
    const char* name;
    std::string inner;
    const char* divId;  // nullptr: nothing written
  };
  // A body division without an id is written with the id "1", and no body division or a body
  // without margins writes nothing at all.
  const Case cases[] = {
      {"body with margins", "<w:divs><w:div w:id=\"77\"><w:bodyDiv w:val=\"1\"/><w:marLeft w:val=\"720\"/></w:div></w:divs>", "77"},
      {"body without an id", "<w:divs><w:div><w:bodyDiv w:val=\"1\"/><w:marTop w:val=\"360\"/></w:div></w:divs>", "1"},
      {"body without margins", "<w:divs><w:div w:id=\"5\"><w:bodyDiv w:val=\"1\"/></w:div></w:divs>", nullptr},
      {"margins but no body", "<w:divs><w:div w:id=\"5\"><w:marLeft w:val=\"720\"/></w:div></w:divs>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = LoadWebSettings(c.inner);
    const auto entries = Unzip(SaveDocx(*model));
    const std::string document = Entry(entries, "word/document.xml");
    const std::string webSettings = Entry(entries, "word/webSettings.xml");
    const std::string relations = Entry(entries, "word/_rels/document.xml.rels");
    const std::string types = Entry(entries, "[Content_Types].xml");
    // When nothing is written, the part, the paragraph references and the relation must all be
    // absent together.
    if (!c.divId) {
      EXPECT_EQ(webSettings, "");
      EXPECT_EQ(document.find("divId"), std::string::npos);
      EXPECT_EQ(relations.find("webSettings"), std::string::npos);
      continue;
    }
    // Every paragraph names the division, and the part follows the notes, before the relations.
    const std::string divId = std::string("<w:divId w:val=\"") + c.divId + "\"/>";
    size_t count = 0;
    // Searching again from at + 1 counts each occurrence once; two are expected because
    // LoadWebSettings makes two paragraphs.
    for (size_t at = document.find(divId); at != std::string::npos; at = document.find(divId, at + 1)) ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(CheckSchemaOrder(document), std::vector<std::string>{});
    EXPECT_NE(webSettings.find(std::string("<w:div w:id=\"") + c.divId + "\"><w:bodyDiv w:val=\"1\"/>"),
              std::string::npos);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    const auto position = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // The web-settings entry must sit directly before the package relations entry in the archive
    // order.
    EXPECT_EQ(position("word/webSettings.xml") + 1, position("_rels/.rels"));
    // Relation ids are compared by position in the relations text: styles, then web settings, then
    // numbering.
    EXPECT_LT(relations.find("RelStyle1"), relations.find("RelWebSettings1"));
    EXPECT_LT(relations.find("RelWebSettings1"), relations.find("RelNum1"));
    EXPECT_NE(types.find("wordprocessingml.webSettings+xml"), std::string::npos);

    // Only the margins are compared after re-reading, not the id, because a body division without
    // an id goes in as -1 and comes back as 1.
    auto copy = RoundTrip(*model);
    ASSERT_NE(copy->HtmlSettings().BodyDivision(), nullptr);
    const WebSettingsDivision& original = *model->HtmlSettings().BodyDivision();
    const WebSettingsDivision& read = *copy->HtmlSettings().BodyDivision();
    EXPECT_EQ(read.marginLeft, original.marginLeft);
    EXPECT_EQ(read.marginRight, original.marginRight);
    EXPECT_EQ(read.marginTop, original.marginTop);
    EXPECT_EQ(read.marginBottom, original.marginBottom);
  }
}

}  // namespace
}  // namespace zeda::docx::testing
