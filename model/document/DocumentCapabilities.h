// Which features a document may hold; a feature switched off is skipped silently by commands,
// importers and exporters.
#pragma once

#include <cstdint>

namespace zeda {

// Default and Enabled allow a feature, while Disabled and Hidden forbid it, as IsCapabilityAllowed
// shows.
enum class DocumentCapability : uint8_t { Default, Disabled, Enabled, Hidden };

inline bool IsCapabilityAllowed(DocumentCapability value) noexcept {
  // Any value other than Default or Enabled counts as forbidden.
  return value == DocumentCapability::Default || value == DocumentCapability::Enabled;
}

// Every option starts at Default, so a freshly made set allows every feature.
struct DocumentCapabilitiesOptions {
  DocumentCapability bookmarks = DocumentCapability::Default;
  DocumentCapability characterFormatting = DocumentCapability::Default;
  DocumentCapability characterStyle = DocumentCapability::Default;
  DocumentCapability comments = DocumentCapability::Default;
  DocumentCapability endNotes = DocumentCapability::Default;
  DocumentCapability fields = DocumentCapability::Default;
  DocumentCapability floatingObjects = DocumentCapability::Default;
  DocumentCapability footNotes = DocumentCapability::Default;
  DocumentCapability headersFooters = DocumentCapability::Default;
  DocumentCapability hyperlinks = DocumentCapability::Default;
  DocumentCapability inlinePictures = DocumentCapability::Default;
  DocumentCapability numberingBulleted = DocumentCapability::Default;
  DocumentCapability numberingSimple = DocumentCapability::Default;
  DocumentCapability numberingMultiLevel = DocumentCapability::Default;
  DocumentCapability paragraphFormatting = DocumentCapability::Default;
  DocumentCapability paragraphFrames = DocumentCapability::Default;
  DocumentCapability paragraphs = DocumentCapability::Default;
  DocumentCapability paragraphStyle = DocumentCapability::Default;
  DocumentCapability paragraphTabs = DocumentCapability::Default;
  DocumentCapability sections = DocumentCapability::Default;
  DocumentCapability tables = DocumentCapability::Default;
  DocumentCapability tableStyle = DocumentCapability::Default;
  DocumentCapability tabSymbol = DocumentCapability::Default;
  DocumentCapability undo = DocumentCapability::Default;

  // Only five options have a helper here; for the rest, IsCapabilityAllowed gives the same answer.
  bool ParagraphsAllowed() const noexcept { return IsCapabilityAllowed(paragraphs); }
  bool FieldsAllowed() const noexcept { return IsCapabilityAllowed(fields); }
  bool BookmarksAllowed() const noexcept { return IsCapabilityAllowed(bookmarks); }
  bool HyperlinksAllowed() const noexcept { return IsCapabilityAllowed(hyperlinks); }
  bool UndoAllowed() const noexcept { return IsCapabilityAllowed(undo); }
  // Assigning a value-initialised object puts every option back to Default, so a new field needs
  // no change here.
  void Reset() { *this = DocumentCapabilitiesOptions(); }
};

}  // namespace zeda
