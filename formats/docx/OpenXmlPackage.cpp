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

struct ZipFileClose {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

// The first piece of an entry is read into a buffer of what its compressed data can plausibly
// inflate to (at least a megabyte); beyond that the buffer doubles as bytes arrive. Markup inflates
// to about ten times its compressed size, pictures to about once.
constexpr uint64_t kFirstRead = 1ull << 20;
constexpr uint64_t kPlausibleRatio = 32;

zip_t* OpenArchive(std::span<const uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSourceGuard source{zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)};
  if (!source.source) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw PackageException("The document package cannot be opened: " + message);
  }
  zip_t* archive = zip_open_from_source(source.source, ZIP_RDONLY, &error);
  if (!archive) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw PackageException("The document package is not a valid ZIP archive: " + message);
  }
  source.source = nullptr;  // the archive owns it now
  zip_error_fini(&error);
  return archive;
}

std::vector<std::string> EntryNames(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    names.push_back(NormalizePartName(name ? name : ""));
  }
  return names;
}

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

OpenXmlPackage::OpenXmlPackage(std::span<const uint8_t> bytes, uint64_t maxInflated)
    : archive_(OpenArchive(bytes)),
      archiveSize_(bytes.size()),
      maxInflated_(std::min(maxInflated, std::max(PackageRatioFloor, MaxPackageRatio * archiveSize_))) {
  try {
    names_ = EntryNames(archive_);
    for (size_t i = 0; i < names_.size(); ++i) {
      auto [found, added] = byLowerName_.emplace(Lower(names_[i]), static_cast<int32_t>(i));
      if (added) continue;
      const std::string& first = names_[static_cast<size_t>(found->second)];
      throw PackageException("The document package is damaged: it holds two entries named '" + first + "'" +
                             (first == names_[i] ? "" : " and '" + names_[i] + "'"));
    }
    held_.resize(names_.size());
  } catch (...) {
    zip_discard(archive_);
    throw;
  }
}

OpenXmlPackage::~OpenXmlPackage() {
  if (archive_) zip_discard(archive_);
}

int32_t OpenXmlPackage::Find(std::string_view name) const {
  auto it = byLowerName_.find(Lower(NormalizePartName(name)));
  return it == byLowerName_.end() ? -1 : it->second;
}

PackagePart OpenXmlPackage::GetFile(std::string_view name) {
  const int32_t index = Find(name);
  return index < 0 ? nullptr : Inflate(index);
}

PackagePart OpenXmlPackage::Inflate(int32_t index) {
  std::weak_ptr<const std::vector<uint8_t>>& held = held_[static_cast<size_t>(index)];
  if (PackagePart part = held.lock()) return part;
  const std::string& name = names_[static_cast<size_t>(index)];
  auto damaged = [&](const std::string& why) {
    return PackageException("The package entry '" + name + "' is damaged: " + why);
  };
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
  if (size > maxInflated_ - inflated_)
    throw PackageException("The package expands beyond the safe limit at its entry '" + name + "'");
  std::unique_ptr<zip_file_t, ZipFileClose> file(
      zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
  if (!file) throw PackageException("The package entry '" + name + "' cannot be read: " + zip_strerror(archive_));
  // The buffer grows as the bytes arrive, never past the declared size: a size the data does not
  // back claims no more memory than the compressed bytes (bounded by the archive's own size) could
  // honestly fill. Ordinary parts are read into one allocation.
  auto data = std::make_shared<std::vector<uint8_t>>();
  uint64_t filled = 0;
  while (filled < size) {
    const uint64_t step =
        std::min(size - filled, std::max({filled, compressed * kPlausibleRatio, kFirstRead}));
    data->reserve(filled + step);  // exactly: resize alone would round the capacity up to double
    data->resize(filled + step);
    const zip_int64_t got = zip_fread(file.get(), data->data() + filled, step);
    if (got < 0) throw damaged(zip_file_strerror(file.get()));
    filled += static_cast<uint64_t>(got);
    if (static_cast<uint64_t>(got) < step) break;
  }
  data->resize(filled);
  // Reading on to the end is what has the library compare the checksum and the size it inflated with
  // what the directory says.
  uint8_t probe;
  const zip_int64_t more = zip_fread(file.get(), &probe, 1);
  if (more < 0) throw damaged(zip_file_strerror(file.get()));
  if (more > 0) throw PackageException("The package entry '" + name + "' is longer than its directory says");
  if (filled < size) throw damaged("shorter than its directory says");
  inflated_ += filled;
  held = data;
  return data;
}

int32_t OpenXmlPackage::CountDocumentEntries(std::span<const uint8_t> bytes) noexcept {
  try {
    zip_t* archive = OpenArchive(bytes);
    std::vector<std::string> names;
    try {
      names = EntryNames(archive);
    } catch (...) {
      zip_discard(archive);
      throw;
    }
    zip_discard(archive);
    int32_t count = 0;
    for (auto& name : names)
      if (EndsWith(name, ".rels") || EndsWith(name, "document.xml")) ++count;
    return count;
  } catch (...) {
    return 0;
  }
}

}  // namespace zeda::docx
