/*
 * Builds the three ready-made abstract lists (simple, bullet and multilevel) and reads or changes
 * a list's kind. Each template fills one LevelSetup per level, and BuildList interns each level's
 * numbering, paragraph and optional character formatting in the model's caches, so the records it
 * produces are indices that are valid only in that model. A list's kind comes from its levels: a
 * bullet level 0 makes it Bullet; otherwise any template code makes it Simple, and no template
 * code makes it MultiLevel. SetListType changes the kind by editing those same template codes and
 * formats.
 */
#include "model/numbering/NumberingListHelper.h"

#include <array>
#include <string>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"

namespace zeda {

namespace {

// 1/300 inch to twips.
constexpr int32_t DocumentUnitsToTwips(int32_t value) { return value * 1440 / 300; }

// The inputs BuildList needs for one level; the indents are already in twips.
struct LevelSetup {
  int32_t leftIndent;
  int32_t hanging;
  ListLevelInfo info;
  std::u16string fontName;  // empty: none
};

// Paragraph and character formatting start from item 0 of their caches and change only the indents
// or the font. A level with an empty font name keeps whatever character index its records start
// with. The list is created over &model, so it belongs in that model.
std::unique_ptr<AbstractNumberingList> BuildList(DocumentModel& model, const std::array<LevelSetup, ListLevelCount>& levels) {
  auto list = std::make_unique<AbstractNumberingList>(&model);
  DocumentCache& cache = model.Cache();
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    const LevelSetup& setup = levels[static_cast<size_t>(i)];
    ListLevelRecords& records = list->Level(i).Records();
    records.listLevelPropertiesIndex = cache.ListLevelInfoCache().GetItemIndex(setup.info);
    ParagraphFormattingBase paragraph = cache.ParagraphFormattingCache().GetItem(0);
    paragraph.SetLeftIndent(setup.leftIndent);
    paragraph.SetFirstLineIndentType(ParagraphFirstLineIndent::Hanging);
    paragraph.SetFirstLineIndent(setup.hanging);
    records.paragraphPropertiesIndex = cache.ParagraphFormattingCache().GetItemIndex(paragraph);
    if (!setup.fontName.empty()) {
      CharacterFormattingBase character = cache.CharacterFormattingCache().GetItem(0);
      character.SetFontName(setup.fontName);
      records.characterPropertiesIndex = cache.CharacterFormattingCache().GetItemIndex(character);
    }
  }
  return list;
}

// Half the default tab width, truncated: a width of 720 gives 360. The const_cast only reaches
// DocumentProperties through a const model.
int32_t HalfTab(const DocumentModel& model) {
  return const_cast<DocumentModel&>(model).DocumentProperties().defaultTabWidth / 2;
}

}  // namespace

std::unique_ptr<AbstractNumberingList> DefaultNumberingListHelper::CreateDefaultSimpleAbstractNumberingList(
    DocumentModel& model) {
  std::array<LevelSetup, ListLevelCount> levels;
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    LevelSetup& setup = levels[static_cast<size_t>(i)];
    // Level i is indented (i + 1) × 150 units: level 0 gets 150 × 1440 / 300 = 720 twips, and
    // level 1 gets 1440.
    setup.leftIndent = DocumentUnitsToTwips((i + 1) * 150);
    setup.hanging = HalfTab(model);
    // Each level shows its own number only.
    setup.info.SetDisplayFormatString(u"%" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u":s.");
    setup.info.SetFormat(NumberingFormat::Decimal);
    // Because every level has a template code, GetListType reads this list as Simple rather than
    // MultiLevel.
    setup.info.SetTemplateCode(GenerateNewTemplateCode(model));
  }
  return BuildList(model, levels);
}

std::unique_ptr<AbstractNumberingList> DefaultNumberingListHelper::CreateDefaultBulletAbstractNumberingList(
    DocumentModel& model) {
  std::array<LevelSetup, ListLevelCount> levels;
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    LevelSetup& setup = levels[static_cast<size_t>(i)];
    setup.leftIndent = DocumentUnitsToTwips((i + 1) * 150);
    setup.hanging = HalfTab(model);
    setup.fontName = u"Symbol";
    // Even and odd levels alternate between two one-character templates. Together with the Bullet
    // format, zeda::IsBulletLevel reports every level as a bullet.
    setup.info.SetDisplayFormatString(i % 2 == 0 ? u"\u00B7" : u"o");
    setup.info.SetTemplateCode(GenerateNewTemplateCode(model));
    setup.info.SetFormat(NumberingFormat::Bullet);
  }
  return BuildList(model, levels);
}

std::unique_ptr<AbstractNumberingList> DefaultNumberingListHelper::CreateDefaultMultilevelAbstractNumberingList(
    DocumentModel& model) {
  static constexpr std::array<int32_t, ListLevelCount> kLeft{75, 165, 255, 360, 465, 570, 675, 780, 900};
  std::array<LevelSetup, ListLevelCount> levels;
  std::u16string format;
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    LevelSetup& setup = levels[static_cast<size_t>(i)];
    setup.leftIndent = DocumentUnitsToTwips(kLeft[static_cast<size_t>(i)]);
    // The number of level i starts at 75 × i.
    setup.hanging = DocumentUnitsToTwips(kLeft[static_cast<size_t>(i)] - 75 * i);
    // The template accumulates, so level 1 reads %0:s.%1:s. and shows its parent's number before
    // its own. No template code is set, so the list reads as MultiLevel.
    format += u"%" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u":s.";
    setup.info.SetDisplayFormatString(format);
    setup.info.SetFormat(NumberingFormat::Decimal);
  }
  return BuildList(model, levels);
}

std::unique_ptr<AbstractNumberingList> DefaultNumberingListHelper::CreateTemplate(DocumentModel& model,
                                                                                 NumberingType type) {
  switch (type) {
    case NumberingType::Simple: return CreateDefaultSimpleAbstractNumberingList(model);
    case NumberingType::Bullet: return CreateDefaultBulletAbstractNumberingList(model);
    case NumberingType::MultiLevel: return CreateDefaultMultilevelAbstractNumberingList(model);
  }
  // Only a value outside the three enumerators reaches this line, and it gets the simple template.
  return CreateDefaultSimpleAbstractNumberingList(model);
}

namespace {
// The abstract list is added first because NumberingList's constructor rejects an abstract index
// that the model does not yet hold.
int32_t InsertWithInstance(DocumentModel& model, std::unique_ptr<AbstractNumberingList> list) {
  const int32_t abstractIndex = model.AddAbstractNumberingList(std::move(list));
  return model.AddNumberingList(std::make_unique<NumberingList>(&model, abstractIndex));
}
}  // namespace

int32_t DefaultNumberingListHelper::InsertDefaultSimpleNumberingList(DocumentModel& model) {
  return InsertWithInstance(model, CreateDefaultSimpleAbstractNumberingList(model));
}

int32_t DefaultNumberingListHelper::InsertDefaultBulletNumberingList(DocumentModel& model) {
  return InsertWithInstance(model, CreateDefaultBulletAbstractNumberingList(model));
}

// GetAbstractListIndexByType returns the first list of each kind, so these defaults are found
// unless earlier lists share their kind.
void DefaultNumberingListHelper::InsertNumberingLists(DocumentModel& model) {
  InsertDefaultSimpleNumberingList(model);
  InsertDefaultBulletNumberingList(model);
  InsertWithInstance(model, CreateDefaultMultilevelAbstractNumberingList(model));
}

// This test is broader than zeda::IsBulletLevel: any template without the text :s, such as a dash,
// also counts as a bullet.
bool NumberingListHelper::IsBulletLevel(const DocumentModel& model, const IListLevel& level) {
  if (zeda::IsBulletLevel(model, level)) return true;
  const std::u16string& format = GetListLevelInfo(model, level).DisplayFormatString();
  return format.find(u":s") == std::u16string::npos;
}

bool NumberingListHelper::IsHybridList(const DocumentModel& model, const NumberingListBaseImpl& list) {
  for (int32_t i = 0; i < ListLevelCount; ++i)
    if (GetListLevelInfo(model, list.Level(i)).HasTemplateCode()) return true;
  return false;
}

NumberingType NumberingListHelper::GetListType(const DocumentModel& model, const NumberingListBaseImpl& list) {
  // Only level 0 decides Bullet. A numbered level 0 with bullet sub-levels is Simple or
  // MultiLevel, according to its template codes.
  if (zeda::IsBulletLevel(model, list.Level(0))) return NumberingType::Bullet;
  return IsHybridList(model, list) ? NumberingType::Simple : NumberingType::MultiLevel;
}

NumberingType NumberingListHelper::GetLevelType(const DocumentModel& model, const NumberingListBaseImpl& list,
                                                int32_t level) {
  return IsBulletLevel(model, list.Level(level)) ? NumberingType::Bullet : NumberingType::Simple;
}

int32_t NumberingListHelper::GetAbstractListIndexByType(const DocumentModel& model, NumberingType type) {
  const auto& lists = model.AbstractNumberingLists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (GetListType(model, *lists[i]) == type) return static_cast<int32_t>(i);
  throw InvalidPropertyValueException(std::to_string(static_cast<int>(type)), "type");
}

void NumberingListHelper::SetSimpleListType(DocumentModel& model, int32_t abstractListIndex) {
  // Sets every level's template code to 0; SetListType uses this to make a list MultiLevel.
  SetListLevelsProperty(model, abstractListIndex, [](ListLevelInfo& info) { info.SetTemplateCode(0); });
}

void NumberingListHelper::SetHybridListType(DocumentModel& model, int32_t abstractListIndex) {
  // Levels that already have a code keep it. Each missing code is drawn separately through
  // GenerateNewTemplateCode.
  for (int32_t level = 0; level < ListLevelCount; ++level) {
    ListLevelProperties properties = GetListLevelProperties(model, true, abstractListIndex, level);
    if (properties.Info().HasTemplateCode()) continue;
    const int32_t code = GenerateNewTemplateCode(model);
    properties.Modify([&](ListLevelInfo& info) { info.SetTemplateCode(code); });
  }
}

void NumberingListHelper::SetListLevelsFormat(DocumentModel& model, int32_t abstractListIndex, NumberingFormat format) {
  SetListLevelsProperty(model, abstractListIndex, [&](ListLevelInfo& info) { info.SetFormat(format); });
}

void NumberingListHelper::SetListType(DocumentModel& model, int32_t abstractListIndex, NumberingType type) {
  // The kind is read before any edit, because SetHybridListType would otherwise turn a MultiLevel
  // list into one that already reads as Simple.
  const NumberingType current =
      GetListType(model, *model.AbstractNumberingLists().at(static_cast<size_t>(abstractListIndex)));
  DocumentModelUpdateScope update(model);
  if (type == NumberingType::MultiLevel) {
    if (current != NumberingType::MultiLevel) SetSimpleListType(model, abstractListIndex);
    return;
  }
  // Simple from Simple only fills in missing codes and keeps the formats; Bullet from any kind
  // also makes every level's format Bullet.
  SetHybridListType(model, abstractListIndex);
  if (type == NumberingType::Bullet)
    SetListLevelsFormat(model, abstractListIndex, NumberingFormat::Bullet);
  else if (current == NumberingType::Bullet)
    SetListLevelsFormat(model, abstractListIndex, NumberingFormat::Decimal);
}

}  // namespace zeda
