// The ready-made lists the list commands start from, and the rules that tell and change a list's kind.
#pragma once

#include <cstdint>
#include <memory>

#include "model/numbering/NumberingLists.h"

namespace zeda {

// A template code no level record of the document uses yet: 256 and above.
int32_t GenerateNewTemplateCode(const DocumentModel& model);

class DefaultNumberingListHelper {
 public:
  // The three templates, their records interned in `model`'s caches. Indents are in 1/300 inch and
  // converted to twips; the hanging indent of the simple and bullet lists is half the default tab.
  static std::unique_ptr<AbstractNumberingList> CreateDefaultSimpleAbstractNumberingList(DocumentModel& model);
  static std::unique_ptr<AbstractNumberingList> CreateDefaultBulletAbstractNumberingList(DocumentModel& model);
  static std::unique_ptr<AbstractNumberingList> CreateDefaultMultilevelAbstractNumberingList(DocumentModel& model);
  static std::unique_ptr<AbstractNumberingList> CreateTemplate(DocumentModel& model, NumberingType type);
  // Appends an abstract list and a numbering list over it (without history); the numbering list's index.
  static int32_t InsertDefaultSimpleNumberingList(DocumentModel& model);
  static int32_t InsertDefaultBulletNumberingList(DocumentModel& model);
  // Simple, bullet and multilevel, each followed by its numbering list.
  static void InsertNumberingLists(DocumentModel& model);
};

class NumberingListHelper {
 public:
  static NumberingType GetListType(const DocumentModel& model, const NumberingListBaseImpl& list);
  static NumberingType GetLevelType(const DocumentModel& model, const NumberingListBaseImpl& list, int32_t level);
  // Some level has a template code.
  static bool IsHybridList(const DocumentModel& model, const NumberingListBaseImpl& list);
  // A bullet level, or a template without a placeholder of any length.
  static bool IsBulletLevel(const DocumentModel& model, const IListLevel& level);
  // The first abstract list of the type; the validation message naming "type" when there is none.
  static int32_t GetAbstractListIndexByType(const DocumentModel& model, NumberingType type);
  // Changes an abstract list's kind, undoably: to multilevel its levels lose their template codes, to
  // simple or bullet each level without one gets a new one; bullet makes every level a bullet, and
  // simple from bullet makes every level decimal.
  static void SetListType(DocumentModel& model, int32_t abstractListIndex, NumberingType type);
  static void SetSimpleListType(DocumentModel& model, int32_t abstractListIndex);
  static void SetHybridListType(DocumentModel& model, int32_t abstractListIndex);
  static void SetListLevelsFormat(DocumentModel& model, int32_t abstractListIndex, NumberingFormat format);
  // One change to every level's numbering properties.
  template <typename F>
  static void SetListLevelsProperty(DocumentModel& model, int32_t abstractListIndex, F&& change) {
    for (int32_t level = 0; level < ListLevelCount; ++level)
      GetListLevelProperties(model, true, abstractListIndex, level).Modify(change);
  }
};

}  // namespace zeda
