#pragma once
#include <cstdint>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request.h"

namespace halvex::usb::QvRequestFactory {

// Without a template the bytes are the parameters; with one, the first
// lengthRequestParameterBytes bytes are written over the template from startRequestParameterBytes.
QvRequest createRequest(AddressMode addressMode, const std::vector<uint8_t>& params, const QvOperation& operation);
// A poke of 1 to 4 bytes at a memory address.
QvRequest createQvPokeRequest(AddressMode addressMode, int64_t memoryAddress, const std::vector<uint8_t>& data);
// The bus login with the configured login value; the request is confidential.
QvRequest createLoginRequest(AddressMode addressMode);
QvRequest createLoginRequest(AddressMode addressMode, const QvLoginValue::Bytes& loginValue);

}  // namespace halvex::usb::QvRequestFactory
