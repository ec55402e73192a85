/*
 * Renders requests and byte vectors as text. QvRequest::toString() consults the confidential flag;
 * the two byte helpers print whatever they get, so their callers must decide about hiding.
 */
#include "device_communication/connectivity/usb/qv_bus/qv_request.h"

#include <cstdio>

namespace halvex::usb {

std::string byteListText(const std::vector<uint8_t>& bytes) {
  std::string text = "[";
  for (size_t i = 0; i < bytes.size(); ++i) text += (i ? ", " : "") + std::to_string(bytes[i]);
  return text + "]";
}

std::string hexText(const std::vector<uint8_t>& bytes) {
  std::string text;
  // Two digits and the terminating null that snprintf writes.
  char buffer[3];
  for (uint8_t b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    text += buffer;
  }
  return text;
}

std::string QvRequest::toString() const {
  return "QvRequest(addressMode: " + usb::toString(addressMode) + ", operation: " + operation.toString() +
         ", params: " + (confidential ? std::string(kHiddenBytesText) : byteListText(params)) + ")";
}

}  // namespace halvex::usb
