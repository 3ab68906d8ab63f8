// Style and numbering bookkeeping of the WordprocessingML reader: what the styles and numbering
// parts left as ids becomes links between model objects once every part that can name them is read.
#include "formats/docx/OpenXmlImporter.h"

#include "model/numbering/NumberingLists.h"
#include "model/styles/Styles.h"
#include "model/tables/TableStyles.h"

namespace zeda::docx {

namespace {
int32_t Lookup(const std::vector<OpenXmlStyleInfo>& infos, std::string_view id) {
  for (auto& info : infos)
    if (info.styleId == id) return info.styleIndex;
  return -1;
}

// Each style whose "basedOn" names another style of its kind gets that style as parent. A parent
// that would close a circle is left out: the file's chain is broken there.
template <typename TCollection>
void SetParents(TCollection& styles, const std::vector<OpenXmlStyleInfo>& infos) {
  for (auto& info : infos) {
    if (info.parentStyleId.empty() || info.styleIndex < 0) continue;
    const int32_t parentIndex = Lookup(infos, info.parentStyleId);
    if (parentIndex < 0 || parentIndex == info.styleIndex) continue;
    auto* style = styles[info.styleIndex];
    auto* parent = styles[parentIndex];
    if (parent->IsSelfOrAncestor(style)) continue;
    style->SetParentStyle(parent);
  }
}
}  // namespace

int32_t WordProcessingMLBaseImporter::LookupParagraphStyleIndex(std::string_view id) const {
  return Lookup(paragraphStyleInfos_, id);
}
int32_t WordProcessingMLBaseImporter::LookupCharacterStyleIndex(std::string_view id) const {
  return Lookup(characterStyleInfos_, id);
}
int32_t WordProcessingMLBaseImporter::LookupTableStyleIndex(std::string_view id) const {
  return Lookup(tableStyleInfos_, id);
}
int32_t WordProcessingMLBaseImporter::LookupTableCellStyleIndex(std::string_view id) const {
  return Lookup(tableCellStyleInfos_, id);
}
int32_t WordProcessingMLBaseImporter::LookupNumberingStyleIndex(std::string_view id) const {
  return Lookup(numberingStyleInfos_, id);
}
int32_t WordProcessingMLBaseImporter::LookupListIndexByNumId(int32_t numId) const {
  auto it = listIndexByNumId_.find(numId);
  return it == listIndexByNumId_.end() ? -1 : it->second;
}

void WordProcessingMLBaseImporter::CreateStylesHierarchy() {
  DocumentModel& model = *documentModel_;
  SetParents(model.CharacterStyles(), characterStyleInfos_);
  SetParents(model.ParagraphStyles(), paragraphStyleInfos_);
  SetParents(model.TableStyles(), tableStyleInfos_);
  SetParents(model.TableCellStyles(), tableCellStyleInfos_);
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
  for (auto& info : listInfos_) {
    int32_t abstractIndex = -1;
    for (auto& abstractInfo : abstractListInfos_)
      if (abstractInfo.abstractNumberingListId == info.abstractNumberingListId) {
        abstractIndex = abstractInfo.abstractNumberingIndex;
        break;
      }
    if (abstractIndex < 0) continue;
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
