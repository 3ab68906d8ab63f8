// Measuring what the layout places: fonts of the document's runs at the layout's resolution, and
// strings in them through a cache shared by every paragraph, so that a repeated word costs one lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layout/LayoutTree.h"
#include "platform/TextMeasurement.h"

namespace zeda {
class CharacterFormattingInfo;
enum class DocumentLayoutUnit : uint8_t;
}  // namespace zeda

namespace zeda::layout {

// One font of the document at the layout's resolution.
class FontInfo {
 public:
  FontInfo(std::shared_ptr<const platform::IFont> font, const platform::FontDescriptor& descriptor)
      : font_(std::move(font)), descriptor_(descriptor), metrics_(font_->Metrics()) {}
  const platform::IFont& Font() const noexcept { return *font_; }
  const platform::FontDescriptor& Descriptor() const noexcept { return descriptor_; }
  const platform::FontMetrics& Metrics() const noexcept { return metrics_; }
  int32_t AscentAndFree() const noexcept { return metrics_.ascent + metrics_.free; }
  // The design's external leading is spent below the line, as documents expect single spacing to
  // include it: ascent + free + descent is one line of the font.
  int32_t Descent() const noexcept { return metrics_.descent + metrics_.externalLeading; }
  int32_t LineSpacing() const noexcept { return AscentAndFree() + Descent(); }
  int32_t Height() const noexcept { return LineSpacing(); }

 private:
  std::shared_ptr<const platform::IFont> font_;
  platform::FontDescriptor descriptor_;
  platform::FontMetrics metrics_;
};

struct TextViewInfo {
  platform::ShapedText shaped;
  int32_t Width() const noexcept { return shaped.width; }
  int32_t Height() const noexcept { return shaped.height; }
};

// Strings measured per (text, font). Entries keep their addresses until Clear, because boxes
// point at them.
class TextViewInfoCache {
 public:
  static constexpr size_t kBucketCount = 33703;
  TextViewInfoCache() { entries_.reserve(kBucketCount); }
  const TextViewInfo& Measure(std::u16string_view text, const FontInfo& font);
  void Clear() { entries_.clear(); }
  size_t Hits() const noexcept { return hits_; }
  size_t Misses() const noexcept { return misses_; }
  size_t Size() const noexcept { return entries_.size(); }

 private:
  struct Key {
    std::u16string text;
    const FontInfo* font;
    bool operator==(const Key&) const = default;
  };
  struct KeyView {
    std::u16string_view text;
    const FontInfo* font;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& k) const noexcept { return Hash(k.text, k.font); }
    size_t operator()(const KeyView& k) const noexcept { return Hash(k.text, k.font); }
    static size_t Hash(std::u16string_view text, const FontInfo* font) noexcept {
      return (reinterpret_cast<uintptr_t>(font) / 8) * 33 ^ std::hash<std::u16string_view>()(text);
    }
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(const Key& a, const Key& b) const noexcept { return a.font == b.font && a.text == b.text; }
    bool operator()(const KeyView& a, const Key& b) const noexcept { return a.font == b.font && a.text == b.text; }
    bool operator()(const Key& a, const KeyView& b) const noexcept { return a.font == b.font && a.text == b.text; }
  };
  std::unordered_map<Key, std::unique_ptr<TextViewInfo>, KeyHash, KeyEqual> entries_;
  size_t hits_ = 0;
  size_t misses_ = 0;
};

// The fonts of one resolution, one object per descriptor for the cache's lifetime.
class FontCache {
 public:
  FontCache(std::shared_ptr<platform::IFontEngine> engine, int32_t unitsPerInch)
      : engine_(std::move(engine)), unitsPerInch_(unitsPerInch) {}
  const FontInfo& GetFontInfo(const platform::FontDescriptor& descriptor);
  // The font of a run's formatting; sub- and superscripts are set smaller, as their script asks.
  const FontInfo& GetFontInfo(const CharacterFormattingInfo& formatting);
  int32_t UnitsPerInch() const noexcept { return unitsPerInch_; }

 private:
  std::shared_ptr<platform::IFontEngine> engine_;
  int32_t unitsPerInch_;
  std::unordered_map<platform::FontDescriptor, std::unique_ptr<FontInfo>, platform::FontDescriptorHash> fonts_;
};

// Sizes of boxes. Marks are measured from the font's metrics; text through the cache.
class BoxMeasurer {
 public:
  BoxMeasurer(std::shared_ptr<platform::IFontEngine> engine, int32_t unitsPerInch)
      : fonts_(std::move(engine), unitsPerInch) {}
  FontCache& Fonts() noexcept { return fonts_; }
  TextViewInfoCache& TextCache() noexcept { return textCache_; }
  const TextViewInfoCache& TextCache() const noexcept { return textCache_; }
  int32_t UnitsPerInch() const noexcept { return fonts_.UnitsPerInch(); }

  const TextViewInfo& MeasureText(std::u16string_view text, const FontInfo& font) {
    return textCache_.Measure(text, font);
  }
  static LayoutRectangle MeasureSpaces(int32_t count, const FontInfo& font) {
    return {0, 0, count * font.Metrics().spaceWidth, font.Height()};
  }
  static LayoutRectangle MeasureTab(const FontInfo& font) { return {0, 0, 0, font.Height()}; }
  static LayoutRectangle MeasureMark(const FontInfo& font) { return {0, 0, font.Metrics().pilcrowWidth, font.Height()}; }
  static LayoutRectangle MeasureBreakMark(const FontInfo& font) { return {0, 0, 1, font.Height()}; }
  // The longest prefix of the text that fits the width, in UTF-16 units.
  static size_t FitPrefix(std::u16string_view text, const FontInfo& font, int32_t width) {
    return font.Font().FitPrefix(text, width);
  }

 private:
  FontCache fonts_;
  TextViewInfoCache textCache_;
};

int32_t UnitsPerInch(DocumentLayoutUnit unit, int32_t screenDpi = 96);

}  // namespace zeda::layout
