// Style and numbering bookkeeping of the WordprocessingML reader.
#include "formats/docx/OpenXmlImporter.h"

namespace zeda::docx {

namespace {
int32_t Lookup(const std::vector<OpenXmlStyleInfo>& infos, std::string_view id) {
  for (auto& info : infos)
    if (info.styleId == id) return info.styleIndex;
  return -1;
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

void WordProcessingMLBaseImporter::CreateStylesHierarchy() {}
void WordProcessingMLBaseImporter::LinkStyles() {}
void WordProcessingMLBaseImporter::CreateNumberingLists() {}
void WordProcessingMLBaseImporter::LinkParagraphStylesWithNumberingLists() {}
void WordProcessingMLBaseImporter::LinkNumberingListStyles() {}

}  // namespace zeda::docx
