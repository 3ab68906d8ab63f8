// Small DOCX packages made in the test, from XML text, and loading them into a model.
#pragma once

#include <zip.h>

#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/Streams.h"
#include "formats/docx/OpenXmlImporter.h"
#include "model/document/DocumentModel.h"

namespace zeda::docx::testing {

inline constexpr const char* kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

inline std::string PackageRels(const std::string& mainPart = "word/document.xml") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"" + mainPart + "\"/></Relationships>";
}

// A relationships part of (id, type's last segment, target) triples.
inline std::string Relations(const std::vector<std::array<std::string, 3>>& items) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (auto& [id, type, target] : items)
    xml += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"/>";
  return xml + "</Relationships>";
}

// A main document part around the inner XML of "body".
inline std::string DocumentXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document ") + kWordNs + "><w:body>" + body +
         "</w:body></w:document>";
}

// A part with the word namespaces on its root element.
inline std::string Part(const std::string& root, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:" + root + " " + kWordNs + ">" + inner + "</w:" + root + ">";
}

// A ZIP archive of the parts (name -> bytes), deflated.
inline std::vector<uint8_t> Zip(const std::map<std::string, std::string>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open_from_source");
  zip_source_keep(buffer);
  for (auto& [name, data] : parts) {
    // The archive frees the copy; an empty part needs none.
    char* copy = nullptr;
    if (!data.empty()) {
      copy = static_cast<char*>(malloc(data.size()));
      std::copy(data.begin(), data.end(), copy);
    }
    zip_source_t* source = zip_source_buffer(archive, copy, data.size(), copy ? 1 : 0);
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip_file_add");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// The package of a document whose body is `body`, with more parts (styles, numbering, ...) by name
// under "word/" and their relations from the main part.
inline std::vector<uint8_t> MakeDocx(const std::string& body, const std::map<std::string, std::string>& wordParts = {},
                                     const std::vector<std::array<std::string, 3>>& extraRelations = {}) {
  std::map<std::string, std::string> parts{{"_rels/.rels", PackageRels()}, {"word/document.xml", DocumentXml(body)}};
  std::vector<std::array<std::string, 3>> relations = extraRelations;
  int id = 100;
  static const std::map<std::string, std::string> knownTypes{
      {"styles.xml", "styles"},       {"numbering.xml", "numbering"}, {"settings.xml", "settings"},
      {"footnotes.xml", "footnotes"}, {"endnotes.xml", "endnotes"},   {"webSettings.xml", "webSettings"},
      {"comments.xml", "comments"},   {"theme/theme1.xml", "theme"}};
  for (auto& [name, xml] : wordParts) {
    parts["word/" + name] = xml;
    auto known = knownTypes.find(name);
    if (known != knownTypes.end()) relations.push_back({"rId" + std::to_string(id++), known->second, name});
  }
  if (!relations.empty()) parts["word/_rels/document.xml.rels"] = Relations(relations);
  return Zip(parts);
}

// Loads the bytes with the DOCX importer; the message of the failure when it fails, and of the
// damage when it loaded only what came before a fault.
struct LoadResult {
  bool ok = false;
  std::string error;
  std::string damage;
};
inline LoadResult LoadDocx(DocumentModel& model, const std::vector<uint8_t>& bytes,
                           OpenXmlDocumentImporterOptions* options = nullptr) {
  LoadResult result;
  const int32_t token = model.onInvalidFormatException_.Add([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const DamagedFileException& ex) {
      result.damage = ex.what();
    } catch (const std::exception& ex) {
      result.error = ex.what();
    }
  });
  OpenXmlDocumentImporterOptions defaults;
  InputStream stream(bytes);
  result.ok = OpenXmlDocumentImporter().LoadDocument(model, stream, options ? *options : defaults);
  model.onInvalidFormatException_.Remove(token);
  return result;
}

}  // namespace zeda::docx::testing
