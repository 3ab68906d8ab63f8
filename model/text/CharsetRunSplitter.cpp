// Splitting text runs by the characters their font covers: a run whose font cannot show some of its
// characters is cut where the font that can show them changes, and each cut-off stretch gets that
// font, so the layout measures and draws every character with a font that has it.
#include <string>
#include <vector>

#include "model/document/DocumentModel.h"
#include "model/formatting/PropertyObjects.h"
#include "model/history/HistoryItems.h"
#include "model/text/PieceTable.h"
#include "platform/FontCoverage.h"

namespace zeda {

platform::IFontCoverage& DocumentModel::FontCoverage() {
  if (!fontCoverage_) {
    // One per process: reading the font configuration is slow, and its answers are the same for
    // every document.
    static const std::shared_ptr<platform::IFontCoverage> system = platform::CreateSystemFontCoverage();
    fontCoverage_ = system;
  }
  return *fontCoverage_;
}

namespace {

struct Stretch {
  int32_t offset;  // in the run
  std::u16string font;
};

bool IsAscii(const ChunkedStringBuilder& buffer, int32_t start, int32_t length) {
  bool ascii = true;
  buffer.ForEachPiece(start, length, [&](std::u16string_view piece) {
    char16_t bits = 0;
    for (char16_t ch : piece) bits |= ch;
    if (bits >= 0x80) ascii = false;
  });
  return ascii;
}

// The stretches of the run that need a font other than the one before them; empty when the run's
// own font serves it whole.
std::vector<Stretch> PlanStretches(const std::u16string& text, const std::u16string& ownFont,
                                   platform::IFontCoverage& coverage) {
  std::vector<Stretch> stretches;
  const std::u16string* current = &ownFont;
  std::u16string substitute;
  for (size_t i = 0; i < text.size();) {
    char32_t ch = text[i];
    size_t units = 1;
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    // Controls and ASCII are everybody's; a character nobody has stays in the font it is in.
    std::u16string chosen = ownFont;
    if (ch >= 0x80 && !coverage.Covers(ownFont, ch)) {
      if (*current != ownFont && coverage.Covers(*current, ch)) {
        chosen = *current;
      } else {
        substitute = coverage.FindSubstitute(ownFont, ch);
        chosen = substitute.empty() ? *current : substitute;
      }
    }
    if (chosen != *current) {
      stretches.push_back({static_cast<int32_t>(i), chosen});
      current = &stretches.back().font;
    }
    i += units;
  }
  return stretches;
}

// Font changes made here are not the user's: a document that refuses character formatting still
// gets the fonts that can show its text.
struct CapabilityScope {
  DocumentCapabilitiesOptions& capabilities;
  DocumentCapability saved = capabilities.characterFormatting;
  explicit CapabilityScope(DocumentCapabilitiesOptions& c) : capabilities(c) {
    capabilities.characterFormatting = DocumentCapability::Default;
  }
  ~CapabilityScope() { capabilities.characterFormatting = saved; }
};

void SplitRun(DocumentModel& model, PieceTable& table, RunIndex runIndex) {
  const auto& runs = table.Runs();
  if (runIndex < 0 || runIndex >= runs.Count()) return;
  TextRunBase* run = runs[runIndex];
  if (run->Kind() != RunKind::Text || IsAscii(table.TextBuffer(), run->StartIndex(), run->GetLength())) return;
  const std::u16string ownFont = table.GetMergedCharacterFormatting(runIndex).GetFontName();
  const std::vector<Stretch> stretches = PlanStretches(run->GetText(table), ownFont, model.FontCoverage());
  if (stretches.empty()) return;
  CapabilityScope capability(model.DocumentCapabilities());
  const ParagraphIndex paragraphIndex = run->GetParagraph()->GetIndex();
  // From the last stretch back, so the run index of what is still to cut stays the same.
  for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
    RunIndex target = runIndex;
    if (it->offset > 0) {
      model.History().Execute(std::make_unique<TextRunSplitHistoryItem>(&table, paragraphIndex, runIndex, it->offset));
      target = runIndex + 1;
    }
    if (it->font != ownFont) table.GetRunCharacterProperties(target).SetFontName(it->font);
  }
}

}  // namespace

void DocumentModel::SplitRunsByCharset(PieceTable* pieceTable, const std::set<RunIndex>& runIndices) {
  if (!behaviorOptions_.useFontSubstitution || !pieceTable) return;
  for (auto it = runIndices.rbegin(); it != runIndices.rend(); ++it) SplitRun(*this, *pieceTable, *it);
}

void DocumentModel::RequestRunSplitByCharset(PieceTable* pieceTable, RunIndex runIndex) {
  if (!deferredChanges_ || isSetContentMode_ || !behaviorOptions_.useFontSubstitution) return;
  deferredChanges_->RunIndicesForSplit()[pieceTable].insert(runIndex);
}

void DocumentModel::SplitAllRunsByCharset(PieceTable* pieceTable) {
  if (!behaviorOptions_.useFontSubstitution || !pieceTable) return;
  for (RunIndex r = pieceTable->Runs().Count() - 1; r >= 0; --r) SplitRun(*this, *pieceTable, r);
}

}  // namespace zeda
