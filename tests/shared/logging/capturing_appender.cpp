/*
 * Builds port names from a tag, the process id and a counter that grows with each call.
 */
#include "capturing_appender.h"

#include <unistd.h>

#include <atomic>

namespace halvex::logging::test {

std::string uniquePortName(const std::string& tag) {
  static std::atomic<int> counter{0};
  return "test::" + tag + "::" + std::to_string(::getpid()) + "::" + std::to_string(counter++);
}

}  // namespace halvex::logging::test
