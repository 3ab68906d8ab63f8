#include "render/PagePainter.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "layout/BoxMeasurer.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/formatting/UnitConverter.h"
#include "model/history/HistoryItems.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "platform/TextEncoding.h"
#include "render/ImageDecoding.h"

namespace zeda::render {

using layout::Box;
using layout::BoxType;
using layout::CharacterLineBox;
using layout::Column;
using layout::Page;
using layout::PageArea;
using layout::Row;

namespace {

// --- Fonts ------------------------------------------------------------------------------------------

// cairo faces of the font files the layout's glyphs come from, one per file, face index and
// synthetic style, for the process's lifetime. The faces are opened here rather than taken from the
// font engine: cairo keeps one face object per FT_Face, so synthetic bold set on the engine's face
// would reach the plain style too; cairo would resize a face HarfBuzz reads in design units; and
// cairo's own caches outlive any one engine, whose freed faces could come back at the same
// addresses as other fonts.
class FontFaceCache {
 public:
  static FontFaceCache& Instance() {
    // Never destroyed: cairo's caches may still hold the faces while the process ends.
    static FontFaceCache* cache = new FontFaceCache;
    return *cache;
  }

  // Null when the file cannot be opened.
  cairo_font_face_t* Get(const platform::FontFaceInfo& info) {
    std::lock_guard lock(mutex_);
    const Key key{info.file, info.index, info.syntheticBold, info.syntheticItalic};
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    cairo_font_face_t* face = Open(info);
    faces_.emplace(key, face);
    return face;
  }

 private:
  using Key = std::tuple<std::string, int32_t, bool, bool>;

  cairo_font_face_t* Open(const platform::FontFaceInfo& info) {
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (!library_ || info.file.empty()) return nullptr;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library_, info.file.c_str(), info.index, &ftFace) != 0) return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    static cairo_user_data_key_t ownerKey;
    if (cairo_font_face_set_user_data(face, &ownerKey, ftFace, [](void* p) {
          FT_Done_Face(static_cast<FT_Face>(p));
        }) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      FT_Done_Face(ftFace);
      return nullptr;
    }
    unsigned synthesize = 0;
    if (info.syntheticBold) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (info.syntheticItalic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synthesize) cairo_ft_font_face_set_synthesize(face, synthesize);
    return face;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<Key, cairo_font_face_t*> faces_;
};

// --- Colours ----------------------------------------------------------------------------------------

// Colours are 0xAARRGGBB; 0 is "automatic" and an alpha of 0 draws nothing.
bool IsPainted(uint32_t color) {
  return (color >> 24) != 0;
}

void SetColor(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool IsDark(uint32_t argb) {
  const double luminance =
      0.299 * ((argb >> 16) & 0xFF) + 0.587 * ((argb >> 8) & 0xFF) + 0.114 * (argb & 0xFF);
  return luminance < 100;
}

// Automatic text is black, or white on a dark background, so that it stays readable.
uint32_t TextColor(uint32_t color, uint32_t background) {
  if (IsPainted(color)) return color;
  return IsPainted(background) && IsDark(background) ? kWhite : kBlack;
}

// --- Lines --------------------------------------------------------------------------------------------

// A wave along y from x0 to x1: half periods bulging up and down by `amplitude`.
void WavePath(cairo_t* cr, double x0, double x1, double y, double amplitude, double period) {
  const double half = std::max(period / 2, 0.5);
  // A cubic with both control points at k reaches 3/4 k.
  const double k = amplitude * 4 / 3;
  cairo_move_to(cr, x0, y);
  int sign = -1;
  for (double x = x0; x < x1; x += half, sign = -sign) {
    const double end = std::min(x + half, x1);
    const double w = end - x;
    cairo_curve_to(cr, x + w / 3, y + sign * k, x + 2 * w / 3, y + sign * k, end, y);
  }
}

void StrokeDashed(cairo_t* cr, double x0, double y0, double x1, double y1, double width,
                  std::initializer_list<double> dashes) {
  cairo_save(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  std::vector<double> pattern(dashes);
  if (!pattern.empty()) cairo_set_dash(cr, pattern.data(), static_cast<int>(pattern.size()), 0);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// An underline or strikeout of thickness t whose top is at y.
void DrawCharacterLine(cairo_t* cr, double x0, double x1, double y, double t, UnderlineType type) {
  const double mid = y + t / 2;
  switch (type) {
    case UnderlineType::None:
      return;
    case UnderlineType::Double:
      cairo_rectangle(cr, x0, y, x1 - x0, t);
      cairo_rectangle(cr, x0, y + 2 * t, x1 - x0, t);
      cairo_fill(cr);
      return;
    case UnderlineType::ThickSingle:
      cairo_rectangle(cr, x0, y, x1 - x0, 2 * t);
      cairo_fill(cr);
      return;
    case UnderlineType::Dotted:
      StrokeDashed(cr, x0, mid, x1, mid, t, {t, t});
      return;
    case UnderlineType::ThickDotted:
      StrokeDashed(cr, x0, mid + t / 2, x1, mid + t / 2, 2 * t, {2 * t, 2 * t});
      return;
    case UnderlineType::Dashed:
      StrokeDashed(cr, x0, mid, x1, mid, t, {4 * t, 2 * t});
      return;
    case UnderlineType::ThickDashed:
      StrokeDashed(cr, x0, mid + t / 2, x1, mid + t / 2, 2 * t, {8 * t, 4 * t});
      return;
    case UnderlineType::LongDashed:
      StrokeDashed(cr, x0, mid, x1, mid, t, {8 * t, 3 * t});
      return;
    case UnderlineType::ThickLongDashed:
      StrokeDashed(cr, x0, mid + t / 2, x1, mid + t / 2, 2 * t, {16 * t, 6 * t});
      return;
    case UnderlineType::DashSmallGap:
      StrokeDashed(cr, x0, mid, x1, mid, t, {4 * t, t});
      return;
    case UnderlineType::DashDotted:
      StrokeDashed(cr, x0, mid, x1, mid, t, {4 * t, 2 * t, t, 2 * t});
      return;
    case UnderlineType::ThickDashDotted:
      StrokeDashed(cr, x0, mid + t / 2, x1, mid + t / 2, 2 * t, {8 * t, 4 * t, 2 * t, 4 * t});
      return;
    case UnderlineType::DashDotDotted:
      StrokeDashed(cr, x0, mid, x1, mid, t, {4 * t, 2 * t, t, 2 * t, t, 2 * t});
      return;
    case UnderlineType::ThickDashDotDotted:
      StrokeDashed(cr, x0, mid + t / 2, x1, mid + t / 2, 2 * t, {8 * t, 4 * t, 2 * t, 4 * t, 2 * t, 4 * t});
      return;
    case UnderlineType::Wave:
    case UnderlineType::HeavyWave:
    case UnderlineType::DoubleWave: {
      const double width = type == UnderlineType::HeavyWave ? 2 * t : t;
      cairo_save(cr);
      cairo_set_line_width(cr, width);
      WavePath(cr, x0, x1, mid + t, 1.5 * t, 6 * t);
      if (type == UnderlineType::DoubleWave) WavePath(cr, x0, x1, mid + 4 * t, 1.5 * t, 6 * t);
      cairo_stroke(cr);
      cairo_restore(cr);
      return;
    }
    case UnderlineType::Single:
      break;
  }
  cairo_rectangle(cr, x0, y, x1 - x0, t);
  cairo_fill(cr);
}

bool IsDrawnBorder(const BorderInfo& border) {
  return border.Style() != BorderLineStyle::Nil && border.Style() != BorderLineStyle::None &&
         border.Style() != BorderLineStyle::Disabled;
}

// How far a border reaches out from its line's first edge: the width of all its strokes and gaps.
double BorderExtent(const BorderInfo& border, double w) {
  switch (border.Style()) {
    case BorderLineStyle::Double:
    case BorderLineStyle::ThinThickSmallGap:
    case BorderLineStyle::ThickThinSmallGap:
    case BorderLineStyle::ThinThickMediumGap:
    case BorderLineStyle::ThickThinMediumGap:
    case BorderLineStyle::ThinThickLargeGap:
    case BorderLineStyle::ThickThinLargeGap:
    case BorderLineStyle::DoubleWave:
      return 3 * w;
    case BorderLineStyle::Triple:
    case BorderLineStyle::ThinThickThinSmallGap:
    case BorderLineStyle::ThinThickThinMediumGap:
    case BorderLineStyle::ThinThickThinLargeGap:
      return 5 * w;
    case BorderLineStyle::Wave:
      return 3 * w;
    default:
      return w;
  }
}

// One side of a paragraph's border: the line from (x0, y0) to (x1, y1), horizontal or vertical,
// whose strokes grow outwards (away from the text) by (dx, dy) per unit, starting at the line.
void DrawBorderSide(cairo_t* cr, double x0, double y0, double x1, double y1, double dx, double dy,
                    const BorderInfo& border, double w) {
  auto stroke = [&](double offset, double width, std::initializer_list<double> dashes) {
    const double o = offset + width / 2;
    StrokeDashed(cr, x0 + dx * o, y0 + dy * o, x1 + dx * o, y1 + dy * o, width, dashes);
  };
  switch (border.Style()) {
    case BorderLineStyle::Dotted:
      stroke(0, w, {w, w});
      return;
    case BorderLineStyle::Dashed:
      stroke(0, w, {4 * w, 2 * w});
      return;
    case BorderLineStyle::DashSmallGap:
      stroke(0, w, {4 * w, w});
      return;
    case BorderLineStyle::DotDash:
    case BorderLineStyle::DashDotStroked:
      stroke(0, w, {4 * w, w, w, w});
      return;
    case BorderLineStyle::DotDotDash:
      stroke(0, w, {4 * w, w, w, w, w, w});
      return;
    case BorderLineStyle::Wave:
    case BorderLineStyle::DoubleWave: {
      cairo_save(cr);
      cairo_set_line_width(cr, w);
      const int waves = border.Style() == BorderLineStyle::DoubleWave ? 2 : 1;
      for (int i = 0; i < waves; ++i) {
        const double o = 1.5 * w + i * 2 * w;
        if (dy != 0) {
          WavePath(cr, x0, x1, y0 + dy * o, w, 6 * w);
        } else {
          // Vertical: the same wave drawn along x, turned a quarter.
          cairo_save(cr);
          cairo_translate(cr, x0 + dx * o, y0);
          cairo_rotate(cr, std::numbers::pi / 2);
          WavePath(cr, 0, y1 - y0, 0, w, 6 * w);
          cairo_restore(cr);
        }
      }
      cairo_stroke(cr);
      cairo_restore(cr);
      return;
    }
    default:
      break;
  }
  const double extent = BorderExtent(border, w);
  if (extent >= 5 * w) {
    stroke(0, w, {});
    stroke(2 * w, w, {});
    stroke(4 * w, w, {});
  } else if (extent >= 3 * w) {
    stroke(0, w, {});
    stroke(2 * w, w, {});
  } else {
    stroke(0, w, {});
  }
}

// --- Text -------------------------------------------------------------------------------------------


// --- The painter --------------------------------------------------------------------------------------

// A paragraph's part in one column, for its shading and borders.
struct ParagraphFrame {
  ParagraphIndex paragraph = -1;
  double left = 0, right = 0, top = 0, bottom = 0;
  bool opensParagraph = false;   // holds the paragraph's first row
  bool closesParagraph = false;  // holds its last row
  uint32_t shading = 0;
  BorderInfo borders[4];  // left, top, right, bottom
  bool HasBorders() const {
    for (const BorderInfo& b : borders)
      if (IsDrawnBorder(b)) return true;
    return false;
  }
  bool SameBox(const ParagraphFrame& o) const {
    return left == o.left && right == o.right && borders[0] == o.borders[0] && borders[1] == o.borders[1] &&
           borders[2] == o.borders[2] && borders[3] == o.borders[3];
  }
};

class PagePainter {
 public:
  PagePainter(cairo_t* cr, const layout::DocumentLayout& layout, const PaintOptions& options)
      : options_(options),
        cr_(cr),
        model_(layout.GetDocumentModel()),
        converter_(model_.LayoutUnitConverter()),
        withText_(cairo_surface_has_show_text_glyphs(cairo_get_target(cr)) != 0) {}

  void Paint(const Page& page) {
    const uint32_t pageColor = model_.DocumentProperties().pageBackColor;
    if (IsPainted(pageColor)) {
      SetColor(cr_, pageColor);
      cairo_rectangle(cr_, page.bounds.x, page.bounds.y, page.bounds.width, page.bounds.height);
      cairo_fill(cr_);
    }
    if (page.header) PaintArea(*page.header);
    for (const PageArea& area : page.areas) PaintArea(area);
    PaintFootNoteSeparator(page);
    for (const PageArea& area : page.footNotes) PaintArea(area);
    if (page.footer) PaintArea(*page.footer);
  }

 private:
  void PaintArea(const PageArea& area) {
    PieceTable& pieceTable = area.pieceTable ? *area.pieceTable : *model_.MainPieceTable();
    for (const Column& column : area.columns) PaintColumn(column, pieceTable);
    for (const layout::LineNumberBox& line : area.lineNumbers) {
      if (!line.box.text || !line.box.font) continue;
      SetColor(cr_, TextColor(0, 0));
      PaintText(line.box.text->shaped, line.box.bounds.x, line.box.bounds.y + line.box.font->AscentAndFree(), {});
    }
  }

  void PaintColumn(const Column& column, PieceTable& pieceTable) {
    for (const auto& table : column.tables) PaintTable(*table, pieceTable);
    PaintParagraphFrames(column, pieceTable);
    for (const Row& row : column.rows) PaintRow(row, pieceTable);
  }

  // Cells: shading first, then their content, then the borders over both, each centred on the
  // cell's edge so that neighbours' borders coincide.
  void PaintTable(const layout::TableViewInfo& table, PieceTable& pieceTable) {
    for (const auto& cell : table.cells) {
      if (!cell->cell) continue;
      const uint32_t color = cell->cell->GetActualBackgroundColor();
      if (!IsPainted(color)) continue;
      const layout::LayoutRectangle r = table.CellBounds(*cell);
      SetColor(cr_, color);
      cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
      cairo_fill(cr_);
    }
    for (const auto& cell : table.cells) PaintColumn(cell->content, pieceTable);
    for (const auto& cell : table.cells) {
      if (!cell->cell) continue;
      const layout::LayoutRectangle r = table.CellBounds(*cell);
      const BorderInfo top = cell->cell->GetActualTopCellBorder();
      const BorderInfo bottom = cell->cell->GetActualBottomCellBorder();
      const BorderInfo left = cell->cell->GetActualLeftCellBorder();
      const BorderInfo right = cell->cell->GetActualRightCellBorder();
      auto half = [&](const BorderInfo& b) { return IsDrawnBorder(b) ? BorderExtent(b, Width(b)) / 2 : 0.0; };
      auto side = [&](const BorderInfo& b, double x0, double y0, double x1, double y1, double dx, double dy) {
        if (!IsDrawnBorder(b)) return;
        SetColor(cr_, IsPainted(b.Color()) ? b.Color() : kBlack);
        DrawBorderSide(cr_, x0, y0, x1, y1, dx, dy, b, Width(b));
      };
      const double x0 = r.x - half(left), x1 = r.Right() + half(right);
      side(top, x0, r.y - half(top), x1, r.y - half(top), 0, 1);
      side(bottom, x0, r.Bottom() - half(bottom), x1, r.Bottom() - half(bottom), 0, 1);
      side(left, r.x - half(left), r.y, r.x - half(left), r.Bottom(), 1, 0);
      side(right, r.Right() - half(right), r.y, r.Right() - half(right), r.Bottom(), 1, 0);
    }
  }

  // Shading and borders go under the text. Consecutive paragraphs with the same borders and indents
  // share one box, as documents expect of a bordered block.
  void PaintParagraphFrames(const Column& column, PieceTable& pieceTable) {
    std::vector<ParagraphFrame> frames;
    const auto& rows = column.rows;
    for (size_t i = 0; i < rows.size();) {
      size_t j = i;
      while (j + 1 < rows.size() && rows[j + 1].paragraphIndex == rows[i].paragraphIndex) ++j;
      const ParagraphIndex index = rows[i].paragraphIndex;
      if (index >= 0 && index < pieceTable.Paragraphs().Count()) {
        const ParagraphFormattingInfo& f = pieceTable.GetMergedParagraphFormatting(index);
        ParagraphFrame frame;
        frame.paragraph = index;
        frame.shading = f.GetBackColor();
        frame.borders[0] = f.GetLeftBorder();
        frame.borders[1] = f.GetTopBorder();
        frame.borders[2] = f.GetRightBorder();
        frame.borders[3] = f.GetBottomBorder();
        if (IsPainted(frame.shading) || frame.HasBorders()) {
          const Row& first = rows[i];
          const Row& last = rows[j];
          frame.opensParagraph =
              first.processingFlags & static_cast<uint16_t>(RowProcessingFlag::FirstParagraphRow);
          frame.closesParagraph =
              last.processingFlags & static_cast<uint16_t>(RowProcessingFlag::LastParagraphRow);
          frame.left = column.bounds.x + converter_.ToLayoutUnits(f.GetLeftIndent());
          frame.right = column.bounds.Right() - converter_.ToLayoutUnits(f.GetRightIndent());
          // The text's extent: without the spacing before the first row and after the last.
          frame.top = first.bounds.y + (frame.opensParagraph ? first.spaceBefore : 0);
          frame.bottom = frame.closesParagraph && last.lastParagraphRowOriginalHeight > 0
                             ? last.bounds.y + last.lastParagraphRowOriginalHeight
                             : last.bounds.Bottom();
          frames.push_back(frame);
        }
      }
      i = j + 1;
    }
    // Consecutive bordered paragraphs of one box: the lines go around them all, and their shading
    // fills the spacing between them too.
    for (size_t i = 0; i < frames.size();) {
      size_t j = i;
      if (frames[i].HasBorders())
        while (j + 1 < frames.size() && frames[j + 1].paragraph == frames[j].paragraph + 1 &&
               frames[j].closesParagraph && frames[j + 1].opensParagraph && frames[j + 1].SameBox(frames[i]))
          ++j;
      for (size_t k = i; k <= j; ++k) {
        const ParagraphFrame& frame = frames[k];
        if (!IsPainted(frame.shading)) continue;
        const double left = frame.left - (IsDrawnBorder(frame.borders[0]) ? Offset(frame.borders[0]) : 0);
        const double right = frame.right + (IsDrawnBorder(frame.borders[2]) ? Offset(frame.borders[2]) : 0);
        const bool joined = k < j && frames[k + 1].shading == frame.shading;
        const double bottom = joined ? frames[k + 1].top : frame.bottom;
        cairo_rectangle(cr_, left, frame.top, right - left, bottom - frame.top);
        // Joined rectangles are filled as one, so that no seam shows between them.
        if (!joined) {
          SetColor(cr_, frame.shading);
          cairo_fill(cr_);
        }
      }
      if (frames[i].HasBorders()) PaintBorders(frames[i], frames[j]);
      i = j + 1;
    }
  }

  double Offset(const BorderInfo& border) const { return converter_.ToLayoutUnits(border.Offset()); }
  double Width(const BorderInfo& border) const {
    return std::max(1, converter_.ToLayoutUnits(border.Width()));
  }

  // The box around the paragraphs from `first` to `last`; a paragraph cut by the column's end has
  // no line across the cut.
  void PaintBorders(const ParagraphFrame& first, const ParagraphFrame& last) {
    const BorderInfo& left = first.borders[0];
    const BorderInfo& top = first.borders[1];
    const BorderInfo& right = first.borders[2];
    const BorderInfo& bottom = first.borders[3];
    auto outer = [&](const BorderInfo& b) {
      return IsDrawnBorder(b) ? Offset(b) + BorderExtent(b, Width(b)) : 0.0;
    };
    const bool drawTop = IsDrawnBorder(top) && first.opensParagraph;
    const bool drawBottom = IsDrawnBorder(bottom) && last.closesParagraph;
    // The inner edges of each side's line; the strokes grow outwards from there.
    const double xLeft = first.left - (IsDrawnBorder(left) ? Offset(left) : 0);
    const double xRight = first.right + (IsDrawnBorder(right) ? Offset(right) : 0);
    const double yTop = first.top - (drawTop ? Offset(top) : 0);
    const double yBottom = last.bottom + (drawBottom ? Offset(bottom) : 0);
    // Horizontal lines span the vertical ones' full reach, so that the corners close.
    const double spanLeft = first.left - outer(left);
    const double spanRight = first.right + outer(right);
    const double spanTop = drawTop ? first.top - outer(top) : first.top;
    const double spanBottom = drawBottom ? last.bottom + outer(bottom) : last.bottom;
    auto color = [&](const BorderInfo& b) { SetColor(cr_, IsPainted(b.Color()) ? b.Color() : kBlack); };
    if (drawTop) {
      color(top);
      DrawBorderSide(cr_, spanLeft, yTop, spanRight, yTop, 0, -1, top, Width(top));
    }
    if (drawBottom) {
      color(bottom);
      DrawBorderSide(cr_, spanLeft, yBottom, spanRight, yBottom, 0, 1, bottom, Width(bottom));
    }
    if (IsDrawnBorder(left)) {
      color(left);
      DrawBorderSide(cr_, xLeft, spanTop, xLeft, spanBottom, -1, 0, left, Width(left));
    }
    if (IsDrawnBorder(right)) {
      color(right);
      DrawBorderSide(cr_, xRight, spanTop, xRight, spanBottom, 1, 0, right, Width(right));
    }
  }

  // The line above a page's footnotes, in the room the layout left for it above the first note.
  void PaintFootNoteSeparator(const Page& page) {
    if (page.footNotes.empty()) return;
    const PageArea& first = page.footNotes.front();
    if (first.columns.empty() || first.columns.front().rows.empty()) return;
    const Row& row = first.columns.front().rows.front();
    const double room = row.bounds.height - row.spaceBefore;
    const double inch = converter_.ToLayoutUnits(1440);
    const double thickness = std::max(1.0, inch / 144);  // half a point
    const double y = first.bounds.y - room / 2 - thickness / 2;
    const double width = std::min<double>(2 * inch, first.bounds.width);
    SetColor(cr_, kBlack);
    cairo_rectangle(cr_, first.bounds.x, y, width, thickness);
    cairo_fill(cr_);
  }

  uint32_t ParagraphShading(PieceTable& pieceTable, ParagraphIndex index) {
    if (&pieceTable != shadingPieceTable_ || index != shadingParagraph_) {
      shadingPieceTable_ = &pieceTable;
      shadingParagraph_ = index;
      shading_ = index >= 0 && index < pieceTable.Paragraphs().Count()
                     ? pieceTable.GetMergedParagraphFormatting(index).GetBackColor()
                     : 0;
    }
    return shading_;
  }

  void PaintRow(const Row& row, PieceTable& pieceTable) {
    const uint32_t shading = ParagraphShading(pieceTable, row.paragraphIndex);
    const int32_t runCount = pieceTable.Runs().Count();
    auto formatting = [&](const Box& box) -> const CharacterFormattingInfo* {
      if (box.start.runIndex < 0 || box.start.runIndex >= runCount) return nullptr;
      return &pieceTable.GetMergedCharacterFormatting(box.start.runIndex);
    };

    // Highlighting first, merged over neighbouring boxes of one colour so that no seams show.
    uint32_t highlight = 0;
    double hx0 = 0, hx1 = 0, hy0 = 0, hy1 = 0;
    auto flush = [&] {
      if (!IsPainted(highlight)) return;
      SetColor(cr_, highlight);
      cairo_rectangle(cr_, hx0, hy0, hx1 - hx0, hy1 - hy0);
      cairo_fill(cr_);
      highlight = 0;
    };
    for (const Box& box : row.boxes) {
      const CharacterFormattingInfo* f =
          box.font && !layout::IsMarkBoxType(box.type) && box.bounds.width > 0 ? formatting(box) : nullptr;
      const uint32_t color = f ? f->GetBackColor() : 0;
      if (!IsPainted(color)) {
        flush();
        continue;
      }
      if (color == highlight && box.bounds.x <= hx1 + 1) {
        hx1 = std::max<double>(hx1, box.bounds.Right());
        hy0 = std::min<double>(hy0, box.bounds.y);
        hy1 = std::max<double>(hy1, box.bounds.Bottom());
        continue;
      }
      flush();
      highlight = color;
      hx0 = box.bounds.x;
      hx1 = box.bounds.Right();
      hy0 = box.bounds.y;
      hy1 = box.bounds.Bottom();
    }
    flush();

    if (!row.numberingListBoxes.empty()) {
      const Box& number = row.numberingListBoxes.front();
      if (number.text && number.font && row.paragraphIndex >= 0 &&
          row.paragraphIndex < pieceTable.Paragraphs().Count()) {
        const CharacterFormattingInfo f =
            pieceTable.Paragraphs()[row.paragraphIndex]->GetNumerationCharacterProperties();
        SetColor(cr_, TextColor(f.GetForeColor(), shading));
        PaintText(number.text->shaped, number.bounds.x, number.bounds.y + number.font->AscentAndFree(),
                  row.numberingListText);
      }
    }

    for (const Box& box : row.boxes) {
      if (box.type == BoxType::InlinePictureBox) {
        PaintPicture(box, pieceTable);
        continue;
      }
      const bool text = layout::IsTextBoxType(box.type) && box.text && box.font;
      const bool leader = box.type == BoxType::TabSpaceBox && box.leader != TabLeaderType::None &&
                          box.leaderCount > 0 && box.font;
      if (!text && !leader) continue;
      const CharacterFormattingInfo* f = formatting(box);
      const uint32_t background = f && IsPainted(f->GetBackColor()) ? f->GetBackColor() : shading;
      SetColor(cr_, TextColor(f ? f->GetForeColor() : 0, background));
      if (text)
        PaintText(box.text->shaped, box.bounds.x, box.bounds.y + box.font->AscentAndFree(),
                  withText_ ? BoxText(box, pieceTable, f) : std::u16string_view());
      else
        PaintLeader(box);
    }

    if (options_.formattingMarks) PaintFormattingMarks(row);

    for (int pass = 0; pass < 2; ++pass) {
      const bool underline = pass == 0;
      for (const CharacterLineBox& line : underline ? row.underlines : row.strikeouts) {
        uint32_t color = line.color;
        if (!IsPainted(color)) {
          const size_t index = static_cast<size_t>(std::max(0, line.firstBoxIndex));
          const CharacterFormattingInfo* f =
              index < row.boxes.size() ? formatting(row.boxes[index]) : nullptr;
          color = TextColor(f ? f->GetForeColor() : 0,
                            f && IsPainted(f->GetBackColor()) ? f->GetBackColor() : shading);
        }
        SetColor(cr_, color);
        const double t = std::max(1, line.bounds.height);
        if (underline) {
          DrawCharacterLine(cr_, line.bounds.x, line.bounds.Right(), line.bounds.y, t, line.underlineType);
        } else if (line.strikeoutType == StrikeoutType::Double) {
          DrawCharacterLine(cr_, line.bounds.x, line.bounds.Right(), line.bounds.y - t, t,
                            UnderlineType::Double);
        } else if (line.strikeoutType != StrikeoutType::None) {
          DrawCharacterLine(cr_, line.bounds.x, line.bounds.Right(), line.bounds.y, t, UnderlineType::Single);
        }
      }
    }
  }

  // Signs in the boxes of spaces, tabs and marks, drawn in the box's own font, and a dotted line
  // with its name across the rest of a row a page, column or section break ends.
  void PaintFormattingMarks(const Row& row) {
    constexpr uint32_t kMarkColor = 0xFF4A6FA5;
    cairo_save(cr_);
    SetColor(cr_, kMarkColor);
    for (const Box& box : row.boxes) {
      const char* sign = nullptr;
      const char* name = nullptr;
      switch (box.type) {
        case BoxType::ParagraphMarkBox: sign = "\xC2\xB6"; break;  // pilcrow
        case BoxType::SpaceBoxa:
        case BoxType::SingleSpaceBox: sign = "\xC2\xB7"; break;  // middle dot
        case BoxType::PageBreakBox: name = "Page Break"; break;
        case BoxType::ColumnBreakBox: name = "Column Break"; break;
        case BoxType::SectionMarkBox: name = "Section Break"; break;
        case BoxType::TabSpaceBox:
        case BoxType::LineBreakBox: break;
        default: continue;
      }
      // The document's own font, not one looked up by name: its glyphs are at hand.
      cairo_font_face_t* face = box.font ? FaceFor(&box.font->Font().Face()) : nullptr;
      const double size = box.font ? box.font->Height() * 0.8 : row.bounds.height * 0.6;
      const double baseline = box.font ? box.bounds.y + box.font->AscentAndFree() : row.bounds.Bottom();
      const double line = std::max(1.0, size / 14);
      cairo_set_line_width(cr_, line);
      if (box.type == BoxType::TabSpaceBox) {
        // An arrow across the tab's middle.
        const double y = baseline - size * 0.3;
        const double x0 = box.bounds.x + size * 0.1, x1 = std::max(x0 + size * 0.4, box.bounds.Right() - size * 0.1);
        cairo_move_to(cr_, x0, y);
        cairo_line_to(cr_, x1, y);
        cairo_move_to(cr_, x1 - size * 0.25, y - size * 0.2);
        cairo_line_to(cr_, x1, y);
        cairo_line_to(cr_, x1 - size * 0.25, y + size * 0.2);
        cairo_stroke(cr_);
        continue;
      }
      if (box.type == BoxType::LineBreakBox) {
        // A hooked arrow pointing back to the line's start.
        const double x = box.bounds.x + size * 0.1, w = size * 0.5, y = baseline - size * 0.25;
        cairo_move_to(cr_, x + w, baseline - size * 0.6);
        cairo_line_to(cr_, x + w, y);
        cairo_line_to(cr_, x, y);
        cairo_move_to(cr_, x + size * 0.2, y - size * 0.15);
        cairo_line_to(cr_, x, y);
        cairo_line_to(cr_, x + size * 0.2, y + size * 0.15);
        cairo_stroke(cr_);
        continue;
      }
      if (!face) continue;
      cairo_set_font_face(cr_, face);
      cairo_set_font_size(cr_, size);
      if (sign) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, sign, &extents);
        const bool centred = box.type != BoxType::ParagraphMarkBox;
        const double x = centred ? box.bounds.x + (box.bounds.width - extents.x_advance) / 2 : box.bounds.x;
        cairo_move_to(cr_, x, baseline);
        cairo_show_text(cr_, sign);
        continue;
      }
      const double x0 = box.bounds.x, x1 = std::max<double>(x0 + size, row.bounds.Right());
      const double y = box.bounds.y + row.bounds.height / 2.0;
      const double dash[] = {size / 6, size / 6};
      cairo_set_dash(cr_, dash, 2, 0);
      cairo_move_to(cr_, x0, y);
      cairo_line_to(cr_, x1, y);
      cairo_stroke(cr_);
      cairo_set_dash(cr_, nullptr, 0, 0);
      cairo_set_font_size(cr_, size * 0.7);
      cairo_text_extents_t extents;
      cairo_text_extents(cr_, name, &extents);
      const double tx = (x0 + x1 - extents.x_advance) / 2;
      SetColor(cr_, 0xFFFFFFFF);
      cairo_rectangle(cr_, tx - size / 4, y - extents.height, extents.x_advance + size / 2, extents.height * 1.6);
      cairo_fill(cr_);
      SetColor(cr_, kMarkColor);
      cairo_move_to(cr_, tx, y + extents.height / 2);
      cairo_show_text(cr_, name);
    }
    cairo_restore(cr_);
  }

  // The characters a text box shows, as it was measured (capitals for all-caps runs); empty when
  // the piece table cannot say (a page number), and then the glyphs go without their text.
  std::u16string_view BoxText(const Box& box, PieceTable& pieceTable, const CharacterFormattingInfo* f) {
    if (box.type == BoxType::LayoutDependentTextBox || !f || box.start.runIndex != box.end.runIndex)
      return {};
    const TextRunBase* run = pieceTable.Runs()[box.start.runIndex];
    const int32_t length = box.end.offset - box.start.offset + 1;
    if (box.start.offset < 0 || length <= 0 || box.start.offset + length > run->GetLength()) return {};
    textBuffer_.clear();
    pieceTable.TextBuffer().AppendTo(textBuffer_, run->StartIndex() + box.start.offset, length);
    if (f->GetAllCaps())
      for (char16_t& ch : textBuffer_) ch = ConvertCase(ch, CaseConversion::Upper, false);
    return textBuffer_;
  }

  cairo_font_face_t* FaceFor(const platform::FontFaceInfo* info) {
    if (!info) return nullptr;
    if (auto it = faces_.find(info); it != faces_.end()) return it->second;
    cairo_font_face_t* face = FontFaceCache::Instance().Get(*info);
    faces_.emplace(info, face);
    return face;
  }

  // The shaped glyphs with their origin at (x, baseline). With `chars` (the string that was
  // shaped) a PDF keeps the text behind the glyphs, cluster by cluster, so that copying and
  // searching find what was written.
  // `slot`, when given, puts the glyph of character i at x + i * slot instead.
  void PaintText(const platform::ShapedText& shaped, double x, double baseline, std::u16string_view chars,
                 double slot = 0) {
    const bool withText = withText_ && !chars.empty() && chars.size() == shaped.caretPositions.size();
    for (size_t r = 0; r < shaped.runs.size(); ++r) {
      const platform::GlyphRun& run = shaped.runs[r];
      if (run.glyphs.empty()) continue;
      cairo_font_face_t* face = FaceFor(run.face);
      if (!face) continue;
      cairo_set_font_face(cr_, face);
      cairo_set_font_size(cr_, run.emSize);
      glyphs_.clear();
      for (const platform::PositionedGlyph& g : run.glyphs)
        glyphs_.push_back({g.glyphId, x + (slot > 0 ? g.cluster * slot : g.x), baseline + g.y});
      if (!withText || !ShowWithText(shaped, r, chars))
        cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
    }
  }

  // The characters of run r are from its first cluster to the next run's (the first run from the
  // string's start, the last to its end). False when the clusters are out of order both ways.
  bool ShowWithText(const platform::ShapedText& shaped, size_t r, std::u16string_view chars) {
    const auto& glyphs = shaped.runs[r].glyphs;
    auto firstCluster = [&](const platform::GlyphRun& run) {
      uint32_t c = UINT32_MAX;
      for (const auto& g : run.glyphs) c = std::min(c, g.cluster);
      return c;
    };
    const size_t n = glyphs.size();
    bool forward = true, backward = true;
    for (size_t i = 1; i < n; ++i) {
      if (glyphs[i].cluster < glyphs[i - 1].cluster) forward = false;
      if (glyphs[i].cluster > glyphs[i - 1].cluster) backward = false;
    }
    if (!forward && !backward) return false;
    size_t start = r == 0 ? 0 : firstCluster(shaped.runs[r]);
    size_t end = chars.size();
    for (size_t k = r + 1; k < shaped.runs.size(); ++k)
      if (!shaped.runs[k].glyphs.empty()) {
        end = firstCluster(shaped.runs[k]);
        break;
      }
    if (start >= end || end > chars.size()) return false;
    utf8_.clear();
    clusters_.clear();
    // Glyphs in the order of their characters: forwards, or backwards for right-to-left runs.
    for (size_t i = 0; i < n;) {
      const size_t gi = forward ? i : n - 1 - i;
      const uint32_t cluster = glyphs[gi].cluster;
      size_t count = 1;
      while (i + count < n && glyphs[forward ? i + count : n - 1 - i - count].cluster == cluster) ++count;
      const size_t next = i + count < n ? glyphs[forward ? i + count : n - 1 - i - count].cluster : end;
      const size_t from = i == 0 ? start : cluster;
      const size_t to = std::min(next, end);
      if (from >= to) return false;
      const size_t before = utf8_.size();
      utf8_ += platform::Utf16ToUtf8(chars.substr(from, to - from));
      clusters_.push_back({static_cast<int>(utf8_.size() - before), static_cast<int>(count)});
      i += count;
    }
    cairo_show_text_glyphs(
        cr_, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(), static_cast<int>(glyphs_.size()),
        clusters_.data(), static_cast<int>(clusters_.size()),
        forward ? static_cast<cairo_text_cluster_flags_t>(0) : CAIRO_TEXT_CLUSTER_FLAG_BACKWARD);
    return true;
  }

  // A tab's leader: as many of its characters as the layout counted, spread evenly over the tab
  // (the layout counts with rounded widths); lines are drawn as lines.
  void PaintLeader(const Box& box) {
    const platform::FontMetrics& m = box.font->Metrics();
    const double baseline = box.bounds.y + box.font->AscentAndFree();
    if (box.leader == TabLeaderType::ThickLine || box.leader == TabLeaderType::Underline) {
      const double t = (box.leader == TabLeaderType::ThickLine ? 2.0 : 1.0) * m.underlineThickness;
      cairo_rectangle(cr_, box.bounds.x, baseline + m.underlinePosition - t / 2, box.bounds.width, t);
      cairo_fill(cr_);
      return;
    }
    char16_t ch = u'.';
    switch (box.leader) {
      case TabLeaderType::MiddleDots:
        ch = 0xB7;
        break;
      case TabLeaderType::Hyphens:
        ch = u'-';
        break;
      case TabLeaderType::EqualSign:
        ch = u'=';
        break;
      default:
        break;
    }
    const size_t count = static_cast<size_t>(std::min<int32_t>(box.leaderCount, 10000));
    const std::u16string text(count, ch);
    const platform::ShapedText shaped = box.font->Font().Shape(text);
    PaintText(shaped, box.bounds.x, baseline, text, static_cast<double>(box.bounds.width) / count);
  }

  // A picture scaled into its box. A format there is no decoder for (metafiles, say), or a damaged
  // picture, shows as a thin frame, so that the room it takes is visible.
  void PaintPicture(const Box& box, PieceTable& pieceTable) {
    if (box.start.runIndex < 0 || box.start.runIndex >= pieceTable.Runs().Count()) return;
    const TextRunBase* run = pieceTable.Runs()[box.start.runIndex];
    if (run->Kind() != RunKind::InlinePicture) return;
    const ImageContent* image = static_cast<const InlinePictureRun*>(run)->Image().get();
    cairo_surface_t* surface = image ? DecodedImage(*image) : nullptr;
    const layout::LayoutRectangle& b = box.bounds;
    cairo_save(cr_);
    if (surface) {
      const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
      cairo_rectangle(cr_, b.x, b.y, b.width, b.height);
      cairo_clip(cr_);
      cairo_translate(cr_, b.x, b.y);
      cairo_scale(cr_, static_cast<double>(b.width) / w, static_cast<double>(b.height) / h);
      cairo_set_source_surface(cr_, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
      // Edges stay the image's own colour instead of fading out where the filter reads past them.
      // A PDF leaves scaling to the viewer and embeds a JPEG as it is only without the padding.
      if (cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE)
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
      cairo_paint(cr_);
    } else {
      cairo_set_source_rgb(cr_, 0.75, 0.75, 0.75);
      cairo_set_line_width(cr_, std::max(1.0, LayoutUnitsPerInch(model_) / 96.0));
      cairo_rectangle(cr_, b.x + 0.5, b.y + 0.5, std::max(0, b.width - 1), std::max(0, b.height - 1));
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  cairo_surface_t* DecodedImage(const ImageContent& image) {
    if (auto it = images_.find(&image); it != images_.end()) return it->second.get();
    cairo_surface_t* surface = DecodeImage(image);
    images_.emplace(&image, std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>(surface, [](cairo_surface_t* s) {
                      if (s) cairo_surface_destroy(s);
                    }));
    return surface;
  }

  PaintOptions options_;
  cairo_t* cr_;
  DocumentModel& model_;
  const DocumentModelUnitToLayoutUnitConverter& converter_;
  bool withText_;
  std::unordered_map<const platform::FontFaceInfo*, cairo_font_face_t*> faces_;
  std::unordered_map<const ImageContent*, std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>> images_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::string utf8_;
  std::u16string textBuffer_;
  PieceTable* shadingPieceTable_ = nullptr;
  ParagraphIndex shadingParagraph_ = -1;
  uint32_t shading_ = 0;
};

}  // namespace

int32_t LayoutUnitsPerInch(const DocumentModel& model) {
  return std::max(1, model.LayoutUnitConverter().ToLayoutUnits(1440));
}

void PaintPage(cairo_t* cr, const Page& page, const layout::DocumentLayout& layout, double scale,
               const PaintOptions& paintOptions) {
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -page.bounds.x, -page.bounds.y);
  // Glyph positions come from design units: hinting must not move them, and only slight hinting of
  // the outlines keeps them where they were measured.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  PagePainter(cr, layout, paintOptions).Paint(page);
  cairo_restore(cr);
}

}  // namespace zeda::render
