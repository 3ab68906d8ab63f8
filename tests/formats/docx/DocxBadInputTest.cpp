// Hostile and damaged packages: each one either loads or is refused with a one-line message, and
// neither crashes, hangs nor claims the memory the file pretends to need. The sanitizer build is
// where these earn their keep.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/docx/OpenXmlPackage.h"
#include "model/text/PieceTable.h"
#include "platform/CompoundFile.h"
#include "tests/formats/docx/DocxFixture.h"

namespace zeda::docx::testing {
namespace {

// --- A ZIP writer that states whatever sizes it is told --------------------------------------------

struct RawEntry {
  // Written unchanged into both headers, so duplicate names, odd case and leading slashes reach
  // the reader exactly as a case spells them.
  std::string name;
  // RawZip never compresses anything itself: `data` must already be in the form this method names,
  // or the entry states something its bytes do not bear out.
  uint16_t method = 8;  // 0 stored, 8 deflated
  std::string data;     // as stored in the archive
  // Written into both headers as given and never computed by RawZip, which lets a case state a
  // wrong checksum on purpose.
  uint32_t crc = 0;
  uint64_t declaredSize = 0;  // the uncompressed size both headers claim
  // The compressed size both headers claim, when it is not that of `data`.
  std::optional<uint64_t> declaredCompressed;
  // The earlier entry whose stored data this one's directory record points at; it has no local
  // header or data of its own.
  std::optional<size_t> sharesDataOf;
};

// Appends the low 16 bits of `v`, low byte first, as ZIP fields are laid out; higher bits are
// dropped, so 0x12345 becomes the bytes 0x45, 0x23.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Four bytes, little-endian, written as two Put16 calls with the low half first; 0x0A0B0C0D
// becomes 0D 0C 0B 0A.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Writes the entries in order. Each entry without `sharesDataOf` gets a local header followed by
// its data. Each entry gets a central record, gathered in `directory`, and the directory and the
// end record come after all data. The method, CRC and sizes are copied from the entry and never
// checked against `data`, which is what lets cases describe archives whose headers lie.
std::vector<uint8_t> RawZip(const std::vector<RawEntry>& entries) {
  std::string out;
  std::string directory;
  // One local header offset per entry, indexed like `entries`, so that a later `sharesDataOf` can
  // look up an earlier entry's offset.
  std::vector<uint32_t> offsets;
  for (const RawEntry& e : entries) {
    // A sharing entry reuses the local header offset of the entry it names, so its central record
    // points into data already written. `at` throws when the index is not less than the number of
    // entries handled so far, so only an earlier entry can be shared. Offsets are 32-bit, which
    // keeps every archive built here under 4 GB.
    const uint32_t offset = e.sharesDataOf ? offsets.at(*e.sharesDataOf) : static_cast<uint32_t>(out.size());
    // Pushed for every entry, sharing or not, so the indices stay aligned with `entries`.
    offsets.push_back(offset);
    // Writes one header for the current entry into `to`: the local form when `central` is false
    // and the central record when it is true. Both forms state the same method, CRC, sizes and
    // name, so whatever an entry claims, it claims the same way in both places.
    auto header = [&](std::string& to, bool central) {
      Put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(to, 20);  // made by
      Put16(to, 20);               // needed
      Put16(to, 0);                // flags
      Put16(to, e.method);
      Put16(to, 0);  // time
      Put16(to, 0x21);  // date
      Put32(to, e.crc);
      // The stated compressed size is `declaredCompressed` when set and otherwise the real length
      // of `data`. It is cut to 32 bits, so no claim past 4 GB can be made.
      Put32(to, static_cast<uint32_t>(e.declaredCompressed.value_or(e.data.size())));
      // Cut to 32 bits as well: 0xFFFFFFF0 passes through intact, while a 5 GB claim would wrap
      // around.
      Put32(to, static_cast<uint32_t>(e.declaredSize));
      Put16(to, static_cast<uint32_t>(e.name.size()));
      Put16(to, 0);  // extra
      if (central) {
        Put16(to, 0);  // comment
        Put16(to, 0);  // disk
        Put16(to, 0);  // internal attributes
        Put32(to, 0);  // external attributes
        // Where this entry's local header starts; for a sharing entry, where the earlier entry's
        // header starts.
        Put32(to, offset);
      }
      // The name is the last thing written, which matches the zero lengths given for the extra
      // field and the comment.
      to += e.name;
    };
    // A sharing entry adds nothing to the data area, so only its central record exists.
    if (!e.sharesDataOf) {
      header(out, false);
      out += e.data;
    }
    header(directory, true);
  }
  // The directory starts right after the last entry's data, and the end record below points here.
  const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  // Both disk numbers are zero, for a single-volume archive.
  Put16(out, 0);
  Put16(out, 0);
  // Entry counts on this disk and in total are the same because there is one disk; both are cut to
  // 16 bits.
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  // Zero-length archive comment, so the end record is the last thing in the file.
  Put16(out, 0);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// Raw deflate, as ZIP entries hold it.
std::string Deflate(std::string_view text) {
  z_stream z{};
  // Window bits of -15 make zlib write raw deflate, with no zlib header or trailer, which is the
  // form ZIP entries hold; level 9, memory level 9.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives an upper limit for the whole input in one pass, so the single Z_FINISH call
  // below has room to complete the stream.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Trims the buffer to what deflate actually wrote.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A deflated entry whose CRC and declared size are those of the plain `text`. It only states
// something false when a case edits its fields afterwards.
RawEntry Entry(std::string name, std::string_view text) {
  return {std::move(name), 8, Deflate(text),
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))),
          text.size(), std::nullopt};
}

// 200 MB of zeros, deflated a megabyte at a time so that the plain bytes never exist: about 200 KB
// of archive, a ratio just past a thousand.
struct Bomb {
  std::string deflated;
  uint32_t crc = 0;
  uint64_t size = 0;
};
// A function-local static, so the 200 MB is deflated once per process on the first call, and every
// case after that reuses the same bytes.
const Bomb& ZerosBomb() {
  static const Bomb bomb = [] {
    Bomb b;
    // The single megabyte of zeros, fed 200 times, together with the 64 KB output window is all
    // the memory the build uses.
    const std::vector<Bytef> zeros(1 << 20, 0);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<Bytef> buffer(1 << 16);
    // crc32 with a null buffer returns the starting value; each megabyte is then folded into it.
    b.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    for (int i = 0; i < 200; ++i) {
      z.next_in = const_cast<Bytef*>(zeros.data());
      z.avail_in = static_cast<uInt>(zeros.size());
      b.crc = static_cast<uint32_t>(crc32(b.crc, zeros.data(), static_cast<uInt>(zeros.size())));
      // Only the last megabyte finishes the stream. Until then deflate may keep output back.
      const int flush = i == 199 ? Z_FINISH : Z_NO_FLUSH;
      // Drains the output 64 KB at a time. A window left full (avail_out 0) means deflate may have
      // more to give, so the loop runs until it leaves room.
      do {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, flush);
        b.deflated.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
      } while (z.avail_out == 0);
    }
    // total_in counts every byte fed in: 200 × 2^20 = 209,715,200.
    b.size = z.total_in;
    deflateEnd(&z);
    return b;
  }();
  return bomb;
}

// A package whose main part is `document`, with the usual package relations.
std::vector<uint8_t> WithDocument(RawEntry document) {
  // Holds only two entries, the package relations and then `document` as given, with no other
  // parts.
  return RawZip({Entry("_rels/.rels", PackageRels()), std::move(document)});
}

// Reserves once for the whole result; a count of zero gives an empty string.
std::string Repeat(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Ten entity levels, each one referring ten times to the level below, so &lol9; would expand to
// 10^9 copies of "lol", some 3 GB. The paragraph "before" comes ahead of any use of the entity.
// Any expansion past a single level would put "lollol" into the text, which the case forbids.
std::string BillionLaughs() {
  std::string dtd = "<!DOCTYPE w:document [<!ENTITY lol0 \"lol\">";
  for (int level = 1; level <= 9; ++level)
    dtd += "<!ENTITY lol" + std::to_string(level) + " \"" +
           Repeat("&lol" + std::to_string(level - 1) + ";", 10) + "\">";
  dtd += "]>";
  // The deepest entity is used twice: once in a style id attribute and once as run text.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + dtd + "<w:document " + kWordNs +
         "><w:body><w:p><w:r><w:t>before</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:pStyle w:val=\"&lol9;\"/></w:pPr><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>";
}

// Declares an entity whose system identifier names a local file and uses it in run text after
// "before". The case forbids text that reading that file would bring in.
std::string ExternalEntity() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE w:document [<!ENTITY x SYSTEM "
         "\"file:///etc/passwd\">]><w:document " +
         std::string(kWordNs) + "><w:body><w:p><w:r><w:t>before&x;</w:t></w:r></w:p></w:body></w:document>";
}

// `depth` copies of `open` inside a first paragraph that says "before", closed again when `close`
// is given.
std::vector<uint8_t> Nested(std::string_view open, std::string_view close, size_t depth) {
  // Wraps the run's text in `depth` opening tags inside the second paragraph, so the first
  // paragraph, "before", is complete before the nesting starts.
  return MakeDocx("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:p><w:r>" + Repeat(open, depth) +
                  "<w:t>deep</w:t>" + Repeat(close, depth) + "</w:r></w:p>");
}

// Like Nested, but the wrapping sits at body level around a whole paragraph, for block containers
// such as sdt and tables. With `close` empty, the blocks are never closed.
std::vector<uint8_t> NestedBlocks(std::string_view open, std::string_view close, size_t depth) {
  return MakeDocx("<w:p><w:r><w:t>before</w:t></w:r></w:p>" + Repeat(open, depth) +
                  "<w:p><w:r><w:t>deep</w:t></w:r></w:p>" + Repeat(close, depth));
}

// Keeps the first half of the bytes. For an archive whose directory sits at its end, as in ZIP,
// this drops the directory and the end record.
std::vector<uint8_t> HalfOf(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// An encrypted package whose key data is of a kind no reader here knows (the extensible scheme).
std::vector<uint8_t> EncryptedContainer() {
  // A compound file with two streams. The twelve info bytes are stored as given, and the package
  // stream is 24 zero bytes.
  platform::CompoundFileWriter file;
  const std::vector<uint8_t> info = {3, 0, 3, 0, 0x1C, 0, 0, 0, 0, 0, 0, 0};
  file.AddStream("EncryptionInfo", info);
  file.AddStream("EncryptedPackage", std::vector<uint8_t>(24, 0));
  return file.Finish();
}

// A body whose section names a default header through relation rIdH. The relation's target is
// `target`, marked external when `external` is set. No header part is added, so the target never
// names a part that is in the package.
std::vector<uint8_t> WithHeaderRelation(const std::string& target, bool external = false) {
  std::map<std::string, std::string> parts{
      {"_rels/.rels", PackageRels()},
      {"word/document.xml",
       DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" "
                   "r:id=\"rIdH\"/></w:sectPr>")},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "header\" Target=\"" +
           target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/></Relationships>"}};
  return Zip(parts);
}

// A header whose own section properties name the header again.
std::vector<uint8_t> SelfReferencingHeader() {
  // The header and the footer references both use rIdH. The header part carries the same sectPr in
  // its paragraph properties and has the same relations, so following its references from inside
  // the header leads back to header1.xml.
  const std::string sectPr =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
      "<w:footerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>";
  const std::string rels = Relations({{"rIdH", "header", "header1.xml"}});
  return Zip({{"_rels/.rels", PackageRels()},
              {"word/document.xml", DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p>" + sectPr)},
              {"word/_rels/document.xml.rels", rels},
              {"word/header1.xml", Part("hdr", "<w:p><w:pPr>" + sectPr + "</w:pPr><w:r><w:t>head</w:t></w:r></w:p>")},
              {"word/_rels/header1.xml.rels", rels}});
}

// A style that is based on, linked to and followed by `basedOn`. Only the basedOn element is left
// out when `basedOn` is empty; link and next are written in every case.
std::string Style(const std::string& id, const std::string& basedOn, const std::string& type = "paragraph") {
  return "<w:style w:type=\"" + type + "\" w:styleId=\"" + id + "\"><w:name w:val=\"" + id + "\"/>" +
         (basedOn.empty() ? "" : "<w:basedOn w:val=\"" + basedOn + "\"/>") + "<w:link w:val=\"" + basedOn +
         "\"/><w:next w:val=\"" + basedOn + "\"/></w:style>";
}

std::string Numbering(const std::string& inner) { return Part("numbering", inner); }

// Either accepts both results, and the checks for whichever one happens still apply.
enum class Outcome { Loads, Refused, Either };

struct BadInput {
  // Also used as the test name by the generator passed to INSTANTIATE_TEST_SUITE_P, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  // Called once inside each test, so a case's bytes are built only when it runs.
  std::function<std::vector<uint8_t>()> make;
  Outcome outcome;
  // Refused: the message holds this. Loads: the main text holds this.
  const char* expected = "";
  // Text that must never reach the document.
  const char* forbidden = nullptr;
  // Loads: the damage the load reports holds this; none when null. Either: checked when given.
  const char* damage = nullptr;
};

// A function-local static: the list is built once, and its lambdas, including the costly bomb, run
// only when a test calls them.
const std::vector<BadInput>& Cases() {
  static const std::vector<BadInput> cases{
      // Containers.
      {"NotAZip", [] { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; },
       Outcome::Refused},
      {"Empty", [] { return std::vector<uint8_t>{}; }, Outcome::Refused},
      {"ZipSignatureOnly", [] { return std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0}; }, Outcome::Refused},
      {"TruncatedZip",
       [] { return HalfOf(MakeDocx(Repeat("<w:p><w:r><w:t>some text to make it longer</w:t></w:r></w:p>", 50))); },
       Outcome::Refused},
      {"EmptyZip", [] { return RawZip({}); }, Outcome::Refused,
       "Invalid OpenXml file: the package holds no main document part"},
      {"Encrypted", EncryptedContainer, Outcome::Refused, kEncryptedNotSupported},
      // Sizes the archive cannot honestly claim.
      {"ZipBombOfZeros",
       [] {
         // The headers state the true size and CRC of the 200 MB, so size, checksum and data all
         // agree.
         const Bomb& b = ZerosBomb();
         return WithDocument({"word/document.xml", 8, b.deflated, b.crc, b.size, std::nullopt});
       },
       Outcome::Refused},
      {"ZipBombUnderstated",
       [] {
         // The same stream, declaring only 4096 bytes; inflating it runs far past what the headers
         // announce.
         const Bomb& b = ZerosBomb();
         return WithDocument({"word/document.xml", 8, b.deflated, b.crc, 4096, std::nullopt});
       },
       Outcome::Refused},
      {"ZipBombInMediaPart",
       [] {
         // The bomb sits in a media part next to a valid document, so a load that keeps "body" and
         // stays within the memory bound also passes.
         const Bomb& b = ZerosBomb();
         return RawZip({Entry("_rels/.rels", PackageRels()),
                        Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p>")),
                        {"word/media/image1.png", 8, b.deflated, b.crc, b.size, std::nullopt}});
       },
       Outcome::Either, "body"},
      {"DeclaredSizeFourGigabytes",
       [] {
         // Declares 0xFFFFFFF0 = 4,294,967,280 bytes, while the data inflates to a few hundred.
         RawEntry document = Entry("word/document.xml", DocumentXml("<w:p/>"));
         document.declaredSize = 0xFFFFFFF0u;
         return WithDocument(document);
       },
       Outcome::Refused},
      {"StoredEntryClaimsMoreThanTheArchiveHolds",
       [] {
         RawEntry document = Entry("word/document.xml", DocumentXml("<w:p/>"));
         document.method = 0;
         // 300u << 20 = 314,572,800 bytes, claimed both plain and stored, far more than the
         // archive holds.
         document.declaredSize = 300u << 20;
         document.declaredCompressed = 300u << 20;
         return WithDocument(document);
       },
       Outcome::Refused},
      {"DeflatedEntryClaimsMoreThanTheArchiveHolds",
       [] {
         RawEntry document = Entry("word/document.xml", DocumentXml("<w:p/>"));
         // 900 MB from a claimed 300 MB of compressed data is a ratio of only 3; the real archive
         // length is what contradicts the claim.
         document.declaredSize = 900u << 20;
         document.declaredCompressed = 300u << 20;
         return WithDocument(document);
       },
       Outcome::Refused},
      {"DamagedDeflateStream",
       [] {
         RawEntry document = Entry("word/document.xml", DocumentXml(Repeat("<w:p><w:r><w:t>x</w:t></w:r></w:p>", 100)));
         // Flips bits in every seventh byte of the last two thirds of the stream, leaving CRC and
         // sizes as they are for the intact text; with 90 bytes of data, bytes 30, 37, … 86
         // change.
         for (size_t i = document.data.size() / 3; i < document.data.size(); i += 7) document.data[i] ^= 0x5A;
         return WithDocument(document);
       },
       Outcome::Either},
      // Data that does not match what the directory says of it.
      {"WrongCrc",
       [] {
         RawEntry document = Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p>"));
         // Only the lowest CRC bit is wrong; the data and the sizes are intact.
         document.crc ^= 1;
         return WithDocument(document);
       },
       Outcome::Refused, "'word/document.xml' is damaged"},
      {"WrongCrcStored",
       [] {
         const std::string xml = DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p>");
         RawEntry document = Entry("word/document.xml", xml);
         document.method = 0;
         // Stored data is the plain XML itself, so the only difference is the top CRC bit flipped
         // on the next line.
         document.data = xml;
         document.crc ^= 0x80000000u;
         return WithDocument(document);
       },
       Outcome::Refused, "'word/document.xml' is damaged"},
      {"ShorterThanDeclared",
       [] {
         RawEntry document = Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p>"));
         // Declares ten more bytes than the stream inflates to.
         document.declaredSize += 10;
         return WithDocument(document);
       },
       Outcome::Refused, "'word/document.xml' is damaged"},
      // 100 MB declared (under the package-wide bound), with enough archive behind it to pass the
      // ratio check: the bytes that arrive are a few hundred, and so must the memory be.
      {"FarShorterThanDeclared",
       [] {
         RawEntry document = Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>body</w:t></w:r></w:p>"));
         document.declaredSize = 100u << 20;
         // 100 MB over a claimed 300 KB compressed is 104,857,600 / 307,200 ≈ 341.
         document.declaredCompressed = 300u << 10;
         // 320 KB of stored noise makes the archive really larger than the claimed 300 KB of
         // compressed data.
         std::string noise(320u << 10, '\0');
         uint32_t state = 12345;
         // A linear congruential step; the top byte of each state becomes one byte of noise.
         for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
         // Stored, with its true size; its CRC is filled in on the next line.
         RawEntry padding{"word/media/noise.bin", 0, noise, 0, noise.size(), std::nullopt};
         padding.crc = static_cast<uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(noise.data()), static_cast<uInt>(noise.size())));
         return RawZip({Entry("_rels/.rels", PackageRels()), document, padding});
       },
       Outcome::Refused, "'word/document.xml' is damaged"},
      // Which of two entries of one name the writer meant cannot be told.
      {"TwoEntriesOfOneName",
       [] {
         return RawZip({Entry("_rels/.rels", PackageRels()),
                        Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>first</w:t></w:r></w:p>")),
                        Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>second</w:t></w:r></w:p>"))});
       },
       Outcome::Refused, "two entries named 'word/document.xml'"},
      {"TwoEntriesOfOneNameInDifferentCase",
       [] {
         // The names differ in case and by a leading slash. The expected message names both forms,
         // the second without its slash.
         return RawZip({Entry("_rels/.rels", PackageRels()),
                        Entry("word/document.xml", DocumentXml("<w:p><w:r><w:t>first</w:t></w:r></w:p>")),
                        Entry("/Word/Document.XML", DocumentXml("<w:p><w:r><w:t>second</w:t></w:r></w:p>"))});
       },
       Outcome::Refused, "two entries named 'word/document.xml' and 'Word/Document.XML'"},
      // XML that would expand, reach outside or nest without end.
      {"BillionLaughs", [] { return WithDocument(Entry("word/document.xml", BillionLaughs())); }, Outcome::Either,
       "before", "lollol"},
      {"ExternalEntity", [] { return WithDocument(Entry("word/document.xml", ExternalEntity())); }, Outcome::Either,
       "before", "root:"},
      {"DeepUnknownElements", [] { return Nested("<w:unknown>", "</w:unknown>", 100000); }, Outcome::Loads, "before",
       nullptr, "nested deeper than 256 levels"},
      {"DeepRunProperties", [] { return Nested("<w:rPr>", "</w:rPr>", 100000); }, Outcome::Loads, "before", nullptr,
       "nested deeper than 256 levels"},
      {"DeepHyperlinks",
       [] {
         return MakeDocx("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:p>" + Repeat("<w:hyperlink w:anchor=\"a\">", 100000) +
                         "<w:r><w:t>deep</w:t></w:r>" + Repeat("</w:hyperlink>", 100000) + "</w:p>");
       },
       Outcome::Loads, "before", nullptr, "nested deeper than 256 levels"},
      {"DeepSdt", [] { return NestedBlocks("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 100000); },
       Outcome::Loads, "before", nullptr, "nested deeper than 256 levels"},
      {"DeepTables",
       [] { return NestedBlocks("<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>", 100000); }, Outcome::Loads,
       "before", nullptr, "nested deeper than 256 levels"},
      {"UnclosedDeepSdt", [] { return NestedBlocks("<w:sdt><w:sdtContent>", "", 100000); }, Outcome::Loads, "before",
       nullptr, "nested deeper than 256 levels"},
      // Parts that are missing, misnamed or malformed.
      {"OfficeDocumentPointsNowhere",
       [] {
         // The package relation targets word/nothing.xml, while the document part sits at
         // word/main.xml.
         return Zip({{"_rels/.rels", PackageRels("word/nothing.xml")},
                     {"word/main.xml", DocumentXml("<w:p/>")}});
       },
       Outcome::Refused, "Invalid OpenXml file: the package holds no main document part"},
      {"RootIsNotDocument",
       [] { return Zip({{"_rels/.rels", PackageRels()}, {"word/document.xml", Part("body", "<w:p/>")}}); },
       Outcome::Refused, "Invalid OpenXml file: word/document.xml is not a document (its first element is 'body')"},
      {"MainPartEmpty", [] { return WithDocument(Entry("word/document.xml", "")); },
       Outcome::Refused, "Invalid OpenXml file: word/document.xml is empty"},
      {"StylesRelationToMissingPart",
       [] {
         return MakeDocx("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>body</w:t></w:r></w:p>", {},
                         {{"rIdS", "styles", "nowhere/styles.xml"}});
       },
       Outcome::Loads, "body"},
      {"NoStylesPart",
       [] { return MakeDocx("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>body</w:t></w:r></w:p>"); },
       Outcome::Loads, "body"},
      {"HeaderReferenceToMissingPart", [] { return WithHeaderRelation("header9.xml"); }, Outcome::Refused,
       kInvalidOpenXmlFile},
      {"HeaderReferenceOutsideThePackage", [] { return WithHeaderRelation("../../../../etc/passwd"); },
       Outcome::Refused, kInvalidOpenXmlFile},
      {"HeaderReferenceExternal", [] { return WithHeaderRelation("file:///etc/passwd", true); }, Outcome::Refused,
       kInvalidOpenXmlFile},
      {"HeaderReferencesItself", SelfReferencingHeader, Outcome::Either, "body"},
      {"TruncatedDocumentXml",
       [] {
         std::string xml = DocumentXml("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:p><w:r><w:t>after the fault</w:t></w:r></w:p>");
         // Cut three characters into "after", inside the second paragraph's text, so the first
         // paragraph is complete.
         return Zip({{"_rels/.rels", PackageRels()}, {"word/document.xml", xml.substr(0, xml.find("after") + 3)}});
       },
       Outcome::Loads, "before", nullptr, "Invalid OpenXml file: word/document.xml is damaged at line 1, column"},
      {"GarbageAfterDocument",
       [] {
         // The garbage is appended after DocumentXml returns, so it follows the document's closing
         // root element.
         return Zip({{"_rels/.rels", PackageRels()},
                     {"word/document.xml", DocumentXml("<w:p><w:r><w:t>before</w:t></w:r></w:p>" +
                                                       Repeat("<w:p><w:r><w:t>filler</w:t></w:r></w:p>", 100)) +
                                               "<<&\x01\xff"}});
       },
       Outcome::Loads, "before", nullptr, "word/document.xml is damaged"},
      {"TruncatedStylesXml",
       [] {
         // Style B is based on A, and the last 40 characters are cut off below, so the part ends
         // without its closing tags.
         std::string styles = Part("styles", Style("A", "") + Style("B", "A"));
         return MakeDocx("<w:p><w:pPr><w:pStyle w:val=\"B\"/></w:pPr><w:r><w:t>body</w:t></w:r></w:p>",
                         {{"styles.xml", styles.substr(0, styles.size() - 40)}});
       },
       Outcome::Loads, "body", nullptr, "word/styles.xml is damaged"},
      // Values outside what the file may say.
      {"OnOffMaybe", [] { return MakeDocx("<w:p><w:r><w:rPr><w:b w:val=\"maybe\"/></w:rPr><w:t>x</w:t></w:r></w:p>"); },
       Outcome::Refused, kInvalidOpenXmlFile},
      {"HugeIntegers",
       [] {
         // Values at and beyond the 32-bit signed bounds, one of twenty digits, and a
         // floating-point text where an integer goes.
         return MakeDocx(
             "<w:p><w:pPr><w:spacing w:line=\"99999999999999999999\" w:before=\"-2147483648\"/>"
             "<w:ind w:left=\"2147483647\" w:hanging=\"2147483647\" w:firstLine=\"-2147483648\"/></w:pPr>"
             "<w:r><w:rPr><w:sz w:val=\"2147483647\"/><w:position w:val=\"-2147483648\"/><w:spacing "
             "w:val=\"1e308\"/></w:rPr><w:t>body</w:t></w:r></w:p>");
       },
       Outcome::Either, "body"},
      {"StyleCycles",
       [] {
         // Cycles through basedOn, link and next: A→B→C→A, Self on itself, and a pair each of
         // character and table styles pointing at each other.
         std::string styles = Part("styles", Style("A", "B") + Style("B", "C") + Style("C", "A") + Style("Self", "Self") +
                                                 Style("CA", "CB", "character") + Style("CB", "CA", "character") +
                                                 Style("TA", "TB", "table") + Style("TB", "TA", "table"));
         return MakeDocx("<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"CA\"/></w:rPr>"
                         "<w:t>body</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Self\"/></w:pPr></w:p>",
                         {{"styles.xml", styles}});
       },
       Outcome::Loads, "body"},
      {"NumberingOutOfRange",
       [] {
         // Level indexes at the 32-bit maximum, at -1 and at 9, an override for level 1000000, and
         // num 2 pointing at abstract 77, which does not exist.
         std::string numbering = Numbering(
             "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"2147483647\"><w:start w:val=\"-5\"/></w:lvl>"
             "<w:lvl w:ilvl=\"-1\"/><w:lvl w:ilvl=\"9\"/></w:abstractNum>"
             "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"1000000\"><w:startOverride "
             "w:val=\"3\"/></w:lvlOverride></w:num>"
             "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"77\"/></w:num>");
         return MakeDocx("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"2147483647\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                         "<w:r><w:t>body</w:t></w:r></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val=\"-3\"/><w:numId "
                         "w:val=\"2\"/></w:numPr></w:pPr></w:p>",
                         {{"numbering.xml", numbering}});
       },
       Outcome::Either, "body"},
      {"NumberingStyleCycle",
       [] {
         // Style L sets num 1, num 1 uses abstract 0, and abstract 0 links back to style L;
         // abstract 1 both defines and uses L.
         std::string styles = Part(
             "styles", "<w:style w:type=\"numbering\" w:styleId=\"L\"><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
                       "</w:pPr></w:style>");
         std::string numbering = Numbering(
             "<w:abstractNum w:abstractNumId=\"0\"><w:numStyleLink w:val=\"L\"/></w:abstractNum>"
             "<w:abstractNum w:abstractNumId=\"1\"><w:styleLink w:val=\"L\"/><w:numStyleLink w:val=\"L\"/></w:abstractNum>"
             "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
         return MakeDocx("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                         "<w:r><w:t>body</w:t></w:r></w:p>",
                         {{"styles.xml", styles}, {"numbering.xml", numbering}});
       },
       Outcome::Either, "body"},
      {"HugeTableSpans",
       [] {
         // Negative and maximal grid widths and spans, a vMerge continuation with nothing above
         // it, and a restart that nothing continues.
         return MakeDocx(
             "<w:tbl><w:tblGrid><w:gridCol w:w=\"-5\"/><w:gridCol w:w=\"2147483647\"/></w:tblGrid>"
             "<w:tr><w:trPr><w:gridBefore w:val=\"2147483647\"/><w:gridAfter w:val=\"1000000000\"/></w:trPr>"
             "<w:tc><w:tcPr><w:gridSpan w:val=\"2147483647\"/></w:tcPr><w:p><w:r><w:t>body</w:t></w:r></w:p></w:tc></w:tr>"
             "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"-7\"/><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr>"
             "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:p/>");
       },
       Outcome::Either, "body"},
      {"TableWithoutCellsOrRows",
       [] {
         // Tables with no rows or with empty rows, a cell with no paragraph, and a stray cell and
         // row at body level.
         return MakeDocx("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl/><w:tbl><w:tr/></w:tbl>"
                         "<w:tbl><w:tr><w:tc/></w:tr></w:tbl><w:tc><w:p/></w:tc><w:tr/>");
       },
       Outcome::Either, "before"},
      {"UnbalancedFields",
       [] {
         // An end before any begin, a separate with no begin, 2000 begins never closed in their
         // paragraph, and a lone end in the next paragraph.
         return MakeDocx("<w:p><w:r><w:t>before</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                         Repeat("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>",
                                2000) +
                         "</w:p><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
       },
       Outcome::Either, "before"},
      {"BookmarksAndPermissionsTangled",
       [] {
         // An end before its start, two starts sharing one name, a start without a name, a
         // permission ending before it starts, and ends at body level for ids that never started.
         return MakeDocx("<w:p><w:bookmarkEnd w:id=\"1\"/><w:r><w:t>before</w:t></w:r><w:bookmarkStart w:id=\"1\" "
                         "w:name=\"a\"/><w:bookmarkStart w:id=\"2\" w:name=\"a\"/><w:bookmarkStart w:id=\"3\"/>"
                         "<w:permEnd w:id=\"9\"/><w:permStart w:id=\"9\" w:edGrp=\"everyone\"/></w:p>"
                         "<w:bookmarkEnd w:id=\"2\"/><w:bookmarkEnd w:id=\"77\"/>");
       },
       Outcome::Either, "before"},
      {"NotesReferringToThemselves",
       [] {
         // A footnote that references itself both as a footnote and as an endnote, an endnote that
         // references the footnote, and a reference to id -1.
         std::string footnotes = Part(
             "footnotes", "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                          "<w:r><w:endnoteReference w:id=\"1\"/></w:r><w:r><w:t>note</w:t></w:r></w:p></w:footnote>");
         std::string endnotes = Part(
             "endnotes", "<w:endnote w:id=\"1\"><w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p></w:endnote>");
         return MakeDocx("<w:p><w:r><w:t>body</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                         "<w:r><w:footnoteReference w:id=\"-1\"/></w:r></w:p>",
                         {{"footnotes.xml", footnotes}, {"endnotes.xml", endnotes}});
       },
       Outcome::Either, "body"},
      {"ManySections",
       [] { return MakeDocx(Repeat("<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"0\" w:h=\"-1\"/><w:cols w:num=\"100000\"/>"
                                   "</w:sectPr></w:pPr><w:r><w:t>body</w:t></w:r></w:p>",
                                   2000)); },
       Outcome::Either, "body"},
      {"AlternateContentNested",
       [] {
         // A thousand nested AlternateContent blocks whose Fallbacks are empty, then one block
         // with a Choice requiring unknown prefixes, a Choice with no Requires, and a Fallback.
         return MakeDocx("<w:p><w:r><w:t>before</w:t></w:r>" +
                         Repeat("<mc:AlternateContent><mc:Choice Requires=\"wps\">", 1000) + "<w:r><w:t>x</w:t></w:r>" +
                         Repeat("</mc:Choice><mc:Fallback/></mc:AlternateContent>", 1000) +
                         "<mc:AlternateContent><mc:Choice Requires=\"nope undefined\"/><mc:Choice/>"
                         "<mc:Fallback><w:r><w:t>fallback</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>");
       },
       Outcome::Either, "before"},
  };
  // A reference to the static list, so ValuesIn copies from a list that lives for the whole run.
  return cases;
}

// ru_maxrss is the process's peak resident set, counted in kilobytes on Linux. As a peak it never
// falls, so a difference only shows growth past the earlier high point.
long PeakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The whole main story as plain text, from position 0 to its end.
std::u16string MainText(const DocumentModel& model) {
  const PieceTable* pt = model.MainPieceTable();
  return pt->GetPlainText(0, pt->GetDocumentEndLogPosition());
}

// Widens each char to one char16_t, which is right only for ASCII text.
std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Every story of a loaded model is structurally sound.
void ExpectSound(const DocumentModel& model) {
  // CheckIntegrity returns an empty string for a sound story, and a description otherwise.
  for (const PieceTable* pt : model.GetPieceTables(true)) EXPECT_EQ(pt->CheckIntegrity(), "");
}

class DocxBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(DocxBadInputTest, LoadsOrIsRefusedWithAMessage) {
  const BadInput& input = GetParam();
  const std::vector<uint8_t> bytes = input.make();
  // Taken before the model is built, so the model's own allocations count too.
  const long rssBefore = PeakRssKilobytes();
  DocumentModel model;
  const LoadResult result = LoadDocx(model, bytes);
  // Nothing here needs more than a few megabytes; a reader that believed a size claim would show.
  EXPECT_LT(PeakRssKilobytes() - rssBefore, 64 * 1024) << "peak memory grew while loading";

  if (result.ok) {
    // `expected`, `forbidden` and `damage` then apply to the main text and the reported damage.
    EXPECT_NE(input.outcome, Outcome::Refused) << "loaded";
    EXPECT_EQ(result.error, "");
    ExpectSound(model);
    const std::u16string text = MainText(model);
    EXPECT_NE(text.find(Utf16(input.expected)), std::u16string::npos);
    if (input.forbidden) {
      EXPECT_EQ(text.find(Utf16(input.forbidden)), std::u16string::npos);
    }
    // With `damage` set, the report must contain it. With it null, a Loads case must report no
    // damage and an Either case goes unchecked.
    if (input.damage) {
      EXPECT_NE(result.damage.find(input.damage), std::string::npos) << result.damage;
    } else if (input.outcome == Outcome::Loads) {
      EXPECT_EQ(result.damage, "");
    }
  } else {
    // Any refusal must come with a message that is not empty and fits on one line.
    EXPECT_NE(input.outcome, Outcome::Loads) << "refused: " << result.error;
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    // Only Refused cases match `expected` against the message, since in Either cases it describes
    // the main text.
    if (input.outcome == Outcome::Refused) {
      EXPECT_NE(result.error.find(input.expected), std::string::npos) << result.error;
    }
    // A refused load leaves a usable empty document.
    ExpectSound(model);
  }
}

// Names each instance by the case name, so failures read as, for example,
// Cases/DocxBadInputTest.WrongCrc.
INSTANTIATE_TEST_SUITE_P(Cases, DocxBadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// --- What one package may inflate -----------------------------------------------------------------

// Every read of a part is counted against the package's bound, whichever name it was read by, except
// a read that shares a part someone still holds; the package itself keeps nothing.
TEST(DocxPackage, PartsAreCountedEachTimeTheyAreInflated) {
  // Three names whose directory records lead to one megabyte of zeros, deflated once.
  const std::string zeros(1u << 20, '\0');
  // The first entry holds the one deflated megabyte; the others point at its data.
  std::vector<RawEntry> entries{Entry("a.bin", zeros)};
  for (const char* alias : {"b.bin", "c.bin"}) {
    // A copy keeps the data, CRC and sizes; `sharesDataOf` then drops the copy's own data from the
    // archive.
    RawEntry shared = entries.front();
    shared.name = alias;
    shared.sharesDataOf = 0;
    entries.push_back(shared);
  }
  const std::vector<uint8_t> bytes = RawZip(entries);
  // Three names, yet well under 8 KB, because a megabyte of zeros deflates to little and is stored
  // only once.
  ASSERT_LT(bytes.size(), 8u << 10);
  // A bound of (3 << 20) + 100 = 3,145,828 bytes: three one-megabyte reads fit and a fourth does
  // not.
  OpenXmlPackage package(bytes, (3u << 20) + 100);

  // The first read inflates and counts 1 MB.
  PackagePart held = package.GetFile("a.bin");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->size(), zeros.size());
  // Ten more reads, under different case and with a leading slash, return the very part still
  // held, as the expectation requires.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(package.GetFile("/A.BIN"), held);
  // A use count of 1 after the loop means the returned copies are gone and the package kept no
  // reference of its own.
  EXPECT_EQ(held.use_count(), 1) << "the package holds on to a part";
  // Once the part is released, the next reads must inflate afresh.
  held.reset();
  // The second megabyte counted.
  EXPECT_EQ(package.GetFile("b.bin")->size(), zeros.size());
  // The third megabyte: `a.bin` is inflated again because no one holds it any more.
  EXPECT_EQ(package.GetFile("a.bin")->size(), zeros.size());
  // The fourth read takes the total past 3 MB + 100, so it must throw.
  try {
    package.GetFile("c.bin");
    ADD_FAILURE() << "a fourth megabyte was inflated";
  } catch (const PackageException& error) {
    EXPECT_NE(std::string(error.what()).find("beyond the safe limit at its entry 'c.bin'"), std::string::npos)
        << error.what();
  }
}

TEST(DocxPackage, WhatAllPartsInflateToIsBoundedByTheArchivesOwnSize) {
  // One small stream of zeros read over and over: past the floor, a few kilobytes of package may not
  // claim hundreds of megabytes, long before the absolute limit would stop it.
  const std::vector<uint8_t> bytes = RawZip({Entry("a.bin", std::string(1u << 20, '\0'))});
  // The archive's size times the ratio stays under the floor, so the floor is the bound in force.
  ASSERT_LT(bytes.size() * OpenXmlPackage::MaxPackageRatio, OpenXmlPackage::PackageRatioFloor);
  OpenXmlPackage package(bytes);
  uint64_t reads = 0;
  try {
    // Each read inflates 1 MB. With a floor of 64 MB, reads 0 to 63 would succeed and read 64
    // would throw, leaving `reads` at the floor in megabytes.
    for (; reads <= (OpenXmlPackage::PackageRatioFloor >> 20); ++reads) package.GetFile("a.bin");
    ADD_FAILURE() << "the whole floor and more was inflated";
  } catch (const PackageException& error) {
    EXPECT_EQ(reads, OpenXmlPackage::PackageRatioFloor >> 20);
    EXPECT_NE(std::string(error.what()).find("beyond the safe limit"), std::string::npos) << error.what();
  }
}

// --- Real documents ---------------------------------------------------------------------------------

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  // A path that cannot be opened gives an empty vector, because the stream iterator starts at its
  // end.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the manifest says each file exercises, by its path under the corpus.
std::map<std::string, std::string> ReadManifest(const std::filesystem::path& corpus) {
  // A missing manifest leaves the map empty, so every file is then treated as unmarked.
  std::map<std::string, std::string> exercises;
  std::ifstream in(corpus / "MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    // Tab-separated rows with fewer than five fields are skipped. The first column is the key and
    // the fifth says what the file exercises; a later row with the same key overwrites an earlier
    // one.
    if (fields.size() >= 5) exercises[fields[0]] = fields[4];
  }
  return exercises;
}

TEST(DocxCorpusTest, EveryDocumentLoadsOrIsRefusedWithAMessage) {
  const std::filesystem::path corpus = ZEDA_CORPUS_DIR;
  // Skips the test instead of failing it when the corpus is absent.
  if (!std::filesystem::is_directory(corpus / "docx")) GTEST_SKIP() << "no corpus at " << corpus;
  const auto manifest = ReadManifest(corpus);
  // A set sorts the paths, so files are loaded in the same order on every run.
  std::set<std::filesystem::path> files;
  for (auto& entry : std::filesystem::directory_iterator(corpus / "docx"))
    if (entry.path().extension() == ".docx") files.insert(entry.path());
  ASSERT_FALSE(files.empty());
  int loaded = 0;
  std::string refusedIntact;
  for (const auto& path : files) {
    const std::string key = "docx/" + path.filename().string();
    // A file missing from the manifest gets an empty note, which counts as neither encrypted nor
    // damaged.
    const std::string& exercises = manifest.count(key) ? manifest.at(key) : std::string();
    SCOPED_TRACE(key);
    DocumentModel model;
    const LoadResult result = LoadDocx(model, ReadFile(path));
    // Without a password only the ones encrypted with the writers' default open.
    if (exercises.rfind("encrypted", 0) == 0 && !result.ok) {
      EXPECT_EQ(result.error, kEncryptedPasswordRequired);
      continue;
    }
    if (result.ok) {
      ++loaded;
      ExpectSound(model);
      continue;
    }
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    // Refusing a file that is not marked damaged does not fail the test; the file is listed in the
    // printout below.
    if (exercises.rfind("damaged", 0) != 0) refusedIntact += "\n  " + key + ": " + result.error;
  }
  // Records the count of loaded files as a property of the test in its results.
  RecordProperty("loaded", loaded);
  if (!refusedIntact.empty()) std::cout << "Refused though not marked damaged:" << refusedIntact << "\n";
}

}  // namespace
}  // namespace zeda::docx::testing
