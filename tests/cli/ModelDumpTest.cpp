// The dump of structures plain text cannot produce (fields, bookmarks) and the JSON string escaping.
#include <gtest/gtest.h>

#include "cli/Json.h"
#include "cli/ModelDump.h"
#include "model/DocumentModel.h"
#include "model/PieceTable.h"

namespace zeda::cli {
namespace {

TEST(ModelDump, FieldsAndBookmarks) {
  DocumentModel model;
  PieceTable* table = model.MainPieceTable();
  table->InsertPlainText(0, u"Page  of\r\"Second\"");
  table->CreateField(5, u"PAGE", u"1");
  table->CreateBookmark(0, 4, u"start");
  ASSERT_EQ(table->CheckIntegrity(), "");

  EXPECT_EQ(DumpModel(model, false),
            "paragraph 0\n"
            "  text \"Page \"\n"
            "  field-code-start\n"
            "  text \"PAGE\"\n"
            "  field-code-end\n"
            "  text \"1\"\n"
            "  field-result-end\n"
            "  text \" of\"\n"
            "  paragraph-mark\n"
            "paragraph 1\n"
            "  text \"\\\"Second\\\"\"\n"
            "  paragraph-mark\n"
            "section 0 paragraphs 0..1\n"
            "field 0 runs 1..3..5 code \"PAGE\" result \"1\"\n"
            "bookmark \"start\" 0..4\n");

  const std::string json = DumpModel(model, true);
  EXPECT_NE(json.find("\"fields\": [\n    {\n      \"codeStart\": 1,\n      \"codeEnd\": 3,\n      \"resultEnd\": 5,\n"
                      "      \"code\": \"PAGE\",\n      \"result\": \"1\"\n    }\n  ]"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"bookmarks\": [\n    {\n      \"name\": \"start\",\n      \"start\": 0,\n      \"end\": 4\n"),
            std::string::npos)
      << json;

  // Equal documents, equal dumps; a different one differs.
  DocumentModel other;
  other.MainPieceTable()->InsertPlainText(0, u"Page  of\r\"Second\"");
  other.MainPieceTable()->CreateField(5, u"PAGE", u"1");
  other.MainPieceTable()->CreateBookmark(0, 4, u"start");
  EXPECT_EQ(DumpModel(other, true), json);
  other.MainPieceTable()->InsertText(0, u"x");
  EXPECT_NE(DumpModel(other, true), json);

  const DocumentCounts counts = CountDocument(model);
  EXPECT_EQ(counts.characters, 21);  // "Page " + "PAGE" + "1" + " of" + "\"Second\""
  EXPECT_EQ(counts.paragraphs, 2);
  EXPECT_EQ(counts.fields, 1);
  EXPECT_EQ(counts.bookmarks, 1);
}

TEST(Json, StringEscaping) {
  EXPECT_EQ(JsonQuote(std::string_view("a\"b\\c")), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonQuote(std::string_view("\n\t\x01\x1F\x7F", 5)), "\"\\u000A\\u0009\\u0001\\u001F\\u007F\"");
  EXPECT_EQ(JsonQuote(std::string_view("\0", 1)), "\"\\u0000\"");
  // Valid UTF-8 passes through; malformed bytes become U+FFFD, one per byte.
  EXPECT_EQ(JsonQuote(std::string_view("\xC3\xA9\xF0\x9F\x98\x80")), "\"\xC3\xA9\xF0\x9F\x98\x80\"");
  EXPECT_EQ(JsonQuote(std::string_view("\xC3")), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonQuote(std::string_view("\xC0\xAF")), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonQuote(std::string_view("\xED\xA0\x80")), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  // UTF-16: pairs become one UTF-8 sequence; a lone surrogate keeps its escape.
  EXPECT_EQ(JsonQuote(std::u16string_view(u"\U0001F600")), "\"\xF0\x9F\x98\x80\"");
  EXPECT_EQ(JsonQuote(std::u16string(1, char16_t(0xD800)) + u"x"), "\"\\uD800x\"");
  EXPECT_EQ(JsonQuote(std::u16string(1, char16_t(0xDC00))), "\"\\uDC00\"");

  JsonValue root = JsonValue::MakeObject();
  root.Set("n", nullptr);
  root.Set("list", JsonValue::MakeArray()).Push(true);
  root.Set("empty", JsonValue::MakeObject());
  EXPECT_EQ(root.Serialize(), "{\n  \"n\": null,\n  \"list\": [\n    true\n  ],\n  \"empty\": {}\n}");
}

}  // namespace
}  // namespace zeda::cli
