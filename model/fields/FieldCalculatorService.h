// Turns a field of the document into a calculated result: reads its code, creates the calculated
// field of its type, and decides whether the result may replace the field's result for the update
// being made. Also keeps the sequence counters of SEQ fields.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/fields/CalculatedFields.h"
#include "model/fields/FieldScanner.h"

namespace zeda {

class IFieldCalculatorService {
 public:
  virtual ~IFieldCalculatorService() = default;
  virtual std::optional<CalculateFieldResult> CalculateField(PieceTable& pieceTable, Field& field,
                                                             UpdateFieldOperationType updateType,
                                                             MailMergeDataMode mailMergeDataMode) = 0;
  virtual void PrepareField(PieceTable& pieceTable, Field& field, UpdateFieldOperationType updateType) = 0;
  // Null when the code names no calculated type or cannot be read.
  virtual std::unique_ptr<CalculatedFieldBase> ParseField(PieceTable& pieceTable, const Field& field) = 0;
  virtual void BeginUpdateFieldsOnLoad(const FieldUpdateOnLoadOptions& options) = 0;
  virtual void EndUpdateFieldsOnLoad() = 0;
};

class FieldCalculatorService final : public IFieldCalculatorService {
 public:
  std::optional<CalculateFieldResult> CalculateField(PieceTable& pieceTable, Field& field,
                                                     UpdateFieldOperationType updateType,
                                                     MailMergeDataMode mailMergeDataMode) override;
  void PrepareField(PieceTable& pieceTable, Field& field, UpdateFieldOperationType updateType) override;
  std::unique_ptr<CalculatedFieldBase> ParseField(PieceTable& pieceTable, const Field& field) override;
  void BeginUpdateFieldsOnLoad(const FieldUpdateOnLoadOptions& options) override { loadOptions_ = options; }
  void EndUpdateFieldsOnLoad() override { loadOptions_.reset(); }

  // The first token of the field's code (its type word, "=" or the end).
  static Token GetFirstToken(const PieceTable& pieceTable, const Field& field);
  // Reads the instructions after the first token into a calculated field of that token's type;
  // null for types that are not calculated.
  static std::unique_ptr<CalculatedFieldBase> CreateAndParse(FieldScanner& scanner, PieceTable& pieceTable);
  // Reads the instructions after the first token for `field`'s switch rules.
  static std::unique_ptr<InstructionCollection> ParseInstructions(FieldScanner& scanner,
                                                                  const CalculatedFieldBase& field);

 private:
  bool DocumentVariablesMayUpdate(const PieceTable& pieceTable, UpdateFieldOperationType updateType) const;
  std::optional<FieldUpdateOnLoadOptions> loadOptions_;
};

class SequentialFieldCounter {
 public:
  // The number the SEQ field at `fieldIndex` of the collection shows.
  int32_t CalculateCounterValue(const PieceTable& pieceTable, const std::u16string& identifier, int32_t fieldIndex);

 private:
  struct Item {
    int32_t fieldIndex;
    int32_t value;
  };
  std::vector<Item> items_;  // sorted by field index
};

// The counters of every SEQ identifier of one piece table; dropped whenever fields come or go.
class SequentialFieldManager {
 public:
  int32_t CalculateCounterValue(const PieceTable& pieceTable, const std::u16string& identifier, int32_t fieldIndex);
  void ClearCounters() { counters_.clear(); }

 private:
  std::map<std::u16string, SequentialFieldCounter> counters_;
};

}  // namespace zeda
