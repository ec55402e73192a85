#pragma once
#include <exception>
#include <functional>
#include <string>

namespace halvex {

// Where errors go that nobody awaits: a throwing stream listener, a failed fire-and-forget task,
// a throwing port handler on the main worker. Global error catching installs the real handler;
// until then they are printed to stderr.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(std::exception_ptr error);

// Text of an exception_ptr for log lines: what() for std::exception, else a fixed text.
std::string describeException(const std::exception_ptr& error);

}  // namespace halvex
