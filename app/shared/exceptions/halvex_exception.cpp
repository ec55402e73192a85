/*
 * Implements the program's two exception bases and the helpers that describe an arbitrary thrown
 * object. The text of an exception includes its cause through describeThrown, which calls toString
 * on the cause in turn, so a chain of causes is written out nested. Type names come from the
 * dynamic type, so derived classes need no override.
 */
#include "shared/exceptions/halvex_exception.h"

#include <functional>
#include <typeinfo>

#include "shared/type_name.h"

namespace halvex {

HalvexException::HalvexException(std::optional<std::string> message, std::exception_ptr rootCause)
    : message_(std::move(message)), rootCause_(std::move(rootCause)) {}

std::string HalvexException::typeName() const { return shortTypeName(typeid(*this)); }

std::string HalvexException::toString() const {
  return typeName() + "(message: " + message_.value_or("null") +
         ", rootCause: " + describeThrown(rootCause_) + ")";
}

const char* HalvexException::what() const noexcept {
  try {
    // The text is kept in a member because the returned pointer must outlive this call; it stays
    // valid until the next what() or the object's end.
    what_ = toString();
  } catch (...) {
    return "HalvexException";
  }
  return what_.c_str();
}

bool HalvexException::operator==(const HalvexException& other) const {
  return typeid(*this) == typeid(other) && message_ == other.message_;
}

size_t HalvexException::hash() const {
  // Hashes the same two things equality compares. A missing and an empty message share a hash
  // although they are unequal, which costs only a collision.
  return std::hash<std::string>{}(typeName()) ^ (std::hash<std::string>{}(message_.value_or("")) << 1);
}

HalvexError::HalvexError(std::string message, std::exception_ptr previousError)
    : message_(std::move(message)), previousError_(std::move(previousError)) {}

std::string HalvexError::typeName() const { return shortTypeName(typeid(*this)); }

std::string HalvexError::toString() const {
  return typeName() + "(message: " + message_ + ", previousError: " + describeThrown(previousError_) + ")";
}

const char* HalvexError::what() const noexcept {
  try {
    what_ = toString();
  } catch (...) {
    return "HalvexError";
  }
  return what_.c_str();
}

std::string describeThrown(const std::exception_ptr& error) {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const HalvexException& e) {
    // Both program bases derive from std::exception, so their handlers must stand before that one,
    // or their causes would be lost from the text.
    return e.toString();
  } catch (const HalvexError& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown";
  }
}

std::string thrownTypeName(const std::exception_ptr& error) {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // Caught by reference, so typeid sees the concrete type and not std::exception.
    return shortTypeName(typeid(e));
  } catch (...) {
    return "unknown";
  }
}

}  // namespace halvex
