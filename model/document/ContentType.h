// A content type wraps one piece table and says what kind of content it is (main text, a header, a
// note, a text box).
#pragma once

#include <memory>

namespace zeda {

class DocumentModel;
class PieceTable;

class ContentTypeBase {
 public:
  explicit ContentTypeBase(DocumentModel* documentModel);
  virtual ~ContentTypeBase();
  ContentTypeBase(const ContentTypeBase&) = delete;
  ContentTypeBase& operator=(const ContentTypeBase&) = delete;

  PieceTable* GetPieceTable() const noexcept { return pieceTable_.get(); }
  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }

  virtual bool GetIsMain() const { return false; }
  virtual bool GetIsHeaderFooter() const { return false; }
  virtual bool GetIsFooter() const { return false; }
  virtual bool GetIsHeader() const { return false; }
  virtual bool GetIsNote() const { return false; }
  virtual bool GetIsFootNote() const { return false; }
  virtual bool GetIsEndNote() const { return false; }
  virtual bool GetIsTextBox() const { return false; }
  virtual bool GetIsComment() const { return false; }
  virtual bool GetIsReferenced() const { return true; }

 protected:
  DocumentModel* documentModel_;
  std::unique_ptr<PieceTable> pieceTable_;
};

class MainContentType : public ContentTypeBase {
 public:
  using ContentTypeBase::ContentTypeBase;
  bool GetIsMain() const override { return true; }
};

class TextBoxContentType : public ContentTypeBase {
 public:
  using ContentTypeBase::ContentTypeBase;
  bool GetIsTextBox() const override { return true; }
};

}  // namespace zeda
