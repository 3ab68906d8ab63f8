// Pages drawn with the installed fonts: PDF structure and text, PNG size and ink, colours, and the
// `zeda render` command's page ranges, file names and errors (run as a subprocess).
#include <cairo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout/BoxMeasurer.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "platform/TextMeasurement.h"
#include "render/DocumentRenderer.h"
#include "render/PagePainter.h"
#include "tests/formats/docx/DocxFixture.h"
#include "tests/render/HostileImages.h"

namespace zeda::render::testing {
namespace {

namespace fs = std::filesystem;
using docx::testing::LoadDocx;
using docx::testing::MakeDocx;
using docx::testing::Part;

std::string RunXml(const std::string& text, const std::string& properties = "") {
  return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") +
         "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
std::string P(const std::string& runs, const std::string& properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + runs + "</w:p>";
}
// Page size in twips; both sections have the header and the footer.
std::string SectPr(int width, int height) {
  return "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
         "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/><w:pgSz w:w=\"" +
         std::to_string(width) + "\" w:h=\"" + std::to_string(height) +
         "\"/><w:pgMar w:top=\"1000\" w:bottom=\"1000\" w:left=\"1000\" w:right=\"1000\" w:header=\"400\" "
         "w:footer=\"400\"/></w:sectPr>";
}

// An inline picture of one inch by half an inch.
std::string Drawing(const std::string& id) {
  return "<w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><wp:inline><wp:extent cx=\"914400\" "
         "cy=\"457200\"/><a:graphic><a:graphicData><a:blip r:embed=\"" + id + "\"/></a:graphicData></a:graphic>"
         "</wp:inline></w:drawing></w:r>";
}

// One section of `width` x `height` twips without margins.
std::string BareSectPr(int width, int height) {
  return "<w:sectPr><w:pgSz w:w=\"" + std::to_string(width) + "\" w:h=\"" + std::to_string(height) +
         "\"/><w:pgMar w:top=\"0\" w:bottom=\"0\" w:left=\"0\" w:right=\"0\" w:header=\"0\" w:footer=\"0\"/>"
         "</w:sectPr>";
}

// Two pages: 8000 x 6000 twips (400 x 300 points) with formatted words on a coloured page, then a
// section of 6000 x 8000 (300 x 400 points) with a list; a header, and a footer with the page number.
std::vector<uint8_t> FixtureDocx() {
  const std::string first =
      P(RunXml("Alpha ") + RunXml("Bravo", "<w:b/>") + RunXml(" ") + RunXml("Charlie", "<w:i/>") +
        RunXml(" ") + RunXml("Delta", "<w:u w:val=\"single\"/>") + RunXml(" ") +
        RunXml("Echo", "<w:color w:val=\"FF0000\"/>") + RunXml(" ") +
        RunXml("Foxtrot", "<w:highlight w:val=\"yellow\"/>") + RunXml(" ") + RunXml("golf", "<w:caps/>")) +
      P(RunXml("Hotel India"), SectPr(8000, 6000));
  const std::string second =
      P(RunXml("Juliet item"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
      P(RunXml("Kilo item"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
      SectPr(6000, 8000);
  const std::string numbering =
      Part("numbering",
           "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
           "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
           "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
           "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const std::string footer = Part(
      "ftr",
      "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:t>9</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  // The page colour stands before the body, where the package helper puts nothing: the main part
  // is given whole.
  const std::string document = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document ") +
                               docx::testing::kWordNs + "><w:background w:color=\"DDEEFF\"/><w:body>" +
                               first + second + "</w:body></w:document>";
  return MakeDocx({},
                  {{"document.xml", document},
                   {"numbering.xml", numbering},
                   {"header1.xml", Part("hdr", P(RunXml("Running header")))},
                   {"footer1.xml", footer}},
                  {{"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"}});
}

struct Rendered {
  std::unique_ptr<DocumentModel> model;
  std::unique_ptr<layout::BoxMeasurer> measurer;
  std::unique_ptr<layout::DocumentLayout> layout;
};

Rendered LayOut(const std::vector<uint8_t>& docx) {
  Rendered r;
  r.model = std::make_unique<DocumentModel>();
  const auto loaded = LoadDocx(*r.model, docx);
  EXPECT_TRUE(loaded.ok) << loaded.error;
  r.measurer =
      std::make_unique<layout::BoxMeasurer>(platform::CreateFontEngine(), LayoutUnitsPerInch(*r.model));
  r.layout = LayOutDocument(*r.model, *r.measurer);
  return r;
}

// The pages of a PDF in order: their MediaBox width and height in points.
std::vector<std::pair<double, double>> PdfPageSizes(const std::vector<uint8_t>& pdf) {
  const std::string text(pdf.begin(), pdf.end());
  static const std::regex page(
      R"(/Type\s*/Page\b[^s][\s\S]*?/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
  std::vector<std::pair<double, double>> sizes;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), page); it != std::sregex_iterator(); ++it)
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return sizes;
}

bool HasProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A decoded PNG, pixels as 0xRRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
  // Pixels of the rectangle for which `match` holds.
  template <typename F>
  int Count(int x0, int y0, int x1, int y1, F match) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += match(At(x, y)) ? 1 : 0;
    return n;
  }
};

Image DecodePng(const std::vector<uint8_t>& png) {
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
  } reader{&png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  Image image;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.pixels.push_back(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x]);
  }
  cairo_surface_destroy(surface);
  return image;
}

// The first body box of the page whose text is `word`.
const layout::Box* FindWord(const Rendered& r, size_t pageIndex, const std::u16string& word) {
  PieceTable& pieceTable = *r.model->MainPieceTable();
  for (const auto& area : r.layout->Pages().at(pageIndex)->areas)
    for (const auto& column : area.columns)
      for (const auto& row : column.rows)
        for (const auto& box : row.boxes) {
          if (!layout::IsTextBoxType(box.type)) continue;
          const TextRunBase* run = pieceTable.Runs()[box.start.runIndex];
          const auto text = pieceTable.TextBuffer().GetString(run->StartIndex() + box.start.offset,
                                                              box.end.offset - box.start.offset + 1);
          if (text == word) return &box;
        }
  return nullptr;
}

class RenderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zeda-render-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(RenderFiles, PdfHasAPageOfEachSizeAndItsText) {
  const Rendered r = LayOut(FixtureDocx());
  ASSERT_EQ(r.layout->Pages().size(), 2u);
  const std::vector<uint8_t> pdf = RenderPdf(*r.layout, 0, 1);
  const auto sizes = PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 2u);
  // Within a layout unit (0.24 pt): the layout rounds the page to its units.
  EXPECT_NEAR(sizes[0].first, 400, 0.25);
  EXPECT_NEAR(sizes[0].second, 300, 0.25);
  EXPECT_NEAR(sizes[1].first, 300, 0.25);
  EXPECT_NEAR(sizes[1].second, 400, 0.25);
  // One page of a range.
  const auto single = PdfPageSizes(RenderPdf(*r.layout, 1, 1));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_NEAR(single[0].first, 300, 0.25);

  if (!HasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const fs::path file = dir_ / "out.pdf";
  WriteFile(file, pdf);
  const fs::path text = dir_ / "out.txt";
  ASSERT_EQ(std::system(("pdftotext -enc UTF-8 '" + file.string() + "' '" + text.string() + "'").c_str()), 0);
  const std::string extracted = ReadFile(text);
  // Words of every style, all-caps as shown, the list numbers, the header and the page numbers.
  for (const char* expected : {"Alpha Bravo Charlie Delta Echo Foxtrot GOLF", "Hotel India", "1.",
                               "Juliet item", "2.", "Kilo item", "Running header", "Page 1", "Page 2"})
    EXPECT_NE(extracted.find(expected), std::string::npos) << expected << " in:\n" << extracted;
}

// Long documents are painted into the PDF page by page as they are laid out: the same pages with
// the same text, a range cut to the document, and a first page beyond it refused with the count.
TEST_F(RenderFiles, PdfStreamedFromTheModelIsTheWholeLayoutsPdf) {
  std::string body;
  for (int i = 0; i < 150; ++i) body += P(RunXml("Line " + std::to_string(i) + " of the long document"));
  // A table, a page count in the footer (NUMPAGES), and a second page size late in the document.
  body += "<w:tbl><w:tr><w:tc>" + P(RunXml("cell one")) + "</w:tc><w:tc>" + P(RunXml("cell two")) +
          "</w:tc></w:tr></w:tbl>" + P(RunXml("after"), SectPr(8000, 6000)) + P(RunXml("last")) + SectPr(6000, 8000);
  const std::string footer = Part(
      "ftr", "<w:p><w:r><w:t xml:space=\"preserve\">of </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
             "<w:r><w:instrText>NUMPAGES</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
             "<w:r><w:t>9</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  const Rendered r = LayOut(MakeDocx(body, {{"header1.xml", Part("hdr", P(RunXml("Header")))}, {"footer1.xml", footer}},
                                     {{"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"}}));
  const size_t pages = r.layout->Pages().size();
  ASSERT_GT(pages, 8u);
  size_t count = 0;
  const std::vector<uint8_t> streamed = RenderPdf(*r.model, *r.measurer, 0, 1000, count);
  EXPECT_EQ(count, pages);
  const std::vector<uint8_t> whole = RenderPdf(*r.layout, 0, pages - 1);
  EXPECT_EQ(PdfPageSizes(streamed), PdfPageSizes(whole));
  EXPECT_EQ(PdfPageSizes(RenderPdf(*r.model, *r.measurer, 2, 3, count)).size(), 2u);
  EXPECT_THROW(RenderPdf(*r.model, *r.measurer, pages, pages + 2, count), RenderError);
  EXPECT_EQ(count, pages);

  if (!HasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  auto text = [&](const std::vector<uint8_t>& pdf, const std::string& name) {
    WriteFile(dir_ / (name + ".pdf"), pdf);
    const fs::path out = dir_ / (name + ".txt");
    EXPECT_EQ(std::system(("pdftotext -layout -enc UTF-8 '" + (dir_ / (name + ".pdf")).string() + "' '" +
                           out.string() + "'").c_str()),
              0);
    return ReadFile(out);
  };
  const std::string streamedText = text(streamed, "streamed");
  EXPECT_EQ(streamedText, text(whole, "whole"));
  EXPECT_NE(streamedText.find("of " + std::to_string(pages)), std::string::npos);
  EXPECT_NE(streamedText.find("cell two"), std::string::npos);
}

// Formatting marks show only when asked for, as ink where the marks' boxes are.
TEST(Render, FormattingMarksOnlyWhenAsked) {
  const Rendered r = LayOut(FixtureDocx());
  const std::vector<uint8_t> plain = RenderPng(*r.layout, 0, 72);
  EXPECT_EQ(plain, RenderPng(*r.layout, 0, 72, {false}));
  const Image withMarks = DecodePng(RenderPng(*r.layout, 0, 72, {true}));
  const Image without = DecodePng(plain);
  ASSERT_EQ(withMarks.width, without.width);
  // The first paragraph's mark stands right of its last word: the marks' ink is there and only
  // the marks change the page.
  const layout::Row& row = r.layout->Pages()[0]->areas[0].columns[0].rows.at(0);
  const layout::Box& mark = row.boxes.back();
  ASSERT_EQ(mark.type, layout::BoxType::ParagraphMarkBox);
  const double scale = 72.0 / LayoutUnitsPerInch(*r.model);
  const int x0 = static_cast<int>(mark.bounds.x * scale), y0 = static_cast<int>(row.bounds.y * scale);
  const int y1 = static_cast<int>(row.bounds.Bottom() * scale) + 1;
  int changed = 0, changedElsewhere = 0;
  for (int y = 0; y < without.height; ++y)
    for (int x = 0; x < without.width; ++x)
      if (withMarks.At(x, y) != without.At(x, y)) ++(x >= x0 && x < x0 + 8 && y >= y0 && y < y1 ? changed : changedElsewhere);
  EXPECT_GT(changed, 0);
  // Spaces between the words carry dots too.
  EXPECT_GT(changedElsewhere, 0);
}

TEST(Render, PngHasThePageSizeAndInkOnlyWhereTextIs) {
  const Rendered r = LayOut(FixtureDocx());
  ASSERT_EQ(r.layout->Pages().size(), 2u);
  for (const int dpi : {72, 150}) {
    SCOPED_TRACE(dpi);
    const Image image = DecodePng(RenderPng(*r.layout, 0, dpi));
    // 400 x 300 points.
    EXPECT_EQ(image.width, 400 * dpi / 72);
    EXPECT_EQ(image.height, 300 * dpi / 72);
  }
  const int dpi = 144;
  const Image image = DecodePng(RenderPng(*r.layout, 0, dpi));
  const double scale = dpi / static_cast<double>(LayoutUnitsPerInch(*r.model));
  const layout::Page& page = *r.layout->Pages()[0];
  const layout::Row& row = page.areas.at(0).columns.at(0).rows.at(0);
  auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; };
  const int x0 = static_cast<int>(row.bounds.x * scale), x1 = static_cast<int>(row.bounds.Right() * scale);
  const int y0 = static_cast<int>(row.bounds.y * scale), y1 = static_cast<int>(row.bounds.Bottom() * scale);
  EXPECT_GT(image.Count(x0, y0, x1, y1, dark), 200);
  // The page colour in the margins, and nothing else between the body's last row and the footer.
  EXPECT_EQ(image.At(2, 2), 0xDDEEFFu);
  const layout::Row& last = page.areas[0].columns[0].rows.back();
  const int gapTop = static_cast<int>(last.bounds.Bottom() * scale) + 2;
  const int gapBottom = static_cast<int>(page.footer->contentBounds.y * scale) - 2;
  ASSERT_LT(gapTop, gapBottom);
  EXPECT_EQ(image.Count(0, gapTop, image.width, gapBottom, [](uint32_t p) { return p != 0xDDEEFFu; }), 0);

  // Red text, and the yellow highlight behind its word.
  const layout::Box* echo = FindWord(r, 0, u"Echo");
  const layout::Box* foxtrot = FindWord(r, 0, u"Foxtrot");
  ASSERT_TRUE(echo && foxtrot);
  auto inBox = [&](const layout::Box& box, auto match) {
    return image.Count(static_cast<int>(box.bounds.x * scale), static_cast<int>(box.bounds.y * scale),
                       static_cast<int>(box.bounds.Right() * scale),
                       static_cast<int>(box.bounds.Bottom() * scale), match);
  };
  EXPECT_GT(
      inBox(*echo, [](uint32_t p) { return p >> 16 > 200 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; }),
      20);
  const int area =
      static_cast<int>(foxtrot->bounds.width * scale) * static_cast<int>(foxtrot->bounds.height * scale);
  EXPECT_GT(inBox(*foxtrot, [](uint32_t p) { return p == 0xFFFF00u; }), area / 2);
}

// PNG, JPEG and GIF pictures fill their boxes; a picture that cannot be decoded shows a thin
// frame. A PDF carries a JPEG as it is.
TEST(Render, PicturesFillTheirBoxes) {
  cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
  cairo_t* cr = cairo_create(green);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      green,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(green);
  // Blue, 16 by 8 pixels.
  std::string jpeg;
  {
    std::vector<unsigned char> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i + 2] = 255;
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(encoder, rgb.data(), 16, 0, 8, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0), 0);
    jpeg.assign(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(encoder);
  }
  // One red pixel: a two-colour palette and one LZW-coded index.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                        "\x00\x02\x02\x44\x01\x00;",
                        35);
  const Rendered r = LayOut(MakeDocx(P(Drawing("rIdPng")) + P(Drawing("rIdJpeg")) + P(Drawing("rIdGif")) +
                                         P(Drawing("rIdBroken")) + SectPr(8000, 9000),
                                     {{"media/a.png", png}, {"media/b.jpeg", jpeg}, {"media/c.gif", gif},
                                      {"media/d.gif", "GIF89a broken"},
                                      {"header1.xml", Part("hdr", "<w:p/>")}, {"footer1.xml", Part("ftr", "<w:p/>")}},
                                     {{"rIdPng", "image", "media/a.png"}, {"rIdJpeg", "image", "media/b.jpeg"},
                                      {"rIdGif", "image", "media/c.gif"}, {"rIdBroken", "image", "media/d.gif"},
                                      {"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"}}));
  const int dpi = 144;
  const Image image = DecodePng(RenderPng(*r.layout, 0, dpi));
  const double scale = dpi / static_cast<double>(LayoutUnitsPerInch(*r.model));
  const auto& rows = r.layout->Pages().at(0)->areas.at(0).columns.at(0).rows;
  ASSERT_GE(rows.size(), 4u);
  auto pictureIn = [&](const layout::Row& row) -> const layout::Box& {
    for (const layout::Box& box : row.boxes)
      if (box.type == layout::BoxType::InlinePictureBox) return box;
    ADD_FAILURE() << "no picture in the row";
    return row.boxes.front();
  };
  auto count = [&](const layout::Box& box, int inset, auto match) {
    return image.Count(static_cast<int>(box.bounds.x * scale) + inset, static_cast<int>(box.bounds.y * scale) + inset,
                       static_cast<int>(box.bounds.Right() * scale) - inset,
                       static_cast<int>(box.bounds.Bottom() * scale) - inset, match);
  };
  // One inch by half an inch: 144 x 72 pixels.
  const layout::Box& decoded = pictureIn(rows[0]);
  EXPECT_NEAR(decoded.bounds.width * scale, 144, 1);
  EXPECT_GT(count(decoded, 1, [](uint32_t p) { return p == 0x00FF00u; }), 142 * 70 * 9 / 10);
  auto near = [](uint32_t want) {
    return [want](uint32_t p) {
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 24) return false;
      return true;
    };
  };
  EXPECT_GT(count(pictureIn(rows[1]), 1, near(0x0000FFu)), 142 * 70 * 9 / 10) << "JPEG";
  EXPECT_GT(count(pictureIn(rows[2]), 1, near(0xFF0000u)), 142 * 70 * 9 / 10) << "GIF";
  const layout::Box& framed = pictureIn(rows[3]);
  EXPECT_EQ(count(framed, 3, [](uint32_t p) { return p != 0xFFFFFFu; }), 0) << "nothing inside the frame";
  EXPECT_GT(count(framed, 0, [](uint32_t p) { return p != 0xFFFFFFu; }), 100) << "the frame";

  const std::vector<uint8_t> pdf = RenderPdf(*r.layout, 0, 0);
  const std::string text(pdf.begin(), pdf.end());
  EXPECT_NE(text.find("/DCTDecode"), std::string::npos) << "the JPEG embedded as it is";
}

// A PDF page stays within the format's 200 inches and a PNG page within the pixels of the largest
// picture and cairo's 32767 a side, each drawn smaller (with a notice) rather than refused or
// allowed gigabytes; a page of a twip, or none, gets the same smallest sheet in both.
TEST(Render, PageSizesAreKeptWithinWhatEachOutputHolds) {
  struct Case {
    const char* name;
    int width, height;  // twips
    double dpi;
    int pngWidth, pngHeight;  // 0: fitted under the pixel limit, proportions kept
    double pdfWidth, pdfHeight;
    bool pngNotice, pdfNotice;
  };
  const Case cases[] = {
      {"letter", 12240, 15840, 96, 816, 1056, 612, 792, false, false},
      {"one twip", 1, 1, 96, 4, 4, 3, 3, false, false},
      {"340 inches", 489600, 489600, 96, 0, 0, 14400, 14400, true, true},
      {"22 inches at 1200 dpi", 31680, 31680, 1200, 0, 0, 1584, 1584, true, false},
      // 38400 pixels wide at 96 dpi: the side's limit, not the area's.
      {"400 by 2 inches", 576000, 2880, 96, 32400, 162, 14400, 72, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = LayOut(MakeDocx(P(RunXml("Word")) + BareSectPr(c.width, c.height)));
    const layout::Page& page = *r.layout->Pages().at(0);
    const PixelSize size = PagePixelSize(*r.layout, page, c.dpi);
    if (c.pngWidth) {
      EXPECT_EQ(size.width, c.pngWidth);
      EXPECT_EQ(size.height, c.pngHeight);
    } else {
      const int64_t pixels = int64_t{size.width} * size.height;
      EXPECT_LE(pixels, kMaxPagePixels);
      EXPECT_GT(pixels, kMaxPagePixels * 9 / 10);
      EXPECT_NEAR(static_cast<double>(size.width) / size.height, static_cast<double>(c.width) / c.height,
                  0.01);
    }
    EXPECT_EQ(PageDpi(*r.layout, page, c.dpi) < c.dpi, c.pngNotice);
    std::vector<std::string> notices;
    const auto pdfSizes = PdfPageSizes(
        RenderPdf(*r.layout, 0, 0, {}, [&](const std::string& text) { notices.push_back(text); }));
    ASSERT_FALSE(pdfSizes.empty());
    EXPECT_NEAR(pdfSizes[0].first, c.pdfWidth, 0.5);
    EXPECT_NEAR(pdfSizes[0].second, c.pdfHeight, 0.5);
    EXPECT_EQ(notices.size(), c.pdfNotice ? 1u : 0u);
  }
  // Drawn, the small page is its smallest sheet, and the strip is as wide as an image may be with
  // a line saying why it is not at the resolution asked for.
  const Rendered tiny = LayOut(MakeDocx(P(RunXml("Word")) + BareSectPr(1, 1)));
  const Image tinyImage = DecodePng(RenderPng(*tiny.layout, 0, 96));
  EXPECT_EQ(tinyImage.width, 4);
  EXPECT_EQ(tinyImage.height, 4);
  const Rendered strip = LayOut(MakeDocx(P(RunXml("Word")) + BareSectPr(576000, 2880)));
  std::vector<std::string> notices;
  const Image stripImage = DecodePng(
      RenderPng(*strip.layout, 0, 96, {}, [&](const std::string& text) { notices.push_back(text); }));
  EXPECT_EQ(stripImage.width, 32400);
  EXPECT_EQ(stripImage.height, 162);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "page 1 is drawn at 81 dpi instead of 96: a page image holds at most 33554432 pixels");
}

TEST(Render, BorderedParagraphsShareOneBoxAndLeadersFillTheirTab) {
  const std::string box =
      "<w:pBdr><w:top w:val=\"single\" w:sz=\"12\" w:space=\"4\" w:color=\"0000FF\"/>"
      "<w:left w:val=\"single\" w:sz=\"12\" w:space=\"4\" w:color=\"0000FF\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"12\" w:space=\"4\" w:color=\"0000FF\"/>"
      "<w:right w:val=\"single\" w:sz=\"12\" w:space=\"4\" w:color=\"0000FF\"/></w:pBdr>"
      "<w:shd w:val=\"clear\" w:fill=\"C0FFC0\"/><w:spacing w:after=\"240\"/>";
  const std::string body =
      P(RunXml("Boxed one"), box) + P(RunXml("Boxed two"), box) +
      P(RunXml("Tab\tlead"), "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"4000\"/></w:tabs>") +
      "<w:sectPr><w:pgSz w:w=\"6000\" w:h=\"4000\"/><w:pgMar w:top=\"720\" w:bottom=\"720\" w:left=\"720\" "
      "w:right=\"720\" w:header=\"0\" w:footer=\"0\"/></w:sectPr>";
  const Rendered r = LayOut(MakeDocx(body));
  const double dpi = 150, scale = dpi / LayoutUnitsPerInch(*r.model);
  const Image image = DecodePng(RenderPng(*r.layout, 0, dpi));
  const auto& rows = r.layout->Pages().at(0)->areas.at(0).columns.at(0).rows;
  ASSERT_EQ(rows.size(), 3u);
  auto px = [&](double units) { return static_cast<int>(units * scale); };
  auto blue = [](uint32_t p) { return (p & 0xFF) > 200 && (p >> 16) < 100 && ((p >> 8) & 0xFF) < 100; };
  const int x = px(rows[0].bounds.x + rows[0].bounds.width / 2);
  const int firstTop = px(rows[0].bounds.y + rows[0].spaceBefore);
  // The top line, above the first paragraph's text by its offset (4 pt, about 8 pixels).
  EXPECT_GT(image.Count(x, firstTop - 14, x + 1, firstTop, blue), 0);
  // The spacing between the two paragraphs is inside the box: shaded, with no line across.
  const int gapTop = px(rows[0].bounds.y + rows[0].lastParagraphRowOriginalHeight) + 1;
  const int gapBottom = px(rows[1].bounds.y + rows[1].spaceBefore) - 1;
  ASSERT_GT(gapBottom - gapTop, 5);
  EXPECT_EQ(image.Count(x, gapTop, x + 1, gapBottom, [](uint32_t p) { return p != 0xC0FFC0u; }), 0);
  // The dots fill the tab from its start to its stop: the first within one dot's room of the start
  // (the layout counts them with rounded widths), the last within one of the stop.
  const layout::Box* tab = nullptr;
  for (const auto& b : rows[2].boxes)
    if (b.type == layout::BoxType::TabSpaceBox) tab = &b;
  ASSERT_TRUE(tab != nullptr);
  ASSERT_GT(tab->leaderCount, 10);
  const int y0 = px(tab->bounds.y), y1 = px(tab->bounds.Bottom());
  const int left = px(tab->bounds.x), right = px(tab->bounds.Right());
  const int slot = px(static_cast<double>(tab->bounds.width) / tab->leaderCount) + 1;
  auto dark = [](uint32_t p) { return (p >> 16) < 128; };
  int first = right, last = left;
  for (int column = left; column < right; ++column)
    if (image.Count(column, y0, column + 1, y1, dark) > 0) {
      first = std::min(first, column);
      last = std::max(last, column);
    }
  EXPECT_LE(first, left + slot);
  EXPECT_GE(last, right - slot);
}

// --- The command --------------------------------------------------------------------------------------

struct CommandResult {
  int exitCode = -1;
  std::string err;
};

class RenderCommand : public RenderFiles {
 protected:
  void SetUp() override {
    RenderFiles::SetUp();
    WriteFile(dir_ / "in.docx", FixtureDocx());
  }
  CommandResult Zeda(const std::vector<std::string>& args) {
    const fs::path err = dir_ / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 2);
      std::vector<char*> argv{const_cast<char*>(ZEDA_BINARY), const_cast<char*>("render")};
      for (auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(ZEDA_BINARY, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CommandResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(err);
    fs::remove(err);
    return result;
  }
};

TEST_F(RenderCommand, PageRangesFileNamesAndErrors) {
  WriteFile(dir_ / "broken.docx", std::vector<uint8_t>{'P', 'K', 3, 4, 'x', 'y'});
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::set<std::string> files;  // written besides the inputs
    std::string err;              // a part of the message
  };
  const Case cases[] = {
      {{"in.docx", "out.png"}, 0, {"out-1.png", "out-2.png"}, ""},
      {{"--help"}, 0, {}, ""},
      {{"in.docx", "out.PNG", "--pages", "2"}, 0, {"out-2.PNG"}, ""},
      {{"in.docx", "out.png", "--pages=1-1", "--dpi", "30"}, 0, {"out-1.png"}, ""},
      {{"in.docx", "out.png", "--pages", "2-99"}, 0, {"out-2.png"}, ""},
      {{"in.docx", "out.pdf", "--pages", "1-2"}, 0, {"out.pdf"}, ""},
      {{"in.docx", "out.png", "--pages", "3"}, 2, {}, "the document has 2 pages"},
      {{"in.docx", "out.png", "--pages", "0"}, 2, {}, "bad page range '0'"},
      {{"in.docx", "out.png", "--pages", "2-1"}, 2, {}, "bad page range"},
      {{"in.docx", "out.png", "--pages", "1-"}, 2, {}, "bad page range"},
      {{"in.docx", "out.png", "--pages", "x"}, 2, {}, "bad page range"},
      {{"in.docx", "out.png", "--pages"}, 2, {}, "needs a value"},
      {{"in.docx", "out.png", "--dpi", "0"}, 2, {}, "bad resolution"},
      {{"in.docx", "out.png", "--dpi", "96x"}, 2, {}, "bad resolution"},
      {{"in.docx", "out.svg"}, 2, {}, "cannot tell the output format"},
      {{"in.docx"}, 2, {}, "INPUT and OUTPUT"},
      {{"in.docx", "out.pdf", "--scale", "2"}, 2, {}, "unknown option '--scale'"},
      {{"missing.docx", "out.pdf"}, 1, {}, "zeda: missing.docx: "},
      {{"broken.docx", "out.pdf"}, 1, {}, "zeda: broken.docx: "},
      {{"in.docx", "no-such-folder/out.pdf"}, 1, {}, "zeda: no-such-folder/out.pdf: "},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& arg : c.args) name += arg + " ";
    SCOPED_TRACE(name);
    const CommandResult result = Zeda(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::set<std::string> written = Entries();
    written.erase("in.docx");
    written.erase("broken.docx");
    EXPECT_EQ(written, c.files);
    if (c.err.empty())
      EXPECT_EQ(result.err, "");
    else
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    // One line (a sanitizer report would take many).
    EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const auto& file : written) fs::remove(dir_ / file);
  }
}

// A picture claiming 23000 x 23000 pixels, a JPEG of thousands of scans and a page 400 inches wide:
// the document is drawn (the pictures as frames, the page smaller) with one line of notice a page.
TEST_F(RenderCommand, HostilePicturesAndHugePagesAreDrawnWithANotice) {
  WriteFile(dir_ / "huge.docx",
            MakeDocx(P(Drawing("rIdPng")) + P(Drawing("rIdJpeg")) + BareSectPr(576000, 2880),
                     {{"media/a.png", hostile::Png(23000, 23000, 8u << 20)},
                      {"media/b.jpeg", hostile::JpegWithRepeatedScan(3000, 256)}},
                     {{"rIdPng", "image", "media/a.png"}, {"rIdJpeg", "image", "media/b.jpeg"}}));
  const CommandResult png = Zeda({"huge.docx", "out.png"});
  EXPECT_EQ(png.exitCode, 0) << png.err;
  EXPECT_EQ(png.err, "zeda: huge.docx: page 1 is drawn at 81 dpi instead of 96: a page image holds at most "
                     "33554432 pixels\n");
  const std::string bytes = ReadFile(dir_ / "out-1.png");
  EXPECT_EQ(DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end())).width, 32400);
  const CommandResult pdf = Zeda({"huge.docx", "out.pdf"});
  EXPECT_EQ(pdf.exitCode, 0) << pdf.err;
  EXPECT_EQ(pdf.err, "zeda: huge.docx: page 1 (400 x 2 inches) is drawn at 50% to fit the largest PDF page "
                     "(200 inches)\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"in.docx", "huge.docx", "out-1.png", "out.pdf"}));
}

// Every page is drawn and written before any takes its name: a page that cannot be written leaves
// the earlier ones unwritten too, and nothing hidden behind.
TEST_F(RenderCommand, APageThatCannotBeWrittenLeavesNoFiles) {
  WriteFile(dir_ / "out-2.png", {'o', 'l', 'd'});
  fs::permissions(dir_ / "out-2.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const CommandResult result = Zeda({"in.docx", "out.png"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "zeda: out-2.png: cannot write: the file is read-only\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"in.docx", "out-2.png"}));
  EXPECT_EQ(ReadFile(dir_ / "out-2.png"), "old");
}

TEST_F(RenderCommand, PngSizeFollowsTheResolution) {
  ASSERT_EQ(Zeda({"in.docx", "page.png", "--pages", "2", "--dpi", "144"}).exitCode, 0);
  const std::string bytes = ReadFile(dir_ / "page-2.png");
  const Image image = DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // The second section's 300 x 400 points.
  EXPECT_EQ(image.width, 600);
  EXPECT_EQ(image.height, 800);
}

}  // namespace
}  // namespace zeda::render::testing
