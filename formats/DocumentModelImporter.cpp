#include "formats/DocumentModelImporter.h"

#include <algorithm>
#include <exception>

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
  if (name.empty() || pieceTable.Bookmarks().FindByName(name) || start < 0 || end < 0) return false;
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
  int32_t inserted = 0;
  for (auto& [name, info] : bookmarks_) {
    if (!info.Validate(*pieceTable_)) continue;
    pieceTable_->CreateBookmarkCore(info.start, info.end, info.name);
    ++inserted;
  }
  return inserted;
}

}  // namespace zeda
