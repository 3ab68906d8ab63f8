// Calculated fields: one class per field type that the engine calculates. An object lives for one
// calculation: it is created from the code's first word, given the parsed instructions, asked for a
// value, and thrown away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/fields/FieldTypes.h"
#include "model/fields/FieldValue.h"
#include "model/fields/InstructionCollection.h"
#include "model/fields/HyperlinkInfo.h"

namespace zeda {

class DocumentModel;
class Field;
class PieceTable;
class MailMergeCustomSeparators;

using FieldSwitchSet = std::set<std::u16string, std::less<>>;

// Base of every calculated field class here. Subclasses must supply GetFieldTypeName and
// GetCalculatedValueCore, which are pure virtual. They override the other virtuals only to change
// a default, such as the allowed update kinds, the mail merge type, prepare support or the switch
// lists.
class CalculatedFieldBase {
 public:
  // CreateField hands out std::unique_ptr<CalculatedFieldBase>, so derived objects are deleted
  // through the base and the destructor has to be virtual.
  virtual ~CalculatedFieldBase() = default;

  // The value for the field, formatted; the base asks GetCalculatedValueCore and applies the
  // formatting switches.
  virtual CalculatedFieldValue Update(PieceTable& pieceTable, MailMergeDataMode mailMergeDataMode, Field& documentField);
  // By default only a normal update is allowed and the options are not looked at. HyperlinkField,
  // PageField and NumPagesField widen this to All, ShapeField narrows it to Load, and SymbolField
  // lists four kinds.
  virtual UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const {
    return {UpdateFieldOperationType::Normal};
  }
  virtual std::u16string_view GetFieldTypeName() const = 0;
  // Switch names with their backslash ("\l").
  virtual const FieldSwitchSet& GetSwitchesWithArguments() const;
  // False by default. PageRefField is the class here that returns true, and it pairs that with its
  // BeforeCalculateFields override.
  virtual bool GetCanPrepare() const { return false; }
  // No class here overrides this, so each of them allows an asynchronous update.
  virtual bool GetAllowAsyncUpdate() const { return true; }
  // NonMailMerge unless overridden. MergefieldField reports MailMerge, and CreateDateField,
  // IncludePictureField, IfField and DocVariableField report Mixed.
  virtual FieldMailMergeType MailMergeType() const { return FieldMailMergeType::NonMailMerge; }
  bool InsertDefaultMailMergeText(const PieceTable& pieceTable) const;
  virtual FieldResultOptions GetCharacterFormatFlag() const;
  virtual bool GetShouldApplyFormating() const { return true; }
  // The base refuses every switch without its argument. TocField accepts only "\n" that way.
  virtual bool CanUseSwitchWithoutArgument(std::u16string_view switchName) const { return false; }
  bool IsSwitchWithArgument(const std::u16string& switchName) const;
  virtual bool IsSwitchArgumentField() const { return false; }
  // Takes ownership of the parsed instructions, since the unique_ptr is passed by value. The
  // subclasses that override this keep their own per-type fields beside switches_.
  virtual void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches);
  // The prepare phase, for the fields that can prepare.
  virtual void BeforeCalculateFields(PieceTable& pieceTable, Field& documentField) {}
  // The raw value before any formatting switch is applied. Update uses it as the first step of its
  // chain.
  virtual CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mailMergeDataMode,
                                                      Field& documentField) = 0;

  // The formatting chain over a value: date and time or numeric picture, then each "\*" keyword.
  void ApplyFieldFormatting(CalculatedFieldValue& value, const MailMergeCustomSeparators& customSeparators);
  bool TryApplyDateAndTimeFormatting(CalculatedFieldValue& value, bool documentModelValue);
  bool TryApplyNumericFormatting(CalculatedFieldValue& value, const MailMergeCustomSeparators& customSeparators);
  bool TryConvertToDateTime(const CalculatedFieldValue& value, platform::DateTimeValue& result) const;
  bool TryConvertToDouble(const CalculatedFieldValue& value, double& result) const;
  // The value as text (a document's plain text without its last paragraph mark).
  std::u16string GetValueText(const CalculatedFieldValue& value) const;

  // Dereferences switches_ with no check. This holds before Initialize because switches_ starts as
  // an empty collection, but it depends on switches_ never becoming null.
  const InstructionCollection& Switches() const { return *switches_; }
  const std::optional<std::u16string>& DateAndTimeFormatting() const noexcept { return dateAndTimeFormatting_; }
  const std::optional<std::u16string>& NumericFormatting() const noexcept { return numericFormatting_; }
  const std::vector<std::u16string>& GeneralFormatting() const noexcept { return generalFormatting_; }

  // Text read as a number with the culture's separators (sign, group separators, decimals and an
  // exponent allowed, white space around); none when it is not one.
  static std::optional<double> TryParseNumber(std::u16string_view text);
  // A new calculated field for an upper-case type name, or null.
  static std::unique_ptr<CalculatedFieldBase> CreateField(std::u16string_view fieldType);
  // The placeholder shown for mail merge fields without data: "<<%s>>".
  static std::u16string MailMergePlaceholder(std::u16string_view name);

 protected:
  // Text written the way dates are written when no picture is given.
  virtual std::u16string FormatDateTimeDefault(const platform::DateTimeValue& value) const;
  // Virtual together with FormatDateTimeDefault, so a subclass can change how dates are written.
  // TimeField overrides both.
  virtual std::u16string FormatDateTime(const std::u16string& picture, const platform::DateTimeValue& value) const;
  // A new empty document for rich results, with the source's field options.
  static std::shared_ptr<DocumentModel> CreateResultModel(const PieceTable& source);

  // Built empty by its initializer rather than left null, so Switches() is valid on a new object.
  std::unique_ptr<InstructionCollection> switches_ = std::make_unique<InstructionCollection>();
  std::optional<std::u16string> dateAndTimeFormatting_;
  std::optional<std::u16string> numericFormatting_;
  std::vector<std::u16string> generalFormatting_;
  // Unlike the three formatting values above, this optional has no public accessor.
  std::optional<std::u16string> commonStringFormat_;
  bool useCurrentCultureDateTimeFormat_ = false;
  // Starts as '.' and is stored as a single UTF-16 unit.
  char16_t decimalSeparator_ = u'.';
};

// The only class here whose MailMergeType is MailMerge.
class MergefieldField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"MERGEFIELD"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  FieldMailMergeType MailMergeType() const override { return FieldMailMergeType::MailMerge; }
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  // A plain Null with no result options, unlike the KeepOldResult values that TocField and
  // ShapeField return.
  CalculatedFieldValue GetNullValue() const { return CalculatedFieldValue::Null(); }
  const std::u16string& DataFieldName() const noexcept { return dataFieldName_; }

 private:
  std::u16string dataFieldName_;
  // These are optional, so an absent text stays distinct from an empty one.
  std::optional<std::u16string> textBefore_, textAfter_;
  bool mapped_ = false, verticalFormatting_ = false;
};

// Not final, unlike the other field classes here, and its calendar flags are protected, so a
// derived class can read them directly.
class DateField : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"DATE"; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const override;
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  bool UseLunarCalendar() const noexcept { return useLunarCalendar_; }
  bool UseSakaEraCalendar() const noexcept { return useSakaEraCalendar_; }
  bool UseLastFormat() const noexcept { return useLastFormat_; }

 protected:
  // All three flags start false until Initialize, which DateField overrides.
  bool useLunarCalendar_ = false, useSakaEraCalendar_ = false, useLastFormat_ = false;
};

// Overrides both date and time hooks of the base. Every formatting path that goes through those
// hooks therefore writes time-style text for TIME.
class TimeField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"TIME"; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;

 protected:
  std::u16string FormatDateTimeDefault(const platform::DateTimeValue& value) const override;
  std::u16string FormatDateTime(const std::u16string& picture, const platform::DateTimeValue& value) const override;
};

// Keeps its own private calendar flags instead of deriving from DateField. Nothing is shared with
// DATE beyond the base class.
class CreateDateField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"CREATEDATE"; }
  FieldMailMergeType MailMergeType() const override { return FieldMailMergeType::Mixed; }
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;

 private:
  // These flags mirror two of DateField's, but they are private and have no accessors.
  bool useLunarCalendar_ = false, useSakaEraCalendar_ = false;
};

// Allows Mixed mail merge and has its own switch list and update kinds.
class IncludePictureField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"INCLUDEPICTURE"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  FieldMailMergeType MailMergeType() const override { return FieldMailMergeType::Mixed; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const override;
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  // The places the picture is looked for, in order.
  std::vector<std::u16string> GetCandidateLocations(const PieceTable& pieceTable) const;

 private:
  std::u16string documentName_;
  // Optional, so the absence of a filter stays distinct from an empty filter name.
  std::optional<std::u16string> graphicsFilter_;
  bool doNotSaveData_ = false;
};

class IfField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"IF"; }
  FieldMailMergeType MailMergeType() const override { return FieldMailMergeType::Mixed; }
  // Overrides the character format flag that the base would report.
  FieldResultOptions GetCharacterFormatFlag() const override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  // Whether `first op second` holds: numerically when both read as numbers, otherwise by text.
  bool Compare(const std::u16string& first, const std::u16string& op, const std::u16string& second) const;
};

// Any update kind is allowed. Update itself is overridden, so the base formatting chain runs only
// if this override asks for it.
class HyperlinkField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"HYPERLINK"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const override {
    return UpdateFieldOperationTypes::All();
  }
  CalculatedFieldValue Update(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  HyperlinkInfo GetHyperlinkInfo() const;
};

// Like HyperlinkField, it allows every update kind and overrides Update as well as the core.
class PageField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"PAGE"; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const override {
    return UpdateFieldOperationTypes::All();
  }
  CalculatedFieldValue Update(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
};

// Allows every update kind but keeps the base Update, so its value goes through the base
// formatting chain.
class NumPagesField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"NUMPAGES"; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const override {
    return UpdateFieldOperationTypes::All();
  }
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
};

// The core always yields Null, so a TC field produces no result text. Its data is read through the
// accessors below.
class TocEntryField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"TC"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable&, MailMergeDataMode, Field&) override {
    return CalculatedFieldValue::Null();
  }
  const std::u16string& Text() const noexcept { return text_; }
  const std::optional<std::u16string>& Identifier() const noexcept { return identifier_; }
  int32_t Level() const noexcept { return level_; }
  bool OmitPageNumber() const noexcept { return omitPageNumber_; }

 private:
  std::u16string text_;
  std::optional<std::u16string> identifier_;
  // The level is 1 when nothing sets it.
  int32_t level_ = 1;
  bool omitPageNumber_ = false;
};

// Because Update is overridden to return KeepOldResult directly, the base formatting switches
// never run for a TOC.
class TocField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"TOC"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  // Only "\n" may appear without an argument. Any other switch is left to the base rules.
  bool CanUseSwitchWithoutArgument(std::u16string_view switchName) const override { return switchName == u"\\n"; }
  // Building the table from the document's headings comes with the table-of-contents generator;
  // until then a TOC keeps the result it has.
  CalculatedFieldValue Update(PieceTable&, MailMergeDataMode, Field&) override {
    return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
  }
  CalculatedFieldValue GetCalculatedValueCore(PieceTable&, MailMergeDataMode, Field&) override {
    return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
  }
};

// The only class here that can prepare. BeforeCalculateFields runs in that phase, ahead of
// GetCalculatedValueCore.
class PageRefField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"PAGEREF"; }
  bool GetCanPrepare() const override { return true; }
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  void BeforeCalculateFields(PieceTable& pieceTable, Field& documentField) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;

 private:
  std::u16string bookmarkName_;
  bool createHyperlink_ = false, relativePosition_ = false;
  // Optional, so "no page number known" stays distinct from any actual number.
  std::optional<int32_t> pageNumber_;
  // A separate flag beside pageNumber_, so a prepare pass that found no page is distinguishable
  // from no prepare pass.
  bool prepared_ = false;
};

class DocVariableField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"DOCVARIABLE"; }
  FieldMailMergeType MailMergeType() const override { return FieldMailMergeType::Mixed; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions* options) const override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;

 private:
  bool emptyValue_ = false;
};

// Each SEQ carries an identifier, flags and an optional reset value, all read through its
// accessors.
class SequenceField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"SEQ"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  void Initialize(PieceTable& pieceTable, std::unique_ptr<InstructionCollection> switches) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  const std::u16string& Identifier() const noexcept { return identifier_; }
  bool HasIdentifier() const noexcept { return hasIdentifier_; }
  bool RepeatCurrent() const noexcept { return repeatCurrent_; }
  std::optional<int32_t> ResetValue() const noexcept { return resetValue_; }

 private:
  std::u16string identifier_;
  // Kept apart from identifier_, so an empty identifier and an absent one are told apart.
  bool hasIdentifier_ = false;
  // hideResult_ has no accessor, unlike repeatCurrent_.
  bool repeatCurrent_ = false, hideResult_ = false;
  std::optional<int32_t> resetValue_;
};

// Only a load update is allowed. The core keeps the old result, and Update is overridden as well.
class ShapeField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"SHAPE"; }
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const override {
    return {UpdateFieldOperationType::Load};
  }
  CalculatedFieldValue Update(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable&, MailMergeDataMode, Field&) override {
    return CalculatedFieldValue::Null({FieldResultOption::KeepOldResult});
  }
};

// Allows the Load, Copy, Normal and PasteFromIE update kinds.
class SymbolField final : public CalculatedFieldBase {
 public:
  std::u16string_view GetFieldTypeName() const override { return u"SYMBOL"; }
  const FieldSwitchSet& GetSwitchesWithArguments() const override;
  UpdateFieldOperationTypes GetAllowedUpdateFieldTypes(const FieldUpdateOnLoadOptions*) const override {
    return {UpdateFieldOperationType::Load, UpdateFieldOperationType::Copy, UpdateFieldOperationType::Normal,
            UpdateFieldOperationType::PasteFromIE};
  }
  FieldResultOptions GetCharacterFormatFlag() const override;
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  // The character the code names; none when it names none.
  std::optional<char16_t> GetCharacter() const;
};

// One formula token. The kind is stored as a uint8_t rather than as the enum type.
struct FormulaToken {
  uint8_t kind;  // a TokenKind
  std::u16string value;
};

// "=" fields: an arithmetic formula over numbers, comparisons and a few functions. An error is
// written as the result, as a reader of the document expects to see it.
class FormulaField final : public CalculatedFieldBase {
 public:
  // The type name is the sign "=" rather than a word.
  std::u16string_view GetFieldTypeName() const override { return u"="; }
  CalculatedFieldValue GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode mode, Field& field) override;
  // The longest code after "=" that is read as a formula, in characters; a longer one evaluates to
  // the "too long" error.
  static constexpr int64_t kMaxLength = 32768;

  // Takes the tokens by value, so a caller can move a built vector in.
  void SetExpression(std::vector<FormulaToken> tokens);
  // Only sets the flag. The error shows up when the formula is evaluated.
  void SetTooLong() noexcept { tooLong_ = true; }
  // Evaluates; an error's text is thrown as FieldFormatException.
  double Evaluate(const PieceTable* pieceTable) const;

 private:
  std::vector<FormulaToken> tokens_;
  // Starts false. SetTooLong only ever sets it, and nothing here clears it.
  bool tooLong_ = false;
};

}  // namespace zeda
