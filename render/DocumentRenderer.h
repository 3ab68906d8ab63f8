// Whole documents out through the page painter: the layout made ready for painting, pages as one
// PDF document, and single pages as PNG images. Everything is produced in memory, so that the
// caller writes files only once they are complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "layout/DocumentLayout.h"
#include "render/PagePainter.h"

namespace zeda {
class DocumentModel;
}  // namespace zeda

namespace zeda::render {

// A page that cannot be drawn (too large for an image at the resolution, out of memory); what() is
// one line.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The model's main text in pages, every row on its baseline and aligned: what PaintPage needs.
// The measurer's units per inch must be the model's layout unit's (see LayoutUnitsPerInch).
std::unique_ptr<layout::DocumentLayout> LayOutDocument(DocumentModel& model, layout::BoxMeasurer& measurer);

// Pages first..last (0-based, inclusive, within the layout) as one PDF document of as many pages,
// each as large as its layout page. Text stays text: fonts are embedded and the characters behind
// the glyphs are kept for searching and copying.
std::vector<uint8_t> RenderPdf(const layout::DocumentLayout& layout, size_t first, size_t last,
                               const PaintOptions& options = {});

// The same PDF straight from the model, pages `first`..`last` (0-based, inclusive; `last` is cut to
// the document), for documents too long to hold laid out whole: one layout counts the pages,
// freeing them as it goes, and a second paints each page as soon as it is final and frees it, so
// memory holds the model and a few pages. `pageCount` receives the document's page count; a
// `first` beyond it raises RenderError before anything is drawn.
std::vector<uint8_t> RenderPdf(DocumentModel& model, layout::BoxMeasurer& measurer, size_t first, size_t last,
                               size_t& pageCount, const PaintOptions& options = {});

// The pixel size of a page at `dpi`.
struct PixelSize {
  int32_t width = 0;
  int32_t height = 0;
};
PixelSize PagePixelSize(const layout::DocumentLayout& layout, const layout::Page& page, double dpi);

// One page as a PNG image at `dpi` on white paper.
std::vector<uint8_t> RenderPng(const layout::DocumentLayout& layout, size_t pageIndex, double dpi,
                               const PaintOptions& options = {});

}  // namespace zeda::render
