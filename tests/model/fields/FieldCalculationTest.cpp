/*
 * Tests field handling from start to finish: the scanner that cuts field codes into tokens, how
 * switches are parsed, how each field type is calculated, and the updater that writes results into
 * the piece table under undo. FieldDoc builds a document from field markup with a fixed clock and
 * the invariant culture installed, so dates and number formats come out the same on every machine.
 * ExpectResults puts each code in a document of its own, updates every field and checks the result
 * text, the piece table's integrity and that the field is not left in code view. Later tests cover
 * updates with undo and redo, locking, updates on load, merge formatting, and random or very deep
 * codes, checking that the document always stays consistent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "model/fields/CalculatedFields.h"
#include "model/fields/DocumentVariables.h"
#include "model/fields/FieldCalculatorService.h"
#include "model/fields/FieldScanner.h"
#include "model/fields/FieldServices.h"
#include "model/fields/FieldUpdater.h"
#include "platform/Culture.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/model/fields/FieldMarkup.h"

namespace zeda {
namespace {

using modeltest::Utf8;

// A document with fields built from markup (see FieldMarkup.h), at a fixed moment and culture.
struct FieldDoc {
  // Members are initialised in declaration order, so pt reads the main piece table of a model that
  // is already built. The culture stays in force for the whole life of the FieldDoc, so every
  // calculation in a test sees the invariant conventions.
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  platform::ScopedCulture culture{platform::CultureInfo::Invariant()};

  // The fixed date-time service is registered before the markup is loaded, so an update run during
  // loading (updateOnLoad) already reads the fixed moment.
  explicit FieldDoc(std::u16string_view markup, bool updateOnLoad = false) {
    // Thursday 5 March 2026, 14:07:09.
    model.Services().AddService<platform::IDateTimeService>(
        std::make_shared<platform::FixedDateTimeService>(platform::DateTimeValue{2026, 3, 5, 14, 7, 9, 0}));
    modeltest::LoadFieldMarkup(model, markup, updateOnLoad);
  }

  // Indexes all fields, nested ones included, in the piece table's field order, unlike Top, which
  // skips fields that have a parent.
  Field* FieldAt(int32_t index) { return pt->Fields()[index]; }
  // The outermost fields in document order.
  Field* Top(int32_t n) {
    int32_t seen = 0;
    for (int32_t i = 0; i < pt->Fields().Count(); ++i)
      if (!pt->Fields()[i]->Parent() && seen++ == n) return pt->Fields()[i];
    return nullptr;
  }
  std::u16string Result(const Field& field) {
    // The result begins one position after the log position of the run at the code's end index,
    // and its length is the one the piece table reports. For "{= 6 * 7|old}" this reads "old"
    // before an update and "42" after it.
    DocumentLogPosition start = pt->GetRunLogPosition(field.Code().end) + 1;
    return pt->GetText(start, start + pt->GetFieldResultLength(field));
  }
  std::u16string Text() { return pt->GetText(0, pt->GetDocumentEndLogPosition()); }
  // A Normal update runs the updater over every field in the main piece table. Under this type a
  // locked field keeps its result (see LockedFields).
  void UpdateAll() { pt->GetFieldUpdater().UpdateFields(UpdateFieldOperationType::Normal); }
};

// --- Scanning ------------------------------------------------------------------------------------

std::string Tokens(std::u16string_view code) {
  // Each token is written as its kind's numeric value, then ":" and its text when it has text,
  // with a space between tokens; the end token closes the string, so a blank code gives "0". The
  // guard stops after 100 scans in case the end token never comes.
  FieldScanner scanner(code);
  std::string out;
  for (int guard = 0; guard < 100; ++guard) {
    Token* token = scanner.Scan();
    out += std::to_string(static_cast<int>(token->ActualKind()));
    if (!token->Value().empty()) out += ":" + Utf8(token->Value());
    if (token->ActualKind() == TokenKind::Eof) break;
    out += " ";
  }
  return out;
}

TEST(FieldScanner, CutsCodesIntoTokens) {
  struct Case {
    std::u16string code;
    std::string tokens;
  };
  // The expected strings show that field keywords come back in upper case and switches in lower
  // case ("\\L" becomes "\\l"). A switch letter run "\\abc" splits into "\\ab" and the word "c",
  // and "\\r10" splits into a switch and its argument. An unclosed quote still yields its text,
  // and an unknown keyword gets a kind of its own.
  const Case cases[] = {
      {u"DATE \\@ \"dd.MM.yyyy\"", "14:DATE 20:\\@ 25:dd.MM.yyyy 0"},
      {u"hyperlink \"x\" \\L \"y\"", "14:HYPERLINK 25:x 26:\\l 25:y 0"},
      {u"SEQ a \\abc", "14:SEQ 24:a 26:\\ab 24:c 0"},
      {u"SEQ a \\r10\\c", "14:SEQ 24:a 26:\\r 24:10 26:\\c 0"},
      {u"=2+3*(4-1)", "1:= 27:2 7:+ 27:3 9:* 12:( 27:4 8:- 27:1 13:) 0"},
      {u"= a<=b <> c>=1.5%", "1:= 24:a 4:<= 24:b 2:<> 24:c 6:>= 27:1.5 28:% 0"},
      {u"= SUM(1,2) \\# \"0.0\"", "1:= 30:SUM 12:( 27:1 29:, 27:2 13:) 22:\\# 25:0.0 0"},
      {u"EQ \\f(1,2)", "19:EQ 26:\\f 12:( 24:1 29:, 24:2 13:) 0"},
      {u"FOO bar", "255:FOO 24:bar 0"},
      {u"AUTHOR", "15:AUTHOR 0"},
      {u"  ", "0"},
      {u"REF \"abc", "14:REF 25:abc 0"},
      {u"SYMBOL 65 \\$ \\!", "14:SYMBOL 24:65 26:\\ 24:$ 26:\\! 0"},
  };
  // Streaming the code makes a failing case name its field code in the output.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.code), c.tokens) << Utf8(c.code);
}

TEST(FieldScanner, PeekLooksAheadAndScanReusesPeekedTokens) {
  FieldScanner scanner(u"IF a b");
  // Peek moves a look-ahead cursor without consuming anything: two peeks return the first and then
  // the second token, and the next Scan still returns the first.
  EXPECT_EQ(scanner.Peek()->Value(), u"IF");
  EXPECT_EQ(scanner.Peek()->Value(), u"a");
  Token* first = scanner.Scan();
  EXPECT_EQ(first->Value(), u"IF");
  // After a Scan, peeking starts again from the token after the one scanned. Tokens are linked, so
  // Next() of the scanned token is the very object Peek returns.
  EXPECT_EQ(scanner.Peek(), first->Next());
  EXPECT_EQ(scanner.Scan()->Value(), u"a");
  EXPECT_EQ(scanner.Scan()->Value(), u"b");
  Token* end = scanner.Scan();
  EXPECT_EQ(end->ActualKind(), TokenKind::Eof);
  EXPECT_EQ(scanner.Scan(), end);  // the end repeats
}

// Nested fields contribute their results, never their codes, and argument intervals cover them.
TEST(FieldScanner, SeesNestedResultsInPlaceOfCodes) {
  // The nested QUOTE field holds the stored result "yyyy" inside the outer picture. Its code
  // "QUOTE yy" must not appear in the scanned picture.
  FieldDoc d(u"{DATE \\@ \"{QUOTE yy|yyyy}-MM\"|old}");
  Field* outer = d.Top(0);
  // Scanning a field inside the piece table, rather than a bare string, is what puts nested
  // results in place of their codes.
  FieldScanner scanner(*d.pt, *outer);
  EXPECT_EQ(scanner.Scan()->Value(), u"DATE");
  EXPECT_EQ(scanner.Scan()->Value(), u"\\@");
  Token* picture = scanner.Scan();
  EXPECT_EQ(picture->Value(), u"yyyy-MM");
  // From just after the opening quote to the closing one: the nested field lies inside.
  EXPECT_EQ(d.pt->GetText(picture->Position(), picture->Position() + picture->Length()), u"{QUOTE yy}yyyy\u203A-MM");
}

// --- Instructions ------------------------------------------------------------------------------

TEST(FieldInstructions, SwitchRules) {
  FieldDoc d(u"{HYPERLINK \"http://a\" \\l \\o \"tip\"|x}{TOC \\n \\o \"1-3\"|y}{DATE \\@ \"d\" \\@ \"M\" \\* Upper \\* MERGEFORMAT|z}");
  FieldCalculatorService service;
  // Each parsed field is checked with ASSERT_TRUE before its switches are read, so a parse that
  // yields nothing stops the test instead of being dereferenced.
  auto link = service.ParseField(*d.pt, *d.Top(0));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Switches().GetArgumentAsString(0), u"http://a");
  EXPECT_FALSE(link->Switches().GetBool(u"l"));  // followed by a switch: dropped
  EXPECT_EQ(link->Switches().GetString(u"o"), u"tip");
  auto toc = service.ParseField(*d.pt, *d.Top(1));
  ASSERT_TRUE(toc);
  EXPECT_TRUE(toc->Switches().GetBool(u"n"));  // the one switch allowed without its argument
  EXPECT_FALSE(toc->Switches().GetString(u"n"));
  EXPECT_EQ(toc->Switches().GetString(u"o"), u"1-3");
  auto date = service.ParseField(*d.pt, *d.Top(2));
  ASSERT_TRUE(date);
  EXPECT_EQ(date->DateAndTimeFormatting(), u"M");  // the last occurrence
  EXPECT_EQ(date->GeneralFormatting(), (std::vector<std::u16string>{u"Upper", u"MERGEFORMAT"}));
  EXPECT_TRUE(date->GetCharacterFormatFlag().Contains(FieldResultOption::MergeFormat));
  // With true, the interval covers the argument's quotes as well, so the text read back is
  // "\"M\"". It is the last \\@ argument, the same one DateAndTimeFormatting reports.
  auto interval = date->Switches().GetSwitchArgumentDocumentInterval(u"@", true);
  EXPECT_EQ(d.pt->GetText(interval.start, interval.start + interval.length), u"\"M\"");
}

// --- Calculation ---------------------------------------------------------------------------------

struct ResultCase {
  std::u16string code;
  std::u16string result;
};

// Each case gets its own document "{code|old}", so no case depends on an earlier one. "old" is the
// stored result, so a case that expects "old" shows the updater kept it. Setup runs after loading
// and before the update, which is where a test registers variables, services or page counts.
void ExpectResults(std::initializer_list<ResultCase> cases, const std::function<void(FieldDoc&)>& setup = {}) {
  for (const ResultCase& c : cases) {
    FieldDoc d(u"{" + c.code + u"|old}");
    if (setup) setup(d);
    d.UpdateAll();
    EXPECT_EQ(d.Result(*d.Top(0)), c.result) << Utf8(c.code);
    EXPECT_EQ(d.pt->CheckIntegrity(), "") << Utf8(c.code);
    EXPECT_FALSE(d.Top(0)->IsCodeView());
  }
}

TEST(FieldCalculation, DatesAndTimes) {
  // With the invariant culture and the fixed moment 2026-03-05 14:07:09, DATE without a picture
  // gives month/day/year and TIME gives hour:minute with AM/PM. "\\* Upper" is applied after the
  // picture.
  ExpectResults({
      {u"DATE", u"3/5/2026"},
      {u"DATE \\@ \"dddd, d MMMM yyyy\"", u"Thursday, 5 March 2026"},
      {u"DATE \\@ \"dd.MM.yy\"", u"05.03.26"},
      {u"DATE \\@ \"MMMM\" \\* Upper", u"MARCH"},
      {u"TIME", u"2:07 PM"},
      {u"TIME \\@ \"HH:mm:ss\"", u"14:07:09"},
      {u"CREATEDATE \\@ yyyy", u"2026"},
  });
}

TEST(FieldCalculation, IfComparesNumbersThenText) {
  // * and ? in a quoted right operand act as wildcards for = and <>. When the false text is left
  // out, a false comparison gives an empty result rather than keeping "old".
  ExpectResults({
      {u"IF 10 > 9 \"yes\" \"no\"", u"yes"},
      {u"IF \"10\" > \"9\" yes no", u"yes"},  // quoted numbers still compare as numbers
      {u"IF 9 >= 10 yes no", u"no"},
      {u"IF abc < abd \"t\"", u"t"},
      {u"IF abc > abd \"t\"", u""},
      {u"IF Smith = \"Sm*\" match other", u"match"},
      {u"IF Jones <> \"Sm?th\" differs same", u"differs"},
      {u"IF 1 ?? 1 yes no", u"no"},  // an unknown operator fails
  });
}

TEST(FieldCalculation, SymbolCodes) {
  ExpectResults({
      {u"SYMBOL 0x41", u"A"},
      {u"SYMBOL 65", u"A"},
      {u"SYMBOL 300", u""},
      {u"SYMBOL 300 \\u", u"\u012C"},
      {u"SYMBOL 128", u"\u20AC"},  // read as Windows-1252
      {u"SYMBOL 0x81", u""},       // a byte that code page does not define
      {u"SYMBOL 99999999999999999999", u""},
      {u"SYMBOL x", u""},
  });
}

TEST(FieldCalculation, FormulasAndTheirErrors) {
  // Power groups to the right (2 ^ (3 ^ 2) = 512), and negation binds before power ((-2) ^ 2 = 4).
  // A comparison gives 1 when true. Errors are written into the result as text, either as a
  // message starting with "!" or as "Syntax Error, x." naming the token.
  ExpectResults({
      {u"= 2 + 3 * 4", u"14"},
      {u"= (2 + 3) * 4", u"20"},
      {u"= 2 ^ 3 ^ 2", u"512"},
      {u"= -2 ^ 2", u"4"},
      {u"= 50%", u"0.5"},
      {u"= 10 / 4 \\# \"0.00\"", u"2.50"},
      {u"= SUM(1,2,3) + MAX(4,9) + ROUND(2.567,1)", u"17.6"},
      {u"= 3 > 2", u"1"},
      {u"= 1/0", u"!Zero divide."},
      {u"= MOD(5,0)", u"!Zero divide."},
      {u"= 2 3", u"!Missing operator."},
      {u"= (1+2", u"!Unexpected end of formula."},
      {u"= 1 +", u"!Unexpected end of formula."},
      {u"=", u"!Unexpected end of formula."},
      {u"= 1 )", u"Syntax Error, )."},
      {u"= nosuchname", u"Syntax Error, nosuchname."},
      {u"= 1e999999", u"!Missing operator."},  // "e999999" is a second operand
  });
}

// The longest formula still evaluates; one character more is answered with an error, not read.
TEST(FieldCalculation, FormulaLengthIsBounded) {
  // Appends "+1" for as long as the text after its first character still fits within kMaxLength,
  // and terms counts the 1s. If kMaxLength were 6, "= 1" would grow to "= 1+1" and then "= 1+1+1"
  // (6 characters after "="), with terms = 3 and the result "3".
  std::u16string longest = u"= 1";
  int32_t terms = 1;
  for (; static_cast<int64_t>(longest.size()) + 1 <= FormulaField::kMaxLength; ++terms) longest += u"+1";
  // The equality assertion needs the loop to land exactly on the bound. Otherwise the "one
  // character more" case below would not sit just past it.
  ASSERT_EQ(static_cast<int64_t>(longest.size()) - 1, FormulaField::kMaxLength);
  const std::string count = std::to_string(terms);
  // Going past the bound by one digit, or by one term followed by a numeric picture, both replace
  // the result with the error text instead of formatting it.
  ExpectResults({
      {longest, std::u16string(count.begin(), count.end())},
      {longest + u"1", u"!Formula too long."},
      {longest + u"+1 \\# \"0\"", u"!Formula too long."},
  });
}

TEST(FieldCalculation, OtherTypes) {
  // DOCVARIABLE reads names added to the model's variable collection. An unknown name gives an
  // empty result instead of keeping "old".
  ExpectResults({{u"DOCVARIABLE who", u"Ada"}, {u"DOCVARIABLE nobody", u""}},
                [](FieldDoc& d) { d.model.Variables().Add(u"who", std::u16string(u"Ada")); });
  // With no layout, NUMPAGES takes the page count from the extended properties: 12 in lower roman
  // is "xii".
  ExpectResults({{u"NUMPAGES \\* roman", u"xii"}}, [](FieldDoc& d) { d.model.ExtendedProperties().pages = 12; });
  // A SEQ with no identifier writes the minimum 32-bit integer as its result. The cases after it
  // show that every \\* keyword is applied to a formula's number.
  ExpectResults({
      {u"MERGEFIELD Name", u"<<MERGEFIELD>>"},  // no data source bound
      {u"SEQ", u"-2147483648"},
      {u"NUMPAGES", u"old"},  // no layout and no stored page count: the stored result stays
      {u"TC \"Entry\" \\l 2", u""},
      {u"EQ \\f(1,2)", u""},
      {u"FOO bar", u"old"},         // not a calculated type: the result stays
      {u"QUOTE \"x\"", u"old"},
      {u"", u"old"},
      {u"DATE \\@ \"'unclosed\"", u"old"},  // a formatting error keeps the old result
      {u"DATE \\* nosuchkeyword", u"old"},
      {u"= 5 \\* roman", u"v"},
      {u"= 14 \\* ROMAN", u"XIV"},
      {u"= 3 \\* Ordinal", u"3rd"},
      {u"= 5 \\* roman \\* Upper", u"V"},  // every "\*" applies, in order
  });
}

// A data source of one record: Name = "Ada", Empty = "".
class OneRecord final : public IFieldDataService {
 public:
  // Bound mode is reported unconditionally, so merge fields are asked of this service. An empty
  // optional means the name is not a column, which MERGEFIELD Missing shows as an empty result.
  bool BoundMode() const override { return true; }
  std::optional<FieldRawValue> GetFieldValue(const std::u16string& name, bool, MailMergeDataMode, const PieceTable&,
                                             const Field&) override {
    if (name == u"Name") return FieldRawValue(std::u16string(u"Ada"));
    if (name == u"Empty") return FieldRawValue(std::u16string());
    return std::nullopt;
  }
};

TEST(FieldCalculation, MergeFieldsAndVariablesFromTheirSources) {
  // bind returns a setup that registers the one-record service and then sets the merge mode. With
  // None the field shows its own name in chevrons even though data is bound; with ViewMergedData
  // it reads the record.
  auto bind = [](MailMergeDataMode mode) {
    return [mode](FieldDoc& d) {
      d.model.Services().AddService<IFieldDataService>(std::make_shared<OneRecord>());
      d.model.SetMailMergeDataMode(mode);
    };
  };
  ExpectResults({{u"MERGEFIELD Name", u"<<Name>>"}}, bind(MailMergeDataMode::None));
  // \\b text goes before the value and \\f text after it. Both are left out when the value is
  // empty, so "Empty" with a \\b prefix gives "".
  ExpectResults({{u"MERGEFIELD Name \\b \"Dear \" \\f \"!\"", u"Dear Ada!"},
                 {u"MERGEFIELD Empty \\b \"Dear \"", u""},
                 {u"MERGEFIELD Missing", u""},
                 {u"MERGEFIELD Name \\* Upper", u"ADA"}},
                bind(MailMergeDataMode::ViewMergedData));
  // A handler of the variable event answers before the stored values; its arguments are the words
  // after the name.
  ExpectResults({{u"DOCVARIABLE sum 2 3", u"5"}, {u"DOCVARIABLE stored", u"kept"}}, [](FieldDoc& d) {
    d.model.Variables().Add(u"stored", std::u16string(u"kept"));
    // Returning early for any other name or argument count leaves handled false. "stored"
    // therefore falls through to the collection's value "kept".
    d.model.onCalculateDocumentVariable_.Add([](CalculateDocumentVariableEventArgs& args) {
      if (args.variableName != u"sum" || args.arguments.size() != 2) return;
      args.value = static_cast<int64_t>(std::stoi(Utf8(args.arguments[0])) + std::stoi(Utf8(args.arguments[1])));
      args.handled = true;
    });
  });
  DocumentVariableCollection variables;
  // Setting a value for a name that was never added throws EngineException.
  EXPECT_THROW(variables.SetVariableValue(u"nope", std::u16string(u"x")), EngineException);
}

TEST(FieldCalculation, NestedFieldsAreCalculatedInsideOut) {
  // Calculated from the inside out, the QUOTE result "yyyy" becomes part of the outer picture,
  // giving "2026-03". The = field's result "2" is what IF compares with 2.
  FieldDoc d(u"{DATE \\@ \"{QUOTE yy|yyyy}-MM\"|old} {IF {= 1 + 1|x} = 2 \"two\" \"other\"|old}");
  d.UpdateAll();
  EXPECT_EQ(d.Result(*d.Top(0)), u"2026-03");
  EXPECT_EQ(d.Result(*d.Top(1)), u"two");
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

TEST(FieldCalculation, LockedFields) {
  FieldDoc d(u"{DATE|kept}{SHAPE|shape}");
  d.Top(0)->SetLocked(true);
  d.Top(1)->SetLocked(true);
  d.UpdateAll();
  EXPECT_EQ(d.Result(*d.Top(0)), u"kept");
  FieldCalculatorService service;
  // A locked field answers "keep" for a normal update only; a locked SHAPE is still calculated,
  // so it answers for a load.
  auto date = service.CalculateField(*d.pt, *d.Top(0), UpdateFieldOperationType::Normal, MailMergeDataMode::None);
  ASSERT_TRUE(date);
  EXPECT_TRUE(date->value.Options().Contains(FieldResultOption::KeepOldResult));
  // updateType records the kind of operation the result belongs to, here the Normal type that was
  // passed in.
  EXPECT_EQ(date->updateType, (UpdateFieldOperationTypes{UpdateFieldOperationType::Normal}));
  auto shape = service.CalculateField(*d.pt, *d.Top(1), UpdateFieldOperationType::Load, MailMergeDataMode::None);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->updateType, (UpdateFieldOperationTypes{UpdateFieldOperationType::Load}));
}

TEST(FieldCalculation, SequenceNumbers) {
  // Counters are kept per identifier: "tab" starts its own at 1. "\\r 10" resets to 10, "\\c"
  // repeats the current number (11), and "\\r x" with a non-number resets nothing, so the count
  // goes on to 12. "\\h" gives an empty result.
  FieldDoc d(u"{SEQ fig|}{SEQ fig|}{SEQ tab|}{SEQ fig \\r 10|}{SEQ fig|}{SEQ fig \\c|}{SEQ fig \\r x|}{SEQ fig \\h|}");
  d.UpdateAll();
  std::vector<std::u16string> results;
  for (int i = 0; i < 8; ++i) results.push_back(d.Result(*d.Top(i)));
  EXPECT_EQ(results, (std::vector<std::u16string>{u"1", u"2", u"1", u"10", u"11", u"11", u"12", u""}));
}

TEST(FieldUpdate, UndoRestoresResultsAndRedoReappliesThem) {
  // The = field computes 42 and the SYMBOL field replaces its result with one symbol run.
  // Structure snapshots the piece table, so undo must restore the exact shape from before the
  // update and redo the exact shape from after it.
  FieldDoc d(u"a{= 6 * 7|old}b{SYMBOL 65 \\f Symbol \\s 12|s}c");
  const std::string before = modeltest::Structure(*d.pt);
  d.UpdateAll();
  EXPECT_EQ(d.Result(*d.Top(0)), u"42");
  // An update is an edit: it sets Modified and leaves a step to undo.
  EXPECT_TRUE(d.model.Modified());
  const std::string after = modeltest::Structure(*d.pt);
  d.model.Undo();
  EXPECT_EQ(modeltest::Structure(*d.pt), before);
  EXPECT_EQ(d.Result(*d.Top(0)), u"old");
  d.model.Redo();
  EXPECT_EQ(modeltest::Structure(*d.pt), after);
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
  // The symbol is one symbol run carrying its font and size.
  RunIndex symbol = d.Top(1)->Code().end + 1;
  ASSERT_EQ(d.pt->Runs()[symbol]->Kind(), RunKind::FieldSymbol);
  EXPECT_EQ(d.pt->Runs()[symbol]->GetFontName(), u"Symbol");
  EXPECT_EQ(d.pt->Runs()[symbol]->GetDoubleFontSize(), 24);
}

TEST(FieldUpdate, ToggleCodesAndLockLeaveTheDocumentUnmodified) {
  FieldDoc d(u"{DATE|x}");
  Field* field = d.Top(0);
  // Toggling code view and toggling the lock are both undoable, yet neither sets Modified. The two
  // undos reverse them in the opposite order.
  d.pt->ToggleFieldCodes(field);
  EXPECT_TRUE(field->IsCodeView());
  d.pt->ToggleFieldLocked(field);
  EXPECT_TRUE(field->Locked());
  EXPECT_FALSE(d.model.Modified());
  d.model.Undo();
  d.model.Undo();
  EXPECT_FALSE(field->IsCodeView());
  EXPECT_FALSE(field->Locked());
  // An update of a field shown as code shows its result again.
  d.pt->ToggleFieldCodes(field);
  d.UpdateAll();
  EXPECT_FALSE(field->IsCodeView());
}

TEST(FieldUpdate, HyperlinkKeepsItsResultAndRefreshesItsRecord) {
  // With an empty stored result, HYPERLINK writes its target as the result, while a non-empty
  // result ("Y site") stays as it is. The update also stores a hyperlink record with the target
  // and the \\o tip, and undo removes that record along with the result.
  FieldDoc d(u"{HYPERLINK \"http://x.org\" \\o \"tip\"|}{HYPERLINK \"http://y.org\"|Y site}");
  d.UpdateAll();
  EXPECT_EQ(d.Result(*d.Top(0)), u"http://x.org");
  EXPECT_EQ(d.Result(*d.Top(1)), u"Y site");
  const HyperlinkInfo* info = d.pt->GetHyperlinkInfo(d.Top(0)->Index());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->navigateUri, u"http://x.org");
  EXPECT_EQ(info->toolTip, u"tip");
  d.model.Undo();
  EXPECT_EQ(d.Result(*d.Top(0)), u"");
  EXPECT_EQ(d.pt->GetHyperlinkInfo(d.Top(0)->Index()), nullptr);
}

TEST(FieldUpdate, LoadRefreshesDatesButKeepsStoredResults) {
  // With updateOnLoad, DATE and TIME are recalculated from the fixed clock while IF and SEQ keep
  // their stored results. The update on load counts neither as a modification nor as an undoable
  // step.
  FieldDoc d(u"{DATE \\@ yyyy|1999} {IF 1 = 1 yes|stored} {SEQ a|7} {TIME \\@ HH|00}", /*updateOnLoad=*/true);
  EXPECT_EQ(d.Result(*d.Top(0)), u"2026");
  EXPECT_EQ(d.Result(*d.Top(1)), u"stored");
  EXPECT_EQ(d.Result(*d.Top(2)), u"7");
  EXPECT_EQ(d.Result(*d.Top(3)), u"14");
  EXPECT_FALSE(d.model.Modified());
  EXPECT_FALSE(d.model.History().CanUndo());
}

TEST(FieldUpdate, MergeFormatKeepsTheOldResultsFormatting) {
  FieldDoc d(u"{DOCVARIABLE v \\* MERGEFORMAT|old text}");
  d.model.Variables().Add(u"v", std::u16string(u"new words here"));
  Field* field = d.Top(0);
  DocumentLogPosition start = d.pt->GetRunLogPosition(field->Code().end) + 1;
  // The first three characters of the stored result, the word "old", are put in another font.
  d.pt->SetFont(start, 3, u"Caladea");  // "old" in another font
  d.UpdateAll();
  EXPECT_EQ(d.Result(*field), u"new words here");
  start = d.pt->GetRunLogPosition(field->Code().end) + 1;
  RunInfo first = d.pt->FindRunInfo(start, 1);
  // MERGEFORMAT maps the old formatting onto the new text by position. The first character, within
  // the three that had the other font, keeps it; position 4 lies past the old text's length and
  // does not.
  RunInfo later = d.pt->FindRunInfo(start + 4, 1);
  EXPECT_EQ(d.pt->Runs()[first.start.runIndex]->GetFontName(), u"Caladea");
  EXPECT_NE(d.pt->Runs()[later.start.runIndex]->GetFontName(), u"Caladea");
  EXPECT_EQ(d.pt->CheckIntegrity(), "");
}

// Generated and truncated codes: every update ends, leaves a sound document, and undoes cleanly.
TEST(FieldUpdate, RandomCodesNeverBreakTheDocument) {
  static const std::u16string_view kPieces[] = {
      u"DATE", u"TIME", u"IF", u"SEQ", u"SYMBOL", u"HYPERLINK", u"=", u"EQ", u"PAGE", u"NUMPAGES", u"TC",
      u"DOCVARIABLE", u"MERGEFIELD", u"SHAPE", u"TOC", u"PAGEREF", u"INCLUDEPICTURE", u"CREATEDATE", u"\\@",
      u"\\#", u"\\*", u"\\l", u"\\o", u"\\r", u"\\c", u"\\u", u"\\h", u"\\", u"\"", u"\"\"", u" ", u"  ", u"0x41",
      u"65", u"300", u"1e308", u"99999999999999999999", u"-", u"+", u"*", u"/", u"^", u"(", u")", u"%", u",",
      u"<", u">", u"=", u"<>", u"0", u"1/0", u"roman", u"MERGEFORMAT", u"dddd", u"#,##0.00", u"'", u"x", u"{", u"|",
      u"}", u"SUM(", u"yyyy", u"am/pm", u"\\!", u"\\$"};
  // A fixed seed makes the same 120 codes on every run, each made of 1 to 25 pieces. SCOPED_TRACE
  // prints the markup of a failing round. Some pieces are the markup's own brace and bar
  // characters, so a generated markup may also produce extra or cut-short fields.
  std::mt19937 random(12345);
  for (int round = 0; round < 120; ++round) {
    std::u16string markup;
    int count = 1 + static_cast<int>(random() % 25);
    markup += u"{";
    for (int i = 0; i < count; ++i) markup += kPieces[random() % std::size(kPieces)];
    markup += u"|r}";
    SCOPED_TRACE(Utf8(markup));
    FieldDoc d(markup);
    const std::string before = modeltest::Structure(*d.pt);
    d.UpdateAll();
    ASSERT_EQ(d.pt->CheckIntegrity(), "");
    d.model.Undo();
    ASSERT_EQ(modeltest::Structure(*d.pt), before);
  }
}

TEST(FieldUpdate, DeepNestingAndHugeCodesEnd) {
  std::u16string markup;
  // Builds 300 nested IF fields, each opening a quoted text whose content is the next field. It
  // also builds a formula with 5000 unclosed parentheses and one with 5000 negations. Each update
  // must finish within 20 seconds and leave a consistent document.
  for (int i = 0; i < 300; ++i) markup += u"{IF 1 = 1 \"";
  for (int i = 0; i < 300; ++i) markup += u"\"|x}";
  std::u16string formula = u"{=";
  for (int i = 0; i < 5000; ++i) formula += u"(";
  formula += u"1|x}";
  std::u16string negations = u"{=";
  for (int i = 0; i < 5000; ++i) negations += u"-";
  negations += u"1|x}";
  for (const std::u16string& m : {markup, formula, negations}) {
    FieldDoc d(m);
    auto start = std::chrono::steady_clock::now();
    d.UpdateAll();
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

}  // namespace
}  // namespace zeda
