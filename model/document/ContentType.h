// A content type wraps one piece table and says what kind of content it is (main text, a header, a
// note, a text box).
#pragma once

#include <memory>
#include <string>

#include "model/core/ChangeActions.h"
#include "model/core/Types.h"
#include "model/sections/Section.h"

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

  // Where a change of this story is reported: to the model, over this story's runs.
  virtual void ApplyChangesCore(DocumentModelChangeActions actions, RunIndex startRunIndex, RunIndex endRunIndex);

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

// A header or footer story of a given type, shared by every section that holds its index.
class SectionHeaderFooterBase : public ContentTypeBase {
 public:
  SectionHeaderFooterBase(DocumentModel* documentModel, HeaderFooterType type)
      : ContentTypeBase(documentModel), type_(type) {}
  HeaderFooterType Type() const noexcept { return type_; }
  bool GetIsHeaderFooter() const override { return true; }
  // Referenced when some section holds it.
  bool GetIsReferenced() const override { return FindSectionIndex() >= 0; }
  // The first section, by index, that holds this object; section 0 when none does and while a
  // document loads (its sections are still being built).
  SectionIndex GetSectionIndex() const;
  Section* GetSection() const;
  // The first section holding this object; -1 when none does.
  SectionIndex FindSectionIndex() const;
  // Whether `section` holds this object under any type.
  virtual bool BelongsTo(const Section& section) const = 0;
  // This object's place in the model's header or footer list.
  virtual int32_t GetObjectIndex() const = 0;
  virtual SectionHeadersFootersBase& GetContainer(Section& section) const = 0;
  // The caption shown on the area while it is edited ("Odd Page Header", or "Header" when the
  // document does not tell odd and even pages apart).
  virtual std::u16string GetCaption() const = 0;
  // Text changes here move the main text of every page showing it: the sections sharing the object
  // with its first section. Only splitting runs by charset concerns the story's own runs.
  void ApplyChangesCore(DocumentModelChangeActions actions, RunIndex startRunIndex, RunIndex endRunIndex) override;

 private:
  HeaderFooterType type_;
};

class SectionHeader final : public SectionHeaderFooterBase {
 public:
  using SectionHeaderFooterBase::SectionHeaderFooterBase;
  bool GetIsHeader() const override { return true; }
  bool BelongsTo(const Section& section) const override;
  int32_t GetObjectIndex() const override;
  SectionHeadersFootersBase& GetContainer(Section& section) const override { return section.Headers(); }
  std::u16string GetCaption() const override;
};

class SectionFooter final : public SectionHeaderFooterBase {
 public:
  using SectionHeaderFooterBase::SectionHeaderFooterBase;
  bool GetIsFooter() const override { return true; }
  bool BelongsTo(const Section& section) const override;
  int32_t GetObjectIndex() const override;
  SectionHeadersFootersBase& GetContainer(Section& section) const override { return section.Footers(); }
  std::u16string GetCaption() const override;
};

// A footnote or endnote story; the reference run in the main text holds the note's index.
class NoteContentTypeBase : public ContentTypeBase {
 public:
  using ContentTypeBase::ContentTypeBase;
  bool GetIsNote() const override { return true; }
  // Referenced when a reference run of the main text points at it.
  bool GetIsReferenced() const override;

 protected:
  virtual bool IsOwnReference(const class TextRunBase& run) const = 0;
};

class FootNote final : public NoteContentTypeBase {
 public:
  using NoteContentTypeBase::NoteContentTypeBase;
  bool GetIsFootNote() const override { return true; }

 protected:
  bool IsOwnReference(const TextRunBase& run) const override;
};

class EndNote final : public NoteContentTypeBase {
 public:
  using NoteContentTypeBase::NoteContentTypeBase;
  bool GetIsEndNote() const override { return true; }

 protected:
  bool IsOwnReference(const TextRunBase& run) const override;
};

class CommentContentType final : public ContentTypeBase {
 public:
  using ContentTypeBase::ContentTypeBase;
  bool GetIsComment() const override { return true; }
};

}  // namespace zeda
