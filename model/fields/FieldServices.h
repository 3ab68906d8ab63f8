// What field calculation asks of the layers around the model: the laid-out pages, a bound mail
// merge data source, and bookmark lookup in another story. A document that lacks a service gets the
// behaviour of a document without layout, without data, or with its own bookmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/core/Types.h"
#include "model/fields/FieldTypes.h"
#include "model/fields/FieldValue.h"

namespace zeda {

class Bookmark;
class Field;
class PieceTable;

class IDocumentLayoutService {
 public:
  virtual ~IDocumentLayoutService() = default;
  // The number of the laid-out page holding the position; none while it is not laid out.
  virtual std::optional<int32_t> GetPageNumber(const PieceTable& pieceTable, DocumentLogPosition logPosition) const = 0;
  virtual int32_t GetPageCount() const = 0;
};

class IFieldDataService {
 public:
  virtual ~IFieldDataService() = default;
  // A data source is bound and ready.
  virtual bool BoundMode() const = 0;
  // The value of the column in the current record (none: unassigned).
  virtual std::optional<FieldRawValue> GetFieldValue(const std::u16string& name, bool mapped, MailMergeDataMode mode,
                                                     const PieceTable& pieceTable, const Field& field) = 0;
};

// Finds bookmarks for PAGEREF fields of a document built from another one (a table of contents).
class BookmarkResolutionService {
 public:
  virtual ~BookmarkResolutionService() = default;
  virtual Bookmark* FindBookmarkByName(const std::u16string& name) const = 0;
  virtual const PieceTable* BookmarkPieceTable() const = 0;
};

}  // namespace zeda
