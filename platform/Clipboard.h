// The clipboard seen by the engine: data addressed by format name ("UnicodeText", "Rich Text
// Format"). The window's clipboard implements it for real use; InMemoryClipboard stands in for tests
// and for programs without a window.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeda::platform {

namespace ClipboardFormats {
inline constexpr std::string_view Rtf = "Rich Text Format";
inline constexpr std::string_view RtfWithoutObjects = "Rich Text Format Without Objects";
inline constexpr std::string_view UnicodeText = "UnicodeText";
inline constexpr std::string_view Text = "Text";
inline constexpr std::string_view OemText = "OEMText";
inline constexpr std::string_view Html = "HTML Format";
inline constexpr std::string_view XmlSpreadsheet = "XML Spreadsheet";
inline constexpr std::string_view SourceUrl = "msSourceUrl";
inline constexpr std::string_view Bitmap = "Bitmap";
inline constexpr std::string_view EnhancedMetafile = "EnhancedMetafile";
inline constexpr std::string_view FileDrop = "FileDrop";
inline constexpr std::string_view SuppressStoreImageSize = "SuppressStoreImageSize";
}  // namespace ClipboardFormats

// One format's data: text formats carry UTF-16 text, the others bytes (RTF as ANSI bytes).
struct ClipboardItem {
  std::string format;
  std::u16string text;
  std::string bytes;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Replaces the whole content by these formats, all in one go.
  virtual void SetContent(std::vector<ClipboardItem> items) = 0;
  virtual void Clear() = 0;
  virtual bool HasFormat(std::string_view format) const = 0;
  // The text of a text format; nothing when the format is absent.
  virtual std::optional<std::u16string> GetText(std::string_view format) const = 0;
  virtual std::optional<std::string> GetBytes(std::string_view format) const = 0;

  // Only plain text, under "UnicodeText".
  void SetText(std::u16string_view text) {
    SetContent({ClipboardItem{std::string(ClipboardFormats::UnicodeText), std::u16string(text), {}}});
  }
};

class InMemoryClipboard final : public IClipboard {
 public:
  void SetContent(std::vector<ClipboardItem> items) override {
    items_.clear();
    for (auto& item : items) items_[item.format] = std::move(item);
  }
  void Clear() override { items_.clear(); }
  bool HasFormat(std::string_view format) const override { return items_.find(format) != items_.end(); }
  std::optional<std::u16string> GetText(std::string_view format) const override {
    auto it = items_.find(format);
    if (it == items_.end()) return std::nullopt;
    return it->second.text;
  }
  std::optional<std::string> GetBytes(std::string_view format) const override {
    auto it = items_.find(format);
    if (it == items_.end()) return std::nullopt;
    return it->second.bytes;
  }

 private:
  std::map<std::string, ClipboardItem, std::less<>> items_;
};

}  // namespace zeda::platform
