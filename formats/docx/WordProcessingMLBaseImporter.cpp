// Style and numbering bookkeeping of the WordprocessingML reader: what the styles and numbering
// parts left as ids becomes links between model objects once every part that can name them is read.
#include "formats/docx/OpenXmlImporter.h"

#include <unordered_map>

#include "model/numbering/NumberingLists.h"
#include "model/styles/Styles.h"
#include "model/tables/TableStyles.h"

namespace zeda::docx {

namespace {

// The model style each id was read into: the first style of the id, as the file lists them. Infos
// are only appended, so the index catches up with what came since it was last asked.
int32_t Lookup(const std::vector<OpenXmlStyleInfo>& infos, StyleIdIndex& index, std::string_view id) {
  for (; index.indexed < infos.size(); ++index.indexed)
    index.byId.try_emplace(infos[index.indexed].styleId, infos[index.indexed].styleIndex);
  auto found = index.byId.find(std::string(id));
  return found == index.byId.end() ? -1 : found->second;
}

// Each style whose "basedOn" names another style of its kind gets that style as parent. A parent
// that would close a circle is left out: the file's chain is broken there. A chain deeper than
// kMaxStyleChainDepth is cut too: the style past it starts a chain of its own, so that resolving
// any style walks a bounded chain. Depths are worked out once for all styles, with loops, before
// the model is changed.
template <typename TCollection>
void SetParents(TCollection& styles, const std::vector<OpenXmlStyleInfo>& infos, StyleIdIndex& index) {
  const int32_t count = styles.Count();
  std::vector<int32_t> parentOf(static_cast<size_t>(count), -1);
  for (int32_t i = 0; i < count; ++i)
    if (auto* parent = styles[i]->Parent()) parentOf[static_cast<size_t>(i)] = styles.IndexOf(parent);
  for (auto& info : infos) {
    if (info.parentStyleId.empty() || info.styleIndex < 0 || info.styleIndex >= count) continue;
    const int32_t parentIndex = Lookup(infos, index, info.parentStyleId);
    if (parentIndex < 0 || parentIndex == info.styleIndex) continue;
    parentOf[static_cast<size_t>(info.styleIndex)] = parentIndex;
  }
  constexpr int32_t kUnknown = -1, kOnPath = -2;
  std::vector<int32_t> depth(static_cast<size_t>(count), kUnknown);
  std::vector<int32_t> path;
  for (int32_t start = 0; start < count; ++start) {
    path.clear();
    int32_t s = start;
    while (s >= 0 && depth[static_cast<size_t>(s)] == kUnknown) {
      depth[static_cast<size_t>(s)] = kOnPath;
      path.push_back(s);
      s = parentOf[static_cast<size_t>(s)];
    }
    int32_t d = -1;
    if (s >= 0 && depth[static_cast<size_t>(s)] == kOnPath)
      parentOf[static_cast<size_t>(path.back())] = -1;  // the link that closes a circle
    else if (s >= 0)
      d = depth[static_cast<size_t>(s)];
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (d + 1 > WordProcessingMLBaseImporter::kMaxStyleChainDepth) {
        parentOf[static_cast<size_t>(*it)] = -1;
        d = -1;
      }
      depth[static_cast<size_t>(*it)] = ++d;
    }
  }
  // Links that change are cut first and made after, so that no step passes through a circle.
  auto wanted = [&](int32_t i) {
    const int32_t p = parentOf[static_cast<size_t>(i)];
    return p >= 0 ? styles[p] : nullptr;
  };
  for (int32_t i = 0; i < count; ++i)
    if (styles[i]->Parent() && styles[i]->Parent() != wanted(i)) styles[i]->SetParentStyle(nullptr);
  for (int32_t i = 0; i < count; ++i)
    if (wanted(i) && styles[i]->Parent() != wanted(i)) styles[i]->SetParentStyle(wanted(i));
}

}  // namespace

int32_t WordProcessingMLBaseImporter::LookupParagraphStyleIndex(std::string_view id) const {
  return Lookup(paragraphStyleInfos_, paragraphStyleIds_, id);
}
int32_t WordProcessingMLBaseImporter::LookupCharacterStyleIndex(std::string_view id) const {
  return Lookup(characterStyleInfos_, characterStyleIds_, id);
}
int32_t WordProcessingMLBaseImporter::LookupTableStyleIndex(std::string_view id) const {
  return Lookup(tableStyleInfos_, tableStyleIds_, id);
}
int32_t WordProcessingMLBaseImporter::LookupTableCellStyleIndex(std::string_view id) const {
  return Lookup(tableCellStyleInfos_, tableCellStyleIds_, id);
}
int32_t WordProcessingMLBaseImporter::LookupNumberingStyleIndex(std::string_view id) const {
  return Lookup(numberingStyleInfos_, numberingStyleIds_, id);
}
int32_t WordProcessingMLBaseImporter::LookupListIndexByNumId(int32_t numId) const {
  auto it = listIndexByNumId_.find(numId);
  return it == listIndexByNumId_.end() ? -1 : it->second;
}

void WordProcessingMLBaseImporter::CreateStylesHierarchy() {
  DocumentModel& model = *documentModel_;
  SetParents(model.CharacterStyles(), characterStyleInfos_, characterStyleIds_);
  SetParents(model.ParagraphStyles(), paragraphStyleInfos_, paragraphStyleIds_);
  SetParents(model.TableStyles(), tableStyleInfos_, tableStyleIds_);
  SetParents(model.TableCellStyles(), tableCellStyleInfos_, tableCellStyleIds_);
}

void WordProcessingMLBaseImporter::LinkStyles() {
  DocumentModel& model = *documentModel_;
  ParagraphStyleCollection& paragraphStyles = model.ParagraphStyles();
  for (auto& info : characterStyleInfos_) {
    if (info.linkedStyleId.empty() || info.styleIndex < 0) continue;
    const int32_t paragraphIndex = LookupParagraphStyleIndex(info.linkedStyleId);
    if (paragraphIndex < 0) continue;
    model.StyleLinkManager().CreateLink(paragraphStyles[paragraphIndex], model.CharacterStyles()[info.styleIndex]);
  }
  for (auto& info : paragraphStyleInfos_) {
    if (info.nextStyleId.empty() || info.styleIndex < 0) continue;
    const int32_t nextIndex = LookupParagraphStyleIndex(info.nextStyleId);
    if (nextIndex < 0) continue;
    paragraphStyles[info.styleIndex]->SetNextParagraphStyle(paragraphStyles[nextIndex]);
  }
}

void WordProcessingMLBaseImporter::CreateNumberingLists() {
  DocumentModel& model = *documentModel_;
  // The first abstract list of each id.
  std::unordered_map<std::string, int32_t> abstractIndexById;
  for (auto& abstractInfo : abstractListInfos_)
    abstractIndexById.try_emplace(abstractInfo.abstractNumberingListId, abstractInfo.abstractNumberingIndex);
  for (auto& info : listInfos_) {
    auto abstractFound = abstractIndexById.find(info.abstractNumberingListId);
    if (abstractFound == abstractIndexById.end() || abstractFound->second < 0) continue;
    const int32_t abstractIndex = abstractFound->second;
    auto list = std::make_unique<NumberingList>(&model, abstractIndex);
    for (auto& levelOverride : info.levelOverrides) {
      if (levelOverride.overrideListLevel) {
        auto level = std::make_unique<OverrideListLevel>(&model);
        level->Records() = levelOverride.overrideListLevel->Records();
        // A restart given beside the whole level is the level's start.
        if (levelOverride.overrideStart) {
          level->SetOverrideStart(true);
          level->SetNewStart(levelOverride.newStart);
        }
        list->SetLevel(levelOverride.levelIndex, std::move(level));
      } else {
        IListLevel& level = list->Level(levelOverride.levelIndex);
        level.SetOverrideStart(true);
        level.SetNewStart(levelOverride.newStart);
      }
    }
    info.listIndex = model.AddNumberingList(std::move(list));
    // A numId given twice keeps its first list.
    listIndexByNumId_.emplace(info.id, info.listIndex);
  }
}

int32_t WordProcessingMLBaseImporter::TakeNumberingStyle(const std::u16string& name) {
  auto& styles = documentModel_->NumberingListStyles();
  for (; numberingStylesIndexed_ < styles.size(); ++numberingStylesIndexed_)
    numberingStyleByName_.try_emplace(styles[numberingStylesIndexed_].name,
                                      static_cast<int32_t>(numberingStylesIndexed_));
  auto [found, added] = numberingStyleByName_.try_emplace(name, static_cast<int32_t>(styles.size()));
  if (added) {
    styles.push_back({name, -1});
    ++numberingStylesIndexed_;
  }
  return found->second;
}

void WordProcessingMLBaseImporter::LinkParagraphStylesWithNumberingLists() {
  ParagraphStyleCollection& styles = documentModel_->ParagraphStyles();
  for (auto& info : paragraphStyleInfos_) {
    if (info.styleIndex < 0) continue;
    ParagraphStyle& style = *styles[info.styleIndex];
    if (info.numberingId >= 0) {
      const int32_t listIndex = LookupListIndexByNumId(info.numberingId);
      if (listIndex < 0) continue;
      style.SetNumberingListIndex(listIndex);
    }
    style.SetListLevelIndex(info.listLevelIndex);
  }
}

void WordProcessingMLBaseImporter::LinkNumberingListStyles() {
  DocumentModel& model = *documentModel_;
  auto& styles = model.NumberingListStyles();
  for (auto& info : numberingStyleInfos_) {
    if (info.styleIndex < 0 || info.styleIndex >= static_cast<int32_t>(styles.size())) continue;
    if (info.numberingId < 0) continue;
    const int32_t listIndex = LookupListIndexByNumId(info.numberingId);
    if (listIndex < 0) continue;
    styles[static_cast<size_t>(info.styleIndex)].numberingListIndex = listIndex;
    model.NumberingLists()[static_cast<size_t>(listIndex)]->GetAbstractNumberingList().SetStyleLinkIndex(info.styleIndex);
  }
}

}  // namespace zeda::docx
