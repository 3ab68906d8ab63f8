#include "model/document/ContentType.h"

#include "model/text/PieceTable.h"

namespace zeda {

ContentTypeBase::ContentTypeBase(DocumentModel* documentModel)
    : documentModel_(documentModel), pieceTable_(std::make_unique<PieceTable>(documentModel, this)) {}

ContentTypeBase::~ContentTypeBase() = default;

}  // namespace zeda
