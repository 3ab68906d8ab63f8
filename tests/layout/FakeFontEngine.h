// A font engine with round numbers, so that layout tests can work out every coordinate by hand:
// at size s half points and u units per inch the em is e = s * u / 144; every character is e/2
// wide ("W" and "M" e), a space e/4; ascent 0.8 e, descent 0.2 e, no leading.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/TextMeasurement.h"

namespace zeda::layout::testing {

class FakeFont final : public platform::IFont {
 public:
  FakeFont(const platform::FontDescriptor& d, int32_t unitsPerInch) {
    em_ = std::max(1, d.sizeInHalfPoints * unitsPerInch / 144);
    metrics_.ascent = em_ * 8 / 10;
    metrics_.descent = em_ - metrics_.ascent;
    metrics_.lineSpacing = em_;
    metrics_.spaceWidth = em_ / 4;
    metrics_.pilcrowWidth = metrics_.dashWidth = metrics_.dotWidth = metrics_.middleDotWidth = em_ / 2;
    metrics_.underscoreWidth = metrics_.equalSignWidth = metrics_.nonBreakingSpaceWidth = metrics_.maxDigitWidth = em_ / 2;
    metrics_.underlinePosition = em_ / 10;
    metrics_.underlineThickness = std::max(1, em_ / 20);
    metrics_.strikeoutPosition = em_ / 4;
    metrics_.strikeoutThickness = std::max(1, em_ / 20);
    metrics_.subscriptOffset = metrics_.superscriptOffset = em_ / 4;
    metrics_.subscriptSize = metrics_.superscriptSize = em_ * 2 / 3;
  }
  int32_t CharWidth(char16_t ch) const {
    if (ch == u' ') return em_ / 4;
    return ch == u'W' || ch == u'M' ? em_ : em_ / 2;
  }
  const platform::FontMetrics& Metrics() const override { return metrics_; }
  const std::string& ResolvedFamily() const override { return family_; }
  const platform::FontFaceInfo& Face() const override { return face_; }
  platform::ShapedText Shape(std::u16string_view text) const override {
    platform::ShapedText shaped;
    int32_t x = 0;
    for (char16_t ch : text) {
      x += CharWidth(ch);
      shaped.caretPositions.push_back(x);
    }
    shaped.width = x;
    shaped.height = em_;
    return shaped;
  }
  int32_t MeasureWidth(std::u16string_view text) const override { return Shape(text).width; }
  size_t FitPrefix(std::u16string_view text, int32_t maxWidth) const override {
    int32_t x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      x += CharWidth(text[i]);
      if (x > maxWidth) return i;
    }
    return text.size();
  }

 private:
  int32_t em_ = 1;
  platform::FontMetrics metrics_;
  std::string family_ = "Fake";
  platform::FontFaceInfo face_;
};

class FakeFontEngine final : public platform::IFontEngine {
 public:
  std::shared_ptr<const platform::IFont> GetFont(const platform::FontDescriptor& d, int32_t unitsPerInch) override {
    auto key = d;
    key.sizeInHalfPoints = key.sizeInHalfPoints * 10000 + unitsPerInch;
    auto& slot = fonts_[key];
    if (!slot) slot = std::make_shared<FakeFont>(d, unitsPerInch);
    return slot;
  }

 private:
  std::unordered_map<platform::FontDescriptor, std::shared_ptr<const platform::IFont>, platform::FontDescriptorHash> fonts_;
};

}  // namespace zeda::layout::testing
