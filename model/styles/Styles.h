// Character and paragraph styles: named, inheriting property sets. Styles are never freed while the
// document lives (a deleted style is only marked), so runs, paragraphs and history items may keep
// their indexes and pointers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/formatting/ParagraphFrameFormatting.h"
#include "model/formatting/PropertyObjects.h"

namespace zeda {

class DocumentModel;

enum class StyleType : uint8_t {
  ParagraphStyle = 0,
  CharacterStyle = 1,
  TableStyle = 2,
  NumberingListStyle = 3,
  TableCellStyle = 4,
};

inline constexpr char kCircularParentMessage[] = "Error: invalid parent style assignment caused circular reference";
inline constexpr char kLinkDeletedStyleMessage[] = "Error: cannot link deleted style";
inline constexpr char kUsingDeletedStyleMessage[] = "Error: using deleted style";

class StyleBase {
 public:
  StyleBase(DocumentModel* documentModel, std::u16string styleName);
  virtual ~StyleBase() = default;
  StyleBase(const StyleBase&) = delete;
  StyleBase& operator=(const StyleBase&) = delete;

  virtual StyleType GetStyleType() const noexcept = 0;
  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }

  const std::u16string& StyleName() const noexcept { return styleName_; }
  // Records a history item when the name differs.
  void SetStyleName(const std::u16string& name);
  const std::u16string& LocalizedStyleName() const noexcept {
    return localizedStyleName_.empty() ? styleName_ : localizedStyleName_;
  }
  void SetLocalizedStyleName(std::u16string name) { localizedStyleName_ = std::move(name); }
  // A GUID made with the style.
  const std::string& Id() const noexcept { return id_; }

  StyleBase* Parent() const noexcept { return parentStyle_; }
  // Refuses a parent of another style type, and a parent that is the style itself or descends from
  // it (silently while loading, otherwise with the circular-reference error). Recorded in history.
  void SetParentStyle(StyleBase* parent);
  // True when `style` is this style or one of its ancestors.
  bool IsSelfOrAncestor(const StyleBase* style) const noexcept;

  bool Deleted() const noexcept { return deleted_; }
  bool Hidden() const noexcept { return hidden_; }
  void SetHidden(bool value) noexcept { hidden_ = value; }
  bool Semihidden() const noexcept { return semihidden_; }
  void SetSemihidden(bool value) noexcept { semihidden_ = value; }
  bool Primary() const noexcept { return primary_; }
  void SetPrimary(bool value) noexcept { primary_ = value; }

  // Takes into its own properties every property the parent sets and it does not (before the
  // parent is deleted and the grandparent becomes the parent).
  virtual void MergePropertiesWithParent() = 0;
  // Drops resolved formatting cached anywhere in the document that this style reaches.
  virtual void ResetCachedIndices();
  // Copies the properties of another style of the same type (not its name or parent).
  virtual void CopyProperties(const StyleBase& source) = 0;

  // Raises "Error: using deleted style" when deleted.
  void CheckNotDeleted() const;

 protected:
  template <typename>
  friend class StyleCollectionBase;
  friend class CharacterStyleCollection;
  friend class ParagraphStyleCollection;
  friend class TableStyleCollection;
  void SetDeletedCore(bool value) noexcept { deleted_ = value; }
  void SetParentCore(StyleBase* parent) noexcept { parentStyle_ = parent; }

  DocumentModel* documentModel_;
  std::u16string styleName_;
  std::u16string localizedStyleName_;
  std::string id_;
  StyleBase* parentStyle_ = nullptr;
  bool deleted_ = false;
  bool hidden_ = false;
  bool semihidden_ = false;
  bool primary_ = false;
};

// The owner of one property slot of a style: a change resets every resolved formatting in the
// document and reports the change over the whole main text.
class StylePropertiesOwner final : public IPropertiesOwner {
 public:
  StylePropertiesOwner(StyleBase* style, int32_t* slot) : style_(style), slot_(slot) {}
  DocumentModel* GetDocumentModel() const override { return style_->GetDocumentModel(); }
  PieceTable* GetPieceTable() const override;
  int32_t GetPropertiesIndex() const override { return *slot_; }
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  bool CanChangeProperties() const override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<StylePropertiesOwner>(style_, slot_);
  }

 private:
  StyleBase* style_;
  int32_t* slot_;
};

class CharacterStyle : public StyleBase {
 public:
  CharacterStyle(DocumentModel* documentModel, std::u16string styleName);
  StyleType GetStyleType() const noexcept override { return StyleType::CharacterStyle; }
  CharacterStyle* Parent() const noexcept { return static_cast<CharacterStyle*>(parentStyle_); }

  zeda::CharacterProperties& CharacterProperties() noexcept { return characterProperties_; }
  const zeda::CharacterProperties& CharacterProperties() const noexcept { return characterProperties_; }
  // Own properties over the parents'.
  MergedCharacterProperties GetMergedCharacterProperties() const;
  // ... and the document defaults under them: every property defined.
  MergedCharacterProperties GetMergedWithDefaultCharacterProperties() const;

  void MergePropertiesWithParent() override;
  void CopyProperties(const StyleBase& source) override;

 private:
  int32_t characterPropertiesIndex_ = 0;
  zeda::CharacterProperties characterProperties_;
};

class ParagraphStyle : public StyleBase {
 public:
  ParagraphStyle(DocumentModel* documentModel, std::u16string styleName);
  StyleType GetStyleType() const noexcept override { return StyleType::ParagraphStyle; }
  ParagraphStyle* Parent() const noexcept { return static_cast<ParagraphStyle*>(parentStyle_); }

  zeda::ParagraphProperties& ParagraphProperties() noexcept { return paragraphProperties_; }
  const zeda::ParagraphProperties& ParagraphProperties() const noexcept { return paragraphProperties_; }
  zeda::CharacterProperties& CharacterProperties() noexcept { return characterProperties_; }
  const zeda::CharacterProperties& CharacterProperties() const noexcept { return characterProperties_; }
  TabProperties& Tabs() noexcept { return tabs_; }
  const TabProperties& Tabs() const noexcept { return tabs_; }

  MergedCharacterProperties GetMergedCharacterProperties() const;
  MergedCharacterProperties GetMergedWithDefaultCharacterProperties() const;
  MergedParagraphProperties GetMergedParagraphProperties() const;
  MergedParagraphProperties GetMergedWithDefaultParagraphProperties() const;
  // Own tabs merged over the parent's.
  TabFormattingInfo GetTabs() const;

  // The style the next paragraph gets when Enter is pressed; null means this style.
  ParagraphStyle* NextParagraphStyle() const noexcept { return nextParagraphStyle_; }
  void SetNextParagraphStyle(ParagraphStyle* style);
  bool AutoUpdate() const noexcept { return autoUpdate_; }
  void SetAutoUpdate(bool value);
  int32_t NumberingListIndex() const noexcept { return numberingListIndex_; }
  void SetNumberingListIndex(int32_t value) noexcept { numberingListIndex_ = value; }
  int32_t ListLevelIndex() const noexcept { return listLevelIndex_; }
  void SetListLevelIndex(int32_t value) noexcept { listLevelIndex_ = value; }
  // Kept by value: a style travels between documents, whose frame caches differ.
  const ParagraphFrameFormattingInfo& FrameProperties() const noexcept { return frameProperties_; }
  void SetFrameProperties(const ParagraphFrameFormattingInfo& value) { frameProperties_ = value; }

  void MergePropertiesWithParent() override;
  void CopyProperties(const StyleBase& source) override;

 private:
  friend class ParagraphStyleCollection;
  int32_t paragraphPropertiesIndex_ = 0;
  int32_t characterPropertiesIndex_ = 0;
  int32_t tabsIndex_ = 0;
  zeda::ParagraphProperties paragraphProperties_;
  zeda::CharacterProperties characterProperties_;
  TabProperties tabs_;
  ParagraphStyle* nextParagraphStyle_ = nullptr;
  bool autoUpdate_ = false;
  int32_t numberingListIndex_ = -1;
  int32_t listLevelIndex_ = 0;
  ParagraphFrameFormattingInfo frameProperties_;
};

// The styles of one type. Item 0 is the default, made with the collection, and cannot be deleted.
template <typename TStyle>
class StyleCollectionBase {
 public:
  StyleCollectionBase(DocumentModel* documentModel, std::unique_ptr<TStyle> defaultItem);
  virtual ~StyleCollectionBase() = default;

  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  TStyle* operator[](int32_t index) const;
  TStyle* GetDefaultItem() const noexcept { return items_.front().get(); }
  // Styles are only ever appended and never freed, so an index once made stays right; what was
  // appended since, by any path, is indexed when next asked for.
  int32_t IndexOf(const StyleBase* style) const;

  // Appends a new style (its parent, when deleted, is restored first); returns its index.
  int32_t Add(std::unique_ptr<TStyle> style);
  // Restores a deleted style of this collection (and its deleted ancestors); returns its index.
  int32_t Add(TStyle* style);
  bool CanDeleteStyle(const TStyle* style) const;
  // Marks the style deleted after each child took its properties and its parent.
  void Delete(TStyle* style);

  // The first style with that name, deleted ones included; -1 if none.
  int32_t GetStyleIndexByName(std::u16string_view name, bool ignoreCase = false) const;
  TStyle* GetStyleByName(std::u16string_view name, bool ignoreCase = false) const;
  int32_t GetStyleIndexById(std::string_view id) const;
  TStyle* GetStyleById(std::string_view id) const;

  // Raised after a style is added, restored or deleted.
  std::function<void()> onCollectionChanged_;

 protected:
  DocumentModel* documentModel_;
  std::vector<std::unique_ptr<TStyle>> items_;

 private:
  void SetDeleted(TStyle* style, bool deleted);
  void NotifyChanged();

  // Lookups by hash, filled as asked: a file may hold tens of thousands of styles.
  mutable std::unordered_map<const StyleBase*, int32_t> indexByStyle_;
  mutable std::unordered_map<std::u16string, int32_t> indexByName_;
  mutable size_t namesIndexed_ = 0;
  mutable uint64_t indexedRenames_ = 0;
};

class CharacterStyleCollection : public StyleCollectionBase<CharacterStyle> {
 public:
  static constexpr char16_t kDefaultStyleName[] = u"Default Paragraph Font";
  static constexpr char16_t kHyperlinkStyleName[] = u"Hyperlink";
  static constexpr char16_t kLineNumberStyleName[] = u"Line Number";

  explicit CharacterStyleCollection(DocumentModel* documentModel);
  // The built-in styles, made when first asked for.
  CharacterStyle* CreateHyperlinkStyle();
  CharacterStyle* CreateLineNumberingStyle();
};

class ParagraphStyleCollection : public StyleCollectionBase<ParagraphStyle> {
 public:
  static constexpr char16_t kDefaultStyleName[] = u"Normal";

  explicit ParagraphStyleCollection(DocumentModel* documentModel);
  // "Heading 1" .. "Heading 9" with their linked hidden character styles, made when first asked
  // for; a level outside 1..9 raises an argument error naming "level".
  ParagraphStyle* GetHeadingParagraphStyle(int32_t level);
  // "TOC 1" .. "TOC 9".
  ParagraphStyle* GetTocStyle(int32_t level);
};

// `target` takes every property `source` sets and it does not, as one undoable change.
void MergeCharacterInto(CharacterProperties& target, const CharacterProperties& source);

// Linked styles: a paragraph style and a character style sharing character formatting.
class StyleLinkManager {
 public:
  explicit StyleLinkManager(DocumentModel* documentModel) : documentModel_(documentModel) {}
  // Only when neither is linked yet; the character style takes a copy of the paragraph style's
  // character properties. One update, one transaction.
  void CreateLink(ParagraphStyle* paragraphStyle, CharacterStyle* characterStyle);
  void DeleteLink(ParagraphStyle* paragraphStyle);
  void DeleteLink(CharacterStyle* characterStyle);
  ParagraphStyle* GetLinkedParagraphStyle(const CharacterStyle* style) const;
  CharacterStyle* GetLinkedCharacterStyle(const ParagraphStyle* style) const;
  bool HasLinkedParagraphStyle(const CharacterStyle* style) const { return GetLinkedParagraphStyle(style) != nullptr; }
  bool HasLinkedCharacterStyle(const ParagraphStyle* style) const { return GetLinkedCharacterStyle(style) != nullptr; }

 private:
  void SetLink(ParagraphStyle* paragraphStyle, CharacterStyle* characterStyle, bool linked);

  DocumentModel* documentModel_;
  std::map<const ParagraphStyle*, CharacterStyle*> paragraphToCharacter_;
  std::map<const CharacterStyle*, ParagraphStyle*> characterToParagraph_;
};

}  // namespace zeda
