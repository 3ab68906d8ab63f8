// The destination mechanism the WordprocessingML reader runs on. Every element being read has a
// destination on the importer's stack; a destination answers its children's start tags with the
// destination that reads them, looked up by local name in a table built once per class.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "formats/docx/XmlReader.h"

namespace zeda::docx {

class OpenXmlImporter;

class Destination {
 public:
  explicit Destination(OpenXmlImporter* importer) noexcept : importer_(importer) {}
  virtual ~Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  OpenXmlImporter& GetImporter() const noexcept { return *importer_; }
  // The destination for a child element; none skips the child with its whole subtree.
  virtual Destination* ProcessCurrentElement(XmlReader& reader) { return nullptr; }
  virtual bool ShouldProcessWhitespaces(XmlReader& reader) const { return false; }
  virtual void ProcessElementOpen(XmlReader& reader) {}
  virtual void ProcessText(XmlReader& reader) {}
  virtual void ProcessElementClose(XmlReader& reader) {}
  // Whether a markup-compatibility Choice that requires this namespace URI can be read here.
  virtual bool IsChoiceNamespaceSupported(std::string_view namespaceUri) const { return false; }

  // A destination lives while something holds it: the stack, or an alternate-content reader that
  // reads a Choice into its parent. Shared destinations start with a reference that is never given up.
  void AddReference() noexcept { ++references_; }
  // True when this was the last reference: the caller deletes the destination.
  bool Release() noexcept { return --references_ == 0; }

 protected:
  OpenXmlImporter* importer_;

 private:
  int32_t references_ = 0;
};

// Called for a child's start tag with the importer, the reader on that tag and the parent destination.
using ElementHandler = Destination* (*)(OpenXmlImporter& importer, XmlReader& reader, Destination& parent);
using ElementHandlerTable = std::unordered_map<std::string_view, ElementHandler>;

class ElementDestination : public Destination {
 public:
  using Destination::Destination;
  Destination* ProcessCurrentElement(XmlReader& reader) override;

 protected:
  // One table per class: a function-local static in the override.
  virtual const ElementHandlerTable& GetElementHandlerTable() const = 0;
};

class LeafElementDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;
};

// Swallows its element and everything in it.
class EmptyDestination : public Destination {
 public:
  using Destination::Destination;
};

// Hands the children of a wrapper element to the destination that holds the wrapper.
class TransparentDestination : public Destination {
 public:
  TransparentDestination(OpenXmlImporter* importer, Destination& target) noexcept
      : Destination(importer), target_(target) {}
  Destination* ProcessCurrentElement(XmlReader& reader) override { return target_.ProcessCurrentElement(reader); }
  bool IsChoiceNamespaceSupported(std::string_view uri) const override {
    return target_.IsChoiceNamespaceSupported(uri);
  }

 private:
  Destination& target_;
};

// Markup-compatibility alternate content: the first Choice whose required namespaces the parent can
// read, else the Fallback, read as if its children stood in the parent.
class AlternateContentDestination : public Destination {
 public:
  AlternateContentDestination(OpenXmlImporter* importer, Destination& parent) noexcept
      : Destination(importer), parent_(parent) {}
  Destination* ProcessCurrentElement(XmlReader& reader) override;

 private:
  Destination& parent_;
  bool choiceTaken_ = false;
};

// A destination handlers return for elements fully handled at their start tag.
Destination* DoneDestination();

}  // namespace zeda::docx
