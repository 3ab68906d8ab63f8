/*
 * Cuts one paragraph's visible runs into measured boxes and fills a ParagraphBoxCollection that
 * the row formatter reuses. Format clears the collection, builds the list number boxes, then walks
 * the paragraph's runs in order. Objects, notes, fields and marks each become one box. Text runs
 * go to FormatTextRun, which appends the run's shown characters with their positions and cuts them
 * into words, space stretches, dashes, tabs and breaks. Each of these boxes is measured once
 * through the BoxMeasurer, and the paragraph or section mark ends the walk.
 */
#include "layout/ParagraphCharacterFormatter.h"

#include <algorithm>

#include "model/formatting/CharacterFormatting.h"
#include "model/history/HistoryItems.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "model/text/VisibleTextFilter.h"

namespace zeda::layout {

namespace {
// A text box never holds more than this many characters beyond its first, so that no single
// measurement call handles an unbounded string.
constexpr int32_t kMaxTextBoxSpan = 3000;

enum class CharacterKind : uint8_t { Text, Space, Dash, Tab, LineBreak, PageBreak, ColumnBreak };

// Tabs and breaks are decided first; any character that is in neither IsSpace nor IsDash is Text.
CharacterKind Classify(char16_t ch, bool inTableCell) {
  switch (ch) {
    case 9: return CharacterKind::Tab;
    case 11: return CharacterKind::LineBreak;
    // Page and column breaks cannot break a table cell: they stand as spaces there.
    case 12: return inTableCell ? CharacterKind::Space : CharacterKind::PageBreak;
    case 14: return inTableCell ? CharacterKind::Space : CharacterKind::ColumnBreak;
    default: break;
  }
  if (ParagraphCharacterFormatter::IsSpace(ch)) return CharacterKind::Space;
  if (ParagraphCharacterFormatter::IsDash(ch)) return CharacterKind::Dash;
  return CharacterKind::Text;
}
}  // namespace

// Resets every field, so one collection can serve paragraph after paragraph without the text or
// boxes of the one before.
void ParagraphBoxCollection::Clear() {
  paragraphIndex = -1;
  text.clear();
  positions.clear();
  boxes.clear();
  numberingListBoxes.clear();
  numberingListText.clear();
  inTableCell = false;
}

// Measures the substring [textStart, textStart + textLength) of the collection's text and returns
// a rectangle at the origin; the row and final formatters set its position later. When info is
// given, it receives the measurer's result, which the box keeps pointing to.
LayoutRectangle MeasureTextStretch(BoxMeasurer& measurer, const ParagraphBoxCollection& boxes, int32_t textStart,
                                   int32_t textLength, const FontInfo& font, const TextViewInfo** info) {
  const TextViewInfo& measured =
      measurer.MeasureText(std::u16string_view(boxes.text).substr(static_cast<size_t>(textStart),
                                                                  static_cast<size_t>(textLength)),
                           font);
  if (info) *info = &measured;
  return {0, 0, measured.Width(), measured.Height()};
}

void ParagraphCharacterFormatter::Format(ParagraphIndex paragraphIndex, ParagraphBoxCollection& out) {
  out.Clear();
  out.paragraphIndex = paragraphIndex;
  Paragraph& paragraph = *pieceTable_.Paragraphs()[paragraphIndex];
  out.inTableCell = paragraph.GetCell() != nullptr;
  if (paragraph.IsInList()) BuildNumberingListBoxes(paragraph, out);

  VisibleTextFilterBase& filter = pieceTable_.VisibleTextFilter();
  const RunIndex last = paragraph.GetLastRunIndex();
  for (RunIndex runIndex = paragraph.GetFirstRunIndex(); runIndex <= last; ++runIndex) {
    // Hidden runs leave no box, no text and no positions.
    if (!filter.IsRunVisible(runIndex)) continue;
    TextRunBase& run = *pieceTable_.Runs()[runIndex];
    const auto& formatting = pieceTable_.GetMergedCharacterFormatting(runIndex);
    const FontInfo& font = measurer_.Fonts().GetFontInfo(formatting);
    const FormatterPosition at{runIndex, 0};
    // Makes one box for the whole run at offset 0; textStart is the current end of the text and
    // textLength stays 0, since these runs add no characters.
    auto single = [&](BoxType type, LayoutRectangle bounds) {
      CachedBox cached;
      cached.box.type = type;
      // Note references are superscripts: the box stands where its script puts it.
      cached.box.script = formatting.GetScript();
      cached.box.start = cached.box.end = at;
      cached.box.bounds = bounds;
      cached.box.font = &font;
      cached.textStart = static_cast<int32_t>(out.text.size());
      out.boxes.push_back(cached);
    };
    switch (run.Kind()) {
      // The paragraph or section mark is the last box: returning ends the walk.
      case RunKind::Paragraph:
        single(BoxType::ParagraphMarkBox, BoxMeasurer::MeasureMark(font));
        return;
      case RunKind::Section:
        single(BoxType::SectionMarkBox, BoxMeasurer::MeasureMark(font));
        return;
      case RunKind::InlinePicture:
      case RunKind::InlineCustomObject: {
        const SizeF size = static_cast<InlineObjectRun&>(run).GetActualSize();
        const auto& converter = pieceTable_.GetDocumentModel()->LayoutUnitConverter();
        // An object is never narrower or lower than one unit, so that rows always advance.
        single(BoxType::InlinePictureBox, {0, 0, std::max(1, converter.ToLayoutUnits(static_cast<int32_t>(size.width))),
                                           std::max(1, converter.ToLayoutUnits(static_cast<int32_t>(size.height)))});
        // With no font, the baseline pass takes the picture's height as its ascent, and the line
        // pass leaves it out.
        out.boxes.back().box.font = nullptr;
        continue;
      }
      case RunKind::FloatingObjectAnchor:
        single(BoxType::FloatingObjectAnchorBox, {});
        out.boxes.back().box.font = nullptr;
        continue;
      case RunKind::Separator:
        single(BoxType::SeparatorBox, {0, 0, 0, font.Height()});
        continue;
      case RunKind::LayoutDependentText:
      case RunKind::FootNote:
      case RunKind::EndNote:
        // Its text (a page number, a note number) is known only where the row lands; the row
        // formatter measures it there.
        single(BoxType::LayoutDependentTextBox, {0, 0, 0, font.Height()});
        continue;
      default:
        FormatTextRun(runIndex, out);
        continue;
    }
  }
}

void ParagraphCharacterFormatter::FormatTextRun(RunIndex runIndex, ParagraphBoxCollection& out) {
  TextRunBase& run = *pieceTable_.Runs()[runIndex];
  const CharacterFormattingInfo& formatting = pieceTable_.GetMergedCharacterFormatting(runIndex);
  const FontInfo& font = measurer_.Fonts().GetFontInfo(formatting);
  const int32_t runTextStart = static_cast<int32_t>(out.text.size());
  // runTextStart is where this run begins in the paragraph's text; boxes refer to their characters
  // through textStart from there.
  pieceTable_.TextBuffer().AppendTo(out.text, run.StartIndex(), run.GetLength());
  // Capitals are stored before measuring, so widths are those of the drawn text.
  if (formatting.GetAllCaps())
    for (size_t i = static_cast<size_t>(runTextStart); i < out.text.size(); ++i)
      out.text[i] = ConvertCase(out.text[i], CaseConversion::Upper, false);
  const int32_t length = static_cast<int32_t>(out.text.size()) - runTextStart;
  // positions[i] gives the run and run-relative offset of the text's i-th character, because only
  // text runs add characters.
  for (int32_t i = 0; i < length; ++i) out.positions.push_back({runIndex, i});
  // Positions are also kept for the non-text boxes, so that every box can find its characters.
  std::u16string_view text(out.text);

  int32_t offset = 0;
  bool previousWasFirstDash = false;
  while (offset < length) {
    const char16_t ch = text[static_cast<size_t>(runTextStart + offset)];
    const CharacterKind kind = Classify(ch, out.inTableCell);
    int32_t end = offset;  // inclusive
    BoxType type = BoxType::TextBox;
    switch (kind) {
      case CharacterKind::Space:
        // A stretch of spaces makes one box: three spaces give a SpaceBoxa of textLength 3,
        // measured as three spaces, and a lone space gives a SingleSpaceBox.
        while (end + 1 < length && Classify(text[static_cast<size_t>(runTextStart + end + 1)], out.inTableCell) ==
                                       CharacterKind::Space)
          ++end;
        type = end == offset ? BoxType::SingleSpaceBox : BoxType::SpaceBoxa;
        break;
      case CharacterKind::Tab: type = BoxType::TabSpaceBox; break;
      case CharacterKind::LineBreak: type = BoxType::LineBreakBox; break;
      case CharacterKind::PageBreak: type = BoxType::PageBreakBox; break;
      case CharacterKind::ColumnBreak: type = BoxType::ColumnBreakBox; break;
      case CharacterKind::Dash:
        // The first dash stands alone; dashes after it go together, so that a break can follow
        // the first of a pair.
        if (previousWasFirstDash)
          while (end + 1 < length && IsDash(text[static_cast<size_t>(runTextStart + end + 1)])) ++end;
        break;
      case CharacterKind::Text:
        // A 5000-letter word gives boxes of 3001 and 1999 characters, since end may run
        // kMaxTextBoxSpan past offset.
        while (end + 1 < length && end - offset < kMaxTextBoxSpan &&
               Classify(text[static_cast<size_t>(runTextStart + end + 1)], out.inTableCell) == CharacterKind::Text)
          ++end;
        break;
    }
    // The flag is local to the run, so a dash at the start of a run always counts as first.
    previousWasFirstDash = kind == CharacterKind::Dash && !previousWasFirstDash;
    CachedBox cached;
    cached.box.type = type;
    cached.box.start = {runIndex, offset};
    cached.box.end = {runIndex, end};
    cached.box.font = &font;
    cached.box.script = formatting.GetScript();
    cached.textStart = runTextStart + offset;
    cached.textLength = end - offset + 1;
    // Spaces, tabs and breaks take fixed measures from the font; text and dash boxes are measured
    // from their characters and keep the measured text.
    switch (type) {
      case BoxType::SingleSpaceBox:
      case BoxType::SpaceBoxa: cached.box.bounds = BoxMeasurer::MeasureSpaces(cached.textLength, font); break;
      case BoxType::TabSpaceBox: cached.box.bounds = BoxMeasurer::MeasureTab(font); break;
      case BoxType::LineBreakBox: cached.box.bounds = BoxMeasurer::MeasureMark(font); break;
      case BoxType::PageBreakBox:
      case BoxType::ColumnBreakBox: cached.box.bounds = BoxMeasurer::MeasureBreakMark(font); break;
      default:
        cached.box.bounds =
            MeasureTextStretch(measurer_, out, cached.textStart, cached.textLength, font, &cached.box.text);
        break;
    }
    out.boxes.push_back(cached);
    offset = end + 1;
  }
}

// The number is measured in the numbering's own character properties. An empty separator leaves
// one NumberingListBox. Otherwise the number becomes NumberingListBoxWithSeparator and a second
// box follows: a tab measures as a tab, and any other separator measures as one space, whatever
// its characters.
void ParagraphCharacterFormatter::BuildNumberingListBoxes(const Paragraph& paragraph, ParagraphBoxCollection& out) {
  out.numberingListText = paragraph.GetNumberingListText();
  const CharacterFormattingInfo formatting = paragraph.GetNumerationCharacterProperties();
  const FontInfo& font = measurer_.Fonts().GetFontInfo(formatting);
  Box number;
  number.type = BoxType::NumberingListBox;
  number.font = &font;
  number.text = &measurer_.MeasureText(out.numberingListText, font);
  number.bounds = {0, 0, number.text->Width(), number.text->Height()};
  const std::u16string separator = paragraph.GetListLevelSeparator();
  if (separator.empty()) {
    out.numberingListBoxes.push_back(number);
    return;
  }
  number.type = BoxType::NumberingListBoxWithSeparator;
  out.numberingListBoxes.push_back(number);
  Box separatorBox;
  separatorBox.font = &font;
  if (separator == u"\t") {
    separatorBox.type = BoxType::TabSpaceBox;
    separatorBox.bounds = BoxMeasurer::MeasureTab(font);
  } else {
    separatorBox.type = BoxType::SingleSpaceBox;
    separatorBox.bounds = BoxMeasurer::MeasureSpaces(1, font);
  }
  out.numberingListBoxes.push_back(separatorBox);
}

}  // namespace zeda::layout
