/*
 * Maps each document format to its short command-line name and back. The reverse lookup also
 * accepts "text" and "htm" as aliases, so a round trip always returns the canonical name.
 */
#include "model/document/DocumentFormat.h"

namespace zeda {

std::string_view DocumentFormatShortName(DocumentFormat format) noexcept {
  switch (format) {
    case DocumentFormat::PlainText: return "txt";
    case DocumentFormat::Rtf: return "rtf";
    case DocumentFormat::Html: return "html";
    case DocumentFormat::OpenXml: return "docx";
    case DocumentFormat::Doc: return "doc";
    case DocumentFormat::Undefined: break;
  }
  return "undefined";
}

// Matching is exact and case-sensitive: "TXT", an empty name or "undefined" itself all give
// Undefined.
DocumentFormat DocumentFormatFromShortName(std::string_view name) noexcept {
  if (name == "txt" || name == "text") return DocumentFormat::PlainText;
  if (name == "rtf") return DocumentFormat::Rtf;
  if (name == "html" || name == "htm") return DocumentFormat::Html;
  if (name == "docx") return DocumentFormat::OpenXml;
  if (name == "doc") return DocumentFormat::Doc;
  return DocumentFormat::Undefined;
}

}  // namespace zeda
