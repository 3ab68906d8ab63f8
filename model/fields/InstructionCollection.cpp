/*
 * Answers queries on a parsed field instruction. Switches are stored once per name, each with
 * every occurrence's argument, which may be absent, and its interval; positional arguments are
 * stored as tokens. Queries match a name against the stored name minus its first character.
 * Single-value getters read the last occurrence, while GetStringArray gathers every argument that
 * is present. A missing switch or an out-of-range index gives an empty result rather than an
 * error.
 */
#include "model/fields/InstructionCollection.h"

#include <limits>

namespace zeda {

namespace {
// A stored name of length n+1 matches a query of length n that equals its tail after the first
// character.
bool NameMatches(const std::u16string& stored, std::u16string_view name) {
  return stored.size() == name.size() + 1 && std::u16string_view(stored).substr(1) == name;
}
}  // namespace

void InstructionCollection::AddSwitch(const std::u16string& name, std::optional<FieldInstructionToken> argument,
                                      DocumentLogInterval interval) {
  // The full stored name is compared here, so repeated occurrences of one switch are grouped in a
  // single entry; a flag switch adds a nullopt argument.
  for (auto& entry : switches_) {
    if (entry.name == name) {
      entry.arguments.push_back(std::move(argument));
      entry.intervals.push_back(interval);
      return;
    }
  }
  switches_.push_back({name, {std::move(argument)}, {interval}});
}

const InstructionCollection::SwitchOccurrences* InstructionCollection::Find(std::u16string_view name) const {
  for (const auto& entry : switches_)
    if (NameMatches(entry.name, name)) return &entry;
  return nullptr;
}

bool InstructionCollection::GetBool(std::u16string_view name) const { return Find(name) != nullptr; }

std::optional<std::u16string> InstructionCollection::GetString(std::u16string_view name) const {
  const auto* entry = Find(name);
  // Only the last occurrence counts: if it has no argument the result is nullopt, even when an
  // earlier occurrence had one.
  if (!entry || !entry->arguments.back()) return std::nullopt;
  return entry->arguments.back()->value;
}

std::vector<std::u16string> InstructionCollection::GetStringArray(std::u16string_view name) const {
  std::vector<std::u16string> result;
  if (const auto* entry = Find(name))
    for (const auto& argument : entry->arguments)
      if (argument) result.push_back(argument->value);
  return result;
}

std::optional<int32_t> InstructionCollection::ParseInt(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Empty text and a bare sign are rejected.
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    // Accumulation is capped at INT32_MAX+1, so "-2147483648" survives until it is negated and
    // int64 never overflows; "2147483648" passes this check but is rejected below because it is
    // not negative.
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// A missing switch, a switch without an argument and an unparsable argument all give 0.
int32_t InstructionCollection::GetInt(std::u16string_view name) const { return GetNullableInt(name).value_or(0); }

std::optional<int32_t> InstructionCollection::GetNullableInt(std::u16string_view name) const {
  auto text = GetString(name);
  if (!text) return std::nullopt;
  return ParseInt(*text);
}

std::u16string InstructionCollection::GetArgumentAsString(int32_t index) const {
  if (index < 0 || index >= ArgumentCount()) return {};
  return arguments_[static_cast<size_t>(index)].value;
}

DocumentLogInterval InstructionCollection::GetArgumentAsDocumentInterval(int32_t index) const {
  if (index < 0 || index >= ArgumentCount()) return {};
  const auto& token = arguments_[static_cast<size_t>(index)];
  return {token.position, token.length};
}

DocumentLogInterval InstructionCollection::GetSwitchArgumentDocumentInterval(std::u16string_view name,
                                                                             bool includeFullInterval) const {
  const auto* entry = Find(name);
  if (!entry || !entry->arguments.back()) return {};
  const auto& token = *entry->arguments.back();
  DocumentLogInterval interval{token.position, token.length};
  // The interval is widened around the token: a quoted token at position 10 with length 5 becomes
  // 9 with length 7, and a nested-field token becomes 9 with length 8.
  if (includeFullInterval && token.quoted) {
    interval.start -= 1;
    interval.length += 2;
  } else if (includeFullInterval && token.nestedField) {
    interval.start -= 1;
    interval.length += 3;
  }
  return interval;
}

DocumentLogInterval InstructionCollection::GetSwitchDocumentInterval(std::u16string_view name) const {
  const auto* entry = Find(name);
  // The interval of the switch's last occurrence, or a default interval when the switch is absent.
  return entry ? entry->intervals.back() : DocumentLogInterval{};
}

}  // namespace zeda
