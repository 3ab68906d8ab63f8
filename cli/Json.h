// A small JSON value and writer for the program's machine-readable output. Keys keep the order they
// were added in, so the output is stable from run to run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zeda::cli {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : value_(value) {}
  JsonValue(int value) : value_(static_cast<int64_t>(value)) {}
  JsonValue(int64_t value) : value_(value) {}
  // Written in the shortest form that reads back to the same double.
  JsonValue(double value) : value_(value) {}
  JsonValue(std::string value) : value_(std::move(value)) {}
  JsonValue(const char* value) : value_(std::string(value)) {}
  JsonValue(std::string_view value) : value_(std::string(value)) {}
  // Document text: kept as UTF-16 so an unpaired surrogate can be written as its escape.
  JsonValue(std::u16string value) : value_(std::move(value)) {}
  JsonValue(Array value) : value_(std::move(value)) {}
  JsonValue(Object value) : value_(std::move(value)) {}

  static JsonValue MakeArray() { return JsonValue(Array{}); }
  static JsonValue MakeObject() { return JsonValue(Object{}); }

  // Appends to an array value.
  JsonValue& Push(JsonValue value);
  // Appends a member to an object value (no check for duplicate keys).
  JsonValue& Set(std::string key, JsonValue value);

  // Two-space indentation, one member per line, a final newline not included.
  std::string Serialize() const;

 private:
  void Write(std::string& out, int indent) const;
  std::variant<std::nullptr_t, bool, int64_t, double, std::string, std::u16string, Array, Object> value_ = nullptr;
};

// The shortest text that reads back to the same value ("1.15", "2", "-0.5"); NaN and infinities,
// which JSON cannot carry, become "null".
std::string FormatShortest(double value);
std::string FormatShortest(float value);

// A JSON string literal (quotes included) for UTF-8 text. Control characters become \u00XX; bytes
// that are not valid UTF-8 become U+FFFD so the output is always valid UTF-8.
std::string JsonQuote(std::string_view utf8);
// The same for UTF-16 text; an unpaired surrogate is written as its \uXXXX escape.
std::string JsonQuote(std::u16string_view text);

}  // namespace zeda::cli
