/*
 * Builds the texts and codes of the exceptions and turns a zero result into a thrown one.
 */
#include "hostlink/win32_exception.h"

#include <cstdio>

namespace halvex::hostlink {

// The base class is initialised first, so message is still intact there and is moved only
// afterwards.
Win32Exception::Win32Exception(std::string message, int64_t errorCode)
    : std::runtime_error(message + " - ErrorCode=" + std::to_string(errorCode)),
      message_(std::move(message)),
      errorCode_(errorCode) {}

namespace {
std::string windowsErrorText(uint32_t hresult) {
  // The text takes 25 bytes with its terminator.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "Windows error 0x%08x", hresult);
  return buffer;
}
}  // namespace

WindowsError::WindowsError(uint32_t hresult) : std::runtime_error(windowsErrorText(hresult)), hresult_(hresult) {}

intptr_t throwOnReturnNull(intptr_t value, uint32_t errorCode) {
  if (value == 0) throw Win32Exception("CreateProcess FAILED!", errorCode);
  return value;
}

}  // namespace halvex::hostlink
