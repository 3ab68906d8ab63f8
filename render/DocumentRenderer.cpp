/*
 * Turns a document's layout into PDF or PNG bytes in memory, with PaintPage drawing each page. For
 * PDF, PdfWriter opens one Cairo PDF stream surface at the first page's size, resizes it for each
 * later page, and must be finished once after the last Add. PaintPagesInTurn lays a long document
 * out twice, first to count its pages and then to paint each one as soon as FormatPagesInTurn
 * hands it over, unless line numbering needs the whole layout at once. For PNG, PageDpi lowers the
 * resolution when needed so that the image stays within the pixel and side limits.
 */
#include "render/DocumentRenderer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "layout/ParagraphFinalFormatter.h"
#include "model/document/DocumentModel.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "render/PagePainter.h"

namespace zeda::render {

namespace {

// Cairo's write callback, appending each chunk to the byte vector passed as closure; a failed
// allocation becomes CAIRO_STATUS_NO_MEMORY, so no exception escapes into Cairo's C frames.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Any Cairo failure becomes a one-line RenderError that names the page, counted from 1.
void Check(cairo_status_t status, size_t pageIndex) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw RenderError("cannot draw page " + std::to_string(pageIndex + 1) + ": " +
                      cairo_status_to_string(status));
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

}  // namespace

// The paragraph final pass runs over the pages FormatDocument has produced, so it has to come
// after the whole layout is complete.
std::unique_ptr<layout::DocumentLayout> LayOutDocument(DocumentModel& model, layout::BoxMeasurer& measurer) {
  auto result = layout::FormatDocument(model, measurer);
  layout::ParagraphFinalFormatter(model, *result).FormatPages();
  return result;
}

namespace {

// What a page is drawn on in a PDF: the sheet in points and the points per layout unit.
struct PdfSheet {
  double width = 0;
  double height = 0;
  double scale = 0;
};

// Example: at 1440 units per inch, scale is 0.05 points per unit, so a 600-inch-wide page is 43200
// points; fit is then 14400 / 43200 = 1/3, and the notice reports 33%. The max(…, 1.0) guards keep
// a zero-sized page from dividing by zero. The smallest side is enforced after fitting, so a tiny
// page lands on a larger sheet while keeping its own scale.
PdfSheet SheetOf(const layout::Page& page, int32_t unitsPerInch, size_t pageIndex, const NoticeSink& notice) {
  const double scale = 72.0 / unitsPerInch;
  const double width = page.bounds.width * scale, height = page.bounds.height * scale;
  const double fit =
      std::min({1.0, kMaxPdfPageSide / std::max(width, 1.0), kMaxPdfPageSide / std::max(height, 1.0)});
  if (fit < 1 && notice)
    notice("page " + std::to_string(pageIndex + 1) + " (" + std::to_string(std::lround(width / 72)) + " x " +
           std::to_string(std::lround(height / 72)) + " inches) is drawn at " +
           std::to_string(std::max(1L, std::lround(fit * 100))) + "% to fit the largest PDF page (" +
           std::to_string(std::lround(kMaxPdfPageSide / 72)) + " inches)");
  return {std::max(width * fit, kMinPageSide), std::max(height * fit, kMinPageSide), scale * fit};
}

// Pages go into one PDF in turn, each on its own sheet: sections may have pages of their own sizes.
class PdfWriter {
 public:
  // Options and notice are held by reference, so both must outlive the writer.
  PdfWriter(int32_t unitsPerInch, const PaintOptions& options, const NoticeSink& notice)
      : unitsPerInch_(unitsPerInch), options_(options), notice_(notice) {}

  void Add(const layout::Page& page, const layout::DocumentLayout& layout, size_t pageIndex) {
    const PdfSheet sheet = SheetOf(page, unitsPerInch_, pageIndex, notice_);
    if (!surface_) {
      // The surface is created from the first page's size, with bytes_ as the closure; the writer
      // must stay at one address until Finish.
      surface_.reset(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes_, sheet.width, sheet.height));
      Check(cairo_surface_status(surface_.get()), pageIndex);
      cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "ZEDA Editor");
      cr_.reset(cairo_create(surface_.get()));
    }
    // Sets the size of the page about to be drawn, so later pages can differ from the first.
    cairo_pdf_surface_set_size(surface_.get(), sheet.width, sheet.height);
    PaintPage(cr_.get(), page, layout, sheet.scale, options_);
    // Ends the page; Cairo records errors in the context, so its status is checked only after
    // drawing.
    cairo_show_page(cr_.get());
    Check(cairo_status(cr_.get()), pageIndex);
    // Kept so that a failure in Finish can name a page.
    last_ = pageIndex;
  }

  // Throws if no page was added. The context is dropped before the surface is finished, and
  // finishing writes the rest of the PDF through AppendBytes, so bytes_ is complete only after
  // that call.
  std::vector<uint8_t> Finish() {
    if (!surface_) throw RenderError("no such pages");
    cr_.reset();
    cairo_surface_finish(surface_.get());
    Check(cairo_surface_status(surface_.get()), last_);
    surface_.reset();
    return std::move(bytes_);
  }

 private:
  int32_t unitsPerInch_;
  const PaintOptions& options_;
  const NoticeSink& notice_;
  std::vector<uint8_t> bytes_;
  SurfacePtr surface_;
  ContextPtr cr_;
  size_t last_ = 0;
};

}  // namespace

std::vector<uint8_t> RenderPdf(const layout::DocumentLayout& layout, size_t first, size_t last,
                               const PaintOptions& options, const NoticeSink& notice) {
  const auto& pages = layout.Pages();
  // first and last are 0-based and inclusive, and both must lie within the layout's pages.
  if (pages.empty() || first > last || last >= pages.size()) throw RenderError("no such pages");
  PdfWriter writer(LayoutUnitsPerInch(layout.GetDocumentModel()), options, notice);
  for (size_t i = first; i <= last; ++i) writer.Add(*pages[i], layout, i);
  return writer.Finish();
}

namespace {

// What painting a page needs no more: its rows and boxes.
void ReleasePage(layout::Page& page) {
  page.areas.clear();
  page.footNotes.clear();
  page.header.reset();
  page.footer.reset();
}

// Rows still move between the last pages (widows, paragraphs kept with the next), and a table
// being laid out still reaches back to its earlier parts: those pages stay whole.
constexpr size_t kPagesKept = 3;

// True when any section's line numbering has a positive step.
bool NumbersLines(DocumentModel& model) {
  const auto& sections = model.Sections();
  for (SectionIndex i = 0; i < sections.Count(); ++i)
    if (GetLineNumberingInfo(*sections[i]).Step() > 0) return true;
  return false;
}

// Lays the document out, handing each page to `onPage` once nothing can change it any more;
// `onPage` answers false to stop.
template <typename OnPage>
void FormatPagesInTurn(DocumentModel& model, layout::BoxMeasurer& measurer, layout::DocumentLayout& laid,
                       OnPage&& onPage) {
  // done counts the pages already handed to onPage. While a table is being formatted, no page is
  // handed over; otherwise the last kPagesKept pages are held back. Example: with 5 pages and done
  // at 0, pages 0 and 1 go out (0+3 < 5 and 1+3 < 5), and pages 2 to 4 wait until formatting
  // finishes.
  layout::DocumentFormattingController controller(model, measurer, laid);
  size_t done = 0;
  auto& pages = laid.Pages();
  while (controller.FormatNextRow() != layout::FormattingProcess::Finish) {
    if (controller.Formatter().IsInsideTable()) continue;
    for (; done + kPagesKept < pages.size(); ++done)
      if (!onPage(*pages[done], done)) return;
  }
  for (; done < pages.size(); ++done)
    if (!onPage(*pages[done], done)) return;
}

}  // namespace

void PaintPagesInTurn(DocumentModel& model, layout::BoxMeasurer& measurer, size_t first, size_t last,
                      size_t& pageCount, const PagePainterCallback& paint) {
  // Line numbers are counted across all pages once the layout is done.
  if (NumbersLines(model)) {
    // Line numbers need the whole layout, so every page stays in memory on this path.
    const auto laid = LayOutDocument(model, measurer);
    pageCount = laid->Pages().size();
    if (first >= pageCount || first > last) throw RenderError("no such pages");
    // A last beyond the end, such as SIZE_MAX, is cut to the final page.
    last = std::min(last, pageCount - 1);
    for (size_t i = first; i <= last; ++i) paint(*laid->Pages()[i], *laid, i);
    return;
  }
  int32_t printedCount = 0;
  {
    layout::DocumentLayout counting(model);
    FormatPagesInTurn(model, measurer, counting, [](layout::Page& page, size_t) {
      ReleasePage(page);
      return true;
    });
    pageCount = counting.Pages().size();
    // This page count, which the layout reports separately from the size of its pages vector, is
    // the number page-count fields will show.
    printedCount = counting.GetPageCount();
  }
  if (first >= pageCount || first > last) throw RenderError("no such pages");
  last = std::min(last, pageCount - 1);

  layout::DocumentLayout laid(model);
  // Page counts show the final number from the first page on.
  laid.SetPageCount(printedCount);
  // Each page gets the final row pass just before it is painted, instead of one pass over the
  // finished document.
  layout::ParagraphFinalFormatter finisher(model, laid);
  FormatPagesInTurn(model, measurer, laid, [&](layout::Page& page, size_t index) {
    if (index >= first && index <= last) {
      finisher.FormatPage(page);
      paint(page, laid, index);
    }
    ReleasePage(page);
    // Answering false at last stops the layout, so pages after it are never formatted.
    return index < last;
  });
}

// PaintPagesInTurn throws before any page is added when first is out of range, so Finish here
// always sees at least one page.
std::vector<uint8_t> RenderPdf(DocumentModel& model, layout::BoxMeasurer& measurer, size_t first, size_t last,
                               size_t& pageCount, const PaintOptions& options, const NoticeSink& notice) {
  PdfWriter writer(LayoutUnitsPerInch(model), options, notice);
  PaintPagesInTurn(model, measurer, first, last, pageCount,
                   [&](const layout::Page& page, const layout::DocumentLayout& laid, size_t index) {
                     writer.Add(page, laid, index);
                   });
  return writer.Finish();
}

namespace {

// A page's sheet in inches, at least kMinPageSide a side.
std::pair<double, double> SheetInches(const layout::DocumentLayout& layout, const layout::Page& page) {
  const double unitsPerInch = LayoutUnitsPerInch(layout.GetDocumentModel());
  // kMinPageSide is in points, and 72 of them make an inch.
  return {std::max(page.bounds.width / unitsPerInch, kMinPageSide / 72),
          std::max(page.bounds.height / unitsPerInch, kMinPageSide / 72)};
}

// Rounds up so the image covers the whole sheet: 8.5 inches at 96 dpi gives 816 pixels.
int64_t Pixels(double inches, double dpi) {
  return static_cast<int64_t>(std::ceil(inches * dpi));
}

bool FitsInImage(double width, double height, double dpi) {
  const int64_t w = Pixels(width, dpi), h = Pixels(height, dpi);
  // The product is taken in 64 bits; two sides of up to 32767 pixels would overflow 32 bits.
  return w <= kMaxPageImageSide && h <= kMaxPageImageSide && w * h <= kMaxPagePixels;
}

std::string DpiText(double dpi) {
  // Whole dpi are shown truncated; below 1, two significant digits are shown, as in "0.37".
  if (dpi >= 1) return std::to_string(static_cast<int64_t>(dpi));
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", dpi);
  return text;
}

}  // namespace

// Example: Letter (8.5 x 11 inches) at 1200 dpi would be 10200 x 13200 pixels, far above
// kMaxPagePixels. The area bound gives sqrt(33554432 / 93.5) ≈ 599.06, while the side bounds give
// 3855 and 2978; flooring gives 599. That yields 5092 x 6589 = 33551188 pixels, which fits. Below
// 1 dpi, each step shrinks the value by 1% instead of subtracting 1.
double PageDpi(const layout::DocumentLayout& layout, const layout::Page& page, double dpi) {
  const auto [width, height] = SheetInches(layout, page);
  if (FitsInImage(width, height, dpi)) return dpi;
  double fitted = std::min({dpi, std::sqrt(static_cast<double>(kMaxPagePixels) / (width * height)),
                            kMaxPageImageSide / width, kMaxPageImageSide / height});
  // Whole dots per inch where there are some; the pixels rounded up may still be a row too many.
  if (fitted >= 1) fitted = std::floor(fitted);
  while (!FitsInImage(width, height, fitted)) fitted = fitted > 1 ? fitted - 1 : fitted * 0.99;
  return fitted;
}

PixelSize PagePixelSize(const layout::DocumentLayout& layout, const layout::Page& page, double dpi) {
  const auto [width, height] = SheetInches(layout, page);
  // Uses the same resolution RenderPng draws at, and each side is at least one pixel.
  const double fitted = PageDpi(layout, page, dpi);
  return {static_cast<int32_t>(std::max<int64_t>(1, Pixels(width, fitted))),
          static_cast<int32_t>(std::max<int64_t>(1, Pixels(height, fitted)))};
}

std::vector<uint8_t> RenderPng(const layout::DocumentLayout& layout, const layout::Page& page, double dpi,
                               const PaintOptions& options, const NoticeSink& notice) {
  const size_t pageIndex = static_cast<size_t>(page.pageIndex);
  const double fitted = PageDpi(layout, page, dpi);
  // The notice is sent only when the resolution was lowered.
  if (fitted != dpi && notice)
    notice("page " + std::to_string(pageIndex + 1) + " is drawn at " + DpiText(fitted) + " dpi instead of " +
           DpiText(dpi) + ": a page image holds at most " + std::to_string(kMaxPagePixels) + " pixels");
  const PixelSize size = PagePixelSize(layout, page, dpi);
  // RGB24 has no alpha, so the sheet colour painted below forms the background.
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
  Check(cairo_surface_status(surface.get()), pageIndex);
  ContextPtr cr(cairo_create(surface.get()));
  // The image is the sheet: white, or the page colour up to its edges, which the page's rounded
  // bounds may miss by a fraction of a pixel.
  const uint32_t sheet = layout.GetDocumentModel().DocumentProperties().pageBackColor;
  // A nonzero alpha byte means the page has a colour of its own; its alpha is otherwise ignored
  // here.
  if (sheet >> 24)
    cairo_set_source_rgb(cr.get(), ((sheet >> 16) & 0xFF) / 255.0, ((sheet >> 8) & 0xFF) / 255.0,
                         (sheet & 0xFF) / 255.0);
  else
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // Converts layout units to pixels: pixels per inch divided by layout units per inch.
  PaintPage(cr.get(), page, layout, fitted / LayoutUnitsPerInch(layout.GetDocumentModel()), options);
  Check(cairo_status(cr.get()), pageIndex);
  cr.reset();
  // Flushes pending drawing into the pixel data before the PNG encoder reads it.
  cairo_surface_flush(surface.get());
  std::vector<uint8_t> bytes;
  Check(cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes), pageIndex);
  return bytes;
}

std::vector<uint8_t> RenderPng(const layout::DocumentLayout& layout, size_t pageIndex, double dpi,
                               const PaintOptions& options, const NoticeSink& notice) {
  // A page index beyond the layout throws instead of indexing out of range.
  if (pageIndex >= layout.Pages().size()) throw RenderError("no such page");
  return RenderPng(layout, *layout.Pages()[pageIndex], dpi, options, notice);
}

}  // namespace zeda::render
