#pragma once
#include <exception>
#include <memory>
#include <string>

#include "device_communication/device/exceptions/device_communication_exception.h"

namespace halvex {

// A caught DeviceCommunicationException kept with its concrete type, as the error of a Result.
class DeviceCommunicationError {
public:
  // The current exception of a catch block for a DeviceCommunicationException.
  static DeviceCommunicationError fromCurrent();
  template <typename E>
  static DeviceCommunicationError of(E exception) {
    auto ptr = std::make_exception_ptr(exception);
    return DeviceCommunicationError(ptr);
  }

  const DeviceCommunicationException& exception() const { return *exception_; }
  const std::exception_ptr& pointer() const { return pointer_; }
  [[noreturn]] void rethrow() const { std::rethrow_exception(pointer_); }
  template <typename E>
  bool is() const {
    return dynamic_cast<const E*>(exception_) != nullptr;
  }
  std::string toString() const { return exception_->toString(); }

private:
  explicit DeviceCommunicationError(std::exception_ptr pointer);
  std::exception_ptr pointer_;
  const DeviceCommunicationException* exception_ = nullptr;  // lives inside pointer_
};

}  // namespace halvex
