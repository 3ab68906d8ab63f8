// Table markup reader. (For now tables are walked and their paragraphs read as ordinary ones.)
#include "formats/docx/OpenXmlDestinations.h"

namespace zeda::docx {

namespace {

class TableDisabledDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"tr", [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* { return new TableDisabledDestination(&i); }},
        {"tc", [](OpenXmlImporter& i, XmlReader&, Destination&) -> Destination* { return new TableDisabledDestination(&i); }},
        {"p", OnParagraph},
        {"tbl", OnTable},
        {"bookmarkStart", OnBookmarkStart},
        {"bookmarkEnd", OnBookmarkEnd},
        {"permStart", OnPermissionStart},
        {"permEnd", OnPermissionEnd},
        {"sdt", OnStructuredDocument},
        {"customXml", OnTransparent},
    };
    return table;
  }
};

}  // namespace

Destination* OnTable(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new TableDisabledDestination(&importer);
}

}  // namespace zeda::docx
