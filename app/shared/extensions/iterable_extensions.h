#pragma once
#include <algorithm>
#include <optional>
#include <vector>

namespace halvex {

// True when both lists have the same length and equal elements at every index.
template <typename T>
bool deepEqualsTo(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The first element that passes the test, or none; an exception of the test passes on.
template <typename Range, typename Pred>
auto firstWhereOrNull(const Range& items, Pred test) -> std::optional<std::decay_t<decltype(*std::begin(items))>> {
  for (const auto& item : items)
    if (test(item)) return item;
  return std::nullopt;
}

// True when no element passes the test (true for an empty range).
template <typename Range, typename Pred>
bool none(const Range& items, Pred test) {
  return std::none_of(std::begin(items), std::end(items), test);
}

// True when every element passes (true for an empty range).
template <typename Range, typename Pred>
bool all(const Range& items, Pred test) {
  return std::all_of(std::begin(items), std::end(items), test);
}

template <typename Range>
auto lastOrNull(const Range& items) -> std::optional<std::decay_t<decltype(*std::begin(items))>> {
  if (std::begin(items) == std::end(items)) return std::nullopt;
  return *std::prev(std::end(items));
}

}  // namespace halvex
