#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "device_communication/connectivity/usb/address_mode.h"
#include "domain/profiles/device_profile/qv_operation.h"

namespace halvex::usb {

// One bus command: the target address, the operation and the parameter bytes sent with it.
struct QvRequest {
  AddressMode addressMode = AddressMode::pp;
  QvOperation operation;
  std::vector<uint8_t> params;
  // Secret parameters or answer (the bus login, identification codes): never written to a log.
  // Not part of equality: two requests that send the same bytes are the same request.
  bool confidential = false;

  bool operator==(const QvRequest& other) const {
    return addressMode == other.addressMode && operation == other.operation && params == other.params;
  }
  // "QvRequest(addressMode: ..., operation: ..., params: [...])"; confidential parameters hidden.
  std::string toString() const;
};

// The data bytes of one OK answer (header and check bytes removed).
struct QvResponse {
  std::vector<uint8_t> data;
  bool operator==(const QvResponse&) const = default;
};

// "[1, 2, 255]": the list form used in the bus logs.
std::string byteListText(const std::vector<uint8_t>& bytes);
// "0A1BFF": upper-case hexadecimal without separators.
std::string hexText(const std::vector<uint8_t>& bytes);
// Stand-in text for bytes that must not reach a log.
inline constexpr const char* kHiddenBytesText = "<hidden>";

}  // namespace halvex::usb
