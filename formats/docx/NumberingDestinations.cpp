// Numbering part reader: abstract lists with their levels, and the list instances ("num") that the
// paragraphs refer to. Instances become model lists only after the whole part is read
// (CreateNumberingLists), since an instance may name an abstract list that comes after it.
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "formats/docx/OpenXmlDestinations.h"
#include "model/formatting/DocumentCache.h"
#include "model/numbering/NumberingListHelper.h"
#include "model/numbering/NumberingLists.h"

namespace zeda::docx {

namespace {

bool HasPlaceholder(std::u16string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'9') return true;
  return false;
}

bool BulletsAllowed(const DocumentModel& model) {
  return IsCapabilityAllowed(model.DocumentCapabilities().numberingBulleted);
}
bool SimpleNumberingAllowed(const DocumentModel& model) {
  return IsCapabilityAllowed(model.DocumentCapabilities().numberingSimple);
}

// The file writes level n's number as "%n" counting from 1; the model as "%(n-1):s".
std::u16string ConvertLevelText(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
      result += u'%';
      result += static_cast<char16_t>(text[i + 1] - 1);
      result += u":s";
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

// "lvl": the numbering, paragraph and character properties of one level, handed over when it closes.
class NumberingLevelBaseDestination : public ElementDestination {
 public:
  explicit NumberingLevelBaseDestination(OpenXmlImporter* importer) : ElementDestination(importer) {}

  void ProcessElementOpen(XmlReader& reader) override {
    OpenXmlImporter& importer = GetImporter();
    levelIndex_ = importer.GetIntegerValue(reader, "ilvl", 0);
    info_.SetTemplateCode(importer.GetHexValue(reader, "tplc", 0));
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

  // The level's records interned in the model's caches.
  ListLevelRecords Records() const {
    DocumentModel& model = *GetImporter().GetDocumentModel();
    ListLevelRecords records;
    records.listLevelPropertiesIndex = model.Cache().ListLevelInfoCache().GetItemIndex(info_);
    records.paragraphPropertiesIndex = ParagraphPropertiesTraits::GetItemIndex(model, paragraph_);
    records.characterPropertiesIndex = CharacterPropertiesTraits::GetItemIndex(model, character_);
    records.tabsIndex = TabPropertiesTraits::GetItemIndex(model, tabs_);
    records.paragraphStyleIndex = paragraphStyleIndex_;
    return records;
  }
  bool ValidLevelIndex() const noexcept { return levelIndex_ >= 0 && levelIndex_ < ListLevelCount; }

  int32_t levelIndex_ = 0;

 private:
  static NumberingLevelBaseDestination& Self(Destination& d) { return static_cast<NumberingLevelBaseDestination&>(d); }
  static Destination* OnStart(OpenXmlImporter&, XmlReader&, Destination&);
  static Destination* OnFormat(OpenXmlImporter&, XmlReader&, Destination&);
  static Destination* OnText(OpenXmlImporter&, XmlReader&, Destination&);
  static Destination* OnRestart(OpenXmlImporter&, XmlReader&, Destination&);
  static Destination* OnLegacy(OpenXmlImporter&, XmlReader&, Destination&);

  ListLevelInfo info_;
  CharacterFormattingBase character_;
  ParagraphFormattingBase paragraph_;
  TabFormattingInfo tabs_;
  int32_t paragraphStyleIndex_ = -1;
};

Destination* NumberingLevelBaseDestination::OnStart(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  ListLevelInfo& info = Self(parent).info_;
  // Never negative (the model refuses that), and a start past 32 bits is the largest there is, not
  // one that wrapped round.
  info.SetStart(static_cast<int32_t>(
      std::clamp<int64_t>(importer.GetWideIntegerValue(reader, "val", info.Start()), 0, INT32_MAX)));
  return DoneDestination();
}

Destination* NumberingLevelBaseDestination::OnFormat(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  const DocumentModel& model = *importer.GetDocumentModel();
  NumberingFormat format = NumberingFormatTable().Get(reader.Attribute("val"), NumberingFormat::Decimal);
  if (format == NumberingFormat::Bullet && !BulletsAllowed(model))
    format = SimpleNumberingAllowed(model) ? NumberingFormat::Decimal : NumberingFormat::None;
  if (format == NumberingFormat::Decimal && !SimpleNumberingAllowed(model))
    format = BulletsAllowed(model) ? NumberingFormat::Bullet : NumberingFormat::None;
  Self(parent).info_.SetFormat(format);
  return DoneDestination();
}

Destination* NumberingLevelBaseDestination::OnText(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  NumberingLevelBaseDestination& self = Self(parent);
  const DocumentModel& model = *importer.GetDocumentModel();
  std::u16string text = importer.GetStringValue(reader, "val");
  // A bullet level turned into a numbered one needs a number in its text.
  if (!BulletsAllowed(model) && !HasPlaceholder(text)) text = u"%1.";
  if (!SimpleNumberingAllowed(model)) {
    text = u"\u00B7";
    self.character_.SetFontName(u"Symbol");
  }
  self.info_.SetDisplayFormatString(ConvertLevelText(text));
  return DoneDestination();
}

// "val" names, counting from 1, the level after which this one starts again; 0 means never.
Destination* NumberingLevelBaseDestination::OnRestart(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  NumberingLevelBaseDestination& self = Self(parent);
  const int32_t value = importer.GetIntegerValue(reader, "val", ImportInputPosition::kNotGiven);
  if (value == ImportInputPosition::kNotGiven) return DoneDestination();
  if (value <= 0) {
    self.info_.SetSuppressRestart(true);
  } else if (value <= self.levelIndex_ && value <= ListLevelCount) {
    // Level k restarts when level k - RelativeRestartLevel - 1 advances, that is level value - 1.
    self.info_.SetRelativeRestartLevel(self.levelIndex_ - value);
  }
  // A level cannot restart after itself or a level below it: such a value changes nothing.
  return DoneDestination();
}

Destination* NumberingLevelBaseDestination::OnLegacy(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  ListLevelInfo& info = Self(parent).info_;
  info.SetLegacy(importer.GetOnOffValue(reader, "legacy", true));
  info.SetLegacySpace(importer.GetIntegerValue(reader, "legacySpace", 0));
  info.SetLegacyIndent(importer.GetIntegerValue(reader, "legacyIndent", 0));
  return DoneDestination();
}

const ElementHandlerTable& NumberingLevelBaseDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"start", OnStart},
      {"numFmt", OnFormat},
      {"lvlText", OnText},
      {"lvlJc",
       [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
         Self(p).info_.SetAlignment(ListNumberAlignmentTable().Get(r.Attribute("val"), ListNumberAlignment::Left));
         return DoneDestination();
       }},
      {"lvlRestart", OnRestart},
      {"suff",
       [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
         Self(p).info_.SetSeparator(ListLevelSeparatorTable().Get(r.Attribute("val"), u'\t'));
         return DoneDestination();
       }},
      {"isLgl",
       [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
         Self(p).info_.SetConvertPreviousLevelNumberingToDecimal(i.GetOnOffValue(r, "val", true));
         return DoneDestination();
       }},
      {"legacy", OnLegacy},
      {"pPr",
       [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
         return new ParagraphPropertiesBaseDestination(&i, Self(p).paragraph_, Self(p).tabs_);
       }},
      {"rPr",
       [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
         return new RunPropertiesBaseDestination(&i, Self(p).character_);
       }},
      {"pStyle",
       [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
         if (auto id = r.Attribute("val")) {
           const int32_t index = i.LookupParagraphStyleIndex(*id);
           if (index >= 0) Self(p).paragraphStyleIndex_ = index;
         }
         return DoneDestination();
       }},
  };
  return table;
}

// "abstractNum": a list definition.
class AbstractNumberingListDestination : public ElementDestination {
 public:
  explicit AbstractNumberingListDestination(OpenXmlImporter* importer)
      : ElementDestination(importer), list_(std::make_unique<AbstractNumberingList>(importer->GetDocumentModel())) {}

  void ProcessElementOpen(XmlReader& reader) override {
    if (auto id = reader.Attribute("abstractNumId")) id_ = std::string(*id);
  }
  void ProcessElementClose(XmlReader&) override;

  AbstractNumberingList& List() noexcept { return *list_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  static AbstractNumberingListDestination& Self(Destination& d) {
    return static_cast<AbstractNumberingListDestination&>(d);
  }
  // What SetHybridListType does, on the list's own levels before the list joins the model: each
  // level without a template code gets a new one.
  void MarkHybrid();

  std::unique_ptr<AbstractNumberingList> list_;
  std::optional<std::string> id_;
  std::optional<NumberingType> type_;
};

class AbstractNumberingLevelDestination : public NumberingLevelBaseDestination {
 public:
  AbstractNumberingLevelDestination(OpenXmlImporter* importer, AbstractNumberingListDestination& list)
      : NumberingLevelBaseDestination(importer), list_(list) {}
  void ProcessElementClose(XmlReader&) override {
    AbstractNumberingList& list = list_.List();
    // A list that stands for a numbering style takes that style's levels.
    if (!ValidLevelIndex() || list.NumberingStyleReferenceIndex() >= 0) return;
    auto level = std::make_unique<ListLevel>();
    level->Records() = Records();
    list.SetLevel(levelIndex_, std::move(level));
  }

 private:
  AbstractNumberingListDestination& list_;
};

const ElementHandlerTable& AbstractNumberingListDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"nsid",
       [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
         if (r.Attribute("val")) {
           const int32_t value = i.GetHexValue(r, "val", 0);
           Self(p).list_->SetId(value == INT32_MIN ? INT32_MAX : (value < 0 ? -value : value));
         }
         return DoneDestination();
       }},
      {"multiLevelType",
       [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
         Self(p).type_ = NumberingTypeTable().Get(r.Attribute("val"), NumberingType::Simple);
         return DoneDestination();
       }},
      {"numStyleLink",
       [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
         if (auto id = r.Attribute("val")) {
           const int32_t index = i.LookupNumberingStyleIndex(*id);
           if (index >= 0) Self(p).list_->SetNumberingStyleReferenceIndex(index);
         }
         return DoneDestination();
       }},
      {"lvl",
       [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
         return new AbstractNumberingLevelDestination(&i, Self(p));
       }},
  };
  return table;
}

void AbstractNumberingListDestination::MarkHybrid() {
  DocumentModel& model = *GetImporter().GetDocumentModel();
  ListLevelInfoCache& cache = model.Cache().ListLevelInfoCache();
  for (int32_t i = 0; i < ListLevelCount; ++i) {
    ListLevelRecords& records = list_->Level(i).Records();
    ListLevelInfo info = GetListLevelInfo(model, list_->Level(i));
    if (info.HasTemplateCode()) continue;
    // Interned at once, so that the next level's new code differs from this one.
    info.SetTemplateCode(GenerateNewTemplateCode(model));
    records.listLevelPropertiesIndex = cache.GetItemIndex(info);
  }
}

void AbstractNumberingListDestination::ProcessElementClose(XmlReader&) {
  if (!id_) return;
  OpenXmlImporter& importer = GetImporter();
  // The levels of a list that stands for a numbering style are that style's list's: leave them be.
  if (type_ && *type_ != NumberingType::MultiLevel && !list_->GetUseStyleLevels()) MarkHybrid();
  const int32_t index = importer.GetDocumentModel()->AddAbstractNumberingList(std::move(list_));
  importer.AbstractListInfos().push_back({*id_, index});
}

// "lvlOverride" inside "num".
class LevelOverrideDestination : public ElementDestination {
 public:
  LevelOverrideDestination(OpenXmlImporter* importer, std::vector<OpenXmlListLevelOverride>& overrides)
      : ElementDestination(importer), overrides_(overrides) {}

  void ProcessElementOpen(XmlReader& reader) override {
    override_.levelIndex = GetImporter().GetIntegerValue(reader, "ilvl", 0);
  }
  void ProcessElementClose(XmlReader&) override {
    if (override_.levelIndex < 0 || override_.levelIndex >= ListLevelCount) return;
    if (!override_.overrideStart && !override_.overrideListLevel) return;
    overrides_.push_back(std::move(override_));
  }
  OpenXmlListLevelOverride& Override() noexcept { return override_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  static LevelOverrideDestination& Self(Destination& d) { return static_cast<LevelOverrideDestination&>(d); }
  std::vector<OpenXmlListLevelOverride>& overrides_;
  OpenXmlListLevelOverride override_;
};

// "lvl" inside "lvlOverride": a whole level of the instance.
class OverrideLevelDestination : public NumberingLevelBaseDestination {
 public:
  OverrideLevelDestination(OpenXmlImporter* importer, LevelOverrideDestination& owner)
      : NumberingLevelBaseDestination(importer), owner_(owner) {}
  void ProcessElementClose(XmlReader&) override {
    auto level = std::make_shared<OverrideListLevel>(GetImporter().GetDocumentModel());
    level->Records() = Records();
    owner_.Override().overrideListLevel = std::move(level);
  }

 private:
  LevelOverrideDestination& owner_;
};

const ElementHandlerTable& LevelOverrideDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"startOverride",
       [](OpenXmlImporter& i, XmlReader& r, Destination& p) -> Destination* {
         OpenXmlListLevelOverride& levelOverride = Self(p).override_;
         levelOverride.overrideStart = true;
         // A start is never negative (the model refuses one) and never wraps round past 32 bits.
         levelOverride.newStart =
             static_cast<int32_t>(std::clamp<int64_t>(i.GetWideIntegerValue(r, "val", 0), 0, INT32_MAX));
         return DoneDestination();
       }},
      {"lvl",
       [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
         return new OverrideLevelDestination(&i, Self(p));
       }},
  };
  return table;
}

// "num": a list instance.
class NumberingListDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

  void ProcessElementOpen(XmlReader& reader) override {
    numId_ = GetImporter().GetIntegerValue(reader, "numId", ImportInputPosition::kNotGiven);
  }
  void ProcessElementClose(XmlReader&) override {
    if (!abstractId_ || numId_ == ImportInputPosition::kNotGiven) return;
    OpenXmlNumberingListInfo info;
    info.id = numId_;
    info.abstractNumberingListId = *abstractId_;
    info.levelOverrides = std::move(overrides_);
    GetImporter().ListInfos().push_back(std::move(info));
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"abstractNumId",
         [](OpenXmlImporter&, XmlReader& r, Destination& p) -> Destination* {
           if (auto id = r.Attribute("val")) Self(p).abstractId_ = std::string(*id);
           return DoneDestination();
         }},
        {"lvlOverride",
         [](OpenXmlImporter& i, XmlReader&, Destination& p) -> Destination* {
           return new LevelOverrideDestination(&i, Self(p).overrides_);
         }},
    };
    return table;
  }

 private:
  static NumberingListDestination& Self(Destination& d) { return static_cast<NumberingListDestination&>(d); }
  int32_t numId_ = ImportInputPosition::kNotGiven;
  std::optional<std::string> abstractId_;
  std::vector<OpenXmlListLevelOverride> overrides_;
};

class NumberingsDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"abstractNum",
         [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* {
           return new AbstractNumberingListDestination(&i);
         }},
        {"num", [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* { return new NumberingListDestination(&i); }},
    };
    return table;
  }
};

}  // namespace

Destination* CreateNumberingsDestination(OpenXmlImporter& importer) { return new NumberingsDestination(&importer); }

const MLDictionary<ListNumberAlignment>& ListNumberAlignmentTable() {
  static const MLDictionary<ListNumberAlignment> table{
      {"left", ListNumberAlignment::Left},
      {"center", ListNumberAlignment::Center},
      {"right", ListNumberAlignment::Right},
  };
  return table;
}

const MLDictionary<char16_t>& ListLevelSeparatorTable() {
  static const MLDictionary<char16_t> table{{"tab", u'\t'}, {"space", u' '}, {"nothing", u'\0'}};
  return table;
}

const MLDictionary<NumberingType>& NumberingTypeTable() {
  static const MLDictionary<NumberingType> table{
      {"multilevel", NumberingType::MultiLevel},
      {"Multilevel", NumberingType::MultiLevel},
      {"hybridMultilevel", NumberingType::Bullet},
      {"HybridMultilevel", NumberingType::Bullet},
  };
  return table;
}

const MLDictionary<NumberingFormat>& NumberingFormatTable() {
  using F = NumberingFormat;
  static const MLDictionary<NumberingFormat> table{
      {"decimal", F::Decimal},
      {"aiueo", F::AIUEOHiragana},
      {"aiueoFullWidth", F::AIUEOFullWidthHiragana},
      {"arabicAbjad", F::ArabicAbjad},
      {"arabicAlpha", F::ArabicAlpha},
      {"bullet", F::Bullet},
      {"cardinalText", F::CardinalText},
      {"chicago", F::Chicago},
      {"chineseCounting", F::ChineseCounting},
      {"chineseCountingThousand", F::ChineseCountingThousand},
      {"chineseLegalSimplified", F::ChineseLegalSimplified},
      {"chosung", F::Chosung},
      {"decimalEnclosedCircle", F::DecimalEnclosedCircle},
      {"decimalEnclosedCircleChinese", F::DecimalEnclosedCircleChinese},
      {"decimalEnclosedFullstop", F::DecimalEnclosedFullstop},
      {"decimalEnclosedParen", F::DecimalEnclosedParentheses},
      {"decimalFullWidth", F::DecimalFullWidth},
      {"decimalFullWidth2", F::DecimalFullWidth2},
      {"decimalHalfWidth", F::DecimalHalfWidth},
      {"decimalZero", F::DecimalZero},
      {"ganada", F::Ganada},
      {"hebrew1", F::Hebrew1},
      {"hebrew2", F::Hebrew2},
      {"hex", F::Hex},
      {"hindiConsonants", F::HindiConsonants},
      {"hindiCounting", F::HindiDescriptive},
      {"hindiNumbers", F::HindiNumbers},
      {"hindiVowels", F::HindiVowels},
      {"ideographDigital", F::IdeographDigital},
      {"ideographEnclosedCircle", F::IdeographEnclosedCircle},
      {"ideographLegalTraditional", F::IdeographLegalTraditional},
      {"ideographTraditional", F::IdeographTraditional},
      {"ideographZodiac", F::IdeographZodiac},
      {"ideographZodiacTraditional", F::IdeographZodiacTraditional},
      {"iroha", F::Iroha},
      {"irohaFullWidth", F::IrohaFullWidth},
      {"japaneseCounting", F::JapaneseCounting},
      {"japaneseDigitalTenThousand", F::JapaneseDigitalTenThousand},
      {"japaneseLegal", F::JapaneseLegal},
      {"koreanCounting", F::KoreanCounting},
      {"koreanDigital", F::KoreanDigital},
      {"koreanDigital2", F::KoreanDigital2},
      {"koreanLegal", F::KoreanLegal},
      {"lowerLetter", F::LowerLetter},
      {"lowerRoman", F::LowerRoman},
      {"none", F::None},
      {"numberInDash", F::NumberInDash},
      {"ordinal", F::Ordinal},
      {"ordinalText", F::OrdinalText},
      {"russianLower", F::RussianLower},
      {"russianUpper", F::RussianUpper},
      {"taiwaneseCounting", F::TaiwaneseCounting},
      {"taiwaneseCountingThousand", F::TaiwaneseCountingThousand},
      {"taiwaneseDigital", F::TaiwaneseDigital},
      {"thaiCounting", F::ThaiDescriptive},
      {"thaiLetters", F::ThaiLetters},
      {"thaiNumbers", F::ThaiNumbers},
      {"upperLetter", F::UpperLetter},
      {"upperRoman", F::UpperRoman},
      {"vietnameseCounting", F::VietnameseDescriptive},
  };
  return table;
}

}  // namespace zeda::docx
