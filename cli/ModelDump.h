// The document model written out as it is, for people and for tests that compare documents "equal
// by dump". The output depends only on the model's structure and text, never on addresses or
// timing, so two equal documents give byte-identical dumps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "model/text/Runs.h"

namespace zeda {
class DocumentModel;
}

namespace zeda::cli {

// Text form:
//   paragraph 0 style "Normal" alignment=center spacing-after=0
//     text "Hello" style "Default Paragraph Font" bold=true font-name="Arial"
//     paragraph-mark style "Default Paragraph Font"
//   section 0 paragraphs 0..2 headers odd:0 footers none page-width=16838 ...
//   table 0 paragraphs 0..5 level 0 parent none style 0 "Normal Table"
//     row 0 paragraphs 0..3 grid-before 0 grid-after 0 height auto:0
//       cell 0 paragraphs 0..0 column 0 span 1 vertical-merging restart width model-units:1440
//   field 0 runs 1..3..5 code "PAGE" result "1"
//   bookmark "intro" 0..5
//   header 0 odd
//     paragraph 0 style "Header"
//       ...
// A section lists the indices of its headers and footers by type and the properties of its page
// setup, columns, numbering and notes that differ from a new document's. Then come the headers,
// footers, footnotes and endnotes that something refers to, each by its index in its list, dumped
// like the main text and indented.
// Strings are quoted; '"', '\\' and characters that do not print (controls, unpaired surrogates,
// line and paragraph separators, byte-order marks) are written as \" \\ and \uXXXX.
// A paragraph in a list shows list=N level=K number="1.1."; one that hides its style's list,
// list=none. A paragraph in a table shows its innermost cell as table=T row=R cell=C.
// Tables come in the order of the piece table's collection (an outer table before those nested in
// it), each with its nesting level and the cell holding it (table:row:cell), its rows with their
// grid before and after and height, and its cells with their first grid column, span, vertical
// merging and preferred width (type:value); the values are the effective ones. Each paragraph and run names its style and lists, as key=value, the effective properties that
// differ from the built-in defaults (Calibri 11 pt; spacing after 200 twips, line spacing multiple
// 1.15, widow/orphan control), and a paragraph's tab stops as tabs=position:alignment:leader,...
// JSON form: {"paragraphs": [{"style", "properties": {}, "runs": [{"kind", "text"?, "style",
// "properties": {}}]}], "sections": [{"firstParagraph",
// "lastParagraph", "headers": {"first", "odd", "even"}, "footers": {...}, "properties": {}}],
// "tables": [{"index", "firstParagraph", "lastParagraph", "nestedLevel", "parentCell": {"table",
// "row", "cell"} or null, "style", "styleName", "rows": [{"index", "firstParagraph", "lastParagraph",
// "gridBefore", "gridAfter", "height": {"type", "value"}, "cells": [{"index", "firstParagraph",
// "lastParagraph", "startColumn", "columnSpan", "verticalMerging", "preferredWidth": {"type",
// "value"}}]}]}], "fields": [{"codeStart", "codeEnd", "resultEnd", "code", "result"}],
// "bookmarks": [{"name", "start", "end"}], "headers" and "footers": [{"index", "type", "paragraphs",
// "tables", "fields", "bookmarks"}], "footnotes" and "endnotes": [{"index", "paragraphs", ...}]}; note reference
// runs carry "note" (the note's index), paragraphs in a table "cell" ({"table", "row", "cell"}); run, field and bookmark positions are run indices and
// log positions of the main piece table. Both forms end with a newline.
std::string DumpModel(const DocumentModel& model, bool json);

// The styles, one line each: paragraph styles, then character styles, with index, name, parent,
// next style and linked style, flags (deleted, hidden, semihidden) and the properties the style
// sets itself. JSON: {"paragraphStyles": [...], "characterStyles": [...]}.
std::string DumpStyles(const DocumentModel& model, bool json);

// The numbering lists: each abstract list with its nine levels (format, start, template, separator,
// restart rules, indents), then each numbering list with its abstract list and the levels it
// restarts. JSON: {"abstractLists": [{"index", "levels": [...]}], "lists": [{"index", "abstractList",
// "overrides": [{"level", "newStart"}]}]}. List ids are left out: new lists get random ones.
std::string DumpLists(const DocumentModel& model, bool json);

// The stable lower-case name of a run kind ("text", "paragraph-mark", "field-code-start").
std::string_view RunKindName(RunKind kind) noexcept;

// Counts of the main text, as `zeda info` reports them.
struct DocumentCounts {
  // Unicode characters (code points) in text runs: no paragraph or section marks, field marks,
  // pictures or other special runs.
  int64_t characters = 0;
  int64_t paragraphs = 0;
  int64_t sections = 0;
  // Headers, footers and notes that a section or a reference refers to.
  int64_t headers = 0;
  int64_t footers = 0;
  int64_t footNotes = 0;
  int64_t endNotes = 0;
  int64_t tables = 0;  // every table of the main text, each nested table counted on its own
  int64_t fields = 0;
  // Fields of the main text by type word ("DATE", "=" for formulas, "" for an empty code).
  std::map<std::string, int64_t> fieldTypes;
  int64_t bookmarks = 0;
  int64_t pictures = 0;  // inline pictures
};
DocumentCounts CountDocument(const DocumentModel& model);

}  // namespace zeda::cli
