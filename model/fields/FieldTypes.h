// The small value types that field calculation and field update share: update operation types,
// result options, update outcomes, mail merge modes and the document's field options.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace zeda {

enum class UpdateFieldOperationType : uint8_t { Load = 0, Copy = 1, Normal = 2, PasteFromIE = 3, CreateModelForExport = 4 };

// A set of update operation types as a bit mask.
class UpdateFieldOperationTypes {
 public:
  constexpr UpdateFieldOperationTypes() = default;
  constexpr UpdateFieldOperationTypes(std::initializer_list<UpdateFieldOperationType> types) {
    for (auto t : types) bits_ |= Bit(t);
  }
  static constexpr UpdateFieldOperationTypes All() { return FromBits(31); }
  static constexpr UpdateFieldOperationTypes FromBits(uint8_t bits) {
    UpdateFieldOperationTypes result;
    result.bits_ = bits & 31;
    return result;
  }
  constexpr bool Contains(UpdateFieldOperationType type) const { return (bits_ & Bit(type)) != 0; }
  constexpr void Add(UpdateFieldOperationType type) { bits_ |= Bit(type); }
  constexpr void Remove(UpdateFieldOperationType type) { bits_ &= static_cast<uint8_t>(~Bit(type)); }
  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const UpdateFieldOperationTypes&) const = default;

 private:
  static constexpr uint8_t Bit(UpdateFieldOperationType t) { return static_cast<uint8_t>(1u << static_cast<uint8_t>(t)); }
  uint8_t bits_ = 0;
};

// How a value may replace a field's result (bit positions are the stored values).
enum class FieldResultOption : uint8_t {
  MergeFormat = 0,
  CharFormat = 1,
  MailMergeField = 2,
  KeepOldResult = 3,
  HyperlinkField = 4,
  DoNotApplyFieldCodeFormatting = 5,
  SuppressUpdateInnerCodeFields = 6,
  SuppressMergeUseFirstParagraphStyle = 7,
};

class FieldResultOptions {
 public:
  constexpr FieldResultOptions() = default;
  constexpr FieldResultOptions(std::initializer_list<FieldResultOption> options) {
    for (auto o : options) bits_ |= Bit(o);
  }
  constexpr bool Contains(FieldResultOption option) const { return (bits_ & Bit(option)) != 0; }
  constexpr void Add(FieldResultOption option) { bits_ |= Bit(option); }
  constexpr void Add(FieldResultOptions options) { bits_ |= options.bits_; }
  constexpr void Remove(FieldResultOption option) { bits_ &= static_cast<uint8_t>(~Bit(option)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const FieldResultOptions&) const = default;

 private:
  static constexpr uint8_t Bit(FieldResultOption o) { return static_cast<uint8_t>(1u << static_cast<uint8_t>(o)); }
  uint8_t bits_ = 0;
};

enum class UpdateFieldResult : uint8_t { FieldNotUpdated = 0, FieldUpdated = 1, FieldUpdatedAndCodeDeleted = 2 };

struct UpdateFieldOperationResult {
  UpdateFieldResult result = UpdateFieldResult::FieldNotUpdated;
  bool suppressUpdateInnerCodeFields = false;
  static UpdateFieldOperationResult NotUpdated() { return {}; }
};

enum class MailMergeDataMode : uint8_t { None = 0, ViewMergedData = 1, FinalMerging = 2 };

// Bit 0: calculates without a mail merge; bit 1: takes part in a mail merge.
enum class FieldMailMergeType : uint8_t { NonMailMerge = 1, MailMerge = 2, Mixed = 3 };

enum class FieldsHighlightMode : uint8_t { Auto, Never, Always };

struct FieldOptions {
  FieldsHighlightMode highlightMode = FieldsHighlightMode::Auto;
  uint32_t highlightColor = 0xFFC0C0C0u;
  bool useCurrentCultureDateTimeFormat = false;
  bool updateDocVariablesBeforePrint = true;
  bool updateDocVariablesBeforeCopy = true;
  bool updateFieldsOnPaste = true;
  bool throwExceptionOnInvalidFormatSwitch = true;
  void DoReset() { *this = FieldOptions(); }
};

// Which fields a load-time update refreshes.
struct FieldUpdateOnLoadOptions {
  bool updateDateField = true;
  bool updateTimeField = true;
};

}  // namespace zeda
