#pragma once
#include <optional>
#include <sstream>
#include <string>
#include "shared/type_name.h"
#include <type_traits>
#include <utility>

namespace halvex {

namespace detail {
template <typename T>
std::string describeValue(const std::optional<T>& value) {
  if (!value) return "null";
  if constexpr (requires(const T& v) { v.toString(); }) {
    return value->toString();
  } else if constexpr (requires(std::ostream& os, const T& v) { os << v; }) {
    std::ostringstream out;
    out << std::boolalpha << *value;
    return out.str();
  } else {
    return "Instance of " + typeNameOf<T>();
  }
}
}  // namespace detail

// The outcome of an operation whose failure callers branch on: a success value (possibly absent,
// for operations that return nothing) or an error value, never both.
template <typename S, typename E>
class Result {
public:
  static Result success() { return Result(); }
  static Result success(S value) {
    Result r;
    r.success_.emplace(std::move(value));
    return r;
  }
  static Result error(E error) {
    Result r;
    r.error_.emplace(std::move(error));
    return r;
  }

  bool isError() const { return error_.has_value(); }
  bool isSuccess() const { return !error_.has_value(); }
  const std::optional<S>& successResponse() const { return success_; }
  const std::optional<E>& errorResponse() const { return error_; }
  // "Result{successResponse: <success>, errorResponse: <error>}", "null" for an absent side.
  std::string toString() const {
    return "Result{successResponse: " + detail::describeValue(success_) +
           ", errorResponse: " + detail::describeValue(error_) + "}";
  }

private:
  Result() = default;
  std::optional<S> success_;
  std::optional<E> error_;
};

// An evaluation that may yield nothing: a value (optional) and a success flag, no failure text.
template <typename T>
class PotentialResult {
public:
  static PotentialResult success(std::optional<T> value) { return PotentialResult(std::move(value), true); }
  static PotentialResult error() { return PotentialResult(std::nullopt, false); }
  bool isSuccess() const { return success_; }
  const std::optional<T>& value() const { return value_; }

private:
  PotentialResult(std::optional<T> value, bool success) : value_(std::move(value)), success_(success) {}
  std::optional<T> value_;
  bool success_;
};

}  // namespace halvex
