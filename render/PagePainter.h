// Drawing a laid-out page with cairo: one routine for PDF, PNG and the screen, so that every output
// shows the same glyphs at the same places the layout measured.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "layout/DocumentLayout.h"
#include "layout/LayoutTree.h"

namespace zeda {
class DocumentModel;
}  // namespace zeda

namespace zeda::render {

// Paints `page` with its top left corner at the context's origin, `scale` device units (points,
// pixels) per layout unit. Draws the page colour when the document has one, never plain paper:
// the surface decides what is under the page. The page must have been through the final row pass
// (see LayOutDocument), which puts boxes on their baselines. The context's state is restored.
struct PaintOptions {
  // Paragraph marks, spaces, tabs, line breaks and page, column and section breaks shown as the
  // signs a writer turns on to see how the text is built; never printed.
  bool formattingMarks = false;
};
void PaintPage(cairo_t* cr, const layout::Page& page, const layout::DocumentLayout& layout, double scale,
               const PaintOptions& options = {});

// Layout units per inch of the model's layout unit: what the layout's numbers mean on paper.
int32_t LayoutUnitsPerInch(const DocumentModel& model);

}  // namespace zeda::render
