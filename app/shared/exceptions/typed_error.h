#pragma once
#include <exception>
#include <string>

#include "shared/exceptions/state_error.h"
#include "shared/type_name.h"

namespace halvex {

// A caught exception of the family Base kept with its concrete type, as the error side of a
// Result: callers branch with is<Kind>() and read the base's fields through exception().
template <typename Base>
class TypedError {
public:
  template <typename E>
  static TypedError of(E exception) {
    return TypedError(std::make_exception_ptr(std::move(exception)));
  }
  // The current exception of a catch block for a Base.
  static TypedError fromCurrent() { return TypedError(std::current_exception()); }
  // A thrown object of the family (ArgumentError for any other).
  static TypedError fromPointer(std::exception_ptr pointer) { return TypedError(std::move(pointer)); }

  const Base& exception() const { return *exception_; }
  const std::exception_ptr& pointer() const { return pointer_; }
  [[noreturn]] void rethrow() const { std::rethrow_exception(pointer_); }
  template <typename E>
  bool is() const {
    return dynamic_cast<const E*>(exception_) != nullptr;
  }
  std::string toString() const { return exception_->toString(); }

private:
  explicit TypedError(std::exception_ptr pointer) : pointer_(std::move(pointer)) {
    try {
      std::rethrow_exception(pointer_);
    } catch (const Base& e) {
      exception_ = &e;  // the object lives as long as pointer_
    } catch (...) {
      throw ArgumentError("Not a " + typeNameOf<Base>());
    }
  }
  std::exception_ptr pointer_;
  const Base* exception_ = nullptr;
};

}  // namespace halvex
