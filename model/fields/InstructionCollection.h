// What follows a field's type word: its arguments in order and its switches, each switch with the
// arguments of all its occurrences. Every getter answers from the last occurrence.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

struct FieldInstructionToken {
  std::u16string value;
  DocumentLogPosition position = -1;
  int32_t length = 0;
  bool quoted = false;
  bool nestedField = false;
};

struct DocumentLogInterval {
  DocumentLogPosition start = -1;
  int32_t length = 0;
  bool IsValid() const noexcept { return start >= 0; }
  bool operator==(const DocumentLogInterval&) const = default;
};

class InstructionCollection {
 public:
  void AddArgument(FieldInstructionToken token) { arguments_.push_back(std::move(token)); }
  // `argument` absent for an occurrence without one; `interval` is the switch token's.
  void AddSwitch(const std::u16string& name, std::optional<FieldInstructionToken> argument, DocumentLogInterval interval);

  const std::vector<FieldInstructionToken>& Arguments() const noexcept { return arguments_; }
  int32_t ArgumentCount() const noexcept { return static_cast<int32_t>(arguments_.size()); }
  // Switch names are given without the backslash ("l" for "\l"); "@", "*", "#" name the formatting
  // switches.
  bool GetBool(std::u16string_view name) const;
  // The argument of the last occurrence; none when absent or without argument.
  std::optional<std::u16string> GetString(std::u16string_view name) const;
  std::vector<std::u16string> GetStringArray(std::u16string_view name) const;
  // The last argument read as an integer; 0 when absent or not an integer.
  int32_t GetInt(std::u16string_view name) const;
  std::optional<int32_t> GetNullableInt(std::u16string_view name) const;
  // Empty beyond the last argument.
  std::u16string GetArgumentAsString(int32_t index) const;
  DocumentLogInterval GetArgumentAsDocumentInterval(int32_t index) const;
  // The argument's interval; the full interval takes in a quoted argument's quotes, and a nested
  // field argument's marks.
  DocumentLogInterval GetSwitchArgumentDocumentInterval(std::u16string_view name, bool includeFullInterval) const;
  DocumentLogInterval GetSwitchDocumentInterval(std::u16string_view name) const;

  // Every switch in the order first seen, with all its occurrences (for dumps and writers).
  struct SwitchOccurrences {
    std::u16string name;  // with the backslash
    std::vector<std::optional<FieldInstructionToken>> arguments;
    std::vector<DocumentLogInterval> intervals;
  };
  const std::vector<SwitchOccurrences>& Switches() const noexcept { return switches_; }

  // Reads an integer the way switch arguments are: optional sign and decimal digits, nothing else.
  static std::optional<int32_t> ParseInt(std::u16string_view text);

 private:
  const SwitchOccurrences* Find(std::u16string_view name) const;

  std::vector<FieldInstructionToken> arguments_;
  std::vector<SwitchOccurrences> switches_;
};

}  // namespace zeda
