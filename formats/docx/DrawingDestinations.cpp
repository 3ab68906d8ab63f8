// Pictures that stand in the text: DrawingML "inline" drawings and VML shapes without an absolute
// position. Drawings anchored to a place on the page float, and floating objects are not part of
// the model yet: they are counted as left out, as are text boxes and shapes without a picture.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "formats/docx/OpenXmlDestinations.h"
#include "formats/docx/OpenXmlImporter.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/ReaderValues.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda::docx {
namespace {

// DrawingML extents are EMU: 914400 to the inch, 635 to the twip.
float EmuToTwips(int64_t emu) {
  return reader::PictureLength(std::round(static_cast<double>(emu) / 635.0));
}

// An extent, brought into the schema's range of coordinates (0 to 27273042316900 EMU).
std::optional<int64_t> ParseExtent(std::optional<std::string_view> text) {
  constexpr int64_t kMaxCoordinate = 27273042316900;
  if (!text) return std::nullopt;
  int64_t value = 0;
  const char* end = text->data() + text->size();
  auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec == std::errc::result_out_of_range && ptr == end) return text->starts_with('-') ? 0 : kMaxCoordinate;
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return std::clamp<int64_t>(value, 0, kMaxCoordinate);
}

// A picture at the input position, as large as the file shows it. Without a decoder of its own the
// reader takes the shown size as the picture's size, at 100 %.
void InsertPicture(OpenXmlImporter& importer, std::shared_ptr<const ImageContent> image, float width,
                   float height) {
  if (!IsCapabilityAllowed(importer.GetDocumentModel()->DocumentCapabilities().inlinePictures)) {
    importer.InsertText(std::u16string_view(u" "));
    return;
  }
  ImportInputPosition& position = importer.Position();
  position.UpdateCharacterPropertiesIndex(*importer.GetDocumentModel());
  importer.GetPieceTable()->InsertInlinePictureRunCore(position, std::move(image), std::max(1.0f, width),
                                                       std::max(1.0f, height));
}

// What one "drawing" holds, collected from its descendants.
struct DrawingInfo {
  std::optional<int64_t> cx, cy;
  std::shared_ptr<const ImageContent> image;
  bool shape = false;  // a WordprocessingML shape (a text box) rather than a picture
};

// Hands every descendant to one handler table and keeps the drawing's facts in `info`.
class DrawingPartDestination : public ElementDestination {
 public:
  DrawingPartDestination(OpenXmlImporter* importer, DrawingInfo& info)
      : ElementDestination(importer), info_(info) {}
  DrawingInfo& Info() { return info_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"extent",
         [](OpenXmlImporter&, XmlReader& reader, Destination& parent) -> Destination* {
           DrawingInfo& info = static_cast<DrawingPartDestination&>(parent).Info();
           info.cx = ParseExtent(reader.AttributeOrUnqualified("cx", XmlNamespace::None));
           info.cy = ParseExtent(reader.AttributeOrUnqualified("cy", XmlNamespace::None));
           return DoneDestination();
         }},
        {"graphic", Descend},
        {"graphicData", Descend},
        {"pic", Descend},
        {"blipFill", Descend},
        {"blip",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           DrawingInfo& info = static_cast<DrawingPartDestination&>(parent).Info();
           if (auto id = reader.Attribute("embed", XmlNamespace::Relationships))
             info.image = importer.LookupImageByRelationId(*id);
           return DoneDestination();
         }},
        {"wsp",
         [](OpenXmlImporter&, XmlReader&, Destination& parent) -> Destination* {
           static_cast<DrawingPartDestination&>(parent).Info().shape = true;
           return DoneDestination();
         }},
    };
    return table;
  }
  bool IsChoiceNamespaceSupported(std::string_view uri) const override {
    return uri == "http://schemas.openxmlformats.org/drawingml/2006/picture" || uri == "pic";
  }

 private:
  static Destination* Descend(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
    return new DrawingPartDestination(&importer, static_cast<DrawingPartDestination&>(parent).Info());
  }
  DrawingInfo& info_;
};

class InlineDrawingDestination : public DrawingPartDestination {
 public:
  explicit InlineDrawingDestination(OpenXmlImporter* importer) : DrawingPartDestination(importer, info_) {}
  void ProcessElementClose(XmlReader&) override {
    OpenXmlImporter& importer = GetImporter();
    if (!info_.image || info_.shape) {
      ++importer.Skipped().drawings;
      return;
    }
    // A drawing without its extent shows at an inch square rather than not at all.
    InsertPicture(importer, info_.image, EmuToTwips(info_.cx.value_or(914400)),
                  EmuToTwips(info_.cy.value_or(914400)));
  }

 private:
  DrawingInfo info_;
};

class DrawingDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;
  // A drawing with neither placement is still one the reader left out.
  void ProcessElementClose(XmlReader&) override {
    if (!placed_) ++GetImporter().Skipped().drawings;
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"inline",
         [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           static_cast<DrawingDestination&>(parent).placed_ = true;
           return new InlineDrawingDestination(&importer);
         }},
        {"anchor",
         [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           static_cast<DrawingDestination&>(parent).placed_ = true;
           ++importer.Skipped().drawings;
           return nullptr;
         }},
    };
    return table;
  }
  bool IsChoiceNamespaceSupported(std::string_view uri) const override {
    return uri == "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" ||
           uri == "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing";
  }

 private:
  bool placed_ = false;
};

// --- VML ---------------------------------------------------------------------------------------

// A picture side given as a CSS length, in twips: pt, in, cm, mm, pc, px (96 to the inch); a bare
// number is points.
std::optional<float> CssLength(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  const std::string_view unit(ptr, static_cast<size_t>(text.data() + text.size() - ptr));
  double perUnit = 20;  // points
  if (unit == "in")
    perUnit = 1440;
  else if (unit == "cm")
    perUnit = 1440 / 2.54;
  else if (unit == "mm")
    perUnit = 144 / 2.54;
  else if (unit == "pc")
    perUnit = 240;
  else if (unit == "px")
    perUnit = 15;
  else if (!unit.empty() && unit != "pt")
    return std::nullopt;
  return reader::PictureLength(value * perUnit);
}

struct VmlInfo {
  std::optional<float> width, height;
  bool absolute = false;
  bool textBox = false;
  std::shared_ptr<const ImageContent> image;
};

void ReadVmlStyle(std::string_view style, VmlInfo& info) {
  while (!style.empty()) {
    const size_t end = std::min(style.find(';'), style.size());
    std::string_view declaration = style.substr(0, end);
    style.remove_prefix(std::min(end + 1, style.size()));
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = declaration.substr(0, colon);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string_view value = declaration.substr(colon + 1);
    if (name == "width")
      info.width = CssLength(value);
    else if (name == "height")
      info.height = CssLength(value);
    else if (name == "position" && value.find("absolute") != std::string_view::npos)
      info.absolute = true;
  }
}

class VmlShapeDestination : public ElementDestination {
 public:
  VmlShapeDestination(OpenXmlImporter* importer, VmlInfo& info) : ElementDestination(importer), info_(info) {}
  void ProcessElementOpen(XmlReader& reader) override {
    if (auto style = reader.AttributeOrUnqualified("style", XmlNamespace::None)) ReadVmlStyle(*style, info_);
  }
  VmlInfo& Info() { return info_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"imagedata",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           VmlInfo& info = static_cast<VmlShapeDestination&>(parent).Info();
           if (auto id = reader.Attribute("id", XmlNamespace::Relationships))
             info.image = importer.LookupImageByRelationId(*id);
           return DoneDestination();
         }},
        {"textbox",
         [](OpenXmlImporter&, XmlReader&, Destination& parent) -> Destination* {
           static_cast<VmlShapeDestination&>(parent).Info().textBox = true;
           return DoneDestination();
         }},
    };
    return table;
  }

 private:
  VmlInfo& info_;
};

template <bool Object>
class VmlPictureDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;
  void ProcessElementClose(XmlReader&) override {
    OpenXmlImporter& importer = GetImporter();
    const bool inlinePicture = shapes_ == 1 && !otherShapes_ && info_.image && !info_.absolute &&
                               !info_.textBox && info_.width && info_.height && *info_.width > 0 &&
                               *info_.height > 0;
    if (!inlinePicture) {
      ++(Object ? importer.Skipped().objects : importer.Skipped().pictures);
      return;
    }
    InsertPicture(importer, info_.image, std::round(*info_.width), std::round(*info_.height));
  }
  VmlInfo& Info() { return info_; }
  void CountShape() { ++shapes_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"shape",
         [](OpenXmlImporter& importer, XmlReader&, Destination& parent) -> Destination* {
           auto& self = static_cast<VmlPictureDestination&>(parent);
           self.CountShape();
           return new VmlShapeDestination(&importer, self.Info());
         }},
        // Any other drawing element (a line, a group, a rectangle) makes this more than a picture.
        {"line", CountOther},
        {"group", CountOther},
        {"rect", CountOther},
        {"roundrect", CountOther},
        {"oval", CountOther},
        {"polyline", CountOther},
        {"arc", CountOther},
        {"curve", CountOther},
    };
    return table;
  }

 private:
  static Destination* CountOther(OpenXmlImporter&, XmlReader&, Destination& parent) {
    static_cast<VmlPictureDestination&>(parent).otherShapes_ = true;
    return nullptr;
  }
  VmlInfo info_;
  int32_t shapes_ = 0;
  bool otherShapes_ = false;
};

}  // namespace

Destination* OnDrawing(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new DrawingDestination(&importer);
}
Destination* OnVmlPicture(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new VmlPictureDestination<false>(&importer);
}
Destination* OnVmlObject(OpenXmlImporter& importer, XmlReader&, Destination&) {
  return new VmlPictureDestination<true>(&importer);
}

}  // namespace zeda::docx
