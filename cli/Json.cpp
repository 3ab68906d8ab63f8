/*
 * Turns a JsonValue tree into indented JSON text and quotes strings for it. Serialize starts Write
 * at depth zero, and Write recurses through arrays and objects, one member per line. Every string,
 * whether held as UTF-8 or UTF-16, goes through a JsonQuote overload that decodes it into code
 * points and re-encodes them with AppendCodePoint. Push and Set build nested values in place by
 * returning a reference to the element they just stored.
 */
#include "cli/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zeda::cli {

namespace {

void AppendEscape(std::string& out, uint32_t unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", unit);
  out += buffer;
}

// Encodes by range: U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  switch (cp) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  if (cp < 0x20 || cp == 0x7F) {
    AppendEscape(out, cp);
    return;
  }
  AppendUtf8(out, cp);
}

// Decodes one UTF-8 sequence at `i`; returns U+FFFD and advances one byte when it is malformed.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  // For E2 82 AC the length is 3 and cp starts at 0x2; the continuation bytes make (0x2<<6)|0x02 =
  // 0x82, then (0x82<<6)|0x2C = 0x20AC.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t length = 0;
  uint32_t cp = 0;
  uint32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  }
  // A continuation byte or a 0xF8-and-above lead leaves length 0. That case, or a sequence running
  // past the end, advances one byte only, so the following bytes are decoded afresh.
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF and
  // encoded surrogates.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}

void Indent(std::string& out, int indent) { out.append(static_cast<size_t>(indent) * 2, ' '); }

}  // namespace

// Throws std::logic_error on a non-array. The returned reference points into the vector, so it
// stays valid only until that array grows again.
JsonValue& JsonValue::Push(JsonValue value) {
  auto* array = std::get_if<Array>(&value_);
  if (!array) throw std::logic_error("JsonValue::Push on a non-array");
  array->push_back(std::move(value));
  return array->back();
}

// Works like Push for objects; a repeated key is stored and written twice.
JsonValue& JsonValue::Set(std::string key, JsonValue value) {
  auto* object = std::get_if<Object>(&value_);
  if (!object) throw std::logic_error("JsonValue::Set on a non-object");
  object->emplace_back(std::move(key), std::move(value));
  return object->back().second;
}

std::string JsonValue::Serialize() const {
  std::string out;
  Write(out, 0);
  return out;
}

namespace {
// std::to_chars with no format or precision gives the shortest text that reads back to the same
// value; non-finite values become null first.
template <typename T>
std::string Shortest(T value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
}  // namespace

std::string FormatShortest(double value) { return Shortest(value); }
std::string FormatShortest(float value) { return Shortest(value); }

// The caller writes the indentation before this value, and Write indents only the members and the
// closing bracket. So [1] at depth 0 becomes "[\n  1\n]", while empty containers stay on one line.
void JsonValue::Write(std::string& out, int indent) const {
  if (std::holds_alternative<std::nullptr_t>(value_)) {
    out += "null";
  } else if (auto* b = std::get_if<bool>(&value_)) {
    out += *b ? "true" : "false";
  } else if (auto* n = std::get_if<int64_t>(&value_)) {
    out += std::to_string(*n);
  } else if (auto* d = std::get_if<double>(&value_)) {
    out += FormatShortest(*d);
  } else if (auto* s = std::get_if<std::string>(&value_)) {
    out += JsonQuote(*s);
  } else if (auto* text = std::get_if<std::u16string>(&value_)) {
    out += JsonQuote(*text);
  } else if (auto* array = std::get_if<Array>(&value_)) {
    if (array->empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (size_t i = 0; i < array->size(); ++i) {
      Indent(out, indent + 1);
      (*array)[i].Write(out, indent + 1);
      out += i + 1 < array->size() ? ",\n" : "\n";
    }
    Indent(out, indent);
    out += "]";
  } else if (auto* object = std::get_if<Object>(&value_)) {
    if (object->empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    for (size_t i = 0; i < object->size(); ++i) {
      Indent(out, indent + 1);
      out += JsonQuote((*object)[i].first);
      out += ": ";
      (*object)[i].second.Write(out, indent + 1);
      out += i + 1 < object->size() ? ",\n" : "\n";
    }
    Indent(out, indent);
    out += "}";
  }
}

std::string JsonQuote(std::string_view utf8) {
  std::string out = "\"";
  // NextCodePoint always advances i by at least one byte, so the loop ends even on malformed
  // input.
  for (size_t i = 0; i < utf8.size();) AppendCodePoint(out, NextCodePoint(utf8, i));
  out += '"';
  return out;
}

std::string JsonQuote(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t unit = text[i];
    // A high unit followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200
    // = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendEscape(out, unit);
    } else {
      AppendCodePoint(out, unit);
    }
  }
  out += '"';
  return out;
}

}  // namespace zeda::cli
