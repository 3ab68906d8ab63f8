#include "formats/DocumentModelImporter.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "model/formatting/DocumentCache.h"
#include "platform/FileSystem.h"

namespace zeda {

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
  return true;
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
  std::vector<ImportBookmarkInfo*> valid;
  for (auto& [key, info] : bookmarks_) {
    if (names.count(info.name) || !info.ValidateRange(*pieceTable_)) continue;
    names.insert(info.name);
    valid.push_back(&info);
  }
  std::stable_sort(valid.begin(), valid.end(), [](auto* a, auto* b) { return a->start < b->start; });
  for (ImportBookmarkInfo* info : valid) pieceTable_->CreateBookmarkCore(info->start, info->end, info->name);
  return static_cast<int32_t>(valid.size());
}

}  // namespace zeda
