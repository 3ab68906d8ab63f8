// The document formats the engine reads and writes.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeda {

enum class DocumentFormat : uint8_t { Undefined = 0, PlainText = 1, Rtf = 2, Html = 3, OpenXml = 4, Doc = 5 };

// Short names used by the command line ("txt", "rtf", "html", "docx", "doc").
std::string_view DocumentFormatShortName(DocumentFormat format) noexcept;
DocumentFormat DocumentFormatFromShortName(std::string_view name) noexcept;

}  // namespace zeda
