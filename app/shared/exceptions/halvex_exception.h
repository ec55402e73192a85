#pragma once
#include <exception>
#include <optional>
#include <string>

#include "shared/log_search/log_search_error_id.h"

namespace halvex {

// Base of every exception family of the program. Equal when of the same concrete type with equal
// messages; the root cause does not take part.
class HalvexException : public std::exception {
public:
  explicit HalvexException(std::optional<std::string> message = std::nullopt,
                           std::exception_ptr rootCause = nullptr);

  const std::optional<std::string>& message() const { return message_; }
  const std::exception_ptr& rootCause() const { return rootCause_; }
  // Families answer their log-search error id; none means the log search files it as unknown.
  virtual std::optional<LogSearchErrorId> logSearchErrorId() const { return std::nullopt; }

  std::string typeName() const;
  // "<Type>(message: <message>, rootCause: <root cause>)"
  std::string toString() const;
  const char* what() const noexcept override;

  bool operator==(const HalvexException& other) const;
  size_t hash() const;

private:
  std::optional<std::string> message_;
  std::exception_ptr rootCause_;
  mutable std::string what_;
};

// Base of the errors the global error handler reports.
class HalvexError : public std::exception {
public:
  explicit HalvexError(std::string message, std::exception_ptr previousError = nullptr);

  const std::string& message() const { return message_; }
  const std::exception_ptr& previousError() const { return previousError_; }
  std::string typeName() const;
  // "<Type>(message: <message>, previousError: <previous>)"
  std::string toString() const;
  const char* what() const noexcept override;

private:
  std::string message_;
  std::exception_ptr previousError_;
  mutable std::string what_;
};

class UncategorizedError : public HalvexError {
  using HalvexError::HalvexError;
};
class RenderingError : public HalvexError {
  using HalvexError::HalvexError;
};
class UnrecoverableError : public HalvexError {
  using HalvexError::HalvexError;
};

// Text of a thrown object for messages: the text form of our own types, what() of others, "null"
// for none.
std::string describeThrown(const std::exception_ptr& error);
// Type name of a thrown object ("null" for none).
std::string thrownTypeName(const std::exception_ptr& error);

}  // namespace halvex
