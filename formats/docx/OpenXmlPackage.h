// The package around a WordprocessingML document: the ZIP container's entries, read on demand and
// never beyond a safe size, and the relationship sets that tie its parts together.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/core/Exceptions.h"

struct zip;

namespace zeda::docx {

// The container is not a ZIP archive, or an entry cannot be read; the text says which and why.
class PackageException : public EngineException {
 public:
  using EngineException::EngineException;
};

struct OpenXmlRelation {
  std::string id;
  std::string type;
  std::string target;
  std::string targetMode;
};

class OpenXmlRelationCollection {
 public:
  std::vector<OpenXmlRelation>& Items() noexcept { return items_; }
  const std::vector<OpenXmlRelation>& Items() const noexcept { return items_; }
  const OpenXmlRelation* LookupRelationById(std::string_view id) const;
  // The first relation whose type ends in "/" + `typeName` (the last segment of the type URI), or
  // equals it.
  const OpenXmlRelation* LookupRelationByType(std::string_view typeName) const;
  const OpenXmlRelation* LookupRelationByTargetAndType(std::string_view target, std::string_view typeName) const;
  std::string GenerateId() const;

 private:
  std::vector<OpenXmlRelation> items_;
};

// True when the relation's type URI names `typeName` as its last path segment.
bool RelationTypeIs(std::string_view typeUri, std::string_view typeName) noexcept;

// Reads a relationships part; elements without Id, Type or Target are skipped. A malformed part keeps
// the relations read before the fault.
OpenXmlRelationCollection ReadRelations(std::span<const uint8_t> bytes);

// An inflated entry, shared by whoever reads it; its memory goes with the last holder.
using PackagePart = std::shared_ptr<const std::vector<uint8_t>>;

// The entries of a ZIP container. Names use "/" whatever the writer used; lookups ignore case and one
// leading "/". An entry is inflated when asked for and checked against its checksum, bounded so that a
// small archive cannot claim unbounded memory.
class OpenXmlPackage {
 public:
  // Inflated entries are refused beyond this size, or beyond `MaxRatio` times their compressed size
  // once they are larger than `RatioCheckFloor`.
  static constexpr uint64_t MaxEntrySize = 1ull << 30;
  static constexpr uint64_t MaxRatio = 1000;
  static constexpr uint64_t RatioCheckFloor = 16ull << 20;
  // What all inflations of one package may add up to, an entry read again counted again: entries
  // that share one compressed stream, or a part referred to over and over, would otherwise multiply
  // what one entry may claim.
  static constexpr uint64_t MaxPackageInflated = 2ull << 30;
  // Past `PackageRatioFloor`, everything inflated may not exceed `MaxPackageRatio` times the archive's
  // own size. Real packages stay far below it (text parts compress some 10 to 40 times, pictures not
  // at all); many entries sharing one small stream of zeros would otherwise cost gigabytes before the
  // absolute limit stops them.
  static constexpr uint64_t MaxPackageRatio = 100;
  static constexpr uint64_t PackageRatioFloor = 128ull << 20;

  // Raises PackageException when the bytes are not a readable ZIP archive, or when two entries have
  // one name (as lookups compare them): which one the writer meant cannot be told, and readers that
  // guess differently would show different documents. The bytes must outlive the package.
  explicit OpenXmlPackage(std::span<const uint8_t> bytes, uint64_t maxInflated = MaxPackageInflated);
  ~OpenXmlPackage();
  OpenXmlPackage(const OpenXmlPackage&) = delete;
  OpenXmlPackage& operator=(const OpenXmlPackage&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(names_.size()); }
  const std::string& NameAt(int32_t index) const { return names_[static_cast<size_t>(index)]; }
  // Index of the entry, or -1.
  int32_t Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) >= 0; }
  // The entry's bytes; none when there is no such entry. The package keeps no copy: a part asked for
  // while someone still holds it is shared, otherwise it is inflated again. An entry that is damaged
  // (its data does not inflate, or does not match its checksum or its declared size), or that goes
  // beyond the limits, raises PackageException.
  PackagePart GetFile(std::string_view name);

  // Counts entries named "*.rels" or "*document.xml" from the central directory alone; 0 when the
  // bytes are not a ZIP archive.
  static int32_t CountDocumentEntries(std::span<const uint8_t> bytes) noexcept;

 private:
  PackagePart Inflate(int32_t index);

  zip* archive_ = nullptr;
  uint64_t archiveSize_ = 0;
  uint64_t maxInflated_ = MaxPackageInflated;
  // Bytes inflated so far, counted against `maxInflated_`.
  uint64_t inflated_ = 0;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int32_t> byLowerName_;
  // The parts someone holds, by entry index.
  std::vector<std::weak_ptr<const std::vector<uint8_t>>> held_;
};

std::string NormalizePartName(std::string_view name);

}  // namespace zeda::docx
