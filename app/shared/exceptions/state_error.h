#pragma once
#include <stdexcept>
#include <string>

namespace halvex {

// A programming error (missing registration, use before initialisation): not caught where it
// arises, it ends at the global error handler.
class StateError : public std::logic_error {
public:
  explicit StateError(const std::string& message) : std::logic_error(message) {}
};

// A call with an argument outside its contract.
class ArgumentError : public std::invalid_argument {
public:
  explicit ArgumentError(const std::string& message) : std::invalid_argument(message) {}
};

}  // namespace halvex
