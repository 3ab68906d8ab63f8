// Every DOCX of the shared corpus that we read, written back and read again: the parts are
// well-formed and in schema order, and the model that comes back is the one that went out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "cli/ModelDump.h"
#include "formats/docx/OLECryptoContainer.h"
#include "tests/formats/docx/DocxWriterFixture.h"
#include "tests/formats/docx/OpenXmlSchemaOrder.h"

namespace zeda::docx::testing {
namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line where two dumps part, with its neighbours, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    const bool hasLeft = static_cast<bool>(std::getline(left, l));
    const bool hasRight = static_cast<bool>(std::getline(right, r));
    if (!hasLeft && !hasRight) return {};
    if (!hasLeft || !hasRight || l != r)
      return "line " + std::to_string(line) + ":\n  read:    " + l.substr(0, 300) + "\n  written: " + r.substr(0, 300);
  }
}

// Notes are written only when referenced, so the separators a file keeps among its notes do not come
// back and the notes after them move up the list. Numbering each kind's notes by first mention
// compares what matters: which note each reference leads to and what it says.
std::string NumberNotesByFirstMention(const std::string& dump) {
  static const std::regex mention("(^|  )(footnote|endnote)( note)? ([0-9]+)");
  std::map<std::string, std::map<std::string, int>> numbers;
  std::istringstream in(dump);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.find("note") != std::string::npos) {
      std::string rewritten;
      auto begin = line.cbegin();
      std::smatch match;
      while (std::regex_search(begin, line.cend(), match, mention)) {
        auto& kind = numbers[match[2]];
        const auto found = kind.emplace(match[4], static_cast<int>(kind.size())).first;
        rewritten += std::string(begin, match[0].first) + match[1].str() + match[2].str() + match[3].str() + " " +
                     std::to_string(found->second);
        begin = match[0].second;
      }
      line = rewritten + std::string(begin, line.cend());
    }
    out += line + "\n";
  }
  return out;
}

TEST(DocxRoundTripTest, CorpusDocumentsComeBackUnchanged) {
  const std::filesystem::path corpus = ZEDA_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus / "docx")) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<std::filesystem::path> files;
  for (auto& entry : std::filesystem::directory_iterator(corpus / "docx"))
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int written = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    DocumentModel model;
    // Damaged, or encrypted with a password of its own: refused by the reader.
    if (!LoadDocx(model, ReadBytes(path)).ok) continue;
    std::vector<uint8_t> package;
    ASSERT_NO_THROW(package = SaveDocx(model));
    ++written;
    if (const char* keep = std::getenv("ZEDA_KEEP_ROUND_TRIP")) {  // for looking at what was written
      std::ofstream out(std::filesystem::path(keep) / path.filename(), std::ios::binary);
      out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    }
    // Opened with the writers' default password, it is saved encrypted with it again.
    std::vector<uint8_t> zipped = package;
    if (model.EncryptionProperties().IsEncrypted()) {
      auto decrypted = OLECryptoContainer::Decrypt(package, 1, {});
      ASSERT_TRUE(decrypted.has_value());
      zipped = std::move(decrypted->package);
    }
    for (auto& [name, data] : Unzip(zipped))
      if (name.ends_with(".xml") || name.ends_with(".rels"))
        EXPECT_EQ(CheckSchemaOrder(data), std::vector<std::string>{}) << name;
    DocumentModel again;
    const LoadResult result = LoadDocx(again, package);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string before = NumberNotesByFirstMention(cli::DumpModel(model, false));
    const std::string after = NumberNotesByFirstMention(cli::DumpModel(again, false));
    EXPECT_TRUE(before == after) << FirstDifference(before, after);
  }
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace zeda::docx::testing
