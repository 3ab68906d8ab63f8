#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ModelDump.h"
#include "editing/ClipboardCommands.h"
#include "model/document/DocumentModel.h"
#include "model/history/HistoryItems.h"
#include "model/text/PieceTable.h"
#include "model/formatting/PropertyModifiers.h"
#include "model/styles/Styles.h"

namespace zeda {
namespace {

// One random edit. Its numbers are mapped onto whatever document it meets, so any subsequence of a
// sequence is still a valid sequence: that is what lets a failure shrink.
struct Op {
  enum Kind : int {
    TypeOn,
    Type,
    Paragraph,
    Delete,
    DeleteBack,
    Field,
    Bookmark,
    Paste,
    Cut,
    CopyInto,
    Case,
    CharacterFormat,
    ParagraphFormat,
    CharacterStyle,
    ParagraphStyle,
    CopyFromOther,
    Undo,
    Count
  };
  Kind kind;
  uint32_t a, b, c;
};

const char* KindName(Op::Kind k) {
  static const char* names[] = {"type-on",
                                "type",
                                "paragraph",
                                "delete",
                                "delete-back",
                                "field",
                                "bookmark",
                                "paste",
                                "cut",
                                "copy-into",
                                "case",
                                "character-format",
                                "paragraph-format",
                                "character-style",
                                "paragraph-style",
                                "copy-from-other",
                                "undo"};
  return names[k];
}

std::string Describe(const std::vector<Op>& ops) {
  std::ostringstream out;
  for (const Op& op : ops) out << "  " << KindName(op.kind) << " " << op.a << " " << op.b << " " << op.c << "\n";
  return out.str();
}

// Another document with styles and formatting of its own, for copies between documents.
const DocumentModel& OtherDocument() {
  static const std::unique_ptr<DocumentModel> other = [] {
    auto model = std::make_unique<DocumentModel>();
    PieceTable& pt = *model->MainPieceTable();
    pt.InsertPlainText(0, u"Other title\rsome bold words\rtail");
    pt.ApplyParagraphStyle(
        0, 5, model->ParagraphStyles().IndexOf(model->ParagraphStyles().GetHeadingParagraphStyle(3)));
    pt.ApplyCharacterFormatting(17, 4, RunFontBoldModifier(true));
    pt.ApplyCharacterStyle(
        22, 5, model->CharacterStyles().IndexOf(model->CharacterStyles().CreateHyperlinkStyle()), false);
    pt.ApplyParagraphFormatting(12, 3, ParagraphRightIndentModifier(400));
    pt.CreateField(3, u"OTHER", u"r");
    return model;
  }();
  return *other;
}

class Runner {
 public:
  // Runs the sequence; returns the first fault found, or nothing.
  std::optional<std::string> Run(const std::vector<Op>& ops) {
    DocumentModel model;
    PieceTable& pt = *model.MainPieceTable();
    pt.InsertPlainText(0, u"alpha beta\rgamma\rdelta epsilon zeta");
    pt.CreateField(6, u"F", u"res");
    pt.CreateBookmark(2, 9, u"start");
    // Styles to apply: two headings with their linked character styles, and a plain character style.
    model.ParagraphStyles().GetHeadingParagraphStyle(1);
    model.ParagraphStyles().GetHeadingParagraphStyle(2);
    model.CharacterStyles().CreateHyperlinkStyle();
    model.History().Clear();
    std::map<int32_t, std::string> states;  // history index -> dump of the state there
    states[-1] = cli::DumpModel(model, false);
    DocumentLogPosition typedEnd = -1;
    int32_t bookmarks = 0;
    platform::InMemoryClipboard clipboard;
    try {
      for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        const DocumentLogPosition end = pt.GetDocumentEndLogPosition();
        auto at = [&](uint32_t v) { return static_cast<DocumentLogPosition>(v % static_cast<uint32_t>(end + 1)); };
        std::u16string text(1 + op.b % 3, static_cast<char16_t>(u'a' + op.c % 26));
        DocumentLogPosition nextTypedEnd = -1;
        switch (op.kind) {
          case Op::TypeOn:
          case Op::Type: {
            DocumentLogPosition p = op.kind == Op::TypeOn && typedEnd >= 0 && typedEnd <= end ? typedEnd : at(op.a);
            pt.InsertText(p, text);
            nextTypedEnd = p + static_cast<int32_t>(text.size());
            break;
          }
          case Op::Paragraph: pt.InsertParagraph(at(op.a)); break;
          case Op::Delete: pt.DeleteContent(at(op.a), 1 + static_cast<int32_t>(op.b % 40)); break;
          case Op::DeleteBack: pt.DeleteBackContent(at(op.a), 1 + static_cast<int32_t>(op.b % 3)); break;
          case Op::Field: pt.CreateField(at(op.a), u"C" + text, op.b % 4 == 0 ? u"" : text); break;
          case Op::Bookmark: {
            DocumentLogPosition s = at(op.a);
            std::u16string name = u"b" + std::u16string(1, static_cast<char16_t>(u'A' + bookmarks % 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'a' + bookmarks / 26));
            ++bookmarks;
            if (!pt.Bookmarks().FindByName(name))
              pt.CreateBookmark(s, static_cast<int32_t>(op.b % static_cast<uint32_t>(end + 2 - s)), name);
            break;
          }
          case Op::Paste:
            CopySelection(model, {{at(op.a), static_cast<int32_t>(op.b % 30)}}, clipboard);
            PasteSelection(model, at(op.c), static_cast<int32_t>(op.c % 4), clipboard);
            break;
          case Op::Cut: CutSelection(model, {{at(op.a), static_cast<int32_t>(op.b % 12)}}, clipboard); break;
          case Op::CopyInto: {
            DocumentModelCopyOptions options;
            options.selectionRanges = {{at(op.a), static_cast<int32_t>(op.b % 25)}};
            pt.InsertDocumentModelContent(model, at(op.c), options);
            break;
          }
          case Op::Case:
            pt.ChangeCase(at(op.a), 1 + static_cast<int32_t>(op.b % 10), static_cast<CaseConversion>(op.c % 3));
            break;
          case Op::CharacterFormat: {
            const DocumentLogPosition s = at(op.a);
            const int32_t length = 1 + static_cast<int32_t>(op.b % 12);
            switch (op.c % 5) {
              case 0:
                pt.ApplyCharacterFormatting(s, length, RunFontBoldModifier(op.c % 2 == 0));
                break;
              case 1:
                pt.ApplyCharacterFormatting(s, length, RunFontItalicModifier(true));
                break;
              case 2:
                pt.ApplyCharacterFormatting(s, length, RunDoubleFontSizeModifier(20 + 2 * (op.c % 7)));
                break;
              case 3:
                pt.SetForeColor(s, length, 0xFF000000u | op.c);
                break;
              case 4:
                pt.ResetCharacterStyle(s, length);
                break;
            }
            break;
          }
          case Op::ParagraphFormat: {
            const DocumentLogPosition s = at(op.a);
            const int32_t length = 1 + static_cast<int32_t>(op.b % 20);
            if (op.c % 2)
              pt.ApplyParagraphFormatting(
                  s, length, ParagraphAlignmentModifier(static_cast<ParagraphAlignment>(op.c % 4)));
            else
              pt.ApplyParagraphFormatting(s, length,
                                          ParagraphLeftIndentModifier(static_cast<int32_t>(op.c % 4) * 360));
            break;
          }
          case Op::CharacterStyle:
            pt.ApplyCharacterStyle(
                at(op.a), 1 + static_cast<int32_t>(op.b % 12),
                static_cast<int32_t>(op.c % static_cast<uint32_t>(model.CharacterStyles().Count())),
                op.c % 3 == 0);
            break;
          case Op::ParagraphStyle:
            pt.ApplyParagraphStyle(
                at(op.a), 1 + static_cast<int32_t>(op.b % 15),
                static_cast<int32_t>(op.c % static_cast<uint32_t>(model.ParagraphStyles().Count())));
            break;
          case Op::CopyFromOther: {
            DocumentModelCopyOptions options;
            options.selectionRanges = {
                {static_cast<DocumentLogPosition>(op.a % 40), static_cast<int32_t>(op.b % 40)}};
            pt.InsertDocumentModelContent(OtherDocument(), at(op.c), options);
            break;
          }
          case Op::Undo: model.Undo(); break;
          case Op::Count: break;
        }
        typedEnd = nextTypedEnd;
        std::string fault = pt.CheckIntegrity();
        if (!fault.empty()) return "after op " + std::to_string(i) + ": " + fault;
        const int32_t current = model.History().CurrentIndex();
        std::string dump = cli::DumpModel(model, false);
        if (op.kind == Op::Undo) {
          if (states.count(current) && states[current] != dump)
            return "undo at op " + std::to_string(i) + " reached another state:\n" + dump + "expected:\n" + states[current];
        } else {
          states.erase(states.upper_bound(current - 1), states.end());
          states[current] = dump;
        }
      }
      // Back to the start one item at a time, then forward again to the end.
      const int32_t last = model.History().CurrentIndex();
      const std::string final = cli::DumpModel(model, false);
      while (model.History().CanUndo()) {
        model.Undo();
        const int32_t current = model.History().CurrentIndex();
        std::string dump = cli::DumpModel(model, false);
        if (states.count(current) && states[current] != dump)
          return "undoing to " + std::to_string(current) + ":\n" + dump + "expected:\n" + states[current];
        if (!pt.CheckIntegrity().empty()) return "undoing to " + std::to_string(current) + ": " + pt.CheckIntegrity();
      }
      if (cli::DumpModel(model, false) != states[-1]) return "undoing everything did not give the start";
      while (model.History().CurrentIndex() < last) {
        model.Redo();
        const int32_t current = model.History().CurrentIndex();
        if (states.count(current) && states[current] != cli::DumpModel(model, false))
          return "redoing to " + std::to_string(current) + " reached another state";
      }
      if (cli::DumpModel(model, false) != final) return "redoing everything did not give the end";
    } catch (const std::exception& e) {
      return std::string("exception: ") + e.what();
    }
    return std::nullopt;
  }
};

// The shortest failing sequence found by dropping chunks, then single ops, while it still fails.
std::vector<Op> Shrink(std::vector<Op> ops) {
  Runner runner;
  for (size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
    bool dropped = true;
    while (dropped) {
      dropped = false;
      for (size_t i = 0; i + chunk <= ops.size(); ++i) {
        std::vector<Op> candidate(ops.begin(), ops.begin() + static_cast<long>(i));
        candidate.insert(candidate.end(), ops.begin() + static_cast<long>(i + chunk), ops.end());
        if (runner.Run(candidate)) {
          ops = std::move(candidate);
          dropped = true;
          break;
        }
      }
    }
  }
  return ops;
}

TEST(RandomEdits, UndoingEverythingGivesTheStartAndRedoingGivesTheEnd) {
  std::mt19937 rng(20240611);
  Runner runner;
  constexpr int kSequences = 1500;
  constexpr int kLength = 24;
  for (int s = 0; s < kSequences; ++s) {
    std::vector<Op> ops;
    for (int i = 0; i < kLength; ++i) {
      // Typing on at the typed position comes often, so merging is exercised.
      int k = static_cast<int>(rng() % 20);
      Op::Kind kind = k < 5 ? Op::TypeOn : static_cast<Op::Kind>(1 + (k - 5) % (Op::Count - 1));
      ops.push_back(
          {kind, static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())});
    }
    if (auto fault = runner.Run(ops)) {
      std::vector<Op> shortest = Shrink(ops);
      FAIL() << "sequence " << s << " fails: " << *fault << "\nshortest failing sequence (" << shortest.size()
             << " ops):\n"
             << Describe(shortest) << "its fault: " << runner.Run(shortest).value_or("none");
    }
  }
}

}  // namespace
}  // namespace zeda
