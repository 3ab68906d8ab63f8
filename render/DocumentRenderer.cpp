#include "render/DocumentRenderer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>

#include "layout/ParagraphFinalFormatter.h"
#include "model/document/DocumentModel.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "render/PagePainter.h"

namespace zeda::render {

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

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

std::unique_ptr<layout::DocumentLayout> LayOutDocument(DocumentModel& model, layout::BoxMeasurer& measurer) {
  auto result = layout::FormatDocument(model, measurer);
  layout::ParagraphFinalFormatter(model, *result).FormatPages();
  return result;
}

std::vector<uint8_t> RenderPdf(const layout::DocumentLayout& layout, size_t first, size_t last,
                               const PaintOptions& options) {
  const auto& pages = layout.Pages();
  if (pages.empty() || first > last || last >= pages.size()) throw RenderError("no such pages");
  const double scale = 72.0 / LayoutUnitsPerInch(layout.GetDocumentModel());
  std::vector<uint8_t> bytes;
  const layout::Page& firstPage = *pages[first];
  SurfacePtr surface(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, firstPage.bounds.width * scale,
                                                         firstPage.bounds.height * scale));
  Check(cairo_surface_status(surface.get()), first);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "ZEDA Editor");
  ContextPtr cr(cairo_create(surface.get()));
  for (size_t i = first; i <= last; ++i) {
    const layout::Page& page = *pages[i];
    // Sections may have pages of their own sizes.
    cairo_pdf_surface_set_size(surface.get(), page.bounds.width * scale, page.bounds.height * scale);
    PaintPage(cr.get(), page, layout, scale, options);
    cairo_show_page(cr.get());
    Check(cairo_status(cr.get()), i);
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  Check(cairo_surface_status(surface.get()), last);
  return bytes;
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

std::vector<uint8_t> RenderPdf(DocumentModel& model, layout::BoxMeasurer& measurer, size_t first, size_t last,
                               size_t& pageCount, const PaintOptions& options) {
  // Line numbers are counted across all pages once the layout is done.
  if (NumbersLines(model)) {
    const auto laid = LayOutDocument(model, measurer);
    pageCount = laid->Pages().size();
    if (first >= pageCount) throw RenderError("no such pages");
    return RenderPdf(*laid, first, std::min(last, pageCount - 1), options);
  }
  int32_t printedCount = 0;
  {
    layout::DocumentLayout counting(model);
    FormatPagesInTurn(model, measurer, counting, [](layout::Page& page, size_t) {
      ReleasePage(page);
      return true;
    });
    pageCount = counting.Pages().size();
    printedCount = counting.GetPageCount();
  }
  if (first >= pageCount || first > last) throw RenderError("no such pages");
  last = std::min(last, pageCount - 1);

  const double scale = 72.0 / LayoutUnitsPerInch(model);
  std::vector<uint8_t> bytes;
  SurfacePtr surface;
  ContextPtr cr;
  layout::DocumentLayout laid(model);
  // Page counts show the final number from the first page on.
  laid.SetPageCount(printedCount);
  layout::ParagraphFinalFormatter finisher(model, laid);
  FormatPagesInTurn(model, measurer, laid, [&](layout::Page& page, size_t index) {
    if (index >= first && index <= last) {
      finisher.FormatPage(page);
      if (!surface) {
        surface.reset(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, page.bounds.width * scale,
                                                          page.bounds.height * scale));
        Check(cairo_surface_status(surface.get()), index);
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "ZEDA Editor");
        cr.reset(cairo_create(surface.get()));
      }
      cairo_pdf_surface_set_size(surface.get(), page.bounds.width * scale, page.bounds.height * scale);
      PaintPage(cr.get(), page, laid, scale, options);
      cairo_show_page(cr.get());
      Check(cairo_status(cr.get()), index);
    }
    ReleasePage(page);
    return index < last;
  });
  if (!surface) throw RenderError("no such pages");
  cr.reset();
  cairo_surface_finish(surface.get());
  Check(cairo_surface_status(surface.get()), last);
  return bytes;
}

PixelSize PagePixelSize(const layout::DocumentLayout& layout, const layout::Page& page, double dpi) {
  const double scale = dpi / LayoutUnitsPerInch(layout.GetDocumentModel());
  const auto pixels = [&](int32_t units) {
    return static_cast<int32_t>(std::min(std::ceil(units * scale), static_cast<double>(INT32_MAX)));
  };
  return {pixels(page.bounds.width), pixels(page.bounds.height)};
}

std::vector<uint8_t> RenderPng(const layout::DocumentLayout& layout, size_t pageIndex, double dpi,
                               const PaintOptions& options) {
  if (pageIndex >= layout.Pages().size()) throw RenderError("no such page");
  const layout::Page& page = *layout.Pages()[pageIndex];
  const PixelSize size = PagePixelSize(layout, page, dpi);
  // cairo's limit for image surfaces.
  constexpr int32_t kMaxSide = 32767;
  if (size.width < 1 || size.height < 1 || size.width > kMaxSide || size.height > kMaxSide)
    throw RenderError("page " + std::to_string(pageIndex + 1) + " is too large for an image at " +
                      std::to_string(static_cast<int64_t>(dpi)) + " dpi (" + std::to_string(size.width) +
                      " x " + std::to_string(size.height) + " pixels)");
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
  Check(cairo_surface_status(surface.get()), pageIndex);
  ContextPtr cr(cairo_create(surface.get()));
  // The image is the sheet: white, or the page colour up to its edges, which the page's rounded
  // bounds may miss by a fraction of a pixel.
  const uint32_t sheet = layout.GetDocumentModel().DocumentProperties().pageBackColor;
  if (sheet >> 24)
    cairo_set_source_rgb(cr.get(), ((sheet >> 16) & 0xFF) / 255.0, ((sheet >> 8) & 0xFF) / 255.0,
                         (sheet & 0xFF) / 255.0);
  else
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  PaintPage(cr.get(), page, layout, dpi / LayoutUnitsPerInch(layout.GetDocumentModel()), options);
  Check(cairo_status(cr.get()), pageIndex);
  cr.reset();
  cairo_surface_flush(surface.get());
  std::vector<uint8_t> bytes;
  Check(cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes), pageIndex);
  return bytes;
}

}  // namespace zeda::render
