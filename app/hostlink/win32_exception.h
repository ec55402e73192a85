#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace halvex::hostlink {

// A failed export of the platform-integration plug-in: a message naming the call and the Win32
// error code or HRESULT (read unsigned: 0x80070005 is 2147942405). Text form: "<message> -
// ErrorCode=<code>".
class Win32Exception : public std::runtime_error {
public:
  Win32Exception(std::string message, int64_t errorCode);
  const std::string& message() const { return message_; }
  int64_t errorCode() const { return errorCode_; }
  std::string toString() const { return what(); }
  bool operator==(const Win32Exception& other) const {
    return message_ == other.message_ && errorCode_ == other.errorCode_;
  }

private:
  std::string message_;
  int64_t errorCode_;
};

// An operation that needs a facility this process does not have (the runtime hand-over failed).
class UnsupportedOperationError : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// The Windows error of a system call made by the application itself, carrying an HRESULT.
class WindowsError : public std::runtime_error {
public:
  explicit WindowsError(uint32_t hresult);
  uint32_t hresult() const { return hresult_; }

private:
  uint32_t hresult_;
};

// Returns value when it is not 0; otherwise throws Win32Exception "CreateProcess FAILED!" with the
// error code.
intptr_t throwOnReturnNull(intptr_t value, uint32_t errorCode);

}  // namespace halvex::hostlink
