// The property objects that runs, paragraphs, styles and the document hold: each refers to one
// record of a formatting cache by index. A change clones the record, changes the clone, looks it up
// in the cache and, when the index differs, records an index-changed history item that gives the
// owner the new index and reports the change over the owner's run range.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "model/formatting/CharacterFormatting.h"
#include "model/core/ChangeActions.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/formatting/TabFormatting.h"
#include "model/core/Types.h"

namespace zeda {

class DocumentModel;
class PieceTable;

// Where a property object's index lives and whom a change concerns. Owners are small locators
// (piece table and run index, a style and a slot) so that a history item can keep a copy.
class IPropertiesOwner {
 public:
  virtual ~IPropertiesOwner() = default;
  virtual DocumentModel* GetDocumentModel() const = 0;
  virtual PieceTable* GetPieceTable() const = 0;
  virtual int32_t GetPropertiesIndex() const = 0;
  // Stores the index and drops the resolved formatting cached from the old one.
  virtual void SetPropertiesIndex(int32_t index) = 0;
  // Reports a change over the runs the owner's formatting reaches.
  virtual void ApplyChanges(DocumentModelChangeActions actions) = 0;
  // False when the content may not be changed now (protection).
  virtual bool CanChangeProperties() const { return true; }
  virtual std::unique_ptr<IPropertiesOwner> Clone() const = 0;
};

// Runs the batch, init and change logic once for character, paragraph and tab properties.
template <typename Traits>
class IndexBasedProperties {
 public:
  using Formatting = typename Traits::Formatting;
  using ChangeType = typename Traits::ChangeType;

  explicit IndexBasedProperties(std::unique_ptr<IPropertiesOwner> owner) : owner_(std::move(owner)) {}
  IndexBasedProperties(IndexBasedProperties&&) noexcept = default;
  IndexBasedProperties& operator=(IndexBasedProperties&&) noexcept = default;

  int32_t Index() const { return owner_->GetPropertiesIndex(); }
  IPropertiesOwner& Owner() const noexcept { return *owner_; }
  DocumentModel& Model() const { return *owner_->GetDocumentModel(); }
  // A detached copy of the current record (the pending one inside an update).
  Formatting GetFormatting() const { return batch_ ? batch_->formatting : Traits::GetItem(Model(), Index()); }

  // Several changes, one index change at the last EndUpdate.
  void BeginUpdate() {
    if (updateLevel_++ == 0) batch_.emplace(Batch{Traits::GetItem(Model(), Index()), 0, false});
  }
  void EndUpdate() {
    if (updateLevel_ == 0) return;
    if (--updateLevel_ > 0) return;
    Batch batch = std::move(*batch_);
    batch_.reset();
    if (!batch.changed) return;
    const int32_t newIndex = Traits::GetItemIndex(Model(), batch.formatting);
    if (init_) {
      init_ = false;
      owner_->SetPropertiesIndex(newIndex);
      return;
    }
    RecordIndexChange(newIndex, batch.actions);
  }
  void CancelUpdate() {
    if (updateLevel_ == 0) return;
    if (--updateLevel_ == 0) {
      batch_.reset();
      init_ = false;
    }
  }
  // Initial values: stored without history and without change reports.
  void BeginInit() {
    BeginUpdate();
    init_ = true;
  }
  void EndInit() { EndUpdate(); }
  bool IsUpdateLocked() const noexcept { return updateLevel_ > 0; }

  // Takes the other object's record as it is, without history.
  void CopyFrom(const IndexBasedProperties& other) { owner_->SetPropertiesIndex(other.Index()); }
  // Back to the record that sets nothing.
  void Reset() { ChangeIndex(0, Traits::BatchChange); }

 protected:
  // `apply` changes a detached record and returns whether anything changed; it validates first,
  // so a bad value raises before anything is touched.
  template <typename F>
  void Change(F&& apply, ChangeType type) {
    Formatting formatting = GetFormatting();
    if (!apply(formatting)) return;
    if (!owner_->CanChangeProperties() || !Traits::Allowed(Model())) return;
    if (batch_) {
      batch_->formatting = std::move(formatting);
      batch_->actions |= ChangeActionsFor(type);
      batch_->changed = true;
      return;
    }
    RecordIndexChange(Traits::GetItemIndex(Model(), formatting), ChangeActionsFor(type));
  }
  void ChangeIndex(int32_t newIndex, ChangeType type) {
    if (!owner_->CanChangeProperties() || !Traits::Allowed(Model())) return;
    RecordIndexChange(newIndex, ChangeActionsFor(type));
  }
  const Formatting* Pending() const noexcept { return batch_ ? &batch_->formatting : nullptr; }

 private:
  void RecordIndexChange(int32_t newIndex, DocumentModelChangeActions actions);

  struct Batch {
    Formatting formatting;
    DocumentModelChangeActions actions;
    bool changed;
  };
  std::unique_ptr<IPropertiesOwner> owner_;
  std::optional<Batch> batch_;
  int32_t updateLevel_ = 0;
  bool init_ = false;
};

// Executes the index change as a history item inside a document update; declared here so that the
// template needs no model headers.
void RecordPropertiesIndexChange(IPropertiesOwner& owner, int32_t newIndex, DocumentModelChangeActions actions);

template <typename Traits>
void IndexBasedProperties<Traits>::RecordIndexChange(int32_t newIndex, DocumentModelChangeActions actions) {
  if (newIndex == Index()) return;
  RecordPropertiesIndexChange(*owner_, newIndex, actions);
}

struct CharacterPropertiesTraits {
  using Formatting = CharacterFormattingBase;
  using ChangeType = CharacterFormattingChangeType;
  static constexpr ChangeType BatchChange = ChangeType::BatchUpdate;
  static Formatting GetItem(DocumentModel& model, int32_t index);
  static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);
  static bool Allowed(const DocumentModel& model);
};

struct ParagraphPropertiesTraits {
  using Formatting = ParagraphFormattingBase;
  using ChangeType = ParagraphFormattingChangeType;
  static constexpr ChangeType BatchChange = ChangeType::BatchUpdate;
  static Formatting GetItem(DocumentModel& model, int32_t index);
  static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);
  static bool Allowed(const DocumentModel& model);
};

struct TabPropertiesTraits {
  using Formatting = TabFormattingInfo;
  using ChangeType = ParagraphFormattingChangeType;
  static constexpr ChangeType BatchChange = ChangeType::Other;
  static Formatting GetItem(DocumentModel& model, int32_t index);
  static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);
  static bool Allowed(const DocumentModel& model);
};

class CharacterProperties : public IndexBasedProperties<CharacterPropertiesTraits> {
 public:
  using IndexBasedProperties::IndexBasedProperties;

  const CharacterFormattingInfo& Info() const;
  CharacterFormattingOptions Options() const;

#define ZEDA_DECLARE(Name, Type, Param, Use, ChangeKind)                                             \
  decltype(auto) Get##Name() const { return Info().Get##Name(); }                                     \
  bool GetUse##Name() const { return Options().Has(CharacterFormattingOption::Use); }                 \
  void Set##Name(Param value) {                                                                       \
    Change([&](Formatting& f) { return f.Set##Name(value); }, CharacterFormattingChangeType::ChangeKind); \
  }
  ZEDA_CHARACTER_PROPERTIES(ZEDA_DECLARE)
#undef ZEDA_DECLARE

  // Turns the use bits of `mask` off (the properties go back to inherited).
  void ResetUse(CharacterFormattingOptions mask);
};

class ParagraphProperties : public IndexBasedProperties<ParagraphPropertiesTraits> {
 public:
  using IndexBasedProperties::IndexBasedProperties;

  const ParagraphFormattingInfo& Info() const;
  ParagraphFormattingOptions Options() const;

#define ZEDA_DECLARE(Name, Type, Param, Use, ChangeKind)                                             \
  decltype(auto) Get##Name() const { return Info().Get##Name(); }                                     \
  bool GetUse##Name() const { return Options().Has(ParagraphFormattingOption::Use); }                 \
  void Set##Name(Param value) {                                                                       \
    Change([&](Formatting& f) { return f.Set##Name(value); }, ParagraphFormattingChangeType::ChangeKind); \
  }
  ZEDA_PARAGRAPH_PROPERTIES(ZEDA_DECLARE)
#undef ZEDA_DECLARE

  void ResetUse(ParagraphFormattingOptions mask);
  // Takes every property `source` sets and this one does not.
  void Merge(const ParagraphProperties& source);
};

class TabProperties : public IndexBasedProperties<TabPropertiesTraits> {
 public:
  using IndexBasedProperties::IndexBasedProperties;

  const TabFormattingInfo& GetTabs() const;
  void SetTabs(const TabFormattingInfo& tabs);
  void AddTab(const TabInfo& tab);
  void RemoveTab(int32_t position);
};

// Owners for a run's character properties and a paragraph's paragraph properties and tabs, by index
// in their piece table (the index an undo finds them at).
class RunCharacterPropertiesOwner final : public IPropertiesOwner {
 public:
  RunCharacterPropertiesOwner(PieceTable* pieceTable, RunIndex runIndex) : pieceTable_(pieceTable), runIndex_(runIndex) {}
  DocumentModel* GetDocumentModel() const override;
  PieceTable* GetPieceTable() const override { return pieceTable_; }
  int32_t GetPropertiesIndex() const override;
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<RunCharacterPropertiesOwner>(pieceTable_, runIndex_);
  }

 private:
  PieceTable* pieceTable_;
  RunIndex runIndex_;
};

class ParagraphPropertiesOwner final : public IPropertiesOwner {
 public:
  enum class Slot : uint8_t { ParagraphProperties, Tabs };
  ParagraphPropertiesOwner(PieceTable* pieceTable, ParagraphIndex paragraphIndex, Slot slot)
      : pieceTable_(pieceTable), paragraphIndex_(paragraphIndex), slot_(slot) {}
  DocumentModel* GetDocumentModel() const override;
  PieceTable* GetPieceTable() const override { return pieceTable_; }
  int32_t GetPropertiesIndex() const override;
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<ParagraphPropertiesOwner>(pieceTable_, paragraphIndex_, slot_);
  }

 private:
  PieceTable* pieceTable_;
  ParagraphIndex paragraphIndex_;
  Slot slot_;
};

}  // namespace zeda
