#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace halvex::engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList, EncodableMap>;

// A value the standard codec carries: null, bool, 32/64-bit integers, doubles, UTF-8 texts, typed
// lists of bytes, int32, int64 and doubles, lists and maps of values. Values are ordered (kind
// first, then content) so that they can be map keys; doubles by their IEEE-754 total order, so
// NaN, 0.0 and -0.0 are keys of their own.
class EncodableValue {
public:
  EncodableValue() = default;
  template <typename T>
    requires std::is_constructible_v<EncodableVariant, T&&> && (!std::is_same_v<std::decay_t<T>, EncodableValue>)
  EncodableValue(T&& value) : value_(std::forward<T>(value)) {}
  EncodableValue(const char* text) : value_(std::string(text)) {}

  const EncodableVariant& variant() const { return value_; }
  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  // std::bad_variant_access for another kind.
  template <typename T>
  const T& get() const {
    return std::get<T>(value_);
  }
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(&value_);
  }
  bool isInteger() const { return is<int32_t>() || is<int64_t>(); }
  // An integer of either width, as 64 bits; std::bad_variant_access for anything else.
  int64_t longValue() const {
    if (auto* v = getIf<int32_t>()) return *v;
    return get<int64_t>();
  }

  friend bool operator==(const EncodableValue& a, const EncodableValue& b);
  friend bool operator<(const EncodableValue& a, const EncodableValue& b);

private:
  EncodableVariant value_;
};

}  // namespace halvex::engine
