/*
 * Implements list levels, abstract and numbering lists, their ids, the copying of lists between
 * documents, and property objects that edit one record of one level. An abstract list owns
 * ListLevel records. A numbering list's levels are either references, which read and write the
 * same level of its abstract list, or override levels with records of their own. Every record is
 * an index into the model's DocumentCache. Code within one document therefore compares and copies
 * indices, while code across documents resolves them to values and interns them again.
 * ListLevelOwner finds its record afresh on each access from the list index, level and slot.
 */
#include "model/numbering/NumberingLists.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/styles/Styles.h"
#include "model/text/PieceTable.h"

namespace zeda {

// ---- levels ---------------------------------------------------------------------------------------

int32_t OverrideListLevel::GetNewStart() const { return GetListLevelInfo(*model_, *this).Start(); }

// Interns a copy of the info with the new start and points only this level at it. The old cached
// item stays for any other level that uses it.
void OverrideListLevel::SetNewStart(int32_t value) {
  ListLevelInfo info = GetListLevelInfo(*model_, *this);
  info.SetStart(value);
  Records().listLevelPropertiesIndex = model_->Cache().ListLevelInfoCache().GetItemIndex(info);
}

// Reads and writes both go to the abstract list's level, so a change made through one numbering
// list is seen by every numbering list over that abstract list.
const ListLevelRecords& NumberingListReferenceLevel::Records() const {
  return owner_->GetAbstractNumberingList().Level(level_).Records();
}
ListLevelRecords& NumberingListReferenceLevel::Records() {
  return owner_->GetAbstractNumberingList().Level(level_).Records();
}

// An index outside the cache, such as -1, reads as the cache's default item instead of failing.
const ListLevelInfo& GetListLevelInfo(const DocumentModel& model, const IListLevel& level) {
  const auto& cache = model.Cache().ListLevelInfoCache();
  const int32_t index = level.Records().listLevelPropertiesIndex;
  return index >= 0 && index < cache.Count() ? cache[index] : cache.DefaultItem();
}

namespace {
// The template with "0" for each of ten arguments: a template that stays as it was has no number in it.
std::u16string WithZeros(const std::u16string& format) {
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // A placeholder is % followed by one digit, a colon and s, and the i + 3 bound requires all
    // four characters to be present. For example, %0:s.%1:s. becomes 0.0.
    if (format[i] == u'%' && i + 3 < format.size() + 0 && format[i + 1] >= u'0' && format[i + 1] <= u'9' &&
        format[i + 2] == u':' && format[i + 3] == u's') {
      out += u'0';
      i += 3;
    } else {
      out += format[i];
    }
  }
  return out;
}
}  // namespace

// A single character can never hold a four-character placeholder, so for any one-character
// template the WithZeros comparison holds and the level counts as a bullet.
bool IsBulletLevel(const DocumentModel& model, const IListLevel& level) {
  const ListLevelInfo& info = GetListLevelInfo(model, level);
  if (info.Format() == NumberingFormat::Bullet) return true;
  const std::u16string& format = info.DisplayFormatString();
  return format.size() == 1 && WithZeros(format) == format;
}

// ---- lists ----------------------------------------------------------------------------------------

int32_t NumberingListBaseImpl::Id() {
  // The id is made on first request, and -1 means none yet. GenerateNewId is virtual: abstract
  // lists draw random ids, while numbering lists take one more than the largest.
  if (id_ == -1) id_ = GenerateNewId();
  return id_;
}

// Goes through Levels(), so an abstract list that uses style levels returns the referenced list's
// level. An out-of-range index raises ArgumentOutOfRangeException.
IListLevel& NumberingListBaseImpl::Level(int32_t index) const {
  const auto& levels = Levels();
  if (index < 0 || index >= static_cast<int32_t>(levels.size())) throw ArgumentOutOfRangeException("levelIndex");
  return *levels[static_cast<size_t>(index)];
}

// Always writes the list's own levels_, never the style levels that Levels() may return.
void NumberingListBaseImpl::SetLevel(int32_t index, std::unique_ptr<IListLevel> level) {
  if (index < 0 || index >= static_cast<int32_t>(levels_.size())) throw ArgumentOutOfRangeException("levelIndex");
  levels_[static_cast<size_t>(index)] = std::move(level);
}

// Derived constructors call this rather than the base constructor, because a virtual CreateLevel
// called during base construction would not reach the derived override.
void NumberingListBaseImpl::InitLevels() {
  levels_.clear();
  for (int32_t i = 0; i < ListLevelCount; ++i) levels_.push_back(CreateLevel(i));
}

bool NumberingListBaseImpl::IsEqual(const NumberingListBaseImpl& other) const {
  const auto& mine = Levels();
  const auto& theirs = other.Levels();
  if (mine.size() != theirs.size()) return false;
  const bool sameDocument = documentModel_ == other.documentModel_;
  for (size_t i = 0; i < mine.size(); ++i) {
    // A level that either side reports as not full is skipped, so such levels never make two lists
    // unequal.
    if (!mine[i]->IsFullLevel() || !theirs[i]->IsFullLevel()) continue;
    const ListLevelRecords& a = mine[i]->Records();
    const ListLevelRecords& b = theirs[i]->Records();
    if (sameDocument) {
      if (!(a == b)) return false;
      continue;
    }
    // Across documents the records are compared by value, the linked styles by name.
    const DocumentCache& x = documentModel_->Cache();
    const DocumentCache& y = other.documentModel_->Cache();
    if (!(GetListLevelInfo(*documentModel_, *mine[i]) == GetListLevelInfo(*other.documentModel_, *theirs[i])))
      return false;
    if (!(x.CharacterFormattingCache().GetInfo(a.characterPropertiesIndex) ==
          y.CharacterFormattingCache().GetInfo(b.characterPropertiesIndex)) ||
        !(x.CharacterFormattingCache().GetOptions(a.characterPropertiesIndex) ==
          y.CharacterFormattingCache().GetOptions(b.characterPropertiesIndex)))
      return false;
    if (!(x.ParagraphFormattingCache().GetInfo(a.paragraphPropertiesIndex) ==
          y.ParagraphFormattingCache().GetInfo(b.paragraphPropertiesIndex)) ||
        !(x.ParagraphFormattingCache().GetOptions(a.paragraphPropertiesIndex) ==
          y.ParagraphFormattingCache().GetOptions(b.paragraphPropertiesIndex)))
      return false;
    if (!(x.TabFormattingInfoCache()[a.tabsIndex] == y.TabFormattingInfoCache()[b.tabsIndex])) return false;
    // A style index outside the table reads as an empty name, so two levels without a valid style
    // match on this point.
    auto styleName = [](const DocumentModel& model, int32_t index) -> std::u16string {
      const auto& styles = model.ParagraphStyles();
      return index >= 0 && index < styles.Count() ? styles[index]->StyleName() : u"";
    };
    if (styleName(*documentModel_, a.paragraphStyleIndex) != styleName(*other.documentModel_, b.paragraphStyleIndex))
      return false;
  }
  return true;
}

AbstractNumberingList::AbstractNumberingList(DocumentModel* documentModel) : NumberingListBaseImpl(documentModel) {
  InitLevels();
}

std::unique_ptr<IListLevel> AbstractNumberingList::CreateLevel(int32_t) { return std::make_unique<ListLevel>(); }

const std::vector<std::unique_ptr<IListLevel>>& AbstractNumberingList::Levels() const {
  if (!GetUseStyleLevels()) return levels_;
  // The referenced numbering style's list; a broken or circular reference falls back to the own levels.
  const auto& styles = static_cast<const DocumentModel*>(documentModel_)->NumberingListStyles();
  if (numberingStyleReferenceIndex_ >= static_cast<int32_t>(styles.size())) return levels_;
  const int32_t listIndex = styles[static_cast<size_t>(numberingStyleReferenceIndex_)].numberingListIndex;
  const auto& lists = documentModel_->NumberingLists();
  if (listIndex < 0 || listIndex >= static_cast<int32_t>(lists.size())) return levels_;
  const AbstractNumberingList& target = lists[static_cast<size_t>(listIndex)]->GetAbstractNumberingList();
  // Only one hop is followed. A list that points at itself, or at another style-linked list, uses
  // its own levels, so no chain can loop.
  if (&target == this || target.GetUseStyleLevels()) return levels_;
  return target.levels_;
}

void AbstractNumberingList::CopyFrom(const AbstractNumberingList& source) {
  // The stored id is copied, so a later GetAbstractNumberingListIndex call can find this copy by
  // the source's id.
  SetId(source.StoredId());
  const bool sameDocument = source.documentModel_ == documentModel_;
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    auto level = std::make_unique<ListLevel>();
    // source.Level goes through Levels(), so a source that uses style levels contributes the
    // referenced list's records.
    const ListLevelRecords& from = source.Level(i).Records();
    if (sameDocument) {
      level->Records() = from;
    } else {
      DocumentCache& cache = documentModel_->Cache();
      const DocumentCache& sourceCache = source.documentModel_->Cache();
      ListLevelRecords& to = level->Records();
      to.listLevelPropertiesIndex = cache.ListLevelInfoCache().GetItemIndex(GetListLevelInfo(*source.documentModel_, source.Level(i)));
      to.characterPropertiesIndex = cache.CharacterFormattingCache().GetItemIndex(
          CharacterFormattingBase(sourceCache.CharacterFormattingCache().GetInfo(from.characterPropertiesIndex),
                                  sourceCache.CharacterFormattingCache().GetOptions(from.characterPropertiesIndex)));
      to.paragraphPropertiesIndex = cache.ParagraphFormattingCache().GetItemIndex(
          ParagraphFormattingBase(sourceCache.ParagraphFormattingCache().GetInfo(from.paragraphPropertiesIndex),
                                  sourceCache.ParagraphFormattingCache().GetOptions(from.paragraphPropertiesIndex)));
      to.tabsIndex = cache.TabFormattingInfoCache().GetItemIndex(sourceCache.TabFormattingInfoCache()[from.tabsIndex]);
      // Style indices refer to the source's style table, so a copy across documents drops the
      // link.
      to.paragraphStyleIndex = -1;
    }
    levels_[static_cast<size_t>(i)] = std::move(level);
  }
}

// The clone is in the same model, so CopyFrom takes the records as they are and the clone keeps
// the source's stored id.
std::unique_ptr<AbstractNumberingList> AbstractNumberingList::Clone() const {
  auto copy = std::make_unique<AbstractNumberingList>(documentModel_);
  copy->CopyFrom(*this);
  return copy;
}

namespace {
// A single mutex guards the one generator that list ids and template codes share, because
// std::mt19937 may not be used concurrently. The generator is seeded once from std::random_device.
std::mutex& IdLock() {
  static std::mutex lock;
  return lock;
}
std::mt19937& IdGenerator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}
}  // namespace

// Draws from [0, 2147483646] and retries until no abstract list in the model has that stored id.
// Only the draw holds the lock.
int32_t AbstractNumberingList::GenerateNewId() {
  const auto& lists = documentModel_->AbstractNumberingLists();
  for (;;) {
    int32_t id;
    {
      std::lock_guard guard(IdLock());
      id = std::uniform_int_distribution<int32_t>(0, 2147483646)(IdGenerator());
    }
    if (std::none_of(lists.begin(), lists.end(), [&](const auto& list) { return list->StoredId() == id; })) return id;
  }
}

int32_t GenerateNewTemplateCode(const DocumentModel& model) {
  const auto& cache = model.Cache().ListLevelInfoCache();
  for (;;) {
    int32_t code;
    {
      std::lock_guard guard(IdLock());
      // 256 plus a value in [0, 2147483390] gives a code in [256, 2147483646], so the sum stays
      // within int32_t.
      code = 256 + std::uniform_int_distribution<int32_t>(0, 2147483390)(IdGenerator());
    }
    bool used = false;
    // Every interned ListLevelInfo is checked, including items that no level uses any more.
    for (int32_t i = 0; i < cache.Count() && !used; ++i) used = cache[i].TemplateCode() == code;
    if (!used) return code;
  }
}

NumberingList::NumberingList(DocumentModel* documentModel, int32_t abstractNumberingListIndex)
    : NumberingListBaseImpl(documentModel), abstractNumberingListIndex_(abstractNumberingListIndex) {
  // The abstract index is checked only here; GetAbstractNumberingList later indexes without a
  // check.
  const auto count = static_cast<int32_t>(documentModel->AbstractNumberingLists().size());
  if (abstractNumberingListIndex < 0 || abstractNumberingListIndex >= count)
    throw InvalidPropertyValueException(std::to_string(abstractNumberingListIndex), "abstractNumberingListIndex");
  InitLevels();
}

AbstractNumberingList& NumberingList::GetAbstractNumberingList() const {
  return *documentModel_->AbstractNumberingLists()[static_cast<size_t>(abstractNumberingListIndex_)];
}

std::unique_ptr<IListLevel> NumberingList::CreateLevel(int32_t index) {
  // Each level of a new numbering list refers to the same level of its abstract list.
  return std::make_unique<NumberingListReferenceLevel>(this, index);
}

void NumberingList::CopyFrom(const NumberingList& source) {
  SetId(source.StoredId());
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    const IListLevel& from = source.Level(i);
    // Override levels get their own records. Within one document they are copied whole; across
    // documents only the numbering properties are interned again, and the other records keep their
    // defaults.
    if (dynamic_cast<const OverrideListLevel*>(&from)) {
      auto level = std::make_unique<OverrideListLevel>(documentModel_);
      if (source.documentModel_ == documentModel_) {
        level->Records() = from.Records();
      } else {
        level->Records().listLevelPropertiesIndex =
            documentModel_->Cache().ListLevelInfoCache().GetItemIndex(GetListLevelInfo(*source.documentModel_, from));
      }
      level->SetOverrideStart(from.GetOverrideStart());
      levels_[static_cast<size_t>(i)] = std::move(level);
    } else {
      // A reference level is rebuilt against this list's own abstract list, and only the override
      // flag and the new start come from the source.
      auto level = std::make_unique<NumberingListReferenceLevel>(this, i);
      level->SetOverrideStart(from.GetOverrideStart());
      level->SetNewStart(from.GetNewStart());
      levels_[static_cast<size_t>(i)] = std::move(level);
    }
  }
}

int32_t NumberingList::GenerateNewId() {
  // One more than the largest id in use.
  int32_t last = 0;
  // last starts at 0, so the result is at least 1: stored ids 3, -1 and 7 give 8.
  for (const auto& list : documentModel_->NumberingLists()) last = std::max(last, list->StoredId());
  return last + 1;
}

int32_t NumberingList::ReferringParagraphsCount() const {
  const auto& lists = documentModel_->NumberingLists();
  int32_t index = -1;
  // The list finds its own index in the model by pointer identity.
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i].get() == this) index = static_cast<int32_t>(i);
  int32_t count = 0;
  // Scans each paragraph of every piece table that GetPieceTables(true) returns, so the cost grows
  // with the document's total paragraph count.
  for (PieceTable* table : documentModel_->GetPieceTables(true))
    for (ParagraphIndex p = 0; p < table->GetParagraphCount(); ++p)
      if (table->Paragraphs()[p]->GetOwnNumberingListIndex() == index) ++count;
  return count;
}

// ---- copying between documents ---------------------------------------------------------------------

int32_t GetAbstractNumberingListIndex(DocumentModel& target, const DocumentModel& source, int32_t sourceListIndex) {
  // A target abstract list is reused when its stored id matches and it is not deleted. Otherwise a
  // copy is added through history. at() raises for a bad source index.
  const NumberingList& list = *source.NumberingLists().at(static_cast<size_t>(sourceListIndex));
  // The id is made on first reading; a source list without one gets it now.
  const int32_t id = const_cast<AbstractNumberingList&>(list.GetAbstractNumberingList()).Id();
  const auto& lists = target.AbstractNumberingLists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i]->StoredId() == id && !lists[i]->Deleted()) return static_cast<int32_t>(i);
  auto copy = std::make_unique<AbstractNumberingList>(&target);
  copy->CopyFrom(list.GetAbstractNumberingList());
  return target.AddAbstractNumberingListUsingHistory(std::move(copy));
}

int32_t GetNumberingListIndex(DocumentModel& target, const DocumentModel& source, int32_t sourceListIndex,
                              int32_t highestIndex) {
  const NumberingList& list = *source.NumberingLists().at(static_cast<size_t>(sourceListIndex));
  const int32_t abstractIndex = GetAbstractNumberingListIndex(target, source, sourceListIndex);
  const int32_t id = target.AbstractNumberingLists()[static_cast<size_t>(abstractIndex)]->StoredId();
  const auto& lists = target.NumberingLists();
  // Only target lists 0 through highestIndex are candidates; a negative highestIndex rules out
  // every one.
  const int32_t last = std::min(highestIndex, static_cast<int32_t>(lists.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) {
    const NumberingList& candidate = *lists[static_cast<size_t>(i)];
    if (candidate.GetAbstractNumberingList().StoredId() != id) continue;
    // A candidate is reused when it sits over the same abstract id and every level's override flag
    // and new start match.
    bool alike = candidate.Levels().size() == list.Levels().size();
    for (int32_t level = 0; alike && level < ListLevelCount; ++level)
      alike = candidate.Level(level).GetOverrideStart() == list.Level(level).GetOverrideStart() &&
              candidate.Level(level).GetNewStart() == list.Level(level).GetNewStart();
    if (alike) return i;
  }
  auto copy = std::make_unique<NumberingList>(&target, abstractIndex);
  copy->CopyFrom(list);
  const int32_t index = target.AddNumberingListUsingHistory(std::move(copy));
  // The id is the list count after the add: with four lists before it, the new list's id is 5.
  target.NumberingLists()[static_cast<size_t>(index)]->SetId(static_cast<int32_t>(target.NumberingLists().size()));
  return index;
}

// ---- property objects ------------------------------------------------------------------------------

PieceTable* ListLevelOwner::GetPieceTable() const { return model_->MainPieceTable(); }

int32_t& ListLevelOwner::Index() const {
  // The list is looked up with at() on every call, so a missing list raises std::out_of_range and
  // a missing level raises from Level.
  NumberingListBaseImpl* list = abstractList_
                                    ? static_cast<NumberingListBaseImpl*>(
                                          model_->AbstractNumberingLists().at(static_cast<size_t>(listIndex_)).get())
                                    : model_->NumberingLists().at(static_cast<size_t>(listIndex_)).get();
  // For a reference level these records belong to the abstract list, so the returned reference
  // edits the shared level.
  ListLevelRecords& records = list->Level(levelIndex_).Records();
  switch (slot_) {
    case Slot::ListLevelProperties: return records.listLevelPropertiesIndex;
    case Slot::ParagraphProperties: return records.paragraphPropertiesIndex;
    case Slot::CharacterProperties: return records.characterPropertiesIndex;
    case Slot::Tabs: return records.tabsIndex;
  }
  // Only a Slot value outside the enumerators reaches this line.
  return records.listLevelPropertiesIndex;
}

int32_t ListLevelOwner::GetPropertiesIndex() const { return Index(); }

void ListLevelOwner::SetPropertiesIndex(int32_t index) {
  Index() = index;
  model_->OnNumberingListsChanged();
}

void ListLevelOwner::ApplyChanges(DocumentModelChangeActions actions) {
  PieceTable& main = *model_->MainPieceTable();
  // A level change can affect any paragraph of the main story, so the whole run range from 0 to
  // Count − 1 is updated.
  main.ApplyChangesCore(actions, 0, main.Runs().Count() - 1);
}

ListLevelInfo ListLevelPropertiesTraits::GetItem(DocumentModel& model, int32_t index) {
  return model.Cache().ListLevelInfoCache()[index];
}
int32_t ListLevelPropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().ListLevelInfoCache().GetItemIndex(formatting);
}
bool ListLevelPropertiesTraits::Allowed(const DocumentModel& model) {
  const auto& capabilities = model.DocumentCapabilities();
  // Editing is allowed when any one of the three list capabilities is allowed.
  return IsCapabilityAllowed(capabilities.numberingBulleted) || IsCapabilityAllowed(capabilities.numberingSimple) ||
         IsCapabilityAllowed(capabilities.numberingMultiLevel);
}

const ListLevelInfo& ListLevelProperties::Info() const {
  // A pending change is read before the cached item, so Info shows a modification that is still in
  // progress.
  if (const ListLevelInfo* pending = Pending()) return *pending;
  return Model().Cache().ListLevelInfoCache()[Index()];
}

namespace {
// Each call makes a new ListLevelOwner, which the returned property object takes over.
std::unique_ptr<ListLevelOwner> Owner(DocumentModel& model, bool abstractList, int32_t listIndex, int32_t level,
                                      ListLevelOwner::Slot slot) {
  auto owner = std::make_unique<ListLevelOwner>(&model, abstractList, listIndex, level, slot);
  owner->GetPropertiesIndex();  // raises for a list or level that does not exist
  return owner;
}
}  // namespace

// The four getters differ only in their slot, so each one edits a different index of the same
// level's records.
ListLevelProperties GetListLevelProperties(DocumentModel& model, bool abstractList, int32_t listIndex, int32_t level) {
  return ListLevelProperties(Owner(model, abstractList, listIndex, level, ListLevelOwner::Slot::ListLevelProperties));
}
ParagraphProperties GetListLevelParagraphProperties(DocumentModel& model, bool abstractList, int32_t listIndex,
                                                    int32_t level) {
  return ParagraphProperties(Owner(model, abstractList, listIndex, level, ListLevelOwner::Slot::ParagraphProperties));
}
CharacterProperties GetListLevelCharacterProperties(DocumentModel& model, bool abstractList, int32_t listIndex,
                                                    int32_t level) {
  return CharacterProperties(Owner(model, abstractList, listIndex, level, ListLevelOwner::Slot::CharacterProperties));
}
TabProperties GetListLevelTabs(DocumentModel& model, bool abstractList, int32_t listIndex, int32_t level) {
  return TabProperties(Owner(model, abstractList, listIndex, level, ListLevelOwner::Slot::Tabs));
}

}  // namespace zeda
