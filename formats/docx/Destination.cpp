#include "formats/docx/Destination.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zeda::docx {

Destination* ElementDestination::ProcessCurrentElement(XmlReader& reader) {
  const std::string_view name = reader.LocalName();
  if (name == "AlternateContent") return new AlternateContentDestination(importer_, *this);
  const ElementHandlerTable& table = GetElementHandlerTable();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second(*importer_, reader, *this);
}

const ElementHandlerTable& LeafElementDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable empty;
  return empty;
}

namespace {

// A shared destination for elements handled at their start tag: it holds a reference of its own, so
// the stack never frees it, and it swallows whatever the element holds.
class DoneDestinationImpl final : public Destination {
 public:
  DoneDestinationImpl() : Destination(nullptr) { AddReference(); }
};

// Every prefix of a space-separated "Requires" list must name a namespace the parent reads.
bool RequirementsSupported(XmlReader& reader, std::string_view requires_, const Destination& parent) {
  bool any = false;
  size_t i = 0;
  while (i < requires_.size()) {
    while (i < requires_.size() && requires_[i] == ' ') ++i;
    size_t end = i;
    while (end < requires_.size() && requires_[end] != ' ') ++end;
    if (end > i) {
      std::string_view prefix = requires_.substr(i, end - i);
      std::string uri = reader.LookupNamespace(prefix);
      // A prefix left undeclared is compared by itself (some writers require "pic" that way).
      if (!parent.IsChoiceNamespaceSupported(uri.empty() ? prefix : std::string_view(uri))) return false;
      any = true;
    }
    i = end;
  }
  return any;
}

}  // namespace

Destination* DoneDestination() {
  static DoneDestinationImpl done;
  return &done;
}

Destination* AlternateContentDestination::ProcessCurrentElement(XmlReader& reader) {
  const std::string_view name = reader.LocalName();
  if (name == "Choice") {
    if (choiceTaken_) return nullptr;
    auto requires_ = reader.AttributeOrUnqualified("Requires", XmlNamespace::MarkupCompatibility);
    if (!requires_ || !RequirementsSupported(reader, *requires_, parent_)) return nullptr;
    choiceTaken_ = true;
    // Transparent rather than the parent itself: the parent must not see a second open or close.
    return new TransparentDestination(importer_, parent_);
  }
  if (name == "Fallback" && !choiceTaken_) {
    choiceTaken_ = true;
    return new TransparentDestination(importer_, parent_);
  }
  return nullptr;
}

}  // namespace zeda::docx
