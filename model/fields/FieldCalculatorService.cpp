/*
 * Turns a field's code into a calculated field object and decides whether it is recalculated for a
 * given kind of update. A FieldScanner yields the code's tokens. CreateAndParse takes the formula
 * path when the first token has the Eq kind; otherwise it builds a field from the type name, and
 * ReadInstructions collects the arguments and switches. CalculateField uses the object
 * PrepareField stored on the field if there is one, otherwise it parses anew, and then applies the
 * lock, update-type and option checks before Update. SEQ numbers are counted with a per-identifier
 * cache, and formulas are evaluated by recursive descent, with errors becoming the field's text.
 */
#include "model/fields/FieldCalculatorService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/document/DocumentModel.h"
#include "model/fields/FieldFormatter.h"
#include "model/fields/Fields.h"
#include "model/fields/NumericFieldFormatter.h"
#include "model/text/PieceTable.h"
#include "model/text/DocumentIntervals.h"
#include "platform/TextEncoding.h"

namespace zeda {

namespace {

// Keeps the token's text, start and length, and marks quoted text and nested fields, so the
// instruction can be read after the scanner is gone.
FieldInstructionToken ToInstruction(const Token& token) {
  FieldInstructionToken result;
  result.value = token.Value();
  result.position = token.Position();
  result.length = token.Length();
  result.quoted = token.ActualKind() == TokenKind::QuotedText;
  result.nestedField = token.ActualKind() == TokenKind::NestedField;
  return result;
}

// Only plain and quoted text are read as arguments; nested field tokens are not.
bool IsArgumentToken(const Token& token) {
  return token.ActualKind() == TokenKind::Text || token.ActualKind() == TokenKind::QuotedText;
}

// Reads switches and arguments from `token` on (already scanned) to the end of the code.
void ReadInstructions(FieldScanner& scanner, Token* token, const CalculatedFieldBase& field,
                      InstructionCollection& instructions) {
  // The first token has already been scanned by the caller; each turn then scans the next one,
  // until the end of the code.
  for (; token->ActualKind() != TokenKind::Eof; token = scanner.Scan()) {
    if (IsArgumentToken(*token)) {
      instructions.AddArgument(ToInstruction(*token));
      continue;
    }
    if (!IsSwitchToken(token->ActualKind())) continue;  // an operator in a formula's switch part
    const std::u16string& name = token->Value();
    const auto kind = static_cast<uint8_t>(token->ActualKind());
    // A switch takes an argument if its token kind lies from 20 to 23 or if the field says so for
    // that name.
    const bool takesArgument = (kind >= 20 && kind <= 23) || field.IsSwitchWithArgument(name);
    // Peek does not consume, so a token that is not this switch's argument is read again on the
    // next turn.
    Token* next = scanner.Peek();
    if (!takesArgument) {
      // The span runs from the switch up to the start of the next token. Example: a switch at 5
      // with the next token at 9 gets length 4.
      instructions.AddSwitch(name, std::nullopt, {token->Position(), next->Position() - token->Position()});
      continue;
    }
    if (IsArgumentToken(*next)) {
      // The peeked argument is consumed so that the loop does not also add it as a free argument.
      scanner.Scan();
      // Here the span is only the switch token's own length; the argument's place is kept in its
      // instruction.
      instructions.AddSwitch(name, ToInstruction(*next), {token->Position(), token->Length()});
    } else if (field.CanUseSwitchWithoutArgument(name)) {
      instructions.AddSwitch(name, std::nullopt, {token->Position(), token->Length()});
    }
    // Otherwise the switch lacks its argument and is dropped.
  }
}

bool IsFormulaOrEq(TokenKind kind) { return kind == TokenKind::Eq || kind == TokenKind::EqField; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

std::unique_ptr<InstructionCollection> FieldCalculatorService::ParseInstructions(FieldScanner& scanner,
                                                                                 const CalculatedFieldBase& field) {
  // Unlike the formula path, this scans the first token of the instructions itself.
  auto instructions = std::make_unique<InstructionCollection>();
  ReadInstructions(scanner, scanner.Scan(), field, *instructions);
  return instructions;
}

std::unique_ptr<CalculatedFieldBase> FieldCalculatorService::CreateAndParse(FieldScanner& scanner,
                                                                            PieceTable& pieceTable) {
  Token* first = scanner.Scan();
  if (first->ActualKind() == TokenKind::Eq) {
    auto formula = std::make_unique<FormulaField>();
    // Every character of a formula becomes a token of tens of bytes; a code longer than any formula
    // a person writes is answered with an error before any of it is read.
    if (scanner.RemainingLength() > FormulaField::kMaxLength) {
      // The field gets no instructions; its Evaluate then raises FormulaTooLong.
      formula->SetTooLong();
      formula->Initialize(pieceTable, nullptr);
      return formula;
    }
    std::vector<FormulaToken> expression;
    // The expression is every token before the first switch or the end. The switch that stops the
    // loop is passed on to ReadInstructions, so it is not lost.
    Token* token = scanner.Scan();
    for (; token->ActualKind() != TokenKind::Eof && !IsSwitchToken(token->ActualKind()); token = scanner.Scan())
      expression.push_back({static_cast<uint8_t>(token->ActualKind()), token->Value()});
    auto instructions = std::make_unique<InstructionCollection>();
    ReadInstructions(scanner, token, *formula, *instructions);
    formula->SetExpression(std::move(expression));
    formula->Initialize(pieceTable, std::move(instructions));
    return formula;
  }
  // An empty code or one starting with EqField gives no field object.
  if (first->ActualKind() == TokenKind::Eof || first->ActualKind() == TokenKind::EqField) return nullptr;
  // Returns null for a type name it does not know, and so does this method.
  auto field = CalculatedFieldBase::CreateField(first->Value());
  if (!field) return nullptr;
  field->Initialize(pieceTable, ParseInstructions(scanner, *field));
  return field;
}

// A fresh scanner, so the token returned is always the code's first one, as a copy.
Token FieldCalculatorService::GetFirstToken(const PieceTable& pieceTable, const Field& field) {
  FieldScanner scanner(pieceTable, field);
  return *scanner.Scan();
}

std::unique_ptr<CalculatedFieldBase> FieldCalculatorService::ParseField(PieceTable& pieceTable, const Field& field) {
  // Any exception while scanning or parsing is reported the same way as an unknown type: null.
  try {
    FieldScanner scanner(pieceTable, field);
    return CreateAndParse(scanner, pieceTable);
  } catch (...) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Calculating

bool FieldCalculatorService::DocumentVariablesMayUpdate(const PieceTable& pieceTable,
                                                        UpdateFieldOperationType updateType) const {
  const DocumentModel& model = *pieceTable.GetDocumentModel();
  using Rule = DocumentProperties::UpdateDocVariablesBeforePrint;
  // Always and Never decide outright; Auto falls through to the field options below.
  switch (const_cast<DocumentModel&>(model).DocumentProperties().updateDocVariablesBeforePrint) {
    case Rule::Always: return true;
    case Rule::Never: return false;
    case Rule::Auto: break;
  }
  // The printing options of this engine keep the default of updating before print.
  const bool printingOptionUpdates = true;
  if (updateType == UpdateFieldOperationType::CreateModelForExport && !printingOptionUpdates) return false;
  // Under Auto, copying and building a model for export update DOCVARIABLE only when the field
  // option updateDocVariablesBeforePrint is on; other update types always may.
  if ((updateType == UpdateFieldOperationType::Copy || updateType == UpdateFieldOperationType::CreateModelForExport) &&
      !model.FieldOptions().updateDocVariablesBeforePrint)
    return false;
  return true;
}

std::optional<CalculateFieldResult> FieldCalculatorService::CalculateField(PieceTable& pieceTable, Field& field,
                                                                           UpdateFieldOperationType updateType,
                                                                           MailMergeDataMode mailMergeDataMode) {
  // Moving the prepared object out of the field means each preparation serves one calculation; a
  // later call parses the code again.
  std::unique_ptr<CalculatedFieldBase> calculated = std::move(field.PreparedCalculatedField());
  if (!calculated) {
    FieldScanner scanner(pieceTable, field);
    // Peek leaves the token in place, so CreateAndParse can scan it again.
    Token* first = scanner.Peek();
    if (first->ActualKind() == TokenKind::EqField)
      return CalculateFieldResult{CalculatedFieldValue::Null(), {UpdateFieldOperationType::Normal}};
    calculated = CreateAndParse(scanner, pieceTable);
    if (!calculated) return std::nullopt;
  }
  const bool isShape = calculated->GetFieldTypeName() == u"SHAPE";
  // A locked field keeps its old result, except a SHAPE field, which is updated even when locked.
  if (field.Locked() && !isShape)
    return CalculateFieldResult{CalculatedFieldValue::Null({FieldResultOption::KeepOldResult}),
                                {UpdateFieldOperationType::Normal}};
  const FieldUpdateOnLoadOptions* options = loadOptions_ ? &*loadOptions_ : nullptr;
  // Returning nullopt means this kind of update leaves the field as it is. Load options count only
  // when they have been set.
  if (!calculated->GetAllowedUpdateFieldTypes(options).Contains(updateType)) return std::nullopt;
  const DocumentModel& model = *pieceTable.GetDocumentModel();
  if (updateType == UpdateFieldOperationType::Copy && !model.FieldOptions().updateFieldsOnPaste) return std::nullopt;
  // DOCVARIABLE fields must also pass the print rule, and for a copy,
  // updateDocVariablesBeforeCopy.
  if (calculated->GetFieldTypeName() == u"DOCVARIABLE") {
    if (!DocumentVariablesMayUpdate(pieceTable, updateType)) return std::nullopt;
    if (updateType == UpdateFieldOperationType::Copy && !model.FieldOptions().updateDocVariablesBeforeCopy)
      return std::nullopt;
  }
  CalculatedFieldValue value = calculated->Update(pieceTable, mailMergeDataMode, field);
  return CalculateFieldResult{std::move(value), calculated->GetAllowedUpdateFieldTypes(options)};
}

void FieldCalculatorService::PrepareField(PieceTable& pieceTable, Field& field, UpdateFieldOperationType updateType) {
  // Cleared first so that a field whose preparation is skipped or fails keeps no earlier object.
  field.PreparedCalculatedField().reset();
  try {
    FieldScanner scanner(pieceTable, field);
    // Formulas and EqField codes are never prepared; CalculateField parses them when it runs.
    if (IsFormulaOrEq(scanner.Peek()->ActualKind())) return;
    // Rewinds the peek so that CreateAndParse scans the first token again.
    scanner.ResetPeek();
    auto calculated = CreateAndParse(scanner, pieceTable);
    const FieldUpdateOnLoadOptions* options = loadOptions_ ? &*loadOptions_ : nullptr;
    if (!calculated || !calculated->GetCanPrepare() || !calculated->GetAllowedUpdateFieldTypes(options).Contains(updateType))
      return;
    // Runs before the object is stored, so if it throws, the catch leaves the field with nothing
    // prepared.
    calculated->BeforeCalculateFields(pieceTable, field);
    field.PreparedCalculatedField() = std::move(calculated);
  } catch (...) {
    // The field is then calculated without preparation.
    field.PreparedCalculatedField().reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Sequence numbers

int32_t SequentialFieldCounter::CalculateCounterValue(const PieceTable& pieceTable, const std::u16string& identifier,
                                                      int32_t fieldIndex) {
  // items_ holds field index and value pairs in ascending field index, as the scan below appends
  // them, so a binary search finds a cached index.
  auto it = std::lower_bound(items_.begin(), items_.end(), fieldIndex,
                             [](const Item& item, int32_t index) { return item.fieldIndex < index; });
  if (it != items_.end() && it->fieldIndex == fieldIndex) return it->value;
  // A miss below the last cached index cannot be resumed from the end, so the cache is dropped and
  // the count starts again at field 0. Example: cached 2 and 7, asked 5.
  if (!items_.empty() && items_.back().fieldIndex > fieldIndex) items_.clear();  // asked behind the cache
  // Otherwise the count resumes after the last cached field with its value. Example: a cache
  // ending at field 4 with value 3, asked for 9, scans 5 to 9 starting from 3.
  int32_t from = items_.empty() ? 0 : items_.back().fieldIndex + 1;
  int32_t value = items_.empty() ? 0 : items_.back().value;
  const FieldCollection& fields = pieceTable.Fields();
  PieceTable& table = const_cast<PieceTable&>(pieceTable);
  for (int32_t i = from; i <= fieldIndex && i < fields.Count(); ++i) {
    FieldScanner scanner(pieceTable, *fields[i]);
    Token* first = scanner.Peek();
    // The first token is checked before a full parse, so fields other than SEQ are passed over
    // cheaply.
    if (first->ActualKind() != TokenKind::FieldType || first->Value() != u"SEQ") continue;
    scanner.ResetPeek();
    auto parsed = FieldCalculatorService::CreateAndParse(scanner, table);
    auto* sequence = dynamic_cast<SequenceField*>(parsed.get());
    if (!sequence || !sequence->HasIdentifier() || sequence->Identifier() != identifier) continue;
    // At the top of the 32-bit range the number stays there, as list numbers do.
    if (sequence->ResetValue()) value = *sequence->ResetValue();
    else if (!sequence->RepeatCurrent() && value < INT32_MAX) value += 1;
    // Every matching field is cached, not only the one asked for, so later calls can resume from
    // it.
    items_.push_back({i, value});
  }
  // With no matching SEQ up to the asked index, this is 0 or the last cached value.
  return value;
}

int32_t SequentialFieldManager::CalculateCounterValue(const PieceTable& pieceTable, const std::u16string& identifier,
                                                      int32_t fieldIndex) {
  // The first request for an identifier creates its counter, so each identifier has its own cache.
  return counters_[identifier].CalculateCounterValue(pieceTable, identifier, fieldIndex);
}

// ---------------------------------------------------------------------------------------------
// Formulas

namespace {

// Recursive descent over the formula's tokens; nesting is bounded so that a hostile code cannot
// exhaust the stack.
class FormulaEvaluator {
 public:
  FormulaEvaluator(const std::vector<FormulaToken>& tokens, const PieceTable* pieceTable)
      : tokens_(tokens), pieceTable_(pieceTable) {}

  double Evaluate() {
    // An empty expression, such as a bare "=", is reported as an unexpected end.
    if (tokens_.empty()) throw FieldFormatException(FieldFormatError::UnexpectedEndOfFormula);
    double value = Comparison();
    // A token left over after a full parse is an error: an operand start there means two operands
    // without an operator, as in "2 3".
    if (position_ < tokens_.size()) {
      const FormulaToken& token = tokens_[position_];
      if (IsOperandStart(token)) throw FieldFormatException(FieldFormatError::MissingOperator);
      throw FieldFormatException(FieldFormatError::SyntaxError, token.value);
    }
    return value;
  }

 private:
  // Power, Unary and Primary each add one level, so each pair of parentheses costs three. An
  // expression inside 65 pairs still evaluates, but 66 pairs exceed the limit.
  static constexpr int32_t kMaxDepth = 200;
  // Reading past the end gives Eof, so lookahead needs no bounds check.
  TokenKind Kind(size_t i) const { return i < tokens_.size() ? static_cast<TokenKind>(tokens_[i].kind) : TokenKind::Eof; }
  TokenKind Current() const { return Kind(position_); }
  static bool IsOperandStart(const FormulaToken& token) {
    auto kind = static_cast<TokenKind>(token.kind);
    return kind == TokenKind::Constant || kind == TokenKind::Text || kind == TokenKind::FunctionName ||
           kind == TokenKind::OpenParenthesis || kind == TokenKind::QuotedText;
  }

  struct DepthGuard {
    int32_t& depth;
    explicit DepthGuard(int32_t& d) : depth(d) {
      // Going past the depth limit is reported as a syntax error at "(".
      if (++depth > kMaxDepth) throw FieldFormatException(FieldFormatError::SyntaxError, u"(");
    }
    ~DepthGuard() { --depth; }
  };

  double Comparison() {
    double left = Additive();
    TokenKind kind = Current();
    // The comparison operators are the enum values from Eq to GreaterEq. Only one comparison is
    // taken, so in "1<2<3" the second "<" is left over and Evaluate raises.
    if (kind < TokenKind::Eq || kind > TokenKind::GreaterEq) return left;
    ++position_;
    double right = Additive();
    switch (kind) {
      // The bool becomes 1 or 0 as a double.
      case TokenKind::Eq: return left == right;
      case TokenKind::NotEq: return left != right;
      case TokenKind::Less: return left < right;
      case TokenKind::LessEq: return left <= right;
      case TokenKind::Greater: return left > right;
      default: return left >= right;
    }
  }

  double Additive() {
    double value = Term();
    // Left-associative: "8-3-2" gives 3.
    while (Current() == TokenKind::Plus || Current() == TokenKind::Minus) {
      bool plus = Current() == TokenKind::Plus;
      ++position_;
      double right = Term();
      value = plus ? value + right : value - right;
    }
    return value;
  }

  double Term() {
    double value = Power();
    while (Current() == TokenKind::Multiply || Current() == TokenKind::Divide) {
      bool multiply = Current() == TokenKind::Multiply;
      ++position_;
      double right = Power();
      // Division by exactly zero raises ZeroDivide before dividing.
      if (!multiply && right == 0) throw FieldFormatException(FieldFormatError::ZeroDivide);
      value = multiply ? value * right : value / right;
    }
    return value;
  }

  double Power() {
    DepthGuard guard(depth_);
    double base = Unary();
    if (Current() != TokenKind::Power) return base;
    ++position_;
    // Right-associative: 2^3^2 is 2^9, which is 512.
    double exponent = Power();  // right-associative
    return std::pow(base, exponent);
  }

  // Power takes its base from Unary, so a sign binds tighter than "^": "-2^2" gives 4.
  double Unary() {
    DepthGuard guard(depth_);
    if (Current() == TokenKind::Minus) {
      ++position_;
      return -Unary();
    }
    if (Current() == TokenKind::Plus) {
      ++position_;
      return Unary();
    }
    double value = Primary();
    // A trailing percent divides by 100, so "50%" gives 0.5; a second "%" directly after it
    // raises.
    if (Current() == TokenKind::Percent) {
      ++position_;
      value /= 100;
      if (Current() == TokenKind::Percent) throw FieldFormatException(FieldFormatError::SyntaxError, u"%");
    }
    return value;
  }

  double Primary() {
    DepthGuard guard(depth_);
    if (position_ >= tokens_.size()) throw FieldFormatException(FieldFormatError::UnexpectedEndOfFormula);
    const FormulaToken& token = tokens_[position_++];
    switch (static_cast<TokenKind>(token.kind)) {
      case TokenKind::Constant: return Number(token.value);
      case TokenKind::OpenParenthesis: {
        double value = Comparison();
        Expect(TokenKind::CloseParenthesis, u")");
        return value;
      }
      case TokenKind::FunctionName: return Function(token.value);
      case TokenKind::Text: return Name(token.value);
      // Quoted text and operators in operand position reach this case and raise with their own
      // text.
      default: throw FieldFormatException(FieldFormatError::SyntaxError, token.value);
    }
  }

  void Expect(TokenKind kind, std::u16string_view text) {
    if (Current() == kind) {
      ++position_;
      return;
    }
    // Running out of tokens is reported as an unexpected end, and a wrong token as a syntax error
    // naming it.
    if (position_ >= tokens_.size()) throw FieldFormatException(FieldFormatError::UnexpectedEndOfFormula);
    throw FieldFormatException(FieldFormatError::SyntaxError, tokens_[position_].value);
  }

  double Number(const std::u16string& text) const {
    auto value = CalculatedFieldBase::TryParseNumber(text);
    if (!value) throw FieldFormatException(FieldFormatError::SyntaxError, text);
    return *value;
  }

  // A bookmark's text read as a number, or TRUE and FALSE.
  double Name(const std::u16string& name) const {
    // TRUE and FALSE match in any case, but the bookmark is looked up by the name as written.
    std::u16string upper = AsciiUpper(name);
    if (upper == u"TRUE") return 1;
    if (upper == u"FALSE") return 0;
    if (pieceTable_) {
      if (const Bookmark* bookmark = pieceTable_->Bookmarks().FindByName(name)) {
        std::u16string text = pieceTable_->GetPlainText(bookmark->NormalizedStart(), bookmark->NormalizedEnd());
        auto value = CalculatedFieldBase::TryParseNumber(text);
        // Bookmark text that does not parse as a number counts as 0.
        return value.value_or(0);
      }
    }
    // An unknown name, or any name other than TRUE or FALSE without a piece table, raises.
    throw FieldFormatException(FieldFormatError::SyntaxError, name);
  }

  double Function(const std::u16string& name) {
    std::u16string upper = AsciiUpper(name);
    // Each argument is a full comparison, and arguments are split by the list separator; empty
    // parentheses give no arguments.
    Expect(TokenKind::OpenParenthesis, u"(");
    std::vector<double> args;
    if (Current() != TokenKind::CloseParenthesis) {
      args.push_back(Comparison());
      while (Current() == TokenKind::ListSeparator) {
        ++position_;
        args.push_back(Comparison());
      }
    }
    Expect(TokenKind::CloseParenthesis, u")");
    // The count must match exactly, or a syntax error names the function.
    auto need = [&](size_t count) {
      if (args.size() != count) throw FieldFormatException(FieldFormatError::SyntaxError, name);
    };
    auto needSome = [&] {
      if (args.empty()) throw FieldFormatException(FieldFormatError::SyntaxError, name);
    };
    // The comma operator runs need first, so a wrong count raises before args[0] is read.
    if (upper == u"ABS") return need(1), std::fabs(args[0]);
    // Truncates toward zero: INT(-2.7) gives -2.
    if (upper == u"INT") return need(1), std::trunc(args[0]);
    if (upper == u"SIGN") return need(1), static_cast<double>((args[0] > 0) - (args[0] < 0));
    if (upper == u"NOT") return need(1), static_cast<double>(args[0] == 0);
    if (upper == u"TRUE") return need(0), 1.0;
    if (upper == u"FALSE") return need(0), 0.0;
    if (upper == u"DEFINED") return need(1), 1.0;
    if (upper == u"AND") return need(2), static_cast<double>(args[0] != 0 && args[1] != 0);
    if (upper == u"OR") return need(2), static_cast<double>(args[0] != 0 || args[1] != 0);
    if (upper == u"IF") return need(3), (args[0] != 0 ? args[1] : args[2]);
    if (upper == u"MOD") {
      need(2);
      if (args[1] == 0) throw FieldFormatException(FieldFormatError::ZeroDivide);
      return std::fmod(args[0], args[1]);
    }
    if (upper == u"ROUND") {
      need(2);
      // The digit count is clamped to -15 to 15, and negative counts round to tens, hundreds and
      // so on. Example: ROUND(1234.5,-2) scales to 12.345, rounds to 12 and gives 1200.
      double scale = std::pow(10.0, std::clamp(args[1], -15.0, 15.0));
      return std::round(args[0] * scale) / scale;
    }
    // COUNT takes any number of arguments, including none.
    if (upper == u"COUNT") return static_cast<double>(args.size());
    if (upper == u"SUM" || upper == u"AVERAGE" || upper == u"PRODUCT" || upper == u"MAX" || upper == u"MIN") {
      needSome();
      // PRODUCT starts at 1, MAX and MIN start at their first argument, and SUM and AVERAGE start
      // at 0. Example: AVERAGE(2,4,9) sums to 15 and gives 5.
      double result = upper == u"PRODUCT" ? 1 : (upper == u"MAX" || upper == u"MIN" ? args[0] : 0);
      for (double a : args) {
        if (upper == u"SUM" || upper == u"AVERAGE") result += a;
        else if (upper == u"PRODUCT") result *= a;
        else if (upper == u"MAX") result = std::max(result, a);
        else result = std::min(result, a);
      }
      return upper == u"AVERAGE" ? result / static_cast<double>(args.size()) : result;
    }
    throw FieldFormatException(FieldFormatError::SyntaxError, name);
  }

  // Held by reference; the evaluator lives only inside FormulaField::Evaluate, while the field's
  // own vector is alive.
  const std::vector<FormulaToken>& tokens_;
  const PieceTable* pieceTable_;
  size_t position_ = 0;
  int32_t depth_ = 0;
};

}  // namespace

void FormulaField::SetExpression(std::vector<FormulaToken> tokens) { tokens_ = std::move(tokens); }

double FormulaField::Evaluate(const PieceTable* pieceTable) const {
  // A field marked too long raises before any token is read.
  if (tooLong_) throw FieldFormatException(FieldFormatError::FormulaTooLong);
  return FormulaEvaluator(tokens_, pieceTable).Evaluate();
}

CalculatedFieldValue FormulaField::GetCalculatedValueCore(PieceTable& pieceTable, MailMergeDataMode, Field&) {
  try {
    double value = Evaluate(&pieceTable);
    // A NaN or infinite result, such as 0^-1 from pow, is reported as ZeroDivide.
    if (std::isnan(value) || std::isinf(value)) throw FieldFormatException(FieldFormatError::ZeroDivide);
    return CalculatedFieldValue(FieldRawValue(value));
  } catch (const FieldFormatException& error) {
    // The reader sees why the formula has no value, in place of it.
    return CalculatedFieldValue(platform::Utf8ToUtf16(error.what()));
  }
}

}  // namespace zeda
