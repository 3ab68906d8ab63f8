/*
 * Checks how formats are described and chosen: dialog filter strings, the fallback after a
 * requested importer throws, the import manager's rating list, refusal to save an unregistered
 * format, and resetting a modified document. Each test builds its own DocumentServer, so
 * registrations and model state never carry over.
 */
#include <gtest/gtest.h>

#include "formats/DocumentServer.h"
#include "formats/FileDialogFilter.h"
#include "formats/PlainText.h"
#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

// A filter reads as its description, the patterns in brackets, a bar, then the patterns again.
// With no extensions the description gives way to "All Files (*.*)|*.*". A collection joins
// filters with a bar in the order added and gives "" when empty, and the extension match ignores
// case.
TEST(FileDialogFilter, StringForms) {
  FileDialogFilter html("HyperText Markup Language Format", {"htm", "html"});
  EXPECT_EQ(html.ToString(), "HyperText Markup Language Format (*.htm; *.html)|*.htm; *.html");
  EXPECT_EQ(FileDialogFilter("Anything", {}).ToString(), "All Files (*.*)|*.*");
  FileDialogFilterCollection collection;
  EXPECT_EQ(collection.CreateFilterString(), "");
  collection.Add(FileDialogFilter("Text Files", {"txt"}));
  collection.Add(html);
  EXPECT_EQ(collection.CreateFilterString(),
            "Text Files (*.txt)|*.txt|HyperText Markup Language Format (*.htm; *.html)|*.htm; *.html");
  EXPECT_TRUE(html.HasExtension("HTML"));
}

// An importer that claims a format by content but cannot read it, to exercise the fallback order.
class FailingImporter : public IImporter {
 public:
  explicit FailingImporter(int32_t rating) : rating_(rating) {}
  DocumentFormat Format() const override { return DocumentFormat::Rtf; }
  const FileDialogFilter& Filter() const override {
    static FileDialogFilter filter("Rich Text Format", {"rtf"});
    return filter;
  }
  std::unique_ptr<DocumentImporterOptions> SetupLoading() const override {
    return std::make_unique<GenericImporterOptions<DocumentFormat::Rtf>>();
  }
  int32_t Calculate(const InputStream&) const override { return rating_; }
  bool LoadDocument(DocumentModel&, InputStream& stream, DocumentImporterOptions&) const override {
    uint8_t byte;
    stream.Read(&byte, 1);  // moves the position; the frame must put it back
    ++attempts;
    throw EngineException("Invalid RTF file");
  }
  // Mutable because LoadDocument is const; it counts up before the throw, so every call shows.
  mutable int attempts = 0;

 private:
  int32_t rating_;
};

// The Rtf importer rates any content 100 and always throws, so the outcome rests on the other
// formats. With no file name plain text rates the stream 0 and the load fails, leaving the empty
// document, whose text is only its final mark "\r". With "hi.txt" plain text loads "hi".
TEST(FormatRegistry, FailingFormatFallsBackOnlyToFormatsTheContentRates) {
  struct Case {
    const char* fileName;
    bool loads;  // plain text rates a ".txt" name; nothing rates an unnamed stream
  } cases[] = {{"", false}, {"hi.txt", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    DocumentServer server;
    auto failing = std::make_shared<FailingImporter>(100);
    server.ImportManager().RegisterImporter(failing);
    InputStream stream({'h', 'i'}, c.fileName);
    EXPECT_EQ(server.LoadDocument(stream, DocumentFormat::Rtf), c.loads);
    EXPECT_GE(failing->attempts, 1);
    EXPECT_EQ(server.Model().DocumentSaveOptions().CurrentFormat(),
              c.loads ? DocumentFormat::PlainText : DocumentFormat::Undefined);
    PieceTable* pt = server.Model().MainPieceTable();
    EXPECT_EQ(pt->GetText(0, pt->GetDocumentEndLogPosition() + 1), c.loads ? u"hi\r" : u"\r");
  }
}

// An empty stream rated with nothing excluded yields a single Undefined entry, and one unnamed
// byte is detected as plain text. Doc has no exporter here, so saving it throws and its extension
// is empty.
TEST(FormatRegistry, RatingsAndUnsupportedFormats) {
  DocumentServer server;
  InputStream empty;
  auto ratings = server.ImportManager().CalculateDocumentFormatRating(empty, DocumentFormat::Undefined);
  ASSERT_EQ(ratings.size(), 1u);
  EXPECT_EQ(ratings[0].format, DocumentFormat::Undefined);
  InputStream unnamed({'x'});
  EXPECT_EQ(server.ImportManager().DetectFormat(unnamed), DocumentFormat::PlainText);
  OutputStream out;
  try {
    server.SaveDocument(out, DocumentFormat::Doc);
    FAIL() << "saving an unregistered format must fail";
  } catch (const EngineException& e) {
    EXPECT_STREQ(e.what(), "File format is not supported");
  }
  EXPECT_EQ(ExportFileFormats::GetFileExtension(DocumentFormat::PlainText), "txt");
  EXPECT_EQ(ExportFileFormats::GetFileExtension(DocumentFormat::Doc), "");
}

TEST(DocumentServer, NewDocumentIsEmptyAndUnmodified) {
  DocumentServer server;
  server.Model().MainPieceTable()->InsertText(0, u"text");
  EXPECT_TRUE(server.Model().Modified());
  bool asked = false;
  server.onDocumentClosing_ = [&] {
    asked = true;
    return false;
  };
  // The model is modified, so true consults onDocumentClosing_, whose false answer cancels the
  // reset. With false the reset goes through to an empty, unmodified document of Undefined format.
  EXPECT_FALSE(server.CreateNewDocument(true));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(server.CreateNewDocument(false));
  EXPECT_TRUE(server.Model().IsEmpty());
  EXPECT_FALSE(server.Model().Modified());
  EXPECT_EQ(server.Model().DocumentSaveOptions().CurrentFormat(), DocumentFormat::Undefined);
}

}  // namespace
}  // namespace zeda
