// Numbering part reader. (Replaced by the full reader.)
#include "formats/docx/OpenXmlDestinations.h"

namespace zeda::docx {

Destination* CreateNumberingsDestination(OpenXmlImporter& importer) { return new EmptyDestination(&importer); }

const MLDictionary<NumberingFormat>& NumberingFormatTable() {
  static const MLDictionary<NumberingFormat> table{{"decimal", NumberingFormat::Decimal}};
  return table;
}

}  // namespace zeda::docx
