// Splitting text runs by the characters their font covers: a run whose font cannot show some of its
// characters is cut where the font that can show them changes, and each cut-off stretch gets that
// font, so the layout measures and draws every character with a font that has it.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <tuple>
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

// Where the run's first character beyond ASCII is, -1 when it has none. Every text font has ASCII,
// so most runs of most documents end their check here, before their formatting or any font is asked.
int32_t FirstNonAscii(const ChunkedStringBuilder& buffer, int32_t start, int32_t length) {
  int32_t found = -1;
  int32_t offset = 0;
  buffer.ForEachPiece(start, length, [&](std::u16string_view piece) {
    if (found >= 0) return;
    size_t i = 0;
    // Eight characters a step, as two 64-bit words, while all of them are ASCII.
    constexpr uint64_t kHighBits = 0xFF80FF80FF80FF80ull;
    for (; i + 8 <= piece.size(); i += 8) {
      uint64_t a, b;
      std::memcpy(&a, piece.data() + i, 8);
      std::memcpy(&b, piece.data() + i + 4, 8);
      if ((a | b) & kHighBits) break;
    }
    for (; i < piece.size(); ++i)
      if (piece[i] >= 0x80) {
        found = offset + static_cast<int32_t>(i);
        return;
      }
    offset += static_cast<int32_t>(piece.size());
  });
  return found;
}

// Whether the font has every character of the run from `from` on, asked of the buffer in place.
bool FontCoversRun(platform::IFontCoverage& coverage, const std::u16string& font, const ChunkedStringBuilder& buffer,
                   int32_t start, int32_t length) {
  bool covered = true;
  std::u16string joined;  // a surrogate pair cut by a chunk boundary
  buffer.ForEachPiece(start, length, [&](std::u16string_view piece) {
    if (!covered) return;
    if (!joined.empty()) {
      joined += piece.front();
      covered = coverage.FirstUncovered(font, joined) == joined.size();
      joined.clear();
      piece.remove_prefix(1);
    }
    if (!piece.empty() && piece.back() >= 0xD800 && piece.back() < 0xDC00) {
      joined = piece.back();
      piece.remove_suffix(1);
    }
    if (covered && coverage.FirstUncovered(font, piece) != piece.size()) covered = false;
  });
  return covered;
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

// The font a run resolves to depends only on these three indexes within one pass; a loaded document
// has few such triples and very many runs.
class RunFonts {
 public:
  const std::u16string& Of(PieceTable& table, RunIndex runIndex) {
    const TextRunBase* run = table.Runs()[runIndex];
    const Key key{run->CharacterPropertiesIndex(), run->CharacterStyleIndex(),
                  run->GetParagraph()->ParagraphStyleIndex()};
    if (!fonts_.empty() && fonts_.back().first == key) return fonts_.back().second;
    for (auto& entry : fonts_)
      if (entry.first == key) return entry.second;
    fonts_.emplace_back(key, table.GetMergedCharacterFormatting(runIndex).GetFontName());
    return fonts_.back().second;
  }

 private:
  using Key = std::tuple<int32_t, int32_t, int32_t>;
  // A deque keeps the names where they are while more come.
  std::deque<std::pair<Key, std::u16string>> fonts_;
};

void SplitRun(DocumentModel& model, PieceTable& table, RunIndex runIndex, RunFonts& fonts) {
  const auto& runs = table.Runs();
  if (runIndex < 0 || runIndex >= runs.Count()) return;
  TextRunBase* run = runs[runIndex];
  if (run->Kind() != RunKind::Text) return;
  const int32_t firstNonAscii = FirstNonAscii(table.TextBuffer(), run->StartIndex(), run->GetLength());
  if (firstNonAscii < 0) return;
  const std::u16string& ownFont = fonts.Of(table, runIndex);
  platform::IFontCoverage& coverage = model.FontCoverage();
  if (FontCoversRun(coverage, ownFont, table.TextBuffer(), run->StartIndex() + firstNonAscii,
                    run->GetLength() - firstNonAscii))
    return;
  const std::vector<Stretch> stretches = PlanStretches(run->GetText(table), ownFont, coverage);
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
  RunFonts fonts;
  for (auto it = runIndices.rbegin(); it != runIndices.rend(); ++it) SplitRun(*this, *pieceTable, *it, fonts);
}

void DocumentModel::RequestRunSplitByCharset(PieceTable* pieceTable, RunIndex runIndex) {
  if (!deferredChanges_ || isSetContentMode_ || !behaviorOptions_.useFontSubstitution) return;
  deferredChanges_->RunIndicesForSplit()[pieceTable].insert(runIndex);
}

void DocumentModel::SplitAllRunsByCharset(PieceTable* pieceTable) {
  if (!behaviorOptions_.useFontSubstitution || !pieceTable) return;
  RunFonts fonts;
  for (RunIndex r = pieceTable->Runs().Count() - 1; r >= 0; --r) SplitRun(*this, *pieceTable, r, fonts);
}

}  // namespace zeda
