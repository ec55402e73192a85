/*
 * Gives QvOperation its hash and its log text. The hash folds the fields one after another into a
 * single seed, so each step depends on the ones before it. The text form writes the same fields in
 * the same order, with absent optionals shown as "null".
 */
#include "domain/profiles/device_profile/qv_operation.h"

#include <functional>

namespace halvex {
namespace {

template <typename T>
void combine(size_t& seed, const T& v) {
  // The shifts mix the running seed back in, so order counts: the same two numbers as start and
  // length generally hash differently when swapped.
  seed ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
std::string optionalText(const std::optional<T>& v) {
  if (!v) return "null";
  // Has to be a compile-time branch, because std::to_string has no overload for std::string and
  // the other branch would not compile for it.
  if constexpr (std::is_same_v<T, std::string>) return *v;
  else return std::to_string(*v);
}

}  // namespace

size_t QvOperation::hash() const {
  size_t seed = 0;
  combine(seed, symbolicName);
  combine(seed, opCode);
  // An absent address is mixed in as -1; the presence flag after it separates that case from a
  // real address of -1.
  combine(seed, address.value_or(-1));
  combine(seed, address.has_value());
  combine(seed, parameterTemplate.has_value());
  if (parameterTemplate)
    for (uint8_t b : *parameterTemplate) combine(seed, b);
  combine(seed, stringEncoding.value_or(""));
  combine(seed, startRequestParameterBytes);
  combine(seed, lengthRequestParameterBytes);
  combine(seed, startResponseParameterBytes);
  combine(seed, lengthResponseParameterBytes);
  return seed;
}

std::string QvOperation::toString() const {
  std::string templateText = "null";
  if (parameterTemplate) {
    templateText = "[";
    // The separator goes before each element but the first, so the bytes 1 and 2 give "[1, 2]" and
    // an empty template gives "[]", distinct from "null".
    for (size_t i = 0; i < parameterTemplate->size(); ++i)
      templateText += (i ? ", " : "") + std::to_string((*parameterTemplate)[i]);
    templateText += "]";
  }
  return "QvOperation(symbolicName: " + symbolicName + ", opCode: " + std::to_string(opCode) +
         ", address: " + optionalText(address) + ", parameterTemplate: " + templateText +
         ", stringEncoding: " + optionalText(stringEncoding) +
         ", startRequestParameterBytes: " + std::to_string(startRequestParameterBytes) +
         ", lengthRequestParameterBytes: " + std::to_string(lengthRequestParameterBytes) +
         ", startResponseParameterBytes: " + std::to_string(startResponseParameterBytes) +
         ", lengthResponseParameterBytes: " + std::to_string(lengthResponseParameterBytes) + ")";
}

}  // namespace halvex
