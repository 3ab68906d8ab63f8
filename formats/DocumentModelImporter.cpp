#include "formats/DocumentModelImporter.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <unordered_set>

#include "model/formatting/DocumentCache.h"
#include "model/protection/DocumentProtection.h"
#include "platform/FileSystem.h"

namespace zeda {

namespace {
const char* EncryptedFileMessage(EncryptedFileException::Reason reason) {
  switch (reason) {
    case EncryptedFileException::Reason::PasswordRequired:
      return kEncryptedPasswordRequired;
    case EncryptedFileException::Reason::WrongPassword:
      return kPasswordIncorrect;
    case EncryptedFileException::Reason::Unsupported:
      break;
  }
  return kEncryptedNotSupported;
}
}  // namespace

EncryptedFileException::EncryptedFileException(Reason reason) : EngineException(EncryptedFileMessage(reason)), reason_(reason) {}
EncryptedFileException::EncryptedFileException(Reason reason, const std::string& detail)
    : EngineException(std::string(EncryptedFileMessage(reason)) + ": " + detail), reason_(reason) {}

DocumentModelImporter::DocumentModelImporter(DocumentModel* documentModel, DocumentImporterOptions& options)
    : documentModel_(documentModel), options_(options) {
  if (!documentModel) throw ArgumentNilException("documentModel");
}

bool DocumentModelImporter::Import(InputStream* stream) {
  if (!stream) throw ArgumentNilException("stream");
  ProgressIndicationScope progress(documentModel_->Services().GetService<IProgressIndication>(), "Loading...",
                                   static_cast<int64_t>(stream->Remaining()));
  progress_ = &progress;
  struct Detach {
    ProgressIndicationScope*& slot;
    ~Detach() { slot = nullptr; }
  } detach{progress_};

  documentModel_->Services().RemoveService<ImportReport>();
  damage_ = nullptr;
  documentModel_->BeginSetContent();
  std::exception_ptr failure;
  try {
    ImportCore(*stream);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Half a document is worse than none: its structure may be cut anywhere.
    documentModel_->AbandonSetContent();
    documentModel_->RaiseInvalidFormatException(failure);
    return false;
  }
  FieldUpdateOnLoadOptions fieldUpdateOptions;
  fieldUpdateOptions.updateDateField = options_.UpdateField().date;
  fieldUpdateOptions.updateTimeField = options_.UpdateField().time;
  documentModel_->EndSetContent(DocumentModelChangeType::LoadNewDocument, updateFields_, fieldUpdateOptions);
  // Told once the document stands, so that whoever listens can show it beside the message.
  if (damage_) documentModel_->RaiseInvalidFormatException(damage_);
  return true;
}

void DocumentModelImporter::ReportDamage(const std::string& what) {
  if (!damage_) damage_ = std::make_exception_ptr(DamagedFileException(InvalidFileMessage() + ": " + what));
}

bool DocumentModelImporter::Import(const std::string& fileName) {
  InputStream stream(platform::ReadFileBytes(fileName), fileName);
  return Import(&stream);
}

void ImportInputPosition::UpdateCharacterPropertiesIndex(DocumentModel& model) {
  if (interned_ && internedFormatting_ == characterFormatting) return;
  internedFormatting_ = characterFormatting;
  interned_ = true;
  characterPropertiesIndex = model.Cache().CharacterFormattingCache().GetItemIndex(characterFormatting);
}

bool ImportBookmarkInfo::Validate(const PieceTable& pieceTable) {
  if (name.empty() || pieceTable.Bookmarks().FindByName(name)) return false;
  return ValidateRange(pieceTable);
}

bool ImportBookmarkInfo::ValidateRange(const PieceTable& pieceTable) {
  if (name.empty() || start < 0 || end < 0) return false;
  if (start > end) std::swap(start, end);
  const DocumentLogPosition limit = pieceTable.GetDocumentEndLogPosition() + 1;
  start = std::min(start, limit);
  end = std::min(end, limit);
  return true;
}

ImportPieceTableInfo::ImportPieceTableInfo(PieceTable* pieceTable) : pieceTable_(pieceTable) {
  position_.pieceTable = pieceTable;
}

int32_t ImportPieceTableInfo::InsertBookmarks() {
  // Names are checked against a set, not by searching the collection for each: documents with
  // tens of thousands of cross-reference bookmarks are common.
  std::unordered_set<std::u16string> names;
  const BookmarkCollection& existing = pieceTable_->Bookmarks();
  for (int32_t i = 0; i < existing.Count(); ++i) names.insert(existing[i]->Name());
  // In the order of their names (which one of two equal names wins), then created in text order,
  // so that each lands at the end of the sorted collection.
  std::vector<std::pair<const std::u16string*, ImportBookmarkInfo*>> valid;
  for (auto& [key, info] : bookmarks_) {
    if (names.count(info.name) || !info.ValidateRange(*pieceTable_)) continue;
    names.insert(info.name);
    valid.emplace_back(&key, &info);
  }
  // Bookmarks that start together keep the order of their ids, compared as numbers where they are
  // numbers ("9" before "10"), as files number them in the order they were made.
  const auto numeric = [](const std::u16string& id) {
    return !id.empty() && id.size() <= 18 && std::all_of(id.begin(), id.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  // The map already orders ids of one length as numbers; numbers come before other ids.
  const auto rank = [&](const auto& entry) {
    const bool isNumber = numeric(*entry.first);
    return std::make_tuple(entry.second->start, isNumber ? 0 : 1, isNumber ? entry.first->size() : 0);
  };
  std::stable_sort(valid.begin(), valid.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  for (auto& [key, info] : valid) pieceTable_->CreateBookmarkCore(info->start, info->end, info->name);
  return static_cast<int32_t>(valid.size());
}

int32_t ImportPieceTableInfo::InsertRangePermissions() {
  const DocumentLogPosition limit = pieceTable_->GetDocumentEndLogPosition() + 1;
  struct Valid {
    DocumentLogPosition start, end;
    const std::u16string* id;
    const ImportRangePermissionInfo* info;
  };
  std::vector<Valid> valid;
  for (const auto& [id, info] : rangePermissions_) {
    if (info.start < 0 || info.end < 0) continue;
    valid.push_back({std::min(std::min(info.start, info.end), limit), std::min(std::max(info.start, info.end), limit),
                     &id, &info});
  }
  // Applied in text order, and those that start together in the order of their ids as numbers, as
  // the bookmarks are: the permissions then keep the order a writer gave them.
  const auto numeric = [](const std::u16string& id) {
    return !id.empty() && id.size() <= 18 && std::all_of(id.begin(), id.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  const auto rank = [&](const Valid& v) {
    const bool isNumber = numeric(*v.id);
    return std::make_tuple(v.start, isNumber ? 0 : 1, isNumber ? v.id->size() : 0);
  };
  std::stable_sort(valid.begin(), valid.end(), [&](const Valid& a, const Valid& b) { return rank(a) < rank(b); });
  for (const Valid& v : valid)
    pieceTable_->ApplyDocumentPermission(v.start, v.end, RangePermissionInfo(v.info->userName, v.info->group));
  return static_cast<int32_t>(valid.size());
}

}  // namespace zeda
