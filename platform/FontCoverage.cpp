#include "platform/FontCoverage.h"

#include "platform/FontAliases.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <unordered_map>

namespace zeda::platform {

namespace {

// Walks the code points of `text` from `i`, handing each with its index to `f` until it says stop.
template <typename F>
size_t FindCodePoint(std::u16string_view text, F&& f) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch < 0x80) continue;
    size_t at = i;
    if (ch >= 0xD800 && ch < 0xDC00) {
      if (i + 1 >= text.size()) break;
      if (text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (f(ch)) return at;
  }
  return text.size();
}

}  // namespace

size_t IFontCoverage::FirstUncovered(std::u16string_view fontName, std::u16string_view text) {
  return FindCodePoint(text, [&](char32_t ch) { return !Covers(fontName, ch); });
}

namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const char* utf8) {
  std::u16string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    char32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3F >> extra;
    for (; extra > 0 && *p; --extra) c = (c << 6) | (*p++ & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

PatternPtr Match(FcConfig* config, FcPattern* pattern) {
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  return PatternPtr(FcFontMatch(config, pattern, &result));
}

class SystemFontCoverage final : public IFontCoverage {
 public:
  SystemFontCoverage() : config_(FcInitLoadConfigAndFonts()) { AddFamilySubstitutes(config_); }
  ~SystemFontCoverage() override {
    for (auto& [name, font] : fonts_)
      if (font.charset) FcCharSetDestroy(font.charset);
    // The library's own caches are left to the process's end: finalizing them while another user
    // of the library in the process still holds a cache aborts inside the library.
    if (config_) FcConfigDestroy(config_);
  }

  bool Covers(std::u16string_view fontName, char32_t ch) override { return Covers(FontFor(fontName), ch); }

  size_t FirstUncovered(std::u16string_view fontName, std::u16string_view text) override {
    // This runs over every character of a loaded document: one font lookup for the whole text, and
    // one comparison for each character below the font's first gap (Western text never reaches it).
    Font& font = FontFor(fontName);
    const char16_t* data = text.data();
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
      if (data[i] < font.coveredBelow) continue;
      const size_t rest = FindCodePoint(text.substr(i), [&](char32_t ch) {
        return !(ch < font.coveredBelow || Covers(font, ch));
      });
      return i + rest;
    }
    return size;
  }

  std::u16string FindSubstitute(std::u16string_view fontName, char32_t ch) override {
    const std::u16string key = std::u16string(fontName) + u'\0' + std::u16string(1, static_cast<char16_t>(ch >> 16)) +
                               static_cast<char16_t>(ch & 0xFFFF);
    if (auto it = substitutes_.find(key); it != substitutes_.end()) return it->second;
    std::u16string family;
    if (config_) {
      PatternPtr pattern(FcPatternCreate());
      const std::string name = Utf8(fontName);
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
      FcCharSet* wanted = FcCharSetCreate();
      FcCharSetAddChar(wanted, ch);
      FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
      FcCharSetDestroy(wanted);
      PatternPtr match = Match(config_, pattern.get());
      FcCharSet* charset = nullptr;
      FcChar8* matched = nullptr;
      // The best match is only an answer when it really has the character.
      if (match && FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) == FcResultMatch &&
          FcCharSetHasChar(charset, ch) && FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) == FcResultMatch)
        family = Utf16(reinterpret_cast<const char*>(matched));
    }
    substitutes_.emplace(key, family);
    return family;
  }

 private:
  struct Font {
    FcCharSet* charset = nullptr;
    // Per character of the basic plane: 0 not asked yet, 1 covered, 2 missing. Loaded documents
    // pass every character through here, so one byte load has to answer.
    std::unique_ptr<uint8_t[]> basicPlane = std::make_unique<uint8_t[]>(0x10000);
    // Every character below this is covered (C1 controls, which are never drawn, count as covered).
    char16_t coveredBelow = 0x80;
  };

  static bool Covers(Font& font, char32_t ch) {
    if (ch <= 0xA0 || ch == 0xAD) return true;
    if (ch < 0x10000) {
      uint8_t& state = font.basicPlane[ch];
      if (state == 0) state = font.charset && FcCharSetHasChar(font.charset, ch) ? 1 : 2;
      return state == 1;
    }
    return font.charset && FcCharSetHasChar(font.charset, ch);
  }

  Font& FontFor(std::u16string_view fontName) {
    // Runs come in long stretches of one font.
    if (lastFont_ && fontName == lastName_) return *lastFont_;
    std::u16string key(fontName);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      Font font;
      if (config_) {
        PatternPtr pattern(FcPatternCreate());
        const std::string name = Utf8(fontName);
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        PatternPtr match = Match(config_, pattern.get());
        FcCharSet* charset = nullptr;
        if (match && FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) == FcResultMatch)
          font.charset = FcCharSetCopy(charset);
      }
      if (font.charset) {
        // The no-break space and the soft hyphen are drawn as a space and a hyphen, which fonts
        // leave out of their tables often enough that a gap there must not slow everything after.
        char32_t ch = 0xA0;
        while (ch < 0xD800 && (ch == 0xA0 || ch == 0xAD || FcCharSetHasChar(font.charset, ch))) ++ch;
        font.coveredBelow = static_cast<char16_t>(ch);
      }
      it = fonts_.emplace(key, std::move(font)).first;
    }
    lastName_ = it->first;
    lastFont_ = &it->second;
    return it->second;
  }

  FcConfig* config_;
  std::unordered_map<std::u16string, Font> fonts_;  // node-based: a Font stays where it is
  std::u16string lastName_;
  Font* lastFont_ = nullptr;
  std::unordered_map<std::u16string, std::u16string> substitutes_;
};

}  // namespace

std::shared_ptr<IFontCoverage> CreateSystemFontCoverage() { return std::make_shared<SystemFontCoverage>(); }

}  // namespace zeda::platform
