// Table styles with their conditional parts (first row, banding, corners ...), and table-cell
// styles. Like every style they are never freed while the document lives; their property objects
// are created with the style and refer to index slots in it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/styles/Styles.h"
#include "model/tables/TableProperties.h"

namespace zeda {

class TableStyle;
struct MergedParagraphProperties;
struct MergedCharacterProperties;

// The conditional parts that reach a cell in that row and column position, in the order they
// rank: the corner, the first or last row, the first or last column or the column band, the row
// band, the whole table.
struct ConditionalParts {
  std::array<ConditionalTableStyleFormattingType, 5> types{};
  int32_t count = 0;
  const ConditionalTableStyleFormattingType* begin() const noexcept { return types.data(); }
  const ConditionalTableStyleFormattingType* end() const noexcept { return types.data() + count; }
};
ConditionalParts ConditionalPartsFor(ConditionalRowType rowType, ConditionalColumnType columnType) noexcept;

// One conditional part of a table style: what the style gives the cells in that position.
class TableConditionalStyle {
 public:
  TableConditionalStyle(TableStyle* owner, ConditionalTableStyleFormattingType conditionType);
  TableConditionalStyle(const TableConditionalStyle&) = delete;
  TableConditionalStyle& operator=(const TableConditionalStyle&) = delete;

  ConditionalTableStyleFormattingType ConditionType() const noexcept { return conditionType_; }
  TableStyle* Owner() const noexcept { return owner_; }
  zeda::TableProperties& TableProperties() noexcept { return tableProperties_; }
  const zeda::TableProperties& TableProperties() const noexcept { return tableProperties_; }
  zeda::TableRowProperties& TableRowProperties() noexcept { return tableRowProperties_; }
  const zeda::TableRowProperties& TableRowProperties() const noexcept { return tableRowProperties_; }
  zeda::TableCellProperties& TableCellProperties() noexcept { return tableCellProperties_; }
  const zeda::TableCellProperties& TableCellProperties() const noexcept { return tableCellProperties_; }
  zeda::ParagraphProperties& ParagraphProperties() noexcept { return paragraphProperties_; }
  const zeda::ParagraphProperties& ParagraphProperties() const noexcept { return paragraphProperties_; }
  zeda::CharacterProperties& CharacterProperties() noexcept { return characterProperties_; }
  const zeda::CharacterProperties& CharacterProperties() const noexcept { return characterProperties_; }
  TabProperties& Tabs() noexcept { return tabs_; }
  const TabProperties& Tabs() const noexcept { return tabs_; }
  void CopyFrom(const TableConditionalStyle& source);

 private:
  TableStyle* owner_;
  ConditionalTableStyleFormattingType conditionType_;
  int32_t tablePropertiesIndex_ = 0;
  int32_t tableRowPropertiesIndex_ = 0;
  int32_t tableCellPropertiesIndex_ = 0;
  int32_t paragraphPropertiesIndex_ = 0;
  int32_t characterPropertiesIndex_ = 0;
  int32_t tabsIndex_ = 0;
  zeda::TableProperties tableProperties_;
  zeda::TableRowProperties tableRowProperties_;
  zeda::TableCellProperties tableCellProperties_;
  zeda::ParagraphProperties paragraphProperties_;
  zeda::CharacterProperties characterProperties_;
  TabProperties tabs_;
};

class TableStyle : public StyleBase {
 public:
  TableStyle(DocumentModel* documentModel, std::u16string styleName);
  StyleType GetStyleType() const noexcept override { return StyleType::TableStyle; }
  TableStyle* Parent() const noexcept { return static_cast<TableStyle*>(parentStyle_); }

  zeda::TableProperties& TableProperties() noexcept { return tableProperties_; }
  const zeda::TableProperties& TableProperties() const noexcept { return tableProperties_; }
  zeda::TableRowProperties& TableRowProperties() noexcept { return tableRowProperties_; }
  const zeda::TableRowProperties& TableRowProperties() const noexcept { return tableRowProperties_; }
  zeda::TableCellProperties& TableCellProperties() noexcept { return tableCellProperties_; }
  const zeda::TableCellProperties& TableCellProperties() const noexcept { return tableCellProperties_; }
  zeda::ParagraphProperties& ParagraphProperties() noexcept { return paragraphProperties_; }
  const zeda::ParagraphProperties& ParagraphProperties() const noexcept { return paragraphProperties_; }
  zeda::CharacterProperties& CharacterProperties() noexcept { return characterProperties_; }
  const zeda::CharacterProperties& CharacterProperties() const noexcept { return characterProperties_; }
  TabProperties& Tabs() noexcept { return tabs_; }
  const TabProperties& Tabs() const noexcept { return tabs_; }

  // The conditional part of that type; made on first access.
  TableConditionalStyle& GetConditionalStyle(ConditionalTableStyleFormattingType type);
  // The part when the style has one (no parent is asked); null otherwise.
  const TableConditionalStyle* FindConditionalStyle(ConditionalTableStyleFormattingType type) const noexcept {
    return conditionalStyles_[static_cast<size_t>(type)].get();
  }
  // Whether this style or one of its parents has a part of that type.
  bool HasConditionalStyle(ConditionalTableStyleFormattingType type) const noexcept;

  // The record that gives a cell in that position the values of `mask`, first match winning: the
  // parts for the position (ConditionalPartsFor) that set it, the style's own, then the parent
  // asked the same way. Null when nothing in the chain sets it. A table has no business with a
  // deleted style: asking one raises the internal error.
  const TablePropertiesInfo* GetTableProperties(uint32_t mask, ConditionalRowType rowType,
                                                ConditionalColumnType columnType) const;
  const TableRowPropertiesInfo* GetTableRowProperties(uint32_t mask, ConditionalRowType rowType,
                                                      ConditionalColumnType columnType) const;
  const TableCellPropertiesInfo* GetTableCellProperties(uint32_t mask, ConditionalRowType rowType,
                                                        ConditionalColumnType columnType) const;
  // Fills what `merged` still lacks from the same layers in the same order (the paragraphs and
  // runs of a cell).
  void MergeParagraphProperties(MergedParagraphProperties& merged, ConditionalRowType rowType,
                                ConditionalColumnType columnType) const;
  void MergeCharacterProperties(MergedCharacterProperties& merged, ConditionalRowType rowType,
                                ConditionalColumnType columnType) const;

  void MergePropertiesWithParent() override;
  void CopyProperties(const StyleBase& source) override;
  void ResetCachedIndices() override;

 private:
  int32_t tablePropertiesIndex_ = 0;
  int32_t tableRowPropertiesIndex_ = 0;
  int32_t tableCellPropertiesIndex_ = 0;
  int32_t paragraphPropertiesIndex_ = 0;
  int32_t characterPropertiesIndex_ = 0;
  int32_t tabsIndex_ = 0;
  zeda::TableProperties tableProperties_;
  zeda::TableRowProperties tableRowProperties_;
  zeda::TableCellProperties tableCellProperties_;
  zeda::ParagraphProperties paragraphProperties_;
  zeda::CharacterProperties characterProperties_;
  TabProperties tabs_;
  std::array<std::unique_ptr<TableConditionalStyle>, ConditionalTableStyleFormattingTypeCount> conditionalStyles_;
};

class TableCellStyle : public StyleBase {
 public:
  TableCellStyle(DocumentModel* documentModel, std::u16string styleName);
  StyleType GetStyleType() const noexcept override { return StyleType::TableCellStyle; }
  TableCellStyle* Parent() const noexcept { return static_cast<TableCellStyle*>(parentStyle_); }

  zeda::TableCellProperties& TableCellProperties() noexcept { return tableCellProperties_; }
  const zeda::TableCellProperties& TableCellProperties() const noexcept { return tableCellProperties_; }
  zeda::CharacterProperties& CharacterProperties() noexcept { return characterProperties_; }
  const zeda::CharacterProperties& CharacterProperties() const noexcept { return characterProperties_; }

  void MergePropertiesWithParent() override;
  void CopyProperties(const StyleBase& source) override;
  void ResetCachedIndices() override;

 private:
  int32_t tableCellPropertiesIndex_ = 0;
  int32_t characterPropertiesIndex_ = 0;
  zeda::TableCellProperties tableCellProperties_;
  zeda::CharacterProperties characterProperties_;
};

// Item 0 "Normal Table", item 1 "Table Simple 1".
class TableStyleCollection : public StyleCollectionBase<TableStyle> {
 public:
  static constexpr char16_t kDefaultStyleName[] = u"Normal Table";
  static constexpr char16_t kTableSimpleStyleName[] = u"Table Simple 1";

  // With `withDefaultMargins` the normal style has the 108-twip left and right cell margins.
  TableStyleCollection(DocumentModel* documentModel, bool withDefaultMargins = true);

 private:
  static std::unique_ptr<TableStyle> CreateNormalTableStyle(DocumentModel* documentModel, bool withDefaultMargins);
  void CreateTableSimpleStyle();
};

class TableCellStyleCollection : public StyleCollectionBase<TableCellStyle> {
 public:
  static constexpr char16_t kDefaultStyleName[] = u"Normal Table Cell";
  explicit TableCellStyleCollection(DocumentModel* documentModel);
};

}  // namespace zeda
