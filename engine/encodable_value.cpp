#include "engine/encodable_value.h"

#include <algorithm>

namespace halvex::engine {

namespace {
// -1, 0 or 1; doubles compare by value, lists and maps element by element.
int compare(const EncodableValue& a, const EncodableValue& b);

template <typename T>
int compareSame(const T& x, const T& y) {
  if constexpr (std::is_same_v<T, std::monostate>) {
    return 0;
  } else if constexpr (std::is_same_v<T, EncodableList>) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (int c = compare(x[i], y[i]); c != 0) return c;
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  } else if constexpr (std::is_same_v<T, EncodableMap>) {
    auto i = x.begin();
    auto j = y.begin();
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
