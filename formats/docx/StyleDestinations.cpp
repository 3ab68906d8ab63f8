// Styles part reader. (Replaced by the full reader.)
#include "formats/docx/OpenXmlDestinations.h"

namespace zeda::docx {

Destination* CreateStylesDestination(OpenXmlImporter& importer) { return new EmptyDestination(&importer); }

}  // namespace zeda::docx
