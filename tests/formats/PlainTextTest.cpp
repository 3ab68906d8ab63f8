#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "formats/DocumentServer.h"
#include "formats/PlainText.h"
#include "model/core/Exceptions.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/sections/SectionGroups.h"
#include "model/text/PieceTable.h"
#include "model/formatting/PropertyObjects.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

namespace zeda {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::u16string> ParagraphTexts(DocumentModel& model) {
  PieceTable* pt = model.MainPieceTable();
  std::vector<std::u16string> result;
  for (int32_t i = 0; i < pt->GetParagraphCount(); ++i) {
    Paragraph* p = pt->Paragraphs()[i];
    result.push_back(pt->GetText(p->GetLogPosition(), p->GetEndLogPosition()));
  }
  return result;
}

struct Loaded {
  DocumentServer server;
  std::vector<std::string> errors;
};

std::unique_ptr<Loaded> LoadBytes(std::vector<uint8_t> bytes, const std::string& encoding = {},
                                  const std::string& name = "a.txt", bool expectLoaded = true) {
  auto loaded = std::make_unique<Loaded>();
  auto* raw = loaded.get();
  loaded->server.Model().onInvalidFormatException_.Add([raw](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      raw->errors.push_back(ex.what());
    }
  });
  InputStream stream(std::move(bytes), name);
  EXPECT_EQ(loaded->server.LoadDocument(stream, DocumentFormat::PlainText, name, encoding), expectLoaded);
  return loaded;
}

std::string SaveText(DocumentServer& server, const std::string& encoding = {}) {
  OutputStream out;
  server.SaveDocument(out, DocumentFormat::PlainText, encoding);
  return std::string(out.Data().begin(), out.Data().end());
}

TEST(PlainTextImport, LineBreaksBecomeParagraphs) {
  struct Case {
    const char* input;
    std::vector<std::u16string> paragraphs;
  } cases[] = {
      {"a\r\nb\n\rc", {u"a", u"b", u"c"}},
      {"a\r\n", {u"a"}},
      {"", {u""}},
      {"a\rb\nc", {u"a", u"b", u"c"}},
      {"a\n\nb", {u"a", u"", u"b"}},
      {"\r\n\r\n", {u"", u""}},
      {"tab\there", {u"tab\there"}},
  };
  for (const auto& c : cases) {
    auto loaded = LoadBytes(Bytes(c.input));
    EXPECT_EQ(ParagraphTexts(loaded->server.Model()), c.paragraphs) << c.input;
    EXPECT_EQ(loaded->server.Model().MainPieceTable()->CheckIntegrity(), "");
  }
}

TEST(PlainTextImport, NoBreakSpaceAndSectionMark) {
  auto loaded = LoadBytes(Bytes("a\xC2\xA0" "b\x1D" "c"));
  EXPECT_EQ(ParagraphTexts(loaded->server.Model()), (std::vector<std::u16string>{u"a b", u"c"}));
}

// The line rules written the plain way, line by line through the generic insertion primitives: the
// importer, which builds on the characters in the text buffer, must give the same document.
void ReferencePlainTextContent(DocumentModel& model, std::u16string_view text) {
  model.BeginSetContent();
  PieceTable* pieceTable = model.MainPieceTable();
  TextRunBase* mark = pieceTable->Runs()[0];
  InputPosition position{pieceTable, 0, 0, mark->CharacterPropertiesIndex(), mark->CharacterStyleIndex()};
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    size_t j = i;
    while (j < n && text[j] != u'\r' && text[j] != u'\n' && text[j] != u'\x1D') ++j;
    std::u16string line(text.substr(i, j - i));
    std::replace(line.begin(), line.end(), u'\xA0', u' ');
    pieceTable->InsertTextCore(position, line);
    if (j >= n) break;
    const char16_t ch = text[j] == u'\x1D' ? u'\r' : text[j];
    size_t next = j + 1;
    if (next < n && ((ch == u'\r' && text[next] == u'\n') || (ch == u'\n' && text[next] == u'\r'))) ++next;
    if (next >= n) break;
    pieceTable->InsertParagraphCore(position);
    i = next;
  }
  model.EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
}

// UTF-8 is decoded straight into the text buffer, 32768 units a chunk; other encodings are decoded
// first and copied in. Both must give the document the plain line rules give, also when a break
// pair, a surrogate pair or a no-break space meets a chunk boundary.
TEST(PlainTextImport, BuildingOnTheBufferAgreesWithTheLineRules) {
  const std::vector<std::string> pieces = {"a",
                                           "xyz",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\n\r",
                                           "\xC2\xA0",
                                           "\x1D",
                                           "\xC5\xBE",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xFF",
                                           "\xE2\x82"};
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Runs of ASCII bring a chosen piece right up to the first chunk boundary (the buffer starts
    // with the empty document's mark, so byte k of plain ASCII lands at unit k + 1); short rounds
    // test small texts.
    std::string text(round < 30 ? 32767 - 3 + round % 6 : round % 3, 'q');
    for (int k = 0; k < 212; ++k) text += pieces[rng() % pieces.size()];
    if (round % 2) text += "\r\n";

    std::u16string decoded = platform::Decode(Bytes(text), "UTF-8");
    DocumentModel reference;
    ReferencePlainTextContent(reference, decoded);
    auto utf8 = LoadBytes(Bytes(text), "UTF-8");
    std::vector<uint8_t> utf16 = {0xFF, 0xFE};
    for (char16_t unit : decoded) {
      utf16.push_back(static_cast<uint8_t>(unit & 0xFF));
      utf16.push_back(static_cast<uint8_t>(unit >> 8));
    }
    auto copy = LoadBytes(utf16);
    const PieceTable* expected = reference.MainPieceTable();
    for (DocumentServer* server : {&utf8->server, &copy->server}) {
      const PieceTable* actual = server->Model().MainPieceTable();
      ASSERT_EQ(actual->CheckIntegrity(), "");
      EXPECT_EQ(ParagraphTexts(server->Model()), ParagraphTexts(reference));
      ASSERT_EQ(actual->Runs().Count(), expected->Runs().Count());
      for (RunIndex r = 0; r < actual->Runs().Count(); ++r) {
        EXPECT_EQ(actual->Runs()[r]->Kind(), expected->Runs()[r]->Kind());
        EXPECT_EQ(actual->GetRunText(r), expected->GetRunText(r));
      }
    }
  }
}

// Without paragraphs, every line break but a final one becomes a space.
TEST(PlainTextImport, WithoutParagraphsBreaksBecomeSpaces) {
  for (const char* encoding : {"UTF-8", "windows-1252"}) {
    SCOPED_TRACE(encoding);
    DocumentServer server;
    server.Model().DocumentCapabilities().paragraphs = DocumentCapability::Disabled;
    InputStream stream(Bytes("a\r\nb\n\nc\r\n"), "a.txt");
    ASSERT_TRUE(server.LoadDocument(stream, DocumentFormat::PlainText, "a.txt", encoding));
    EXPECT_EQ(ParagraphTexts(server.Model()), (std::vector<std::u16string>{u"a b  c"}));
    EXPECT_EQ(server.Model().MainPieceTable()->CheckIntegrity(), "");
  }
}

TEST(PlainTextImport, EmptyFileGivesTheEmptyDocument) {
  auto loaded = LoadBytes({});
  EXPECT_TRUE(loaded->server.Model().IsEmpty());
  EXPECT_FALSE(loaded->server.Model().Modified());
  EXPECT_FALSE(loaded->server.Model().History().CanUndo());
}

TEST(PlainTextImport, ByteOrderMarksAreSkippedAndDecide) {
  const std::u16string expected = u"Žluťoučký kůň";
  std::string utf8 = platform::Utf16ToUtf8(expected);
  auto withBom = LoadBytes(Bytes("\xEF\xBB\xBF" + utf8));
  EXPECT_EQ(ParagraphTexts(withBom->server.Model()), std::vector<std::u16string>{expected});
  for (auto encoding : {"UTF-16LE", "UTF-16BE"}) {
    auto encoded = platform::Encode(expected, encoding);
    std::string bytes = std::string(platform::EncodingPreamble(encoding)) + encoded.bytes;
    auto loaded = LoadBytes(Bytes(bytes));
    EXPECT_EQ(ParagraphTexts(loaded->server.Model()), std::vector<std::u16string>{expected}) << encoding;
  }
}

TEST(PlainTextImport, ExplicitLegacyEncoding) {
  auto encoded = platform::Encode(u"Příliš žluťoučký kůň", "WINDOWS-1250");
  auto loaded = LoadBytes(Bytes(encoded.bytes), "windows-1250");
  EXPECT_EQ(ParagraphTexts(loaded->server.Model()), std::vector<std::u16string>{u"Příliš žluťoučký kůň"});
}

TEST(PlainTextImport, HostileInputLoadsWithoutCrashing) {
  std::mt19937 random(42);
  std::vector<uint8_t> binary(100000);
  for (auto& b : binary) b = static_cast<uint8_t>(random());
  struct Case {
    std::vector<uint8_t> bytes;
    bool damaged;  // replaced bytes are reported, the rest loads
  } cases[] = {
      {binary, true},
      {Bytes(std::string("nul\0inside\0\0", 12)), false},
      {Bytes("\xC3\x28 invalid \xE2\x82 utf8 \xF0\x90\x28"), true},
      {std::vector<uint8_t>(50 * 1024 * 1024, 'x'), false},  // one 50 MB line
  };
  for (auto& c : cases) {
    auto loaded = LoadBytes(c.bytes, "UTF-8");
    EXPECT_EQ(loaded->server.Model().MainPieceTable()->CheckIntegrity(), "");
    EXPECT_EQ(loaded->errors.size(), c.damaged ? 1u : 0u);
  }
}

// Valid UTF-8 for the first pages does not make a file UTF-8: the whole file decides.
TEST(PlainTextImport, TextThatTurnsIntoACodePageLateIsNotTakenForUtf8) {
  const std::u16string czech = u"Příliš žluťoučký kůň úpěl ďábelské ódy, večer se snášela mlha.\r\n";
  std::u16string expected(5000, u'a');
  expected += u"\r\n";
  std::string bytes(expected.begin(), expected.end());
  for (int i = 0; i < 40; ++i) {
    expected += czech;
    bytes += platform::Encode(czech, "WINDOWS-1250").bytes;
  }
  auto loaded = LoadBytes(Bytes(bytes));
  PlainTextDocumentExporterOptions options;
  std::u16string text = ExportPlainText(loaded->server.Model(), options);
  expected.resize(expected.size() - 2);
  EXPECT_TRUE(text == expected);
  EXPECT_EQ(text.find(u'\uFFFD'), std::u16string::npos);
  EXPECT_TRUE(loaded->errors.empty());
}

// Bytes replaced by U+FFFD are reported with their count and the first one's offset in the file
// (the byte-order mark included); the text still loads.
TEST(PlainTextImport, ReplacedBytesAreReportedWithCountAndPosition) {
  struct Case {
    std::string bytes, encoding, message;
  } cases[] = {
      {std::string(9000, 'x') + "\xC3\x28 \xE2\x82", "UTF-8",
       "2 malformed byte sequences in UTF-8 text replaced by U+FFFD (the first at byte 9000)"},
      {"\xEF\xBB\xBF"
       "ab\xFF",
       "", "1 malformed byte sequence in UTF-8 text replaced by U+FFFD (the first at byte 5)"},
      {"a\x81"
       "b",
       "WINDOWS-1250",
       "1 malformed byte sequence in WINDOWS-1250 text replaced by U+FFFD (the first at byte 1)"},
  };
  for (const auto& c : cases) {
    auto loaded = LoadBytes(Bytes(c.bytes), c.encoding);
    ASSERT_EQ(loaded->errors.size(), 1u) << c.message;
    EXPECT_EQ(loaded->errors[0], c.message);
  }
}

// A document's first character is content even when it is U+FEFF: it must survive saving with the
// locale's encoding (no mark written by default) and loading again.
TEST(PlainTextRoundTrip, LeadingZeroWidthNoBreakSpaceSurvives) {
  for (const char* encoding : {"", "UTF-8", "UTF-16LE", "UTF-16BE"}) {
    SCOPED_TRACE(encoding);
    DocumentServer server;
    SetDocumentPlainTextContent(server.Model(), u"\uFEFFfirst\r\nsecond",
                                DocumentModelChangeType::LoadNewDocument);
    const std::string saved = SaveText(server, encoding);
    auto loaded = LoadBytes(Bytes(saved));
    EXPECT_EQ(ParagraphTexts(loaded->server.Model()),
              (std::vector<std::u16string>{u"\uFEFFfirst", u"second"}));
    EXPECT_EQ(SaveText(loaded->server, encoding), saved);
  }
}

// Not a success: nothing could be read.
TEST(PlainTextImport, UnknownEncodingIsReportedAndTheDocumentStaysConsistent) {
  auto loaded = LoadBytes(Bytes("abc"), "no-such-encoding", "a.txt", false);
  ASSERT_GE(loaded->errors.size(), 1u);
  EXPECT_NE(loaded->errors[0].find("no-such-encoding"), std::string::npos);
  EXPECT_TRUE(loaded->server.Model().IsEmpty());
}

TEST(PlainTextExport, LineBreaksAndFinalMark) {
  auto loaded = LoadBytes(Bytes("a\nb"));
  EXPECT_EQ(SaveText(loaded->server), "a\r\nb");
  // A soft line break inside a paragraph is written as CR LF.
  DocumentModel& model = loaded->server.Model();
  model.MainPieceTable()->InsertText(1, u"\x0B" "x");
  EXPECT_EQ(SaveText(loaded->server), "a\r\nx\r\nb");
}

// Note references are numbered in their order in the main text, in the format of their section's
// note options; the notes follow the main text after a separator, each starting with its own number.
TEST(PlainTextExport, NotesFollowTheirSeparators) {
  DocumentModel model;
  PieceTable& main = *model.MainPieceTable();
  main.InsertPlainText(0, u"one two\rthree");
  const int32_t second = model.InsertFootNote(7);   // after "two"
  const int32_t first = model.InsertFootNote(3);    // after "one": referenced first
  const int32_t end = model.InsertEndNote(main.GetDocumentEndLogPosition());
  auto noteText = [&](PieceTable& story, std::u16string_view text) { story.InsertText(1, text); };
  noteText(*model.FootNotes()[static_cast<size_t>(first)]->GetPieceTable(), u" First.");
  noteText(*model.FootNotes()[static_cast<size_t>(second)]->GetPieceTable(), u" Second.");
  noteText(*model.EndNotes()[static_cast<size_t>(end)]->GetPieceTable(), u" The end.");
  const std::u16string dashes(60, u'-');
  EXPECT_EQ(ExportPlainText(model, PlainTextDocumentExporterOptions()),
            u"one[1] two[2]\r\nthree[i]\r\n" + dashes + u"\r\n[1] First.\r\n[2] Second.\r\n" + dashes +
                u"\r\n[i] The end.");

  PlainTextDocumentExporterOptions options;
  options.footNoteNumberStringFormat = u"<%0:s/%1:d>";
  options.footNoteSeparator = u"__";
  GetSectionFootNote(model, 0).SetNumberingFormat(NumberingFormat::UpperLetter);
  EXPECT_EQ(ExportPlainText(model, options), u"one<A/1> two<B/2>\r\nthree[i]\r\n__\r\n<A/1> First.\r\n<B/2> Second.\r\n" +
                                                  dashes + u"\r\n[i] The end.");
}

TEST(PlainTextExport, ListNumbersAndBulletsWhenAsked) {
  DocumentModel model;
  PieceTable& main = *model.MainPieceTable();
  main.InsertPlainText(0, u"one\rtwo\rsub\rplain");
  DefaultNumberingListHelper::InsertNumberingLists(model);
  main.AddNumberingListToParagraph(0, 2, 0);
  main.AddNumberingListToParagraph(1, 2, 0);
  main.AddNumberingListToParagraph(2, 2, 1);
  EXPECT_EQ(ExportPlainText(model, PlainTextDocumentExporterOptions()),
            u"1.\tone\r\n2.\ttwo\r\n2.1.\tsub\r\nplain");
  PlainTextDocumentExporterOptions options;
  options.exportBulletsAndNumbering = false;
  EXPECT_EQ(ExportPlainText(model, options), u"one\r\ntwo\r\nsub\r\nplain");
}

// A file that ends with empty lines keeps them: the final mark is dropped only where loading
// drops it again. (The clipboard's text still drops it: a copied paragraph ends in its mark.)
TEST(PlainTextRoundTrip, TrailingEmptyParagraphsSurvive) {
  struct Case {
    const char* file;
    std::vector<std::u16string> paragraphs;
    const char* saved;
  } cases[] = {
      {"a\n", {u"a"}, "a"},
      {"a\n\n", {u"a", u""}, "a\r\n\r\n"},
      {"a\r\n\r\n\r\n", {u"a", u"", u""}, "a\r\n\r\n\r\n"},
      {"\r\n\r\n", {u"", u""}, "\r\n\r\n"},
      {"", {u""}, ""},
  };
  for (const auto& c : cases) {
    auto loaded = LoadBytes(Bytes(c.file));
    EXPECT_EQ(ParagraphTexts(loaded->server.Model()), c.paragraphs) << c.file;
    const std::string saved = SaveText(loaded->server);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(ParagraphTexts(LoadBytes(Bytes(saved))->server.Model()), c.paragraphs) << c.file;
  }
}

TEST(PlainTextExport, FieldCodesAreHiddenUnlessAsked) {
  DocumentServer server;
  PieceTable* pt = server.Model().MainPieceTable();
  pt->InsertText(0, u"ab");
  pt->CreateField(1, u"PAGE", u"7");
  EXPECT_EQ(SaveText(server), "a7b");
  auto* options =
      static_cast<PlainTextDocumentExporterOptions*>(server.Model().DocumentExportOptions().GetOptions(DocumentFormat::PlainText));
  options->exportHiddenText = true;
  options->fieldCodeStartMarker = u"<";
  options->fieldCodeEndMarker = u"|";
  options->fieldResultEndMarker = u">";
  EXPECT_EQ(SaveText(server), "a<PAGE|7>b");
}

TEST(PlainTextExport, HiddenRunsAreLeftOutAndAllCapsIsWrittenInCapitals) {
  DocumentServer server;
  PieceTable* pt = server.Model().MainPieceTable();
  // Inserted back to front so typing never extends the previous run: three runs "shown", "secret",
  // "loud".
  pt->InsertText(0, u"loud");
  pt->InsertText(0, u"secret");
  pt->InsertText(0, u"shown");
  ASSERT_EQ(pt->Runs().Count(), 4);
  pt->GetRunCharacterProperties(1).SetHidden(true);
  pt->GetRunCharacterProperties(2).SetAllCaps(true);
  EXPECT_EQ(SaveText(server), "shownLOUD");
  auto* options = static_cast<PlainTextDocumentExporterOptions*>(
      server.Model().DocumentExportOptions().GetOptions(DocumentFormat::PlainText));
  options->exportHiddenText = true;
  EXPECT_EQ(SaveText(server), "shownsecretLOUD");
}

TEST(PlainTextExport, EncodingsAndPreamble) {
  auto loaded = LoadBytes(Bytes("Zdeněk\nŁódź"));
  // The default encoding (UTF-8 here) gets no byte-order mark.
  EXPECT_EQ(SaveText(loaded->server), "Zdeněk\r\nŁódź");
  std::string utf16 = SaveText(loaded->server, "UTF-16LE");
  EXPECT_EQ(utf16.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(utf16.size(), 2 + 2 * std::u16string(u"Zdeněk\r\nŁódź").size());
  // A legacy encoding that cannot hold the text is an error, never silent loss.
  OutputStream out;
  EXPECT_THROW(loaded->server.SaveDocument(out, DocumentFormat::PlainText, "WINDOWS-1252"), EngineException);
  EXPECT_EQ(SaveText(loaded->server, "WINDOWS-1250"), platform::Encode(u"Zdeněk\r\n", "WINDOWS-1250").bytes +
                                                           platform::Encode(u"Łódź", "WINDOWS-1250").bytes);
}

// UTF-8 saving encodes block by block while the document is walked; it must write what encoding the
// whole text at once writes, and report a lone surrogate at the same position, wherever the blocks
// end (surrogate pairs and line breaks land on many block ends here).
TEST(PlainTextExport, Utf8BlocksWriteWhatTheWholeTextWrites) {
  std::mt19937 rng(11);
  const std::vector<std::u16string> pieces = {u"a",      u"word ",  u"\r",    u"\U0001F600",
                                              u"\u017E", u"\u20AC", u"\u000B"};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::u16string text;
    while (text.size() < 200'000 + static_cast<size_t>(round)) text += pieces[rng() % pieces.size()];
    if (round % 2) text += u"\r";
    DocumentModel model;
    SetDocumentPlainTextContent(model, text, DocumentModelChangeType::LoadNewDocument);
    PlainTextDocumentExporterOptions options;
    options.SetActualEncoding("UTF-8");
    OutputStream out;
    PlainTextExporter().SaveDocument(model, out, options);
    EXPECT_EQ(out.Text(), platform::Encode(ExportPlainText(model, options), "UTF-8").bytes);
  }
  // One line much longer than a block leaves in blocks as well, with no surrogate pair cut, in
  // every encoding.
  for (const char* encoding : {"UTF-8", "UTF-16LE", "GB18030"}) {
    SCOPED_TRACE(encoding);
    std::u16string line;
    while (line.size() < 300'000) line += line.size() % 7 == 0 ? u"\U0001F600" : u"ab";
    DocumentModel model;
    SetDocumentPlainTextContent(model, line, DocumentModelChangeType::LoadNewDocument);
    PlainTextDocumentExporterOptions options;
    options.SetActualEncoding(encoding);
    OutputStream out;
    PlainTextExporter().SaveDocument(model, out, options);
    // Equal to the whole text encoded at once, after the mark that an explicit encoding may get.
    const std::string whole = platform::Encode(ExportPlainText(model, options), encoding).bytes;
    EXPECT_TRUE(out.Text().ends_with(whole) && out.Text().size() - whole.size() <= 3);
  }
  // Lone surrogates far into a text of many lines: the error names the same count and position.
  std::u16string text;
  for (int line = 0; line < 300; ++line) text += std::u16string(499, u'x') + u"\r";
  text[140'000] = u'\xD800';
  text[145'000] = u'\xDC00';
  DocumentModel model;
  SetDocumentPlainTextContent(model, text, DocumentModelChangeType::LoadNewDocument);
  PlainTextDocumentExporterOptions options;
  options.SetActualEncoding("UTF-8");
  const auto whole = platform::Encode(ExportPlainText(model, options), "UTF-8");
  ASSERT_EQ(whole.unmappableCount, 2u);
  OutputStream out;
  try {
    PlainTextExporter().SaveDocument(model, out, options);
    ADD_FAILURE() << "no error";
  } catch (const EngineException& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("2 character(s)"), std::string::npos) << message;
    EXPECT_NE(message.find("position " + std::to_string(whole.firstUnmappableIndex) + ")"), std::string::npos)
        << message;
  }
}

TEST(PlainTextRoundTrip, UnicodeFilesSaveBackByteIdentical) {
  struct Case {
    std::string bytes;
    std::string encoding;  // what to save with
  } cases[] = {
      {"first line\r\nsecond ž line\r\nthird", ""},
      {std::string("\xFF\xFE") + platform::Encode(u"one\r\ntwo ř", "UTF-16LE").bytes, "UTF-16LE"},
      {std::string("\xFE\xFF") + platform::Encode(u"one\r\ntwo ř", "UTF-16BE").bytes, "UTF-16BE"},
  };
  for (const auto& c : cases) {
    auto loaded = LoadBytes(Bytes(c.bytes));
    EXPECT_EQ(SaveText(loaded->server, c.encoding), c.bytes) << c.encoding;
  }
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/zeda-formats-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  auto bytes = platform::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(DocumentFiles, LoadAndSaveFailuresAreClearAndLeaveFilesAlone) {
  TempDir dir;
  DocumentServer server;
  EXPECT_THROW(server.LoadDocument(dir / "missing.txt"), platform::FileError);
  EXPECT_THROW(server.LoadDocument(dir.Path()), platform::FileError);
  EXPECT_EQ(server.Model().DocumentSaveOptions().CurrentFileName(), "");

  WriteFile(dir / "in.txt", "hello");
  server.LoadDocument(dir / "in.txt");
  EXPECT_EQ(server.Model().DocumentSaveOptions().CurrentFormat(), DocumentFormat::PlainText);
  // A failed export (unsupported format, unencodable text) leaves an existing target untouched.
  WriteFile(dir / "out.txt", "precious");
  EXPECT_THROW(server.SaveDocument(dir / "out.txt", DocumentFormat::Rtf), EngineException);
  server.Model().MainPieceTable()->InsertText(0, u"€");
  EXPECT_THROW(server.SaveDocument(dir / "out.txt", DocumentFormat::PlainText, "ISO-8859-2"), EngineException);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "precious");
  EXPECT_THROW(server.SaveDocument(dir / "no-such-dir/out.txt", DocumentFormat::PlainText), platform::FileError);
  EXPECT_TRUE(server.SaveDocument(dir / "out.txt", DocumentFormat::PlainText));
  EXPECT_EQ(ReadFile(dir / "out.txt"), "€hello");
}

// A text that cannot be decoded is a failed load: reported, refused, and the document left empty
// and usable, not half loaded and called a success.
TEST(PlainTextImport, UndecodableTextFailsAndLeavesAnEmptyDocument) {
  DocumentModel model;
  model.MainPieceTable()->InsertText(0, u"before");
  std::vector<std::string> errors;
  model.onInvalidFormatException_.Add([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      errors.push_back(ex.what());
    }
  });
  PlainTextDocumentImporterOptions options;
  options.SetActualEncoding("NO-SUCH-ENCODING-42");
  InputStream stream(std::vector<uint8_t>{'a', 'b', 0xE9}, "a.txt");
  EXPECT_FALSE(PlainTextImporter().LoadDocument(model, stream, options));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(model.MainPieceTable()->GetIsEmpty());
  EXPECT_FALSE(model.IsSetContentMode());
  EXPECT_FALSE(model.IsUpdateLocked());
  EXPECT_FALSE(model.History().CanUndo());
  model.MainPieceTable()->InsertText(0, u"after");
  EXPECT_EQ(model.MainPieceTable()->GetPlainText(0, 5), u"after");
}

// A file that cannot fit the model's 32-bit positions is refused before it is read (a sparse file:
// reading it would take gigabytes).
TEST(DocumentFiles, FileTooLargeForTheModelIsRefusedBeforeReading) {
  TempDir dir;
  WriteFile(dir / "huge.txt", "");
  ASSERT_EQ(truncate((dir / "huge.txt").c_str(), off_t{2200} << 20), 0);
  DocumentServer server;
  try {
    server.LoadDocument(dir / "huge.txt");
    ADD_FAILURE() << "loaded";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot read '" + (dir / "huge.txt") + "': too large (2.1 GB; at most 2.0 GB can be opened)");
  }
  EXPECT_EQ(server.Model().DocumentSaveOptions().CurrentFileName(), "");
}

TEST(DocumentFiles, UnknownExtensionOpensAsPlainText) {
  TempDir dir;
  WriteFile(dir / "notes.xyz", "line one\nline two");
  WriteFile(dir / "NOTES.TXT", "upper");
  DocumentServer server;
  EXPECT_EQ(server.AutodetectDocumentFormat(dir / "NOTES.TXT", false), DocumentFormat::PlainText);
  EXPECT_EQ(server.AutodetectDocumentFormat(dir / "notes.xyz", false), DocumentFormat::Undefined);
  server.LoadDocument(dir / "notes.xyz");
  EXPECT_EQ(server.Model().MainPieceTable()->GetParagraphCount(), 2);
  // The content rating only answers to a lower-case ".txt".
  PlainTextImporter importer;
  EXPECT_EQ(importer.Calculate(InputStream({1}, "a.txt")), 0x7FFF);
  EXPECT_EQ(importer.Calculate(InputStream({1}, "NOTES.TXT")), 0);
}

TEST(DocumentFiles, ProtectedDocumentAsksBeforeLosingProtection) {
  TempDir dir;
  WriteFile(dir / "out.txt", "untouched");
  DocumentServer server;
  server.Model().EncryptionProperties().SetPassword(u"secret");
  std::string asked;
  server.onConfirmProtectionLoss_ = [&](const std::string& q) {
    asked = q;
    return false;
  };
  EXPECT_FALSE(server.SaveDocument(dir / "out.txt", DocumentFormat::PlainText));
  EXPECT_NE(asked.find("password protected"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "untouched");
}

// Every text file of the shared corpus is detected in its encoding, loads to the characters iconv
// decodes from the same bytes, and comes back unchanged from a save in that encoding and in UTF-8.
TEST(Corpus, TextFilesLoadToTheRightCharacters) {
  std::filesystem::path dir = std::filesystem::path(ZEDA_CORPUS_DIR) / "txt";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not present";
  struct Case {
    const char* file;
    const char* encoding;
  } cases[] = {
      {"czech-windows-1250.txt", "WINDOWS-1250"},
      {"polish-windows-1250.txt", "WINDOWS-1250"},
      {"german-windows-1252.txt", "WINDOWS-1252"},
      {"windows-1252-0x85-lines.txt", "WINDOWS-1252"},
      {"russian-cp866.txt", "CP866"},
      {"utf16le-bom-subtitles.txt", "UTF-16LE"},
      {"utf16be-bom-subtitles.txt", "UTF-16BE"},
      {"korean-utf8-nobom.txt", "UTF-8"},
      {"multilingual-utf8-nobom.txt", "UTF-8"},
      {"welsh-utf8-bom-crlf.txt", "UTF-8"},
  };
  for (const auto& c : cases) {
    std::string path = (dir / c.file).string();
    auto bytes = platform::ReadFileBytes(path);
    size_t bom = platform::ByteOrderMarkLength(platform::DetectByteOrderMark(bytes));
    std::string command = std::string("iconv -f ") + c.encoding + " -t UTF-16LE '" + path + "'";
    std::string reference;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[65536];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) reference.append(buffer, n);
      pclose(pipe);
    }
    std::u16string expected(reference.size() / 2, u'\0');
    for (size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<char16_t>(static_cast<uint8_t>(reference[2 * i]) |
                                          (static_cast<uint8_t>(reference[2 * i + 1]) << 8));
    if (!expected.empty() && expected[0] == u'\xFEFF') expected.erase(0, 1);
    (void)bom;
    DocumentModel model;
    InputStream stream(bytes, path);
    PlainTextDocumentImporterOptions importOptions;
    ASSERT_TRUE(PlainTextImporter().LoadDocument(model, stream, importOptions)) << c.file;
    EXPECT_EQ(importOptions.ActualEncoding(), c.encoding) << c.file;
    // What the document holds, joined with the line breaks the exporter writes, must equal the
    // decoded file with its line breaks normalised the same way.
    PlainTextDocumentExporterOptions options;
    std::u16string actual = ExportPlainText(model, options);
    std::u16string normalised;
    for (size_t i = 0; i < expected.size(); ++i) {
      char16_t ch = expected[i];
      if (ch == u'\r' || ch == u'\n') {
        if (i + 1 < expected.size() && expected[i + 1] != ch && (expected[i + 1] == u'\r' || expected[i + 1] == u'\n'))
          ++i;
        normalised += u"\r\n";
      } else {
        normalised += ch == u'\xA0' ? u' ' : ch;
      }
    }
    // Loading drops one final line break (no empty last paragraph) and so does export.
    if (normalised.ends_with(u"\r\n")) normalised.resize(normalised.size() - 2);
    EXPECT_EQ(actual, normalised) << c.file;

    for (const std::string& encoding : {std::string(c.encoding), std::string("UTF-8")}) {
      PlainTextDocumentExporterOptions saveOptions;
      saveOptions.SetActualEncoding(encoding);
      OutputStream saved;
      PlainTextExporter().SaveDocument(model, saved, saveOptions);
      DocumentModel reloaded;
      InputStream again(std::vector<uint8_t>(saved.Data().begin(), saved.Data().end()), "again.txt");
      PlainTextDocumentImporterOptions reloadOptions;
      PlainTextImporter().LoadDocument(reloaded, again, reloadOptions);
      EXPECT_EQ(reloadOptions.ActualEncoding(), encoding) << c.file;
      EXPECT_TRUE(ExportPlainText(reloaded, options) == actual) << c.file << " saved as " << encoding;
    }
  }
}

}  // namespace
}  // namespace zeda
