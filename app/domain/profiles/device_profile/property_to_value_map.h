#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "domain/profiles/device_profile/device_property.h"

namespace halvex {

// Data point -> value, keyed by data point name, in insertion order (logs, uploads and reports
// list values in the order they were read). Setting an existing data point keeps its position.
class PropertyToValueMap {
public:
  using Entry = std::pair<DeviceProperty, DevicePropertyValue>;

  PropertyToValueMap() = default;
  PropertyToValueMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
  }

  void set(const DeviceProperty& property, DevicePropertyValue value) {
    for (auto& e : entries_)
      if (e.first == property) {
        e.second = std::move(value);
        return;
      }
    entries_.emplace_back(property, std::move(value));
  }
  std::optional<DevicePropertyValue> get(const DeviceProperty& property) const {
    for (const auto& e : entries_)
      if (e.first == property) return e.second;
    return std::nullopt;
  }
  bool contains(const DeviceProperty& property) const { return get(property).has_value(); }
  bool erase(const DeviceProperty& property) {
    return std::erase_if(entries_, [&property](const Entry& e) { return e.first == property; }) > 0;
  }
  std::vector<DeviceProperty> keys() const {
    std::vector<DeviceProperty> out;
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  // Equal when both hold the same data points with equal values, in any order.
  bool operator==(const PropertyToValueMap& other) const {
    if (size() != other.size()) return false;
    for (const auto& e : entries_)
      if (other.get(e.first) != e.second) return false;
    return true;
  }

private:
  std::vector<Entry> entries_;
};

}  // namespace halvex
