/*
 * Cuts the useful bytes out of an answer, using the range held by the operation of the request
 * that caused it. An empty answer or a range starting behind the data is logged and yields an
 * empty vector instead of an exception, so callers must check the size they need.
 */
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"

#include <algorithm>
#include <string>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb::QvResponsePayloadExtractor {
namespace {
const logging::LoggerPtr& logger() {
  static const auto instance = logging::LoggerFactoryInstance::getLoggerByName("QvResponsePayloadExtractor");
  return instance;
}
}  // namespace

std::vector<uint8_t> extract(const QvRequest& request, const QvResponse& response) {
  const auto& data = response.data;
  if (data.empty()) {
    logger()->debug("Response payload is empty");
    return {};
  }
  const auto start = std::max<int64_t>(0, request.operation.startResponseParameterBytes);
  if (static_cast<size_t>(start) >= data.size()) {
    logger()->warning("Range start for extracting payload {Start} is >= than response length {Length}",
                      {std::to_string(start), std::to_string(data.size())});
    return {};
  }
  const auto length = static_cast<uint64_t>(std::max<int64_t>(0, request.operation.lengthResponseParameterBytes));
  // The length is limited to the bytes left before the start is added, so the sum stays within the
  // data: 10 bytes with start 4 and length 8 give min(6, 8) + 4 = 10.
  const auto end = static_cast<size_t>(std::min<uint64_t>(data.size() - static_cast<size_t>(start), length)) + static_cast<size_t>(start);
  return {data.begin() + start, data.begin() + end};
}

std::vector<uint8_t> extractFirst(const std::vector<uint8_t>& bytes, size_t n) {
  return {bytes.begin(), bytes.begin() + std::min(n, bytes.size())};
}

}  // namespace halvex::usb::QvResponsePayloadExtractor
