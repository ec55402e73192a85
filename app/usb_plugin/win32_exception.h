#pragma once
#include <stdexcept>
#include <string>

namespace halvex::usb_plugin {

// A failed native call of the USB library: the call's message and its Win32 error code.
class Win32Exception : public std::runtime_error {
public:
  Win32Exception(std::string message, int errorCode)
      : std::runtime_error(message + " - ErrorCode=" + std::to_string(errorCode)),
        message_(std::move(message)),
        errorCode_(errorCode) {}
  const std::string& message() const { return message_; }
  int errorCode() const { return errorCode_; }
  // "<message> - ErrorCode=<code>"
  std::string toString() const { return what(); }

private:
  std::string message_;
  int errorCode_;
};

}  // namespace halvex::usb_plugin
