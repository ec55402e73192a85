/*
 * Builds the requests that the readers, invokers and login send, with the parameter bytes laid out
 * as the operation expects. createRequest() merges parameters into an operation's template, while
 * pokes and logins set their bytes directly. Arguments that do not fit raise an ArgumentError
 * before a request exists.
 */
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"

#include <algorithm>
#include <string>

#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "shared/exceptions/state_error.h"

namespace halvex::usb::QvRequestFactory {

QvRequest createRequest(AddressMode addressMode, const std::vector<uint8_t>& params, const QvOperation& operation) {
  if (!operation.parameterTemplate) return QvRequest{addressMode, operation, params};
  std::vector<uint8_t> filled = *operation.parameterTemplate;
  const auto start = operation.startRequestParameterBytes;
  const auto length = operation.lengthRequestParameterBytes;
  // With a length of zero or less the template is sent unchanged and the parameters are ignored.
  if (length > 0) {
    // The start is tested against the template size before it is subtracted, as the unsigned
    // difference would otherwise wrap around.
    if (start < 0 || static_cast<uint64_t>(length) > params.size() || static_cast<uint64_t>(start) > filled.size() ||
        static_cast<uint64_t>(length) > filled.size() - static_cast<size_t>(start))
      throw ArgumentError("Parameters of " + operation.symbolicName + " do not fit its template");
    // Template {0, 0, 0, 0} with start 1, length 2 and parameters {7, 8, 9} becomes {0, 7, 8, 0};
    // the surplus 9 is dropped.
    std::copy_n(params.begin(), length, filled.begin() + start);
  }
  return QvRequest{addressMode, operation, std::move(filled)};
}

QvRequest createQvPokeRequest(AddressMode addressMode, int64_t memoryAddress, const std::vector<uint8_t>& data) {
  if (data.empty() || data.size() > 4) throw ArgumentError("A poke writes 1 to 4 bytes");
  std::vector<uint8_t> params{static_cast<uint8_t>((memoryAddress >> 8) & 0xFF),
                              static_cast<uint8_t>(memoryAddress & 0xFF)};
  params.insert(params.end(), data.begin(), data.end());
  return QvRequest{addressMode, PredefinedQvOperations::poke(memoryAddress), std::move(params)};
}

QvRequest createLoginRequest(AddressMode addressMode) {
  return createLoginRequest(addressMode, QvLoginValue::configured());
}

QvRequest createLoginRequest(AddressMode addressMode, const QvLoginValue::Bytes& loginValue) {
  QvRequest request{addressMode, PredefinedQvOperations::login(), {loginValue.begin(), loginValue.end()}};
  // Keeps the login bytes out of toString() and of the client's log lines.
  request.confidential = true;
  return request;
}

}  // namespace halvex::usb::QvRequestFactory
