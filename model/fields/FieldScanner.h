// Reading a field's code: an iterator over the code's characters that sees the results of nested
// fields instead of their codes, the tokens the code is cut into, and the scanner that cuts them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "model/core/Types.h"

namespace zeda {

class Field;
class PieceTable;

enum class TokenKind : uint8_t {
  Eof = 0,
  Eq = 1,  // "=" at the start of a code (formula), or "=" inside a formula
  NotEq = 2,
  Less = 3,
  LessEq = 4,
  Greater = 5,
  GreaterEq = 6,
  Plus = 7,
  Minus = 8,
  Multiply = 9,
  Divide = 10,
  Power = 11,
  OpenParenthesis = 12,
  CloseParenthesis = 13,
  FieldType = 14,
  DocumentInformation = 15,
  DocumentProperty = 16,
  DocProperty = 17,
  FileInformation = 18,
  EqField = 19,
  DateAndTimeFormattingSwitch = 20,
  GeneralFormattingSwitch = 21,
  NumericFormattingSwitch = 22,
  CommonStringFormatSwitch = 23,
  Text = 24,
  QuotedText = 25,
  FieldSpecificSwitch = 26,
  Constant = 27,
  Percent = 28,
  ListSeparator = 29,
  FunctionName = 30,
  NestedField = 31,
  Invalid = 255,
};

inline bool IsSwitchToken(TokenKind kind) noexcept {
  auto k = static_cast<uint8_t>(kind);
  return (k >= 20 && k <= 23) || kind == TokenKind::FieldSpecificSwitch;
}

class IToken {
 public:
  virtual ~IToken() = default;
  virtual TokenKind ActualKind() const noexcept = 0;
  virtual DocumentLogPosition Position() const noexcept = 0;
  virtual int32_t Length() const noexcept = 0;
  virtual const std::u16string& Value() const noexcept = 0;
};

class Token final : public IToken {
 public:
  Token(TokenKind kind, DocumentLogPosition position, int32_t length, std::u16string value)
      : kind_(kind), position_(position), length_(length), value_(std::move(value)) {}
  TokenKind ActualKind() const noexcept override { return kind_; }
  DocumentLogPosition Position() const noexcept override { return position_; }
  // From the first character to just after the last, nested field results included.
  int32_t Length() const noexcept override { return length_; }
  const std::u16string& Value() const noexcept override { return value_; }
  Token* Next() const noexcept { return next_; }
  void SetNext(Token* next) noexcept { next_ = next; }

 private:
  TokenKind kind_;
  DocumentLogPosition position_;
  int32_t length_;
  std::u16string value_;
  Token* next_ = nullptr;
};

// Walks the code of one field character by character. Nested field codes are stepped over and
// their result marks ignored, so nested fields contribute their results.
class DocumentFieldIterator {
 public:
  DocumentFieldIterator(const PieceTable& pieceTable, const Field& field);

  bool IsEnd() const noexcept { return runIndex_ >= lastRunIndex_; }
  // 0 at the end.
  char16_t PeekNextChar() const noexcept { return IsEnd() ? u'\0' : current_; }
  char16_t ReadNextChar() noexcept {
    char16_t ch = PeekNextChar();
    AdvanceNextChar();
    return ch;
  }
  void AdvanceNextChar(bool skipNestedFields = true) noexcept;
  // The log position of the character PeekNextChar answers (the code end mark's at the end).
  DocumentLogPosition CurrentLogPosition() const noexcept { return logPosition_; }
  bool IsFieldCodeStart() const noexcept;
  bool IsFieldCodeEnd() const noexcept;
  bool IsFieldEnd() const noexcept;
  int32_t NestedLevel() const noexcept { return nestedLevel_; }

 private:
  // Settles on a character: leaves exhausted runs and steps over nested codes and result marks.
  void Settle(bool skipNestedFields) noexcept;

  const PieceTable& pieceTable_;
  RunIndex runIndex_;
  RunIndex lastRunIndex_;
  int32_t offset_ = 0;
  DocumentLogPosition runStart_ = 0;
  DocumentLogPosition logPosition_ = 0;
  char16_t current_ = 0;
  int32_t nestedLevel_ = 0;
};

enum class ScannerStateType : uint8_t { Simple = 0, Expression = 1, Instructions = 2, EqSwitches = 3, EqInstructions = 4 };

class FieldScanner;

// One way of reading the next token; the scanner switches states by the tokens read.
class ScannerStateBase {
 public:
  virtual ~ScannerStateBase() = default;
  virtual ScannerStateType Type() const noexcept = 0;
  virtual Token* ReadToken(FieldScanner& scanner) const = 0;
  virtual ScannerStateType NextState(TokenKind kind) const noexcept = 0;
};

class FieldScanner {
 public:
  FieldScanner(const PieceTable& pieceTable, const Field& field, bool supportFieldCommonStringFormat = false);
  // The same over a code given as text (tests, tools); positions count from 0.
  explicit FieldScanner(std::u16string_view code);
  ~FieldScanner();
  FieldScanner(const FieldScanner&) = delete;
  FieldScanner& operator=(const FieldScanner&) = delete;

  // Consumes the next token; the peek cursor returns to it.
  Token* Scan();
  // Looks one token further each call.
  Token* Peek();
  void ResetPeek() noexcept { currentPeekToken_ = currentScanToken_; }

  char16_t DecimalSeparator() const noexcept { return decimalSeparator_; }
  char16_t SeparatorChar() const noexcept { return separatorChar_; }
  int32_t MaxFieldSwitchLength() const noexcept { return maxFieldSwitchLength_; }
  bool EnableFieldNames() const noexcept { return enableFieldNames_; }
  bool SupportFieldCommonStringFormat() const noexcept { return supportFieldCommonStringFormat_; }

  // For the states.
  char16_t PeekChar() const noexcept;
  char16_t ReadChar() noexcept;
  bool AtEnd() const noexcept;
  DocumentLogPosition Position() const noexcept;
  // Characters from the position to the end of the code, nested fields' codes and results included:
  // an upper bound on what is left to read, known without reading it.
  int64_t RemainingLength() const noexcept;
  // The position just after the last character consumed.
  DocumentLogPosition LastEnd() const noexcept { return lastEnd_; }
  Token* MakeToken(TokenKind kind, DocumentLogPosition start, std::u16string value);
  Token* ReadSwitch(DocumentLogPosition start);
  void SkipWhiteSpace() noexcept;

  static bool IsWhiteSpace(char16_t ch) noexcept;
  // The token kind of a keyword (upper case), Invalid when it is none.
  static TokenKind LookupKeyword(std::u16string_view upperWord);

 private:
  Token* ProduceToken();
  void Init();

  std::unique_ptr<DocumentFieldIterator> iterator_;
  std::u16string text_;  // the code when scanning text
  DocumentLogPosition codeEnd_ = 0;  // the code end mark's position, when scanning a field
  size_t textIndex_ = 0;
  const ScannerStateBase* state_ = nullptr;
  char16_t decimalSeparator_ = u'.';
  char16_t separatorChar_ = u',';
  int32_t maxFieldSwitchLength_ = 2;
  bool enableFieldNames_ = false;
  bool supportFieldCommonStringFormat_ = false;
  std::deque<Token> tokens_;
  Token* currentScanToken_ = nullptr;  // the last token consumed
  Token* currentPeekToken_ = nullptr;  // the last token peeked
  bool ended_ = false;
  DocumentLogPosition lastEnd_ = 0;
};

}  // namespace zeda
