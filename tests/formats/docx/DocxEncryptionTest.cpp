// Password-encrypted packages: saved with a password, a document opens with that password only;
// packages other writers encrypted open; damaged or unknown encryption is refused in one line, and
// probing other formats stops there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/DocumentModelImporter.h"
#include "formats/DocumentServer.h"
#include "formats/docx/OLECryptoContainer.h"
#include "model/text/PieceTable.h"
#include "platform/CompoundFile.h"
#include "platform/TextEncoding.h"
#include "tests/formats/docx/DocxWriterFixture.h"

namespace zeda::docx::testing {
namespace {

using Bytes = std::vector<uint8_t>;

std::string MainText(DocumentModel& model) {
  PieceTable& main = *model.MainPieceTable();
  return platform::Utf16ToUtf8(main.GetText(0, main.GetDocumentEndLogPosition()));
}

Bytes PlainPackage(const std::string& text) {
  return MakeDocx("<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>");
}

// Loads with a handler that gives the answers in turn (none left: the user gives up).
struct Opened {
  LoadResult result;
  int asked = 0;
};
// Sets the allowed try count, registers a password handler for one LoadDocx call only, then
// removes it by its token so later loads on the same model get no answers. The handler counts
// every call, even those it cannot answer.
Opened Open(DocumentModel& model, const Bytes& bytes, const std::vector<std::u16string>& answers, int32_t tryCount = 1) {
  Opened opened;
  model.EncryptionProperties().SetTryCount(tryCount);
  // Captures opened and answers by reference; both outlive the handler because it is removed
  // before Open returns.
  const int32_t token = model.onEncryptionPasswordQuery_.Add([&](EncryptionPasswordQueryEventArgs& args) {
    ++opened.asked;
    // Attempts are numbered from 1, so attempt 2 takes answers[1]. With no answers left, args are
    // left untouched, which the tests treat as the user giving up: with an empty list, attempt 1
    // is already past the count of 0.
    if (args.attempt > static_cast<int32_t>(answers.size())) return;
    args.password = answers[static_cast<size_t>(args.attempt - 1)];
    args.cancel = false;
  });
  opened.result = LoadDocx(model, bytes);
  model.onEncryptionPasswordQuery_.Remove(token);
  return opened;
}

// A password with non-ASCII letters. The wrong-password case below differs from it only in the
// case of its first letter.
const std::u16string kPassword = u"Žluťoučký kůň 7";

// Each call loads the plain package, sets kPassword and saves again, so two calls give two
// separately encrypted containers for the salt comparison below.
Bytes EncryptedReport() {
  DocumentModel model;
  EXPECT_TRUE(LoadDocx(model, PlainPackage("Quarterly figures, not for circulation")).ok);
  model.EncryptionProperties().SetPassword(kPassword);
  return SaveDocx(model);
}

TEST(DocxEncryption, ASavedPasswordOpensTheDocumentAndNothingElseDoes) {
  const Bytes saved = EncryptedReport();
  ASSERT_TRUE(platform::HasCompoundFileSignature(saved));
  struct Case {
    const char* name;
    std::vector<std::u16string> answers;
    int32_t tryCount;
    const char* error;  // none: it opens
    int asked;
  };
  // With one try allowed, the loader asks once and fails on the wrong first answer, though the
  // second would be right. With three allowed, it asks twice and stops at the right one.
  const Case cases[] = {
      {"the password", {kPassword}, 1, nullptr, 1},
      {"the user gives up", {}, 1, kEncryptedPasswordRequired, 1},
      {"a wrong password", {u"žluťoučký kůň 7"}, 1, kPasswordIncorrect, 1},
      {"right at the second try, one allowed", {u"wrong", kPassword}, 1, kPasswordIncorrect, 1},
      {"right at the second try, three allowed", {u"wrong", kPassword}, 3, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentModel model;
    const Opened opened = Open(model, saved, c.answers, c.tryCount);
    EXPECT_EQ(opened.asked, c.asked);
    if (c.error) {
      EXPECT_FALSE(opened.result.ok);
      EXPECT_EQ(opened.result.error, c.error);
      // A refused load leaves the main text empty.
      EXPECT_EQ(MainText(model), "");
      continue;
    }
    ASSERT_TRUE(opened.result.ok) << opened.result.error;
    EXPECT_EQ(MainText(model), "Quarterly figures, not for circulation");
    // Saved again, it stays encrypted with the same password.
    EXPECT_EQ(model.EncryptionProperties().Password(), kPassword);
  }
  // With no handler registered at all, the load fails with the same error as a user who gives up.
  DocumentModel unasked;
  const LoadResult noHandler = LoadDocx(unasked, saved);
  EXPECT_FALSE(noHandler.ok);
  EXPECT_EQ(noHandler.error, kEncryptedPasswordRequired);
}

TEST(DocxEncryption, TheContainerHoldsWhatOtherReadersLookFor) {
  const Bytes first = EncryptedReport();
  const Bytes second = EncryptedReport();
  platform::CompoundFileReader file(first);
  const Bytes info = file.ReadStream("EncryptionInfo").value();
  ASSERT_GT(info.size(), 8u);
  // The first eight bytes are compared as one fixed binary header. Everything after them is taken
  // as XML text and searched for the listed attribute values.
  EXPECT_EQ(Bytes(info.begin(), info.begin() + 8), (Bytes{4, 0, 4, 0, 0x40, 0, 0, 0}));
  const std::string xml(info.begin() + 8, info.end());
  EXPECT_NE(xml.find("hashAlgorithm=\"SHA512\""), std::string::npos);
  EXPECT_NE(xml.find("keyBits=\"256\""), std::string::npos);
  EXPECT_NE(xml.find("spinCount=\"100000\""), std::string::npos);
  EXPECT_NE(xml.find("<dataIntegrity "), std::string::npos);
  // The declared size is the package's; the data is whole blocks.
  const Bytes stream = file.ReadStream("EncryptedPackage").value();
  uint64_t declared = 0;
  // The first eight bytes of EncryptedPackage hold the size little-endian. Looping from byte 7
  // down to 0 shifts each earlier byte in below the later ones, so 10 01 00 00 00 00 00 00 gives
  // 0x0110 = 272.
  for (int i = 7; i >= 0; --i) declared = declared << 8 | stream[static_cast<size_t>(i)];
  EXPECT_GT(declared, 100u);
  // After the size field the data is a multiple of 16 bytes and at least the declared size, so the
  // last block may run past the package's end.
  EXPECT_EQ((stream.size() - 8) % 16, 0u);
  EXPECT_GE(stream.size() - 8, declared);
  // The data-space streams, of the sizes other writers give them.
  const std::map<std::string, size_t> dataSpaces = {
      {"\x06" "DataSpaces/Version", 76},
      {"\x06" "DataSpaces/DataSpaceMap", 112},
      {"\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace", 64},
      {"\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06" "Primary", 200},
  };
  // Each path's leading \x06 byte is part of the stream name. Every stream must exist and have
  // exactly the listed byte size.
  for (const auto& [path, size] : dataSpaces) {
    SCOPED_TRACE(path);
    auto bytes = file.ReadStream(path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), size);
  }
  // Fresh salts and keys for every save.
  EXPECT_NE(platform::CompoundFileReader(second).ReadStream("EncryptionInfo").value(), info);
}

TEST(DocxEncryption, TheWritersDefaultPasswordOpensWithoutAsking) {
  // A package encrypted with the default password opens without calling the handler at all. The
  // model keeps that password, so the document is saved again under it.
  const Bytes encrypted = OLECryptoContainer::Encrypt(PlainPackage("open to all"), OLECryptoContainer::DefaultPassword);
  DocumentModel model;
  const Opened opened = Open(model, encrypted, {});
  ASSERT_TRUE(opened.result.ok) << opened.result.error;
  EXPECT_EQ(opened.asked, 0);
  EXPECT_EQ(MainText(model), "open to all");
  EXPECT_EQ(model.EncryptionProperties().Password(), OLECryptoContainer::DefaultPassword);
}

// The streams of an encrypted package, changed and put together again.
Bytes Altered(const Bytes& encrypted, const std::function<void(std::map<std::string, Bytes>&)>& change) {
  // Only EncryptionInfo and EncryptedPackage are carried over, so the rebuilt container has no
  // data-space streams. value() requires both streams to be present in the input.
  platform::CompoundFileReader file(encrypted);
  std::map<std::string, Bytes> streams;
  for (const char* path : {"EncryptionInfo", "EncryptedPackage"}) streams[path] = file.ReadStream(path).value();
  change(streams);
  platform::CompoundFileWriter writer;
  // Streams are written in the map's key order. A stream the change erased is simply not written.
  for (const auto& [path, data] : streams) writer.AddStream(path, data);
  return writer.Finish();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced. A missing pattern fails the current test but returns
  // the text unchanged, so the remaining cases still run.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(DocxEncryption, DamagedOrUnknownEncryptionIsRefusedInOneLine) {
  const Bytes encrypted = OLECryptoContainer::Encrypt(PlainPackage("body"), OLECryptoContainer::DefaultPassword);
  // The eight-byte header is kept and the XML after it is rewritten, so only the named attribute
  // text changes.
  auto withXml = [&](const std::string& from, const std::string& to) {
    return Altered(encrypted, [&](auto& streams) {
      Bytes& info = streams["EncryptionInfo"];
      const std::string xml = Replaced(std::string(info.begin() + 8, info.end()), from, to);
      info.resize(8);
      info.insert(info.end(), xml.begin(), xml.end());
    });
  };
  auto withoutIntegrity = [&] {
    return Altered(encrypted, [&](auto& streams) {
      Bytes& info = streams["EncryptionInfo"];
      std::string xml(info.begin() + 8, info.end());
      const size_t start = xml.find("<dataIntegrity ");
      ASSERT_NE(start, std::string::npos);
      // Erases from "<dataIntegrity " through the first "/>" after it. This removes just that
      // element only when it is self-closing.
      xml.erase(start, xml.find("/>", start) + 2 - start);
      info.resize(8);
      info.insert(info.end(), xml.begin(), xml.end());
    });
  };
  // The older scheme's header, up to the key size, asking for AES with a key of 512 bits.
  Bytes standardWithLongKey = {3, 0, 2, 0, 0x24, 0, 0, 0, 32, 0, 0, 0};
  // Each field is appended as four little-endian bytes; for example, 512 becomes 00 02 00 00.
  for (uint32_t field : {0x24u, 0u, 0x660Eu, 0x8004u, 512u, 0x18u, 0u, 0u})
    for (int b = 0; b < 4; ++b) standardWithLongKey.push_back(static_cast<uint8_t>(field >> (8 * b)));
  // Held as std::string so the detailed cases can append their reason with +.
  const std::string unsupported = kEncryptedNotSupported;
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  };
  // Damaged data or key information yields the single "damaged" message. A readable but
  // unsupported scheme yields kEncryptedNotSupported, and for limits the reader checks, the
  // offending value and the allowed ones follow after a colon.
  const Case cases[] = {
      {"one byte of the package changed", Altered(encrypted, [](auto& s) { s["EncryptedPackage"][100] ^= 1; }),
       "The encrypted package is damaged"},
      {"the package cut short", Altered(encrypted, [](auto& s) { s["EncryptedPackage"].resize(64); }),
       "The encrypted package is damaged"},
      {"no package beside the key data", Altered(encrypted, [](auto& s) { s.erase("EncryptedPackage"); }),
       "The encrypted package is damaged"},
      {"the extensible scheme", Altered(encrypted, [](auto& s) { s["EncryptionInfo"] = {3, 0, 3, 0, 0, 0, 0, 0}; }),
       kEncryptedNotSupported},
      {"another cipher", withXml("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"RC2\""), kEncryptedNotSupported},
      // Two billion rounds would keep the reader busy for an hour.
      {"a spin count past the limit", withXml("spinCount=\"100000\"", "spinCount=\"2000000000\""),
       unsupported + ": a spin count of 2000000000 (at most 10000000 are allowed)"},
      {"a key size AES does not have", withXml("keyBits=\"256\"", "keyBits=\"512\""),
       unsupported + ": a key of 512 bits (AES keys have 128, 192 or 256)"},
      {"a block size AES does not have", withXml("blockSize=\"16\"", "blockSize=\"32\""),
       unsupported + ": a block of 32 bytes (AES blocks have 16)"},
      {"the older scheme with a key size AES does not have",
       Altered(encrypted, [&](auto& s) { s["EncryptionInfo"] = standardWithLongKey; }),
       unsupported + ": a key of 512 bits (AES keys have 128, 192 or 256)"},
      {"a salt that is no base64", withXml("saltValue=\"", "saltValue=\"!!"), "The encrypted package is damaged"},
      // Without the HMAC, blocks of the package could be changed without the password.
      {"no integrity check", withoutIntegrity(), "The encrypted package is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentModel model;
    const LoadResult result = LoadDocx(model, c.bytes);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }
  // Cut anywhere, the container is refused in one line, whether its directory survived or not.
  for (size_t size : {size_t{600}, encrypted.size() / 3, encrypted.size() / 2, encrypted.size() - 64}) {
    SCOPED_TRACE(size);
    DocumentModel model;
    const LoadResult result = LoadDocx(model, Bytes(encrypted.begin(), encrypted.begin() + static_cast<long>(size)));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
  }
}

TEST(DocxEncryption, ProbingStopsAtAnEncryptedContainer) {
  // Read as anything else the container would come out as garbage text.
  DocumentServer server;
  // With an undefined format the server detects the format itself. An encrypted container must end
  // detection with EncryptedFileException carrying PasswordRequired, rather than being read by
  // another importer.
  InputStream stream(EncryptedReport());
  try {
    server.LoadDocument(stream, DocumentFormat::Undefined);
    ADD_FAILURE() << "an encrypted package loaded without its password";
  } catch (const EncryptedFileException& error) {
    EXPECT_EQ(error.GetReason(), EncryptedFileException::Reason::PasswordRequired);
  }
  // After the exception, the server's model holds no text.
  EXPECT_EQ(MainText(server.Model()), "");
}

Bytes ReadFile(const std::filesystem::path& path) {
  // Reads the whole file as raw bytes; if the file cannot be opened, the result is empty.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(DocxEncryption, PackagesOtherWritersEncryptedOpen) {
  // ZEDA_CORPUS_DIR is joined to "/docx" as a string literal. Without that folder the whole test
  // is skipped; a single missing file skips only its own case.
  const std::filesystem::path corpus = ZEDA_CORPUS_DIR "/docx";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus";
  struct Case {
    const char* file;
    std::u16string password;  // empty: the writers' default
    const char* words;        // in the text
  };
  const Case cases[] = {
      {"encrypted-agile-default-password.docx", u"", "Agile protected document"},
      {"encrypted-standard-password-pass.docx", u"pass", "is a password protected document."},
      {"encrypted-password-tika.docx", u"tika", "This is an encrypted Word 2007 File."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!std::filesystem::exists(corpus / c.file)) continue;
    DocumentModel model;
    std::vector<std::u16string> answers;
    // An empty password stands for the writers' default, so the handler gets no answers and is
    // expected never to run.
    if (!c.password.empty()) answers.push_back(c.password);
    const Opened opened = Open(model, ReadFile(corpus / c.file), answers);
    ASSERT_TRUE(opened.result.ok) << opened.result.error;
    EXPECT_NE(MainText(model).find(c.words), std::string::npos) << MainText(model);
    EXPECT_EQ(opened.asked, c.password.empty() ? 0 : 1);
  }
}

// An independent reader decrypts what we wrote; skipped where it is not installed.
TEST(DocxEncryption, AnIndependentReaderDecryptsOurPackage) {
  const char* tool = "/usr/bin/msoffcrypto-tool";
  // The test is skipped unless the external tool exists and is executable at this fixed path.
  if (::access(tool, X_OK) != 0) GTEST_SKIP() << "msoffcrypto-tool is not installed";
  // A folder named after the process id keeps parallel runs from sharing files.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zeda-crypto-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    const Bytes encrypted = EncryptedReport();
    std::ofstream(folder / "in.docx", std::ios::binary).write(reinterpret_cast<const char*>(encrypted.data()),
                                                             static_cast<std::streamsize>(encrypted.size()));
  }
  // The password and both paths are wrapped in single quotes, and the tool's error output is
  // merged into its standard output.
  const std::string command = std::string(tool) + " -p '" + platform::Utf16ToUtf8(kPassword) + "' '" +
                              (folder / "in.docx").string() + "' '" + (folder / "out.docx").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // The output is read and the folder removed before the status is checked, so a failing assertion
  // leaves no files behind.
  const Bytes decrypted = ReadFile(folder / "out.docx");
  std::filesystem::remove_all(folder);
  ASSERT_EQ(status, 0) << command;
  // The decrypted bytes must form a zip whose word/document.xml still contains the report's text.
  const auto entries = Unzip(decrypted);
  EXPECT_NE(Entry(entries, "word/document.xml").find("Quarterly figures"), std::string::npos);
}

}  // namespace
}  // namespace zeda::docx::testing
