// Whole documents out through the page painter: the layout made ready for painting, pages as one
// PDF document, and single pages as PNG images. Everything is produced in memory, so that the
// caller writes files only once they are complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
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

// Where a page's size is beyond what an output can hold, the renderer draws it smaller and says so
// in one line ("page 3 is drawn at 827 dpi instead of 1200: ..."); the caller shows it or not.
using NoticeSink = std::function<void(const std::string& notice)>;

// The largest PDF page, in points: 200 inches a side, the limit of the format's readers. A larger
// page is drawn scaled down to fit, keeping its proportions.
inline constexpr double kMaxPdfPageSide = 14400;
// The smallest sheet, in points, for PDF and PNG alike (PDF's own smallest page): a page the file
// makes narrower or shorter (a side of one twip, or none) is drawn at its own scale on a sheet this
// large, instead of an empty image or a page readers replace with their default paper.
inline constexpr double kMinPageSide = 3;
// A PNG page holds no more than 32 megapixels (128 MB of image; a Letter page at about 600 dpi),
// which take a second to paint and encode. A larger page (a huge sheet, or a high --dpi) is drawn at
// the highest resolution that fits.
inline constexpr int64_t kMaxPagePixels = 32ll << 20;
// Cairo's limit for an image's side.
inline constexpr int32_t kMaxPageImageSide = 32767;

// The model's main text in pages, every row on its baseline and aligned: what PaintPage needs.
// The measurer's units per inch must be the model's layout unit's (see LayoutUnitsPerInch).
std::unique_ptr<layout::DocumentLayout> LayOutDocument(DocumentModel& model, layout::BoxMeasurer& measurer);

// Lays the model out and hands pages `first`..`last` (0-based, inclusive; `last` is cut to the
// document) to `paint` one at a time, each final (through the row pass) and freed once painted,
// for documents too long to hold laid out whole: one layout counts the pages, freeing them as it
// goes, and a second paints each page as soon as nothing can change it, so memory holds the model
// and a few pages. `pageCount` receives the document's page count; a `first` beyond it raises
// RenderError before `paint` is called.
using PagePainterCallback =
    std::function<void(const layout::Page& page, const layout::DocumentLayout& layout, size_t pageIndex)>;
void PaintPagesInTurn(DocumentModel& model, layout::BoxMeasurer& measurer, size_t first, size_t last,
                      size_t& pageCount, const PagePainterCallback& paint);

// Pages first..last (0-based, inclusive, within the layout) as one PDF document of as many pages,
// each as large as its layout page within kMinPageSide and kMaxPdfPageSide. Text stays text: fonts
// are embedded and the characters behind the glyphs are kept for searching and copying.
std::vector<uint8_t> RenderPdf(const layout::DocumentLayout& layout, size_t first, size_t last,
                               const PaintOptions& options = {}, const NoticeSink& notice = {});

// The same PDF straight from the model (see PaintPagesInTurn for `first`, `last` and `pageCount`).
std::vector<uint8_t> RenderPdf(DocumentModel& model, layout::BoxMeasurer& measurer, size_t first, size_t last,
                               size_t& pageCount, const PaintOptions& options = {},
                               const NoticeSink& notice = {});

// The resolution a page is drawn at for `dpi`: `dpi` itself, or the highest that keeps the image
// within kMaxPagePixels and kMaxPageImageSide.
double PageDpi(const layout::DocumentLayout& layout, const layout::Page& page, double dpi);

// The pixel size of a page at `dpi` (as PageDpi gives it), at least kMinPageSide.
struct PixelSize {
  int32_t width = 0;
  int32_t height = 0;
};
PixelSize PagePixelSize(const layout::DocumentLayout& layout, const layout::Page& page, double dpi);

// One page as a PNG image on white paper at `dpi`, or at the lower resolution PageDpi gives, which
// `notice` is told of. The page's pixels are freed before this returns.
std::vector<uint8_t> RenderPng(const layout::DocumentLayout& layout, const layout::Page& page, double dpi,
                               const PaintOptions& options = {}, const NoticeSink& notice = {});
std::vector<uint8_t> RenderPng(const layout::DocumentLayout& layout, size_t pageIndex, double dpi,
                               const PaintOptions& options = {}, const NoticeSink& notice = {});

}  // namespace zeda::render
