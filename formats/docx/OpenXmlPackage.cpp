#include "formats/docx/OpenXmlPackage.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

#include "formats/docx/XmlReader.h"

namespace zeda::docx {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct ZipSourceGuard {
  zip_source_t* source;
  ~ZipSourceGuard() {
    if (source) zip_source_free(source);
  }
};

}  // namespace

std::string NormalizePartName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (!out.empty() && out.front() == '/') out.erase(0, 1);
  return out;
}

bool RelationTypeIs(std::string_view typeUri, std::string_view typeName) noexcept {
  if (typeUri == typeName) return true;
  return typeUri.size() > typeName.size() && EndsWith(typeUri, typeName) &&
         typeUri[typeUri.size() - typeName.size() - 1] == '/';
}

const OpenXmlRelation* OpenXmlRelationCollection::LookupRelationById(std::string_view id) const {
  for (auto& r : items_)
    if (r.id == id) return &r;
  return nullptr;
}

const OpenXmlRelation* OpenXmlRelationCollection::LookupRelationByType(std::string_view typeName) const {
  for (auto& r : items_)
    if (RelationTypeIs(r.type, typeName)) return &r;
  return nullptr;
}

const OpenXmlRelation* OpenXmlRelationCollection::LookupRelationByTargetAndType(std::string_view target,
                                                                                std::string_view typeName) const {
  for (auto& r : items_)
    if (r.target == target && RelationTypeIs(r.type, typeName)) return &r;
  return nullptr;
}

std::string OpenXmlRelationCollection::GenerateId() const { return "rId" + std::to_string(items_.size() + 1); }

OpenXmlRelationCollection ReadRelations(std::span<const uint8_t> bytes) {
  OpenXmlRelationCollection relations;
  XmlReader reader(bytes);
  while (reader.Read()) {
    if (reader.NodeType() != XmlNodeType::Element || reader.LocalName() != "Relationship") continue;
    auto id = reader.Attribute("Id", XmlNamespace::None);
    auto type = reader.Attribute("Type", XmlNamespace::None);
    auto target = reader.Attribute("Target", XmlNamespace::None);
    if (!id || !type || !target) continue;
    auto mode = reader.Attribute("TargetMode", XmlNamespace::None);
    relations.Items().push_back({std::string(*id), std::string(*type), std::string(*target),
                                 mode ? std::string(*mode) : std::string()});
  }
  return relations;
}

OpenXmlPackage::OpenXmlPackage(std::span<const uint8_t> bytes) : archiveSize_(bytes.size()) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSourceGuard source{zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)};
  if (!source.source) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw PackageException("The document package cannot be opened: " + message);
  }
  archive_ = zip_open_from_source(source.source, ZIP_RDONLY, &error);
  if (!archive_) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw PackageException("The document package is not a valid ZIP archive: " + message);
  }
  source.source = nullptr;  // the archive owns it now
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  names_.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    names_.push_back(NormalizePartName(name ? name : ""));
    // The first of two entries with one name wins, as a lookup by name finds it first.
    byLowerName_.emplace(Lower(names_.back()), static_cast<int32_t>(i));
  }
  files_.resize(names_.size());
}

OpenXmlPackage::~OpenXmlPackage() {
  if (archive_) zip_discard(archive_);
}

int32_t OpenXmlPackage::Find(std::string_view name) const {
  auto it = byLowerName_.find(Lower(NormalizePartName(name)));
  return it == byLowerName_.end() ? -1 : it->second;
}

const std::vector<uint8_t>* OpenXmlPackage::GetFile(std::string_view name) {
  const int32_t index = Find(name);
  return index < 0 ? nullptr : &Inflate(index);
}

const std::vector<uint8_t>& OpenXmlPackage::Inflate(int32_t index) {
  auto& slot = files_[static_cast<size_t>(index)];
  if (slot) return *slot;
  const std::string& name = names_[static_cast<size_t>(index)];
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    throw PackageException("The package entry '" + name + "' cannot be read: " + zip_strerror(archive_));
  const uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
  // No entry holds more compressed bytes than the whole archive, whatever its headers claim; the
  // ratio is judged on what can really be there, so a lie about both sizes claims nothing.
  const uint64_t compressed =
      std::min<uint64_t>((stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0, archiveSize_);
  if (size > MaxEntrySize || (size > RatioCheckFloor && size / std::max<uint64_t>(compressed, 1) > MaxRatio))
    throw PackageException("The package entry '" + name + "' expands beyond the safe limit");
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) throw PackageException("The package entry '" + name + "' cannot be read: " + zip_strerror(archive_));
  auto data = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(size));
  // The declared size is what we trust to allocate; a stream that goes on past it is damaged.
  zip_int64_t got = size ? zip_fread(file, data->data(), size) : 0;
  uint8_t probe;
  const bool longer = got == static_cast<zip_int64_t>(size) && zip_fread(file, &probe, 1) > 0;
  std::string fileError = got < 0 ? zip_file_strerror(file) : "";
  zip_fclose(file);
  if (got < 0) throw PackageException("The package entry '" + name + "' is damaged: " + fileError);
  if (longer) throw PackageException("The package entry '" + name + "' is longer than its directory says");
  data->resize(static_cast<size_t>(got));
  slot = std::move(data);
  return *slot;
}

int32_t OpenXmlPackage::CountDocumentEntries(std::span<const uint8_t> bytes) noexcept {
  try {
    OpenXmlPackage package(bytes);
    int32_t count = 0;
    for (auto& name : package.names_)
      if (EndsWith(name, ".rels") || EndsWith(name, "document.xml")) ++count;
    return count;
  } catch (...) {
    return 0;
  }
}

}  // namespace zeda::docx
