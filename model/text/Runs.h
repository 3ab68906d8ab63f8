// The run classes: each run is a window (start index, length) into its piece table's text buffer plus
// its formatting. Special runs have length 1 and a fixed buffer character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/core/Types.h"
#include "platform/SmallObjectArena.h"

namespace zeda {

class Paragraph;
class PieceTable;
class CharacterFormattingInfo;
class FieldResultFormatting;
struct MergedCharacterProperties;

// Concrete run classes, for dispatch without casts (exporters switch on it).
enum class RunKind : uint8_t {
  Text,
  FieldCodeStart,
  FieldCodeEnd,
  FieldResultEnd,
  FieldSymbol,
  Separator,
  LayoutDependentText,
  FootNote,
  EndNote,
  Paragraph,
  Section,
  InlinePicture,
  InlineCustomObject,
  FloatingObjectAnchor,
  LineNumberCommon,
};

enum class RowProcessingFlag : uint16_t {
  None = 0,
  ProcessCharacterLines = 1 << 0,
  ProcessHiddenText = 1 << 1,
  ProcessTextHighlight = 1 << 2,
  ProcessSpecialTextBoxes = 1 << 3,
  ProcessLayoutDependentText = 1 << 4,
  FirstParagraphRow = 1 << 5,
  LastParagraphRow = 1 << 6,
  ContainsFootNotes = 1 << 7,
  ContainsEndNotes = 1 << 8,
  LastInvisibleEmptyCellRowAfterNestedTable = 1 << 9,
};

class RunBase : public platform::PooledObject {
 public:
  RunBase(Paragraph* paragraph, int32_t startIndex, int32_t length)
      : paragraph_(paragraph), startIndex_(startIndex), length_(length) {}
  virtual ~RunBase() = default;
  RunBase(const RunBase&) = delete;
  RunBase& operator=(const RunBase&) = delete;

  virtual RunKind Kind() const noexcept = 0;

  Paragraph* GetParagraph() const noexcept { return paragraph_; }
  PieceTable* GetPieceTable() const noexcept;
  int32_t StartIndex() const noexcept { return startIndex_; }
  void SetStartIndex(int32_t value) noexcept { startIndex_ = value; }
  int32_t GetLength() const noexcept { return length_; }
  // Special runs keep length 1 whatever they are told.
  virtual void SetLength(int32_t value);
  int32_t FontCacheIndex() const noexcept { return fontCacheIndex_; }
  void SetFontCacheIndex(int32_t value) noexcept { fontCacheIndex_ = value; }

  // Index in the run collection: searched first within the paragraph's run range, then everywhere.
  RunIndex GetRunIndex() const;

 protected:
  // Only TextRunBase moves a run between paragraphs, because that also forgets its resolved formatting.
  void SetParagraphCore(Paragraph* paragraph) noexcept { paragraph_ = paragraph; }

  int32_t fontCacheIndex_ = -1;
  Paragraph* paragraph_;
  int32_t startIndex_;
  int32_t length_;
};

// Every concrete run. Formatting is held as indexes into the document's formatting caches.
class TextRunBase : public RunBase {
 public:
  using RunBase::RunBase;

  // Every input of the resolved formatting is set through here, and each setter forgets the cached
  // result itself: a run that moves to another paragraph (whose style may differ), or changes its own
  // properties or style, can never keep a stale resolution. Style, default and paragraph-style changes
  // reset the runs they reach through the paragraph and the document model.
  int32_t CharacterPropertiesIndex() const noexcept { return characterPropertiesIndex_; }
  void SetCharacterPropertiesIndex(int32_t value) noexcept {
    characterPropertiesIndex_ = value;
    mergedCharacterFormattingCacheIndex_ = -1;
  }
  int32_t CharacterStyleIndex() const noexcept { return characterStyleIndex_; }
  void SetCharacterStyleIndex(int32_t value) noexcept {
    characterStyleIndex_ = value;
    mergedCharacterFormattingCacheIndex_ = -1;
  }
  void SetParagraph(Paragraph* paragraph) noexcept {
    if (paragraph != paragraph_) mergedCharacterFormattingCacheIndex_ = -1;
    SetParagraphCore(paragraph);
  }
  int32_t MergedCharacterFormattingCacheIndex() const noexcept { return mergedCharacterFormattingCacheIndex_; }
  void SetMergedCharacterFormattingCacheIndex(int32_t value) noexcept { mergedCharacterFormattingCacheIndex_ = value; }
  void ResetMergedCharacterFormatting() noexcept { mergedCharacterFormattingCacheIndex_ = -1; }
  uint16_t GetRowProcessingFlags() const noexcept { return rowProcessingFlags_; }
  void SetRowProcessingFlags(uint16_t value) noexcept { rowProcessingFlags_ = value; }

  // The effective formatting: own properties, character style chain, paragraph style chain,
  // document defaults. Cached in the run; a cached answer allocates nothing.
  const CharacterFormattingInfo& GetMergedCharacterFormatting();
  MergedCharacterProperties GetMergedCharacterProperties() const;
  bool GetFontBold();
  bool GetFontItalic();
  bool GetHidden();
  int32_t GetDoubleFontSize();
  const std::u16string& GetFontName();

  // The run's text as it stands in the buffer.
  virtual std::u16string GetText(const PieceTable& pieceTable) const;
  // The run's text as plain-text export and the clipboard see it.
  virtual std::u16string GetPlainText(const PieceTable& pieceTable) const { return GetText(pieceTable); }
  virtual bool CanJoinWith(const TextRunBase* nextRun) const;
  virtual bool CanPlaceCaretBefore() const noexcept { return true; }
  // A fresh run of the same class over the same buffer window and formatting, for another paragraph.
  virtual std::unique_ptr<TextRunBase> Clone(Paragraph* paragraph, int32_t startIndex, int32_t length) const = 0;
  bool SameFormattingAs(const TextRunBase& other) const noexcept {
    return characterPropertiesIndex_ == other.characterPropertiesIndex_ &&
           characterStyleIndex_ == other.characterStyleIndex_;
  }
  void CopyFormattingFrom(const TextRunBase& other) noexcept {
    characterPropertiesIndex_ = other.characterPropertiesIndex_;
    characterStyleIndex_ = other.characterStyleIndex_;
    mergedCharacterFormattingCacheIndex_ = -1;
  }

  bool IsFieldRun() const noexcept {
    auto k = Kind();
    return k == RunKind::FieldCodeStart || k == RunKind::FieldCodeEnd || k == RunKind::FieldResultEnd;
  }
  bool IsParagraphMark() const noexcept { return Kind() == RunKind::Paragraph || Kind() == RunKind::Section; }

 protected:
  int32_t characterPropertiesIndex_ = 0;
  int32_t mergedCharacterFormattingCacheIndex_ = -1;
  int32_t characterStyleIndex_ = 0;
  uint16_t rowProcessingFlags_ = 0;
};

template <typename Derived, typename Base>
class RunOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<TextRunBase> Clone(Paragraph* paragraph, int32_t startIndex, int32_t length) const override {
    auto run = std::make_unique<Derived>(paragraph, startIndex, length);
    run->CopyFormattingFrom(*this);
    return run;
  }
};

// Ordinary text of any length.
class TextRun : public RunOf<TextRun, TextRunBase> {
 public:
  using RunOf::RunOf;
  RunKind Kind() const noexcept override { return RunKind::Text; }
};

class SpecialTextRun : public TextRun {
 public:
  using TextRun::TextRun;
};

class FieldCodeRunBase : public SpecialTextRun {
 public:
  FieldCodeRunBase(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : SpecialTextRun(paragraph, startIndex, 1) {}
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
};

class FieldCodeStartRun : public RunOf<FieldCodeStartRun, FieldCodeRunBase> {
 public:
  using RunOf::RunOf;
  RunKind Kind() const noexcept override { return RunKind::FieldCodeStart; }
  std::u16string GetPlainText(const PieceTable&) const override { return u"\x13"; }
};

class FieldCodeEndRun : public RunOf<FieldCodeEndRun, FieldCodeRunBase> {
 public:
  using RunOf::RunOf;
  RunKind Kind() const noexcept override { return RunKind::FieldCodeEnd; }
  std::u16string GetPlainText(const PieceTable&) const override { return u"\x15"; }
};

class FieldResultEndRun : public RunOf<FieldResultEndRun, TextRun> {
 public:
  FieldResultEndRun(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : RunOf(paragraph, startIndex, 1) {}
  RunKind Kind() const noexcept override { return RunKind::FieldResultEnd; }
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
  std::u16string GetPlainText(const PieceTable&) const override { return {}; }
};

// The result of a symbol field.
class FieldSymbolRun : public RunOf<FieldSymbolRun, TextRun> {
 public:
  using RunOf::RunOf;
  RunKind Kind() const noexcept override { return RunKind::FieldSymbol; }
  bool CanJoinWith(const TextRunBase*) const override { return false; }
};

class SeparatorTextRun : public RunOf<SeparatorTextRun, TextRun> {
 public:
  SeparatorTextRun(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : RunOf(paragraph, startIndex, 1) {}
  RunKind Kind() const noexcept override { return RunKind::Separator; }
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
  std::u16string GetText(const PieceTable&) const override { return {}; }
};

// Text computed at layout time (page numbers).
class LayoutDependentTextRun : public RunOf<LayoutDependentTextRun, TextRun> {
 public:
  LayoutDependentTextRun(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : RunOf(paragraph, startIndex, 1) {}
  RunKind Kind() const noexcept override { return RunKind::LayoutDependentText; }
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
  // How the layout writes the number (a page number, a page count); shared by the copies of a run.
  const std::shared_ptr<const FieldResultFormatting>& GetFieldResultFormatting() const noexcept {
    return fieldResultFormatting_;
  }
  void SetFieldResultFormatting(std::shared_ptr<const FieldResultFormatting> value) noexcept {
    fieldResultFormatting_ = std::move(value);
  }
  std::unique_ptr<TextRunBase> Clone(Paragraph* paragraph, int32_t startIndex, int32_t length) const override {
    auto run = RunOf::Clone(paragraph, startIndex, length);
    static_cast<LayoutDependentTextRun&>(*run).fieldResultFormatting_ = fieldResultFormatting_;
    return run;
  }

 private:
  std::shared_ptr<const FieldResultFormatting> fieldResultFormatting_;
};

class FootNoteRunBase : public LayoutDependentTextRun {
 public:
  using LayoutDependentTextRun::LayoutDependentTextRun;
  int32_t NoteIndex() const noexcept { return noteIndex_; }
  void SetNoteIndex(int32_t value) noexcept { noteIndex_ = value; }

 protected:
  int32_t noteIndex_ = -1;
};

class FootNoteRun : public FootNoteRunBase {
 public:
  using FootNoteRunBase::FootNoteRunBase;
  RunKind Kind() const noexcept override { return RunKind::FootNote; }
  std::unique_ptr<TextRunBase> Clone(Paragraph* p, int32_t s, int32_t) const override {
    auto run = std::make_unique<FootNoteRun>(p, s);
    run->CopyFormattingFrom(*this);
    run->SetNoteIndex(noteIndex_);
    return run;
  }
};

class EndNoteRun : public FootNoteRunBase {
 public:
  using FootNoteRunBase::FootNoteRunBase;
  RunKind Kind() const noexcept override { return RunKind::EndNote; }
  std::unique_ptr<TextRunBase> Clone(Paragraph* p, int32_t s, int32_t) const override {
    auto run = std::make_unique<EndNoteRun>(p, s);
    run->CopyFormattingFrom(*this);
    run->SetNoteIndex(noteIndex_);
    return run;
  }
};

// The paragraph mark; plain text CR LF.
class ParagraphRun : public RunOf<ParagraphRun, TextRunBase> {
 public:
  ParagraphRun(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : RunOf(paragraph, startIndex, 1) {}
  RunKind Kind() const noexcept override { return RunKind::Paragraph; }
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
  std::u16string GetPlainText(const PieceTable&) const override { return u"\r\n"; }
};

// A paragraph mark that also ends a section.
class SectionRun : public ParagraphRun {
 public:
  using ParagraphRun::ParagraphRun;
  RunKind Kind() const noexcept override { return RunKind::Section; }
  std::unique_ptr<TextRunBase> Clone(Paragraph* p, int32_t s, int32_t) const override {
    auto run = std::make_unique<SectionRun>(p, s);
    run->CopyFormattingFrom(*this);
    return run;
  }
  // The same mark without the section break, where a story has no sections.
  std::unique_ptr<ParagraphRun> CreateParagraphRun() const {
    auto run = std::make_unique<ParagraphRun>(GetParagraph(), StartIndex());
    run->CopyFormattingFrom(*this);
    return run;
  }
};

struct SizeF {
  float width = 0;
  float height = 0;
};

class InlineObjectRun : public TextRunBase {
 public:
  InlineObjectRun(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : TextRunBase(paragraph, startIndex, 1) {}
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
  std::u16string GetPlainText(const PieceTable&) const override { return {}; }
  // Size in model units (twips) before scaling.
  SizeF GetOriginalSize() const noexcept { return originalSize_; }
  void SetOriginalSize(SizeF size) noexcept { originalSize_ = size; }
  float GetScaleX() const noexcept { return scaleX_; }
  float GetScaleY() const noexcept { return scaleY_; }
  void SetScaleX(float value) noexcept { scaleX_ = value; }
  void SetScaleY(float value) noexcept { scaleY_ = value; }
  SizeF GetActualSize() const noexcept {
    return {originalSize_.width * scaleX_ / 100.0f, originalSize_.height * scaleY_ / 100.0f};
  }

 protected:
  void CopyObjectFrom(const InlineObjectRun& other) {
    CopyFormattingFrom(other);
    originalSize_ = other.originalSize_;
    scaleX_ = other.scaleX_;
    scaleY_ = other.scaleY_;
  }
  SizeF originalSize_;
  float scaleX_ = 100.0f;
  float scaleY_ = 100.0f;
};

// Opaque image bytes shared between runs and the image cache; decoding is the imaging layer's job.
struct ImageContent {
  std::string mimeType;
  std::string bytes;
};

class InlinePictureRun : public InlineObjectRun {
 public:
  using InlineObjectRun::InlineObjectRun;
  RunKind Kind() const noexcept override { return RunKind::InlinePicture; }
  const std::shared_ptr<const ImageContent>& Image() const noexcept { return image_; }
  void SetImage(std::shared_ptr<const ImageContent> image) { image_ = std::move(image); }
  std::unique_ptr<TextRunBase> Clone(Paragraph* p, int32_t s, int32_t) const override {
    auto run = std::make_unique<InlinePictureRun>(p, s);
    run->CopyObjectFrom(*this);
    run->image_ = image_;
    return run;
  }

 private:
  std::shared_ptr<const ImageContent> image_;
};

class InlineCustomObjectRun : public InlineObjectRun {
 public:
  using InlineObjectRun::InlineObjectRun;
  RunKind Kind() const noexcept override { return RunKind::InlineCustomObject; }
  std::unique_ptr<TextRunBase> Clone(Paragraph* p, int32_t s, int32_t) const override {
    auto run = std::make_unique<InlineCustomObjectRun>(p, s);
    run->CopyObjectFrom(*this);
    return run;
  }
};

// Anchor of a floating picture or text box.
class FloatingObjectAnchorRun : public RunOf<FloatingObjectAnchorRun, TextRunBase> {
 public:
  FloatingObjectAnchorRun(Paragraph* paragraph, int32_t startIndex, int32_t = 1) : RunOf(paragraph, startIndex, 1) {}
  RunKind Kind() const noexcept override { return RunKind::FloatingObjectAnchor; }
  void SetLength(int32_t) override {}
  bool CanJoinWith(const TextRunBase*) const override { return false; }
  std::u16string GetPlainText(const PieceTable&) const override { return {}; }
  const std::u16string& Name() const noexcept { return name_; }
  void SetName(std::u16string name) { name_ = std::move(name); }
  bool ExcludeFromLayout() const noexcept { return excludeFromLayout_; }
  void SetExcludeFromLayout(bool value) noexcept { excludeFromLayout_ = value; }

 private:
  std::u16string name_;
  bool excludeFromLayout_ = false;
};

// The model's single run for drawing line numbers; never in a piece table.
class LineNumberCommonRun : public RunOf<LineNumberCommonRun, TextRunBase> {
 public:
  LineNumberCommonRun() : RunOf(nullptr, 0, 0) {}
  LineNumberCommonRun(Paragraph* p, int32_t s, int32_t l) : RunOf(p, s, l) {}
  RunKind Kind() const noexcept override { return RunKind::LineNumberCommon; }
  bool CanJoinWith(const TextRunBase*) const override { return false; }
};

}  // namespace zeda
