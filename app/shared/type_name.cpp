/*
 * Turns a type's runtime name into readable text by demangling it and cutting off the outer
 * namespaces; if demangling fails, the raw name is used.
 */
#include "shared/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace halvex {

std::string shortTypeName(const std::type_info& type) {
  int status = 0;
  // The ABI call allocates the text with malloc, so it must be released with free.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop namespaces of the outer name, but not inside template arguments.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  // Template arguments keep their namespaces: "a::B<c::D>" becomes "B<c::D>".
  return name.substr(start);
}

}  // namespace halvex
