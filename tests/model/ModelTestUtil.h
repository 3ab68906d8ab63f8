// Helpers shared by the document model tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/numbering/NumberingListCounters.h"
#include "model/numbering/NumberingLists.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"

namespace zeda::modeltest {

// A document with its main piece table at hand.
struct Doc {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();

  // Buffer text of the whole piece table, the last paragraph mark included.
  std::u16string Text() const { return pt->GetText(0, pt->GetDocumentEndLogPosition() + 1); }
  std::u16string Plain() const { return pt->GetPlainText(0, pt->GetDocumentEndLogPosition() + 1); }
  // Builds the document from text where CR separates paragraphs; one undoable transaction.
  void Set(std::u16string_view text) { pt->InsertPlainText(0, text); }
  // One section per text, separated by section breaks.
  void SetSections(std::initializer_list<std::u16string_view> texts) {
    DocumentLogPosition at = 0;
    for (std::u16string_view text : texts) {
      if (at > 0) model.InsertSection(at++);
      pt->InsertPlainText(at, text);
      at += static_cast<DocumentLogPosition>(text.size());
    }
  }
};

inline std::string TablesDump(const PieceTable& pt);

// The structure a test compares before and after undo/redo: each paragraph's range and each run's
// kind, length and text.
inline std::string Structure(const PieceTable& pt) {
  std::string out;
  for (int32_t p = 0; p < pt.Paragraphs().Count(); ++p) {
    const Paragraph* paragraph = pt.Paragraphs()[p];
    out += "P" + std::to_string(p) + "[" + std::to_string(paragraph->GetFirstRunIndex()) + ".." +
           std::to_string(paragraph->GetLastRunIndex()) + "@" + std::to_string(paragraph->GetLogPosition()) + "]";
  }
  out += " runs";
  pt.Runs().ForEach(0, pt.Runs().Count() - 1, [&](RunIndex, TextRunBase* run) {
    out += " " + std::to_string(static_cast<int>(run->Kind())) + ":" + std::to_string(run->GetLength());
  });
  for (int32_t f = 0; f < pt.Fields().Count(); ++f) {
    const Field* field = pt.Fields()[f];
    out += " F" + std::to_string(f) + "(" + std::to_string(field->Code().start) + "," +
           std::to_string(field->Code().end) + "," + std::to_string(field->Result().end) + ")";
  }
  return out + TablesDump(pt);
}

// Every table of the piece table: nesting, style, property records and each cell's range.
inline std::string TablesDump(const PieceTable& pt) {
  std::string out;
  for (const auto& table : pt.Tables()) {
    const TableCell* parent = table->GetParentCell();
    out += " T" + std::to_string(table->GetIndex()) + "(level " + std::to_string(table->GetNestedLevel()) +
           " in " + (parent ? std::to_string(parent->GetStartParagraphIndex()) : std::string("-")) + " style " +
           std::to_string(table->GetStyleIndex()) + " props " + std::to_string(table->PropertiesIndex()) + ")";
    for (const auto& row : table->Rows()) {
      out += " R" + std::to_string(row->GetIndex()) + "(" + std::to_string(row->PropertiesIndex()) + "," +
             std::to_string(row->TablePropertiesExceptionIndex()) + ")";
      for (const auto& cell : row->Cells())
        out += " C[" + std::to_string(cell->GetStartParagraphIndex()) + ".." +
               std::to_string(cell->GetEndParagraphIndex()) + " p" + std::to_string(cell->PropertiesIndex()) + " s" +
               std::to_string(cell->GetStyleIndex()) + "]";
    }
  }
  return out;
}

inline std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t ch : s) {
    if (ch == u'\r') out += "\\r";
    else if (ch < 0x80 && ch >= 0x20) out += static_cast<char>(ch);
    else out += "\\u" + std::to_string(static_cast<int>(ch));
  }
  return out;
}

// Every run and paragraph whose resolved formatting is cached must hold what resolving it afresh
// gives; the first mismatch is described, "" when all agree. Reading the cache (not the getters,
// which would fill it) is what catches a stale value.
inline std::string StaleFormatting(const PieceTable& pt) {
  const DocumentModel& model = *pt.GetDocumentModel();
  const auto& runsCache = model.Cache().MergedCharacterFormattingInfoCache();
  const auto& paragraphsCache = model.Cache().MergedParagraphFormattingInfoCache();
  for (RunIndex r = 0; r < pt.Runs().Count(); ++r) {
    const TextRunBase* run = pt.Runs()[r];
    const int32_t cached = run->MergedCharacterFormattingCacheIndex();
    if (cached >= 0 && !(runsCache[cached] == run->GetMergedCharacterProperties().info))
      return "run " + std::to_string(r) + " keeps a stale formatting";
  }
  for (ParagraphIndex p = 0; p < pt.Paragraphs().Count(); ++p) {
    const Paragraph* paragraph = pt.Paragraphs()[p];
    const int32_t cached = paragraph->MergedParagraphFormattingCacheIndex();
    if (cached >= 0 && !(paragraphsCache[cached] == paragraph->GetMergedParagraphProperties().info))
      return "paragraph " + std::to_string(p) + " keeps a stale formatting";
  }
  return "";
}

// The number text of every paragraph counted afresh, walking the story from its start: one counter
// array per abstract list, each level begun one below its start. A paragraph in list L at level k
// takes L's start override for level k the first time L applies one, else counts level k on; earlier
// levels never counted yet move to their start; later levels whose restart level counted start
// again, unless they suppress restarts.
inline std::vector<std::u16string> RecountedNumbers(const PieceTable& story) {
  const DocumentModel& model = *story.GetDocumentModel();
  const auto& lists = model.NumberingLists();
  struct Count {
    std::array<int32_t, ListLevelCount> counters{};
    std::set<int32_t> overridden;  // instances that have applied a start override
  };
  std::map<int32_t, Count> byAbstractList;
  std::vector<std::u16string> numbers(static_cast<size_t>(story.GetParagraphCount()));
  for (ParagraphIndex p = 0; p < story.GetParagraphCount(); ++p) {
    const Paragraph& paragraph = *story.Paragraphs()[p];
    const int32_t index = paragraph.GetNumberingListIndex();
    if (index < 0 || index >= static_cast<int32_t>(lists.size())) continue;
    const NumberingList& list = *lists[static_cast<size_t>(index)];
    const AbstractNumberingList& abstract = list.GetAbstractNumberingList();
    auto rule = [&](int32_t level) -> const ListLevelInfo& { return GetListLevelInfo(model, abstract.Level(level)); };
    auto [it, fresh] = byAbstractList.try_emplace(list.AbstractNumberingListIndex());
    std::array<int32_t, ListLevelCount>& counters = it->second.counters;
    if (fresh)
      for (int32_t i = 0; i < ListLevelCount; ++i) counters[static_cast<size_t>(i)] = rule(i).Start() - 1;
    const int32_t k = std::clamp(paragraph.GetListLevelIndex(), 0, ListLevelCount - 1);
    const IListLevel& own = list.Level(k);
    if (own.GetOverrideStart() && it->second.overridden.insert(index).second)
      counters[static_cast<size_t>(k)] = own.GetNewStart();
    else
      ++counters[static_cast<size_t>(k)];
    for (int32_t i = 0; i < k; ++i)
      if (counters[static_cast<size_t>(i)] == rule(i).Start() - 1) ++counters[static_cast<size_t>(i)];
    std::array<bool, ListLevelCount> counted{};
    counted[static_cast<size_t>(k)] = true;
    for (int32_t j = k + 1; j < ListLevelCount; ++j) {
      const int32_t restartLevel = j - rule(j).RelativeRestartLevel() - 1;
      if (rule(j).SuppressRestart() || restartLevel < 0 || !counted[static_cast<size_t>(restartLevel)]) continue;
      counters[static_cast<size_t>(j)] = rule(j).Start() - 1;
      counted[static_cast<size_t>(j)] = true;
    }
    if (paragraph.IsInList())
      numbers[static_cast<size_t>(p)] =
          FormatNumberingListText(model, list, std::vector<int32_t>(counters.begin(), counters.begin() + k + 1));
  }
  return numbers;
}

// Each paragraph's number text against the recount, asked in order; the first disagreement
// described, "" when none.
inline std::string NumberingFault(const PieceTable& story) {
  const std::vector<std::u16string> expected = RecountedNumbers(story);
  for (ParagraphIndex p = 0; p < story.GetParagraphCount(); ++p) {
    const std::u16string actual = story.Paragraphs()[p]->GetNumberingListText();
    if (actual != expected[static_cast<size_t>(p)])
      return "paragraph " + std::to_string(p) + " is numbered \"" + Utf8(actual) + "\" but a recount gives \"" +
             Utf8(expected[static_cast<size_t>(p)]) + "\"";
  }
  return "";
}

}  // namespace zeda::modeltest
