#pragma once
#include "shared/exceptions/halvex_exception.h"

namespace halvex {

// Base of the application's platform-integration failures.
class HostlinkException : public HalvexException {
public:
  using HalvexException::HalvexException;
};

// A failed scheduled-task call; no message of its own, the plug-in's Win32Exception as root cause.
class TaskSchedulerException : public HostlinkException {
public:
  explicit TaskSchedulerException(std::exception_ptr rootCause) : HostlinkException(std::nullopt, std::move(rootCause)) {}
};

}  // namespace halvex
