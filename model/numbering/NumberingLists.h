// Numbering lists. An abstract list defines nine levels; a numbering list (an instance) refers to an
// abstract list and may restart single levels. Paragraphs refer to numbering lists by index; the
// numbers themselves are counted when asked for (NumberingListCounters.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Types.h"
#include "model/formatting/PropertyObjects.h"
#include "model/numbering/ListLevelInfo.h"

namespace zeda {

class DocumentModel;
class AbstractNumberingList;
class NumberingList;

constexpr int32_t ListLevelCount = 9;

// The records a full level refers to. The paragraph style index is -1 when no style is linked.
struct ListLevelRecords {
  int32_t listLevelPropertiesIndex = 0;
  int32_t paragraphPropertiesIndex = 0;   // the empty record: sets nothing
  int32_t characterPropertiesIndex = 0;   // likewise
  int32_t tabsIndex = 0;
  int32_t paragraphStyleIndex = -1;
  bool operator==(const ListLevelRecords&) const = default;
};

// What every level answers, whether it holds its formatting itself or forwards to its abstract
// list's level.
class IListLevel {
 public:
  virtual ~IListLevel() = default;
  // The records in force: a reference level's are its abstract level's.
  virtual const ListLevelRecords& Records() const = 0;
  virtual ListLevelRecords& Records() = 0;
  virtual bool GetOverrideStart() const = 0;
  virtual void SetOverrideStart(bool value) = 0;
  virtual int32_t GetNewStart() const = 0;
  virtual void SetNewStart(int32_t value) = 0;
  // A full level of its own (abstract lists, and numbering lists that override a level whole).
  virtual bool IsFullLevel() const noexcept { return true; }
};

class ListLevel : public IListLevel {
 public:
  const ListLevelRecords& Records() const override { return records_; }
  ListLevelRecords& Records() override { return records_; }
  bool GetOverrideStart() const override { return false; }
  void SetOverrideStart(bool) override {}
  int32_t GetNewStart() const override { return -1; }
  void SetNewStart(int32_t) override {}

 private:
  ListLevelRecords records_;
};

// A level of a numbering list replaced whole; its new start is its own Start.
class OverrideListLevel final : public ListLevel {
 public:
  explicit OverrideListLevel(DocumentModel* model) : model_(model) {}
  bool GetOverrideStart() const override { return overrideStart_; }
  void SetOverrideStart(bool value) override { overrideStart_ = value; }
  int32_t GetNewStart() const override;
  void SetNewStart(int32_t value) override;

 private:
  DocumentModel* model_;
  bool overrideStart_ = false;
};

// The default level of a numbering list: everything but the restart is its abstract list's level, so
// a change through it reaches every instance.
class NumberingListReferenceLevel final : public IListLevel {
 public:
  NumberingListReferenceLevel(NumberingList* owner, int32_t level) : owner_(owner), level_(level) {}
  const ListLevelRecords& Records() const override;
  ListLevelRecords& Records() override;
  bool GetOverrideStart() const override { return overrideStart_; }
  void SetOverrideStart(bool value) override { overrideStart_ = value; }
  int32_t GetNewStart() const override { return newStart_; }
  void SetNewStart(int32_t value) override { newStart_ = value; }
  bool IsFullLevel() const noexcept override { return false; }

 private:
  NumberingList* owner_;
  int32_t level_;
  bool overrideStart_ = false;
  int32_t newStart_ = 0;
};

class NumberingListBaseImpl {
 public:
  explicit NumberingListBaseImpl(DocumentModel* documentModel) : documentModel_(documentModel) {}
  virtual ~NumberingListBaseImpl() = default;
  NumberingListBaseImpl(const NumberingListBaseImpl&) = delete;
  NumberingListBaseImpl& operator=(const NumberingListBaseImpl&) = delete;

  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  // Generated on first reading.
  int32_t Id();
  int32_t StoredId() const noexcept { return id_; }
  void SetId(int32_t value) noexcept { id_ = value; }
  virtual const std::vector<std::unique_ptr<IListLevel>>& Levels() const { return levels_; }
  IListLevel& Level(int32_t index) const;
  // Replaces one level.
  void SetLevel(int32_t index, std::unique_ptr<IListLevel> level);
  // The full levels pairwise equal (reference levels are skipped).
  bool IsEqual(const NumberingListBaseImpl& other) const;

 protected:
  virtual int32_t GenerateNewId() = 0;
  void InitLevels();
  virtual std::unique_ptr<IListLevel> CreateLevel(int32_t index) = 0;

  DocumentModel* documentModel_;
  std::vector<std::unique_ptr<IListLevel>> levels_;

 private:
  int32_t id_ = -1;
};

class AbstractNumberingList final : public NumberingListBaseImpl {
 public:
  explicit AbstractNumberingList(DocumentModel* documentModel);
  static constexpr int32_t TemplateCode = 67698717;

  // With a numbering style reference and no style link, the levels are the referenced style's list's.
  const std::vector<std::unique_ptr<IListLevel>>& Levels() const override;
  bool GetUseStyleLevels() const noexcept { return styleLinkIndex_ < 0 && numberingStyleReferenceIndex_ >= 0; }
  int32_t NumberingStyleReferenceIndex() const noexcept { return numberingStyleReferenceIndex_; }
  void SetNumberingStyleReferenceIndex(int32_t value) noexcept { numberingStyleReferenceIndex_ = value; }
  int32_t StyleLinkIndex() const noexcept { return styleLinkIndex_; }
  void SetStyleLinkIndex(int32_t value) noexcept { styleLinkIndex_ = value; }
  bool Deleted() const noexcept { return deleted_; }
  void SetDeleted(bool value) noexcept { deleted_ = value; }
  // The id, then a full copy of every level.
  void CopyFrom(const AbstractNumberingList& source);
  std::unique_ptr<AbstractNumberingList> Clone() const;

 protected:
  int32_t GenerateNewId() override;
  std::unique_ptr<IListLevel> CreateLevel(int32_t index) override;

 private:
  int32_t numberingStyleReferenceIndex_ = -1;
  int32_t styleLinkIndex_ = -1;
  bool deleted_ = false;
};

class NumberingList final : public NumberingListBaseImpl {
 public:
  // An index outside the model's abstract lists raises the validation message naming
  // "abstractNumberingListIndex".
  NumberingList(DocumentModel* documentModel, int32_t abstractNumberingListIndex);

  int32_t AbstractNumberingListIndex() const noexcept { return abstractNumberingListIndex_; }
  AbstractNumberingList& GetAbstractNumberingList() const;
  // The id, then each level: an override level copied whole, any other as a reference level that
  // takes the source's restart.
  void CopyFrom(const NumberingList& source);
  // The paragraphs of every story that refer to this list themselves.
  int32_t ReferringParagraphsCount() const;
  bool CanRemove() const { return ReferringParagraphsCount() < 1; }

 protected:
  int32_t GenerateNewId() override;
  std::unique_ptr<IListLevel> CreateLevel(int32_t index) override;

 private:
  int32_t abstractNumberingListIndex_;
};

// Which kind of list: decides the commands' templates.
enum class NumberingType : uint8_t { MultiLevel, Simple, Bullet };

// Copying lists into another document. The abstract list of the source list `sourceListIndex` in the
// target: the one with the same id, else (none, or only one marked deleted) a copy added there; its
// index. The numbering list: among the target's lists 0..highestIndex, one over an abstract list of
// the same id that restarts the same levels alike, else a copy added there; its index. Both record
// what they add in the target's history.
int32_t GetAbstractNumberingListIndex(DocumentModel& target, const DocumentModel& source, int32_t sourceListIndex);
int32_t GetNumberingListIndex(DocumentModel& target, const DocumentModel& source, int32_t sourceListIndex,
                              int32_t highestIndex);

// The records of a level resolved, for reading.
const ListLevelInfo& GetListLevelInfo(const DocumentModel& model, const IListLevel& level);
// Whether a level's number is a bullet: the Bullet format, or a one-character template without a
// placeholder.
bool IsBulletLevel(const DocumentModel& model, const IListLevel& level);

// Where a level's records live, so that an undo finds them: the abstract list or the numbering list,
// the level, and which record.
class ListLevelOwner final : public IPropertiesOwner {
 public:
  enum class Slot : uint8_t { ListLevelProperties, ParagraphProperties, CharacterProperties, Tabs };
  ListLevelOwner(DocumentModel* model, bool abstractList, int32_t listIndex, int32_t levelIndex, Slot slot)
      : model_(model), abstractList_(abstractList), listIndex_(listIndex), levelIndex_(levelIndex), slot_(slot) {}
  DocumentModel* GetDocumentModel() const override { return model_; }
  PieceTable* GetPieceTable() const override;
  int32_t GetPropertiesIndex() const override;
  void SetPropertiesIndex(int32_t index) override;
  // A level change reaches every paragraph in any list: their indents and numbers.
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<ListLevelOwner>(model_, abstractList_, listIndex_, levelIndex_, slot_);
  }

 private:
  int32_t& Index() const;
  DocumentModel* model_;
  bool abstractList_;
  int32_t listIndex_;
  int32_t levelIndex_;
  Slot slot_;
};

struct ListLevelPropertiesTraits {
  using Formatting = ListLevelInfo;
  using ChangeType = ParagraphFormattingChangeType;
  static constexpr ChangeType BatchChange = ChangeType::BatchUpdate;
  static Formatting GetItem(DocumentModel& model, int32_t index);
  static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);
  static bool Allowed(const DocumentModel& model);
};

// The undoable numbering properties of a level.
class ListLevelProperties : public IndexBasedProperties<ListLevelPropertiesTraits> {
 public:
  using IndexBasedProperties::IndexBasedProperties;
  const ListLevelInfo& Info() const;
  // Changes the record through `apply` (which may raise a validation error first).
  template <typename F>
  void Modify(F&& apply) {
    Change(
        [&](ListLevelInfo& info) {
          const ListLevelInfo before = info;
          apply(info);
          return !(info == before);
        },
        ParagraphFormattingChangeType::BatchUpdate);
  }
};

// Property objects over a level's records; `abstractList` tells which list `listIndex` is in. A
// reference level of a numbering list hands out its abstract level's.
ListLevelProperties GetListLevelProperties(DocumentModel& model, bool abstractList, int32_t listIndex, int32_t level);
ParagraphProperties GetListLevelParagraphProperties(DocumentModel& model, bool abstractList, int32_t listIndex,
                                                    int32_t level);
CharacterProperties GetListLevelCharacterProperties(DocumentModel& model, bool abstractList, int32_t listIndex,
                                                    int32_t level);
TabProperties GetListLevelTabs(DocumentModel& model, bool abstractList, int32_t listIndex, int32_t level);

}  // namespace zeda
