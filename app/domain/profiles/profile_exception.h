#pragma once
#include <string>

#include "shared/exceptions/halvex_exception.h"

namespace halvex {

// Base of the failures of device and UI profiles.
class ProfileException : public HalvexException {
public:
  using HalvexException::HalvexException;
};

// A profile that cannot be used. Text form: "InvalidProfileException: " + message + " " + root cause.
class InvalidProfileException : public ProfileException {
public:
  explicit InvalidProfileException(std::string message, std::exception_ptr rootCause = nullptr)
      : ProfileException(std::move(message), std::move(rootCause)) {}
  std::string toString() const {
    return "InvalidProfileException: " + message().value_or("null") + " " + describeThrown(rootCause());
  }
  const char* what() const noexcept override {
    try {
      text_ = toString();
    } catch (...) {
      return "InvalidProfileException";
    }
    return text_.c_str();
  }

private:
  mutable std::string text_;
};

}  // namespace halvex
