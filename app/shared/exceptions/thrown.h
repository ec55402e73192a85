#pragma once
#include <exception>
#include <optional>

namespace halvex {

// A copy of the thrown object when it is an E, else none.
template <typename E>
std::optional<E> thrownAs(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

template <typename E>
bool isThrownOfType(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace halvex
