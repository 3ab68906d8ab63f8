// A readable dump of a layout: pages, areas, columns, rows and boxes with their coordinates, so
// that tests compare layouts as text.
#pragma once

#include <string>

#include "layout/DocumentLayout.h"

namespace zeda::layout {

struct LayoutDumpOptions {
  bool boxes = true;  // every box of every row; else rows only
};

std::string DumpLayout(const DocumentLayout& layout, const LayoutDumpOptions& options = {});
std::string_view BoxTypeName(BoxType type);

}  // namespace zeda::layout
