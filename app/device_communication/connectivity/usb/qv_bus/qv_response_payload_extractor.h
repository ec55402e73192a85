#pragma once
#include <cstdint>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus/qv_request.h"

namespace halvex::usb::QvResponsePayloadExtractor {

// The answer range of the request's operation, cut at the end of the data.
std::vector<uint8_t> extract(const QvRequest& request, const QvResponse& response);
// The first n bytes, or all of them when there are fewer.
std::vector<uint8_t> extractFirst(const std::vector<uint8_t>& bytes, size_t n);

}  // namespace halvex::usb::QvResponsePayloadExtractor
