/*
 * Gives EncodableValue the total order that EncodableMap needs for its keys. Both operators rest
 * on compare, which orders by kind first and hands two values of the same kind to compareSame. For
 * lists and maps the two functions call each other, so the recursion goes as deep as the values
 * are nested.
 */
#include "engine/encodable_value.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace halvex::engine {

namespace {
// -1, 0 or 1; lists and maps element by element.
int compare(const EncodableValue& a, const EncodableValue& b);

// Doubles in IEEE-754 total order: -0.0 before 0.0 and every NaN in a place of its own, so that
// map keys that differ in their bits never merge (a plain < calls NaN equal to everything).
uint64_t totalOrderKey(double d) {
  const auto bits = std::bit_cast<uint64_t>(d);
  constexpr uint64_t kSign = uint64_t{1} << 63;
  // Inverting a negative's bits reverses the order among negatives, and setting the sign bit lifts
  // the positives above them: -2.0 gives 0x3FFF..., -1.0 gives 0x400F..., 0.0 gives 0x8000....
  return (bits & kSign) ? ~bits : bits | kSign;
}

int compareDoubles(double x, double y) {
  const uint64_t a = totalOrderKey(x), b = totalOrderKey(y);
  return a < b ? -1 : b < a ? 1 : 0;
}

template <typename T>
int compareSame(const T& x, const T& y) {
  if constexpr (std::is_same_v<T, std::monostate>) {
    return 0;
  } else if constexpr (std::is_same_v<T, double>) {
    return compareDoubles(x, y);
  } else if constexpr (std::is_same_v<T, std::vector<double>>) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (int c = compareDoubles(x[i], y[i]); c != 0) return c;
    // With an equal common part the shorter list comes first: {1, 2} before {1, 2, 3}.
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  } else if constexpr (std::is_same_v<T, EncodableList>) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (int c = compare(x[i], y[i]); c != 0) return c;
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  } else if constexpr (std::is_same_v<T, EncodableMap>) {
    auto i = x.begin();
    auto j = y.begin();
    // std::map iterates in key order, so the order of insertion has no influence here.
    for (; i != x.end() && j != y.end(); ++i, ++j) {
      if (int c = compare(i->first, j->first); c != 0) return c;
      if (int c = compare(i->second, j->second); c != 0) return c;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  } else {
    return x < y ? -1 : y < x ? 1 : 0;
  }
}

int compare(const EncodableValue& a, const EncodableValue& b) {
  const auto& va = a.variant();
  const auto& vb = b.variant();
  // The index is the place in EncodableVariant: an int32 5 (index 2) comes before an int64 5
  // (index 3), and the two are different map keys. Past this line the std::get below cannot throw.
  if (va.index() != vb.index()) return va.index() < vb.index() ? -1 : 1;
  return std::visit(
      [&vb](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return compareSame<T>(x, std::get<T>(vb));
      },
      va);
}
}  // namespace

bool operator==(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) == 0; }
bool operator<(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) < 0; }

}  // namespace halvex::engine
