#include "cli/ModelDump.h"

#include <cstdio>

#include "cli/Json.h"
#include "model/DocumentModel.h"
#include "model/PieceTable.h"
#include "platform/TextEncoding.h"

namespace zeda::cli {

namespace {

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// Characters a terminal would hide or act on rather than show.
bool IsUnprintable(char16_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029 || ch == 0xFEFF || ch == 0xFFFE ||
         ch == 0xFFFF;
}

std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (IsHighSurrogate(ch) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += platform::Utf16ToUtf8(text.substr(i, 2));
      ++i;
    } else if (IsHighSurrogate(ch) || IsLowSurrogate(ch) || IsUnprintable(ch)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(ch));
      out += buffer;
    } else if (ch == u'"') {
      out += "\\\"";
    } else if (ch == u'\\') {
      out += "\\\\";
    } else {
      out += platform::Utf16ToUtf8(text.substr(i, 1));
    }
  }
  out += '"';
  return out;
}

// Runs whose text is the content itself; the others stand for one fixed mark character.
bool HasOwnText(RunKind kind) { return kind == RunKind::Text || kind == RunKind::FieldSymbol; }

// The text strictly between two runs: a field's code or result, nested field marks included.
std::u16string TextBetweenRuns(const PieceTable& table, RunIndex first, RunIndex last) {
  if (first < 0 || last <= first + 1) return {};
  return table.GetText(table.GetRunLogPosition(first + 1), table.GetRunLogPosition(last));
}

}  // namespace

std::string_view RunKindName(RunKind kind) noexcept {
  switch (kind) {
    case RunKind::Text: return "text";
    case RunKind::FieldCodeStart: return "field-code-start";
    case RunKind::FieldCodeEnd: return "field-code-end";
    case RunKind::FieldResultEnd: return "field-result-end";
    case RunKind::FieldSymbol: return "field-symbol";
    case RunKind::Separator: return "separator";
    case RunKind::LayoutDependentText: return "layout-dependent-text";
    case RunKind::FootNote: return "footnote";
    case RunKind::EndNote: return "endnote";
    case RunKind::Paragraph: return "paragraph-mark";
    case RunKind::Section: return "section-mark";
    case RunKind::InlinePicture: return "inline-picture";
    case RunKind::InlineCustomObject: return "inline-custom-object";
    case RunKind::FloatingObjectAnchor: return "floating-object-anchor";
    case RunKind::LineNumberCommon: return "line-number-common";
  }
  return "unknown";
}

std::string DumpModel(const DocumentModel& model, bool json) {
  const PieceTable& table = *model.MainPieceTable();
  const auto& paragraphs = table.Paragraphs();
  const auto& runs = table.Runs();
  const auto& fields = table.Fields();
  const auto& bookmarks = table.Bookmarks();
  const auto& sections = model.Sections();

  if (!json) {
    std::string out;
    for (ParagraphIndex p = 0; p < paragraphs.Count(); ++p) {
      out += "paragraph " + std::to_string(p) + "\n";
      const Paragraph* paragraph = paragraphs[p];
      for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r) {
        const RunKind kind = runs[r]->Kind();
        out += "  ";
        out += RunKindName(kind);
        if (HasOwnText(kind)) out += " " + Quote(table.GetRunText(r));
        out += "\n";
      }
    }
    for (int32_t s = 0; s < sections.Count(); ++s) {
      out += "section " + std::to_string(s) + " paragraphs " + std::to_string(sections[s]->FirstParagraphIndex()) +
             ".." + std::to_string(sections[s]->LastParagraphIndex()) + "\n";
    }
    for (int32_t f = 0; f < fields.Count(); ++f) {
      const Field& field = *fields[f];
      out += "field " + std::to_string(f) + " runs " + std::to_string(field.Code().start) + ".." +
             std::to_string(field.Code().end) + ".." + std::to_string(field.Result().end) + " code " +
             Quote(TextBetweenRuns(table, field.Code().start, field.Code().end)) + " result " +
             Quote(TextBetweenRuns(table, field.Code().end, field.Result().end)) + "\n";
    }
    for (int32_t b = 0; b < bookmarks.Count(); ++b) {
      const Bookmark& bookmark = *bookmarks[b];
      out += "bookmark " + Quote(bookmark.Name()) + " " + std::to_string(bookmark.NormalizedStart()) + ".." +
             std::to_string(bookmark.NormalizedEnd()) + "\n";
    }
    return out;
  }

  JsonValue root = JsonValue::MakeObject();
  JsonValue& paragraphList = root.Set("paragraphs", JsonValue::MakeArray());
  for (ParagraphIndex p = 0; p < paragraphs.Count(); ++p) {
    JsonValue& runList = paragraphList.Push(JsonValue::MakeObject()).Set("runs", JsonValue::MakeArray());
    const Paragraph* paragraph = paragraphs[p];
    for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r) {
      const RunKind kind = runs[r]->Kind();
      JsonValue& run = runList.Push(JsonValue::MakeObject());
      run.Set("kind", RunKindName(kind));
      if (HasOwnText(kind)) run.Set("text", table.GetRunText(r));
    }
  }
  JsonValue& sectionList = root.Set("sections", JsonValue::MakeArray());
  for (int32_t s = 0; s < sections.Count(); ++s) {
    JsonValue& item = sectionList.Push(JsonValue::MakeObject());
    item.Set("firstParagraph", sections[s]->FirstParagraphIndex());
    item.Set("lastParagraph", sections[s]->LastParagraphIndex());
  }
  JsonValue& fieldList = root.Set("fields", JsonValue::MakeArray());
  for (int32_t f = 0; f < fields.Count(); ++f) {
    const Field& field = *fields[f];
    JsonValue& item = fieldList.Push(JsonValue::MakeObject());
    item.Set("codeStart", field.Code().start);
    item.Set("codeEnd", field.Code().end);
    item.Set("resultEnd", field.Result().end);
    item.Set("code", TextBetweenRuns(table, field.Code().start, field.Code().end));
    item.Set("result", TextBetweenRuns(table, field.Code().end, field.Result().end));
  }
  JsonValue& bookmarkList = root.Set("bookmarks", JsonValue::MakeArray());
  for (int32_t b = 0; b < bookmarks.Count(); ++b) {
    const Bookmark& bookmark = *bookmarks[b];
    JsonValue& item = bookmarkList.Push(JsonValue::MakeObject());
    item.Set("name", bookmark.Name());
    item.Set("start", static_cast<int64_t>(bookmark.NormalizedStart()));
    item.Set("end", static_cast<int64_t>(bookmark.NormalizedEnd()));
  }
  return root.Serialize() + "\n";
}

DocumentCounts CountDocument(const DocumentModel& model) {
  const PieceTable& table = *model.MainPieceTable();
  DocumentCounts counts;
  counts.paragraphs = table.Paragraphs().Count();
  counts.sections = model.Sections().Count();
  counts.fields = table.Fields().Count();
  counts.bookmarks = table.Bookmarks().Count();
  const auto& runs = table.Runs();
  for (RunIndex r = 0; r < runs.Count(); ++r) {
    const TextRunBase* run = runs[r];
    if (run->Kind() == RunKind::InlinePicture) ++counts.pictures;
    if (run->Kind() != RunKind::Text) continue;
    // A surrogate pair is one character.
    table.TextBuffer().ForEachPiece(run->StartIndex(), run->GetLength(), [&](std::u16string_view piece) {
      for (char16_t ch : piece)
        if (!IsLowSurrogate(ch)) ++counts.characters;
    });
  }
  return counts;
}

}  // namespace zeda::cli
