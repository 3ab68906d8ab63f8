// The bounds pass in front of libxml2: parts within the bounds read whole, in UTF-8 and UTF-16,
// whatever their comments, CDATA and attribute values hold; one unit past a bound cuts the part
// there, and the reason names the part and the bound.
#include "formats/docx/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeda::docx {
namespace {

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string Attributes(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "='v'";
  return out;
}

// ASCII text as UTF-16, with a byte-order mark when asked.
std::string Utf16(const std::string& ascii, bool bigEndian, bool mark) {
  std::string out;
  if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char ch : ascii) {
    if (bigEndian) out += '\0';
    out += ch;
    if (!bigEndian) out += '\0';
  }
  return out;
}

struct Case {
  const char* name;
  std::string xml;
  const char* reason;  // part of FailureReason(); null: reads whole
  int elementsAtLeast;   // elements handed over before the end or the fault
};

TEST(XmlReader, BoundsCutPartsOnlyWhereTheyAreExceeded) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  const Case cases[] = {
      {"UTF-16 with a mark", Utf16(declaration + "<d><p a=\"x\">text</p></d>", false, true), nullptr, 2},
      {"UTF-16 big-endian without one", Utf16(declaration + "<d><p a=\"x\"/></d>", true, false), nullptr, 2},
      {"markup inside comments, CDATA, instructions and values",
       "<d><!-- " + Repeat("<e a='1'>", 300) + " --><![CDATA[" + Repeat("<e>", 300) + "]]><?pi " +
           Repeat("<e x='1'>", 300) + "?><p a='>' b=\"/>\"/></d>",
       nullptr, 2},
      {"1024 attributes", "<d><p" + Attributes(1024) + "/></d>", nullptr, 2},
      {"1025 attributes", "<d><p/><p" + Attributes(1025) + "/></d>",
       "part.xml is damaged at line 1, column 8: an element with more than 1024 attributes", 2},
      {"256 levels", Repeat("<e>", 256) + Repeat("</e>", 256), nullptr, 256},
      {"257 levels", Repeat("<e>", 200) + "\n" + Repeat("<e>", 57) + Repeat("</e>", 257),
       "part.xml is damaged at line 2, column 169: elements nested deeper than 256 levels", 200},
      {"levels that close again", Repeat("<e>", 200) + Repeat("</e>", 199) + Repeat("<e/><e></e>", 1000) + "</e>",
       nullptr, 2200},
      {"a document type", "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x \"y\">]><d>&x;</d>",
       "part.xml is damaged at line 1, column 22: a document type declaration (DTD)", 0},
      {"UTF-7", "<?xml version=\"1.0\" encoding=\"utf-7\"?>+ADw-d/+AD4-",
       "part.xml is in the encoding 'utf-7' (a package part must be UTF-8 or UTF-16)", 0},
      {"an empty part", "", "part.xml is empty", 0},
      {"a fault of libxml2's own before a cut", "<d><p a='1' a='2'/>" + Repeat("<e>", 300) + "x",
       ": an attribute given twice", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlReader reader({reinterpret_cast<const uint8_t*>(c.xml.data()), c.xml.size()}, "part.xml");
    int elements = 0;
    while (reader.Read())
      if (reader.NodeType() == XmlNodeType::Element) ++elements;
    EXPECT_GE(elements, c.elementsAtLeast);
    if (!c.reason) {
      EXPECT_FALSE(reader.Failed()) << reader.FailureReason();
      continue;
    }
    EXPECT_TRUE(reader.Failed());
    EXPECT_NE(reader.FailureReason().find(c.reason), std::string::npos) << reader.FailureReason();
  }
}

}  // namespace
}  // namespace zeda::docx
