/*
 * Cuts the code of a field into tokens. DocumentFieldIterator walks the field's code runs in the
 * piece table, stepping over each nested field's code so that the nested result's characters are
 * read in its place. FieldScanner reads characters either from that iterator or from a plain
 * string, and hands token reading to one of five stateless state objects; after each token, the
 * current state's NextState picks the next state. Quoted text is read by the scanner itself,
 * whatever the state. Tokens live in a deque linked by Next, so Scan and Peek move two cursors
 * over tokens already made and call ProduceToken only past the newest one.
 */
#include "model/fields/FieldScanner.h"

#include <algorithm>
#include <unordered_map>

#include "model/document/DocumentModel.h"
#include "model/fields/Fields.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda {

// ---------------------------------------------------------------------------------------------
// DocumentFieldIterator

DocumentFieldIterator::DocumentFieldIterator(const PieceTable& pieceTable, const Field& field)
    : pieceTable_(pieceTable), runIndex_(field.Code().start + 1), lastRunIndex_(field.Code().end) {
  // The walk begins at the run after the code start mark, at the log position one past that
  // mark's. Settle then moves onto the first readable character, passing any empty runs or a
  // nested code at the very start.
  runStart_ = pieceTable.GetRunLogPosition(field.Code().start) + 1;
  logPosition_ = runStart_;
  Settle(true);
}

bool DocumentFieldIterator::IsFieldCodeStart() const noexcept {
  return !IsEnd() && pieceTable_.Runs()[runIndex_]->Kind() == RunKind::FieldCodeStart;
}
bool DocumentFieldIterator::IsFieldCodeEnd() const noexcept {
  // Uses runIndex_ <= lastRunIndex_ instead of !IsEnd() so that it still answers true at the end,
  // where Settle leaves runIndex_ equal to lastRunIndex_, the code end mark.
  return runIndex_ <= lastRunIndex_ && pieceTable_.Runs()[runIndex_]->Kind() == RunKind::FieldCodeEnd;
}
bool DocumentFieldIterator::IsFieldEnd() const noexcept {
  return !IsEnd() && pieceTable_.Runs()[runIndex_]->Kind() == RunKind::FieldResultEnd;
}

void DocumentFieldIterator::AdvanceNextChar(bool skipNestedFields) noexcept {
  // At the end this does nothing, so repeated reads past the end keep answering 0 without moving
  // the log position.
  if (IsEnd()) return;
  ++offset_;
  ++logPosition_;
  Settle(skipNestedFields);
}

// Loops until the run at runIndex_ has a character at offset_, or the runs run out. Nested fields
// are checked only at offset_ 0, the start of a run, because marks start runs. Example: runs A,
// code start, PAGE, code end, 3, result end, B are read as A, 3, B. Mark and code lengths are
// still added to runStart_, so log positions stay document positions.
void DocumentFieldIterator::Settle(bool skipNestedFields) noexcept {
  const RunCollection& runs = pieceTable_.Runs();
  const ChunkedStringBuilder& buffer = pieceTable_.TextBuffer();
  while (runIndex_ < lastRunIndex_) {
    const TextRunBase* run = runs[runIndex_];
    if (offset_ == 0 && skipNestedFields) {
      RunKind kind = run->Kind();
      if (kind == RunKind::FieldCodeStart) {
        // Jump behind the matching code end: the nested code is not part of this code's text.
        int32_t depth = 0;
        // Counts depth from the current code start (depth becomes 1 on it), so codes nested inside
        // the nested code are passed over too, up to the matching code end.
        RunIndex r = runIndex_;
        for (; r < lastRunIndex_; ++r) {
          RunKind k = runs[r]->Kind();
          runStart_ += runs[r]->GetLength();
          if (k == RunKind::FieldCodeStart) ++depth;
          else if (k == RunKind::FieldCodeEnd && --depth == 0) break;
        }
        runIndex_ = r + 1;
        logPosition_ = runStart_;
        // Remembers that one nested result is open, so its result end mark is passed over below
        // instead of being read as a character.
        ++nestedLevel_;
        continue;
      }
      if (kind == RunKind::FieldResultEnd && nestedLevel_ > 0) {
        --nestedLevel_;
        runStart_ += run->GetLength();
        logPosition_ = runStart_;
        ++runIndex_;
        continue;
      }
    }
    if (offset_ < run->GetLength()) {
      // The character is taken from the shared text buffer at the run's start index plus the
      // offset within the run.
      current_ = buffer[run->StartIndex() + offset_];
      return;
    }
    // The run is used up or empty: its whole length moves runStart_ forward and reading resumes at
    // offset 0 of the next run.
    runStart_ += run->GetLength();
    logPosition_ = runStart_;
    offset_ = 0;
    ++runIndex_;
  }
  // Clamps the index so IsEnd holds and logPosition_ stays at the start of the last run, the code
  // end mark's position.
  runIndex_ = lastRunIndex_;
  current_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Keywords

namespace {

const std::unordered_map<std::u16string_view, TokenKind>& KeywordTable() {
  // Built once, on the first call. The map is allocated and never destroyed, so it stays usable
  // during static destruction. Its keys are views into static arrays and literals, which live as
  // long as the program. Lookups match case exactly, so words must be upper-cased first.
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::u16string_view, TokenKind>();
    static constexpr std::u16string_view kFieldTypes[] = {
        u"IF", u"COMPARE", u"CREATEDATE", u"DATE", u"EDITTIME", u"PRINTDATE", u"SAVEDATE", u"TIME",
        u"DOCVARIABLE", u"GOTOBUTTON", u"MACROBUTTON", u"PRINT", u"ADVANCE", u"SYMBOL", u"INDEX", u"RD", u"TA",
        u"TC", u"TOA", u"TOC", u"XE", u"AUTOTEXT", u"AUTOTEXTLIST", u"BIBLIOGRAPHY", u"CITATION", u"HYPERLINK",
        u"INCLUDEPICTURE", u"INCLUDETEXT", u"LINK", u"NOTEREF", u"PAGEREF", u"QUOTE", u"REF", u"STYLEREF",
        u"ADDRESSBLOCK", u"ASK", u"DATABASE", u"FILLIN", u"GREETINGLINE", u"MERGEFIELD", u"MERGEREC",
        u"MERGESEQ", u"NEXT", u"SET", u"SKIPIF", u"NEXTIF", u"AUTONUM", u"AUTONUMLGL", u"AUTONUMOUT",
        u"BARCODE", u"LISTNUM", u"PAGE", u"REVNUM", u"SECTION", u"SECTIONPAGES", u"SEQ", u"USERADDRESS",
        u"USERINITIALS", u"USERNAME", u"FORMCHECKBOX", u"FORMDROPDOWN", u"FORMTEXT"};
    static constexpr std::u16string_view kDocumentInformation[] = {u"AUTHOR",      u"COMMENTS", u"KEYWORDS",
                                                                   u"LASTSAVEDBY", u"SUBJECT",  u"TEMPLATE",
                                                                   u"TITLE"};
    static constexpr std::u16string_view kDocumentProperties[] = {
        u"BYTES", u"CATEGORY", u"CHARACTERS", u"CHARACTERSWITHSPACES", u"COMPANY", u"CREATETIME",
        u"HYPERLINKBASE", u"LASTPRINTED", u"LASTSAVEDTIME", u"LINES", u"MANAGER", u"NAMEOFAPPLICATION",
        u"ODMADOCID", u"PAGES", u"PARAGRAPHS", u"REVISIONNUMBER", u"SECURITY", u"TOTALEDITINGTIME", u"WORDS"};
    static constexpr std::u16string_view kFileInformation[] = {u"FILENAME", u"FILESIZE", u"INFO",
                                                               u"NUMCHARS", u"NUMPAGES", u"NUMWORDS"};
    for (auto w : kFieldTypes) map->emplace(w, TokenKind::FieldType);
    for (auto w : kDocumentInformation) map->emplace(w, TokenKind::DocumentInformation);
    for (auto w : kDocumentProperties) map->emplace(w, TokenKind::DocumentProperty);
    map->emplace(u"DOCPROPERTY", TokenKind::DocProperty);
    for (auto w : kFileInformation) map->emplace(w, TokenKind::FileInformation);
    map->emplace(u"EQ", TokenKind::EqField);
    return map;
  }();
  return *table;
}

// Only ASCII letters are lowered; ReadSwitch lowers switch letters, which are Latin letters only.
char16_t ToLower(char16_t ch) noexcept { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }
bool IsLatinLetter(char16_t ch) noexcept { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }
bool IsDigit(char16_t ch) noexcept { return ch >= u'0' && ch <= u'9'; }

// Upper-cases the way keywords compare: Latin letters and the Latin-1 range.
std::u16string UpperCase(std::u16string text) {
  for (auto& ch : text) {
    // Example: "page" becomes "PAGE". In the Latin-1 range, 0xE0 to 0xFE except 0xF7 move down by
    // 32, so 0xE9 becomes 0xC9.
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    else if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) ch = static_cast<char16_t>(ch - 32);
  }
  return text;
}

// --- States --------------------------------------------------------------------------------------

class ScannerStateSimpleToken final : public ScannerStateBase {
 public:
  ScannerStateType Type() const noexcept override { return ScannerStateType::Simple; }
  Token* ReadToken(FieldScanner& s) const override {
    DocumentLogPosition start = s.Position();
    // A leading "=" makes the code a formula, and NextState sends the scanner into the Expression
    // state.
    if (s.PeekChar() == u'=') {
      s.ReadChar();
      return s.MakeToken(TokenKind::Eq, start, u"=");
    }
    std::u16string word;
    // The do-while reads at least one character, which is enough because ProduceToken calls here
    // only when not at the end. A word ends at white space or a backslash, so "PAGE\*" gives
    // "PAGE" and then a switch.
    do {
      word += s.ReadChar();
    } while (!s.AtEnd() && !FieldScanner::IsWhiteSpace(s.PeekChar()) && s.PeekChar() != u'\\');
    std::u16string upper = UpperCase(word);
    const TokenKind kind = FieldScanner::LookupKeyword(upper);
    // Words that are not keywords still become tokens, with kind Invalid and the upper-cased text.
    return s.MakeToken(kind, start, std::move(upper));
  }
  // The first token decides how the rest of the code is read. Quoted text arriving here also leads
  // to Instructions.
  ScannerStateType NextState(TokenKind kind) const noexcept override {
    if (kind == TokenKind::Eq) return ScannerStateType::Expression;
    if (kind == TokenKind::EqField) return ScannerStateType::EqSwitches;
    return ScannerStateType::Instructions;
  }
};

class ScannerStateInstructions final : public ScannerStateBase {
 public:
  ScannerStateType Type() const noexcept override { return ScannerStateType::Instructions; }
  Token* ReadToken(FieldScanner& s) const override {
    DocumentLogPosition start = s.Position();
    if (s.PeekChar() == u'\\') return s.ReadSwitch(start);
    std::u16string word;
    // Only white space or a backslash ends an instruction word, so quotes and operators inside a
    // word stay part of it. A quote starts quoted text only at the start of a token.
    while (!s.AtEnd() && !FieldScanner::IsWhiteSpace(s.PeekChar()) && s.PeekChar() != u'\\')
      word += s.ReadChar();
    return s.MakeToken(TokenKind::Text, start, std::move(word));
  }
  ScannerStateType NextState(TokenKind) const noexcept override { return ScannerStateType::Instructions; }
};

class ScannerStateExpression final : public ScannerStateBase {
 public:
  ScannerStateType Type() const noexcept override { return ScannerStateType::Expression; }
  Token* ReadToken(FieldScanner& s) const override {
    DocumentLogPosition start = s.Position();
    char16_t ch = s.PeekChar();
    if (ch == u'\\') return s.ReadSwitch(start);
    // Reads one character and makes a token of it. Its text is that character.
    auto single = [&](TokenKind kind) {
      std::u16string text(1, s.ReadChar());
      return s.MakeToken(kind, start, std::move(text));
    };
    switch (ch) {
      case u'(': return single(TokenKind::OpenParenthesis);
      case u')': return single(TokenKind::CloseParenthesis);
      case u'*': return single(TokenKind::Multiply);
      case u'+': return single(TokenKind::Plus);
      case u'-': return single(TokenKind::Minus);
      case u'/': return single(TokenKind::Divide);
      case u'=': return single(TokenKind::Eq);
      case u'^': return single(TokenKind::Power);
      case u'%': return single(TokenKind::Percent);
      case u'<': {
        s.ReadChar();
        // Looks one character ahead: "<=" gives LessEq, "<>" gives NotEq, and "<" alone gives
        // Less.
        if (s.PeekChar() == u'=') return s.ReadChar(), s.MakeToken(TokenKind::LessEq, start, u"<=");
        if (s.PeekChar() == u'>') return s.ReadChar(), s.MakeToken(TokenKind::NotEq, start, u"<>");
        return s.MakeToken(TokenKind::Less, start, u"<");
      }
      case u'>': {
        s.ReadChar();
        if (s.PeekChar() == u'=') return s.ReadChar(), s.MakeToken(TokenKind::GreaterEq, start, u">=");
        return s.MakeToken(TokenKind::Greater, start, u">");
      }
      default: break;
    }
    // The list separator depends on the decimal separator, so with a comma decimal, "1,5;2" reads
    // as 1,5 then a separator then 2.
    if (ch == s.SeparatorChar()) return single(TokenKind::ListSeparator);
    if (IsDigit(ch) || ch == s.DecimalSeparator()) {
      std::u16string number;
      while (!s.AtEnd() && (IsDigit(s.PeekChar()) || s.PeekChar() == s.DecimalSeparator())) number += s.ReadChar();
      return s.MakeToken(TokenKind::Constant, start, std::move(number));
    }
    std::u16string word;
    if (ch == u'[' && s.EnableFieldNames()) {
      // A bracketed name is read up to its matching close bracket, so "[a[b]]" is a single word.
      int32_t depth = 0;
      while (!s.AtEnd()) {
        char16_t c = s.ReadChar();
        word += c;
        if (c == u'[') ++depth;
        else if (c == u']' && --depth == 0) break;
      }
    } else {
      // In a formula, a word also stops at an operator character, so "a+b" gives a, +, b.
      while (!s.AtEnd() && !FieldScanner::IsWhiteSpace(s.PeekChar()) && !IsOperator(s, s.PeekChar()))
        word += s.ReadChar();
      if (word.empty()) word += s.ReadChar();  // a character no rule takes is a word of its own
    }
    // The white space after the word is skipped so that a following "(" can be seen. Example: "SUM
    // (1)" makes "SUM" a FunctionName; without the "(" it would be Text.
    s.SkipWhiteSpace();
    TokenKind kind = s.PeekChar() == u'(' ? TokenKind::FunctionName : TokenKind::Text;
    return s.MakeToken(kind, start, std::move(word));
  }
  ScannerStateType NextState(TokenKind kind) const noexcept override {
    // A switch ends the formula. In "= 2+3 \# 0", the tokens after "\#" are read as instructions.
    return IsSwitchToken(kind) ? ScannerStateType::Instructions : ScannerStateType::Expression;
  }

 private:
  // These are the characters that end a formula word. They include the backslash, so a switch
  // always starts a new token, and the list separator.
  static bool IsOperator(const FieldScanner& s, char16_t ch) noexcept {
    switch (ch) {
      case u'(': case u')': case u'*': case u'+': case u'-': case u'/': case u'<': case u'=': case u'>':
      case u'^': case u'%': case u'\\':
        return true;
      default: return ch == s.SeparatorChar();
    }
  }
};

class ScannerStateEqSwitches final : public ScannerStateBase {
 public:
  ScannerStateType Type() const noexcept override { return ScannerStateType::EqSwitches; }
  // Reads the switch part of an EQ field. Example: "EQ \f(1,2)" gives EqField, "\f", "(", "1",
  // ",", "2", ")". The "(" sends the scanner into EqInstructions and the ")" brings it back.
  Token* ReadToken(FieldScanner& s) const override {
    DocumentLogPosition start = s.Position();
    if (s.PeekChar() == u'(') return s.ReadChar(), s.MakeToken(TokenKind::OpenParenthesis, start, u"(");
    if (s.PeekChar() == u'\\') return s.ReadSwitch(start);
    std::u16string word;
    while (!s.AtEnd() && !FieldScanner::IsWhiteSpace(s.PeekChar())) word += s.ReadChar();
    return s.MakeToken(TokenKind::Text, start, std::move(word));
  }
  ScannerStateType NextState(TokenKind kind) const noexcept override {
    return kind == TokenKind::OpenParenthesis ? ScannerStateType::EqInstructions : ScannerStateType::EqSwitches;
  }
};

class ScannerStateEqInstructions final : public ScannerStateBase {
 public:
  ScannerStateType Type() const noexcept override { return ScannerStateType::EqInstructions; }
  Token* ReadToken(FieldScanner& s) const override {
    DocumentLogPosition start = s.Position();
    if (s.PeekChar() == u')') return s.ReadChar(), s.MakeToken(TokenKind::CloseParenthesis, start, u")");
    if (s.PeekChar() == s.SeparatorChar()) {
      std::u16string text(1, s.ReadChar());
      return s.MakeToken(TokenKind::ListSeparator, start, std::move(text));
    }
    std::u16string word;
    while (!s.AtEnd() && s.PeekChar() != u')' && s.PeekChar() != s.SeparatorChar()) word += s.ReadChar();
    return s.MakeToken(TokenKind::Text, start, std::move(word));
  }
  ScannerStateType NextState(TokenKind kind) const noexcept override {
    return kind == TokenKind::CloseParenthesis ? ScannerStateType::EqSwitches : ScannerStateType::EqInstructions;
  }
};

// Each state holds no data, so one static instance of each is shared by every scanner. Values
// outside the enum fall back to the instruction state.
const ScannerStateBase& StateOf(ScannerStateType type) {
  static const ScannerStateSimpleToken simple;
  static const ScannerStateExpression expression;
  static const ScannerStateInstructions instructions;
  static const ScannerStateEqSwitches eqSwitches;
  static const ScannerStateEqInstructions eqInstructions;
  switch (type) {
    case ScannerStateType::Simple: return simple;
    case ScannerStateType::Expression: return expression;
    case ScannerStateType::Instructions: return instructions;
    case ScannerStateType::EqSwitches: return eqSwitches;
    case ScannerStateType::EqInstructions: return eqInstructions;
  }
  return instructions;
}

}  // namespace

TokenKind FieldScanner::LookupKeyword(std::u16string_view upperWord) {
  const auto& table = KeywordTable();
  auto it = table.find(upperWord);
  return it == table.end() ? TokenKind::Invalid : it->second;
}

bool FieldScanner::IsWhiteSpace(char16_t ch) noexcept {
  // Every word loop and SkipWhiteSpace stop on exactly these characters and the ones below.
  if ((ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || ch == 0x85 || ch == 0xA0) return true;
  // The Unicode space, line and paragraph separators.
  return ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F ||
         ch == 0x205F || ch == 0x3000;
}

// ---------------------------------------------------------------------------------------------
// FieldScanner

FieldScanner::FieldScanner(const PieceTable& pieceTable, const Field& field, bool supportFieldCommonStringFormat)
    : iterator_(std::make_unique<DocumentFieldIterator>(pieceTable, field)),
      codeEnd_(pieceTable.GetRunLogPosition(field.Code().end)),
      supportFieldCommonStringFormat_(supportFieldCommonStringFormat) {
  // This must come before Init, which derives the list separator from the decimal separator.
  // Without a document model the separator stays '.'.
  if (const DocumentModel* model = pieceTable.GetDocumentModel()) decimalSeparator_ = model->NumberDecimalSeparator();
  Init();
}

FieldScanner::FieldScanner(std::u16string_view code) : text_(code) { Init(); }

FieldScanner::~FieldScanner() = default;

void FieldScanner::Init() {
  // Example: a decimal ',' makes ';' the list separator; any other decimal makes it ','.
  separatorChar_ = decimalSeparator_ == u',' ? u';' : u',';
  state_ = &StateOf(ScannerStateType::Simple);
  // Sets lastEnd_ to where reading starts, so a token made before any character is read has length
  // 0.
  lastEnd_ = Position();
}

char16_t FieldScanner::PeekChar() const noexcept {
  if (iterator_) return iterator_->PeekNextChar();
  // Both modes answer 0 at the end. Only AtEnd tells a real 0 character from the end.
  return textIndex_ < text_.size() ? text_[textIndex_] : u'\0';
}

char16_t FieldScanner::ReadChar() noexcept {
  if (AtEnd()) return u'\0';
  char16_t ch = PeekChar();
  // Taken before advancing because the advance may step over a nested code. Example: reading A at
  // 10 with a nested code at 11..20 leaves lastEnd_ at 11, though Position() becomes 21.
  lastEnd_ = Position() + 1;
  if (iterator_) iterator_->AdvanceNextChar();
  else ++textIndex_;
  return ch;
}

bool FieldScanner::AtEnd() const noexcept { return iterator_ ? iterator_->IsEnd() : textIndex_ >= text_.size(); }

DocumentLogPosition FieldScanner::Position() const noexcept {
  return iterator_ ? iterator_->CurrentLogPosition() : static_cast<DocumentLogPosition>(textIndex_);
}

int64_t FieldScanner::RemainingLength() const noexcept {
  // In field mode this counts from the position to the code end mark, including nested codes, and
  // never goes below 0.
  if (iterator_) return std::max<int64_t>(0, int64_t{codeEnd_} - Position());
  return static_cast<int64_t>(text_.size() - std::min(textIndex_, text_.size()));
}

void FieldScanner::SkipWhiteSpace() noexcept {
  while (!AtEnd() && IsWhiteSpace(PeekChar())) ReadChar();
}

Token* FieldScanner::MakeToken(TokenKind kind, DocumentLogPosition start, std::u16string value) {
  // A token spans from its start to just after its last consumed character. Eof gets length 1 so
  // it covers the code end mark. emplace_back on a deque keeps earlier Token addresses valid,
  // which the Next links and cursors rely on.
  int32_t length = std::max<int32_t>(lastEnd_ - start, kind == TokenKind::Eof ? 1 : 0);
  Token* token = &tokens_.emplace_back(kind, start, length, std::move(value));
  return token;
}

Token* FieldScanner::ReadSwitch(DocumentLogPosition start) {
  ReadChar();  // the backslash
  char16_t ch = PeekChar();
  auto formatting = [&](TokenKind kind) {
    // A formatting switch is the backslash plus its one mark, e.g. "\*" or "\#".
    std::u16string text{u'\\', ReadChar()};
    return MakeToken(kind, start, std::move(text));
  };
  switch (ch) {
    case u'@': return formatting(TokenKind::DateAndTimeFormattingSwitch);
    case u'*': return formatting(TokenKind::GeneralFormattingSwitch);
    case u'#': return formatting(TokenKind::NumericFormattingSwitch);
    case u'!': return formatting(TokenKind::FieldSpecificSwitch);
    case u'$':
      // "\$" is a switch of its own only when enabled. Otherwise it falls through to the letter
      // loop below, which stops at once and leaves "\" as the token.
      if (supportFieldCommonStringFormat_) return formatting(TokenKind::CommonStringFormatSwitch);
      break;
    default: break;
  }
  std::u16string name(1, u'\\');
  // At most maxFieldSwitchLength_ letters are read, lower-cased. Example with the default 2:
  // "\Hxy" gives "\hx", and "y" is left for the next token.
  while (static_cast<int32_t>(name.size()) - 1 < maxFieldSwitchLength_ && !AtEnd() && IsLatinLetter(PeekChar()))
    name += ToLower(ReadChar());
  return MakeToken(TokenKind::FieldSpecificSwitch, start, std::move(name));
}

Token* FieldScanner::ProduceToken() {
  // Once Eof has been made it is the last token, and every further call returns it.
  if (ended_) return &tokens_.back();
  SkipWhiteSpace();
  Token* token;
  if (AtEnd()) {
    DocumentLogPosition position = Position();
    lastEnd_ = position + 1;
    token = MakeToken(TokenKind::Eof, position, {});
    ended_ = true;
  } else if (PeekChar() == u'"') {
    ReadChar();
    // The interval runs from just after the opening quote to the closing one, so that a nested
    // field at either end lies wholly inside it.
    DocumentLogPosition start = lastEnd_;
    std::u16string text;
    while (!AtEnd() && PeekChar() != u'"') text += ReadChar();
    // Example: with a quote at 5, a b, and the closing quote at 9, start is 6, end is 9 and the
    // length is 3. This token is built here, not by MakeToken, because its length must not include
    // the closing quote.
    DocumentLogPosition end = AtEnd() ? lastEnd_ : Position();
    if (!AtEnd()) ReadChar();  // the closing quote
    token = &tokens_.emplace_back(TokenKind::QuotedText, start, std::max<int32_t>(end - start, 0), std::move(text));
    // The current state reacts as if it had read quoted text itself. From Simple this goes to
    // Instructions; other states keep their mode.
    state_ = &StateOf(state_->NextState(TokenKind::QuotedText));
  } else {
    token = state_->ReadToken(*this);
    state_ = &StateOf(state_->NextState(token->ActualKind()));
  }
  // Links are made as tokens are produced. The newest token's Next stays null until the next one
  // exists, and that null is how Scan and Peek know to produce more.
  if (tokens_.size() >= 2) {
    Token* previous = &tokens_[tokens_.size() - 2];
    if (previous != token) previous->SetNext(token);
  }
  return token;
}

Token* FieldScanner::Scan() {
  // Moves the scan cursor past tokens already produced by Peek before reading anything new.
  // Example: Peek, Peek make t1 and t2; Scan then returns t1, and the next Peek returns t2 without
  // producing.
  Token* next = currentScanToken_ ? currentScanToken_->Next() : (tokens_.empty() ? nullptr : &tokens_.front());
  if (!next) next = currentScanToken_ && currentScanToken_->ActualKind() == TokenKind::Eof ? currentScanToken_ : ProduceToken();
  currentScanToken_ = next;
  // Scanning resets the peek cursor, so the next Peek looks at the token after the one just
  // scanned.
  currentPeekToken_ = next;
  return next;
}

Token* FieldScanner::Peek() {
  Token* next = currentPeekToken_ ? currentPeekToken_->Next() : (tokens_.empty() ? nullptr : &tokens_.front());
  // Past Eof the cursor stays on Eof instead of producing again.
  if (!next) next = currentPeekToken_ && currentPeekToken_->ActualKind() == TokenKind::Eof ? currentPeekToken_ : ProduceToken();
  currentPeekToken_ = next;
  return next;
}

}  // namespace zeda
