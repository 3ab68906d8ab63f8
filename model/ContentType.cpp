/*
 * Each content type creates and owns its piece table, passing it the model and itself.
 */
#include "model/ContentType.h"

#include "model/PieceTable.h"

namespace zeda {

ContentTypeBase::ContentTypeBase(DocumentModel* documentModel)
    : documentModel_(documentModel), pieceTable_(std::make_unique<PieceTable>(documentModel, this)) {}

ContentTypeBase::~ContentTypeBase() = default;

}  // namespace zeda
