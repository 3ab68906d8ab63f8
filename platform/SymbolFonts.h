// The symbol fonts of another platform, for when they are not installed: documents store their
// characters as the font's byte codes (or those codes moved to U+F020-U+F0FF), which mean Greek
// letters, arrows and bullets only in that font. Set in any other face they are missing glyphs.
#pragma once

#include <string>
#include <string_view>

namespace zeda::platform {

// The Unicode characters the family's codes 0x20-0xFF stand for (224 entries, 0 where there is
// none), or null for a family that is no symbol font.
const char16_t* SymbolFontCharacters(std::u16string_view family) noexcept;

// The text with every code the table maps (as a byte 0x20-0xFF or as U+F020-U+F0FF) replaced by
// its character; as long as the text, so that offsets into it stay valid.
std::u16string MapSymbolFontText(const char16_t* characters, std::u16string_view text);

}  // namespace zeda::platform
