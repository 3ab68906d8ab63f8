// The engine's exception types: argument errors name the argument, internal errors are programming
// faults, and EngineException carries a localisable message for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace zeda {

// A caller passed a bad argument; ArgumentName() is the parameter's name ("logPosition").
class ArgumentException : public std::invalid_argument {
 public:
  ArgumentException(std::string argumentName, const std::string& message)
      : std::invalid_argument(message.empty() ? "invalid argument: " + argumentName
                                              : message + " (argument '" + argumentName + "')"),
        argumentName_(std::move(argumentName)) {}
  const std::string& ArgumentName() const noexcept { return argumentName_; }

 private:
  std::string argumentName_;
};

class ArgumentOutOfRangeException : public ArgumentException {
 public:
  explicit ArgumentOutOfRangeException(std::string argumentName, const std::string& message = "value out of range")
      : ArgumentException(std::move(argumentName), message) {}
};

class ArgumentNilException : public ArgumentException {
 public:
  explicit ArgumentNilException(std::string argumentName)
      : ArgumentException(std::move(argumentName), "value must not be null") {}
};

// A broken invariant inside the engine: never caused by user input.
class InternalException : public std::logic_error {
 public:
  explicit InternalException(const std::string& message) : std::logic_error("internal error: " + message) {}
};

// A failure reported to the user; the text is one of the localisable engine messages
// ("File format is not supported", "Invalid RTF file").
class EngineException : public std::runtime_error {
 public:
  explicit EngineException(const std::string& message) : std::runtime_error(message) {}
};

// A property given a value outside its range: "'%s' is not a valid value for '%s'", the value
// first. Callers that react to the property (a dialog field) read its name here.
class InvalidPropertyValueException : public EngineException {
 public:
  InvalidPropertyValueException(const std::string& value, std::string propertyName)
      : EngineException("'" + value + "' is not a valid value for '" + propertyName + "'"),
        propertyName_(std::move(propertyName)) {}
  const std::string& PropertyName() const noexcept { return propertyName_; }

 private:
  std::string propertyName_;
};

}  // namespace zeda
