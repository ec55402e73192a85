#pragma once
#include <string>
#include <typeinfo>

namespace halvex {

// The unqualified name of a type as the program prints it ("ErrorReporter"); used for logger
// names, locator messages and the text form of exceptions.
std::string shortTypeName(const std::type_info& type);

template <typename T>
std::string typeNameOf() {
  return shortTypeName(typeid(T));
}

}  // namespace halvex
