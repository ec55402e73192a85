/*
 * Converts the build's login setting from text to four bytes. configured() hands the setting to
 * parse() and turns its ArgumentError into a StateError, so that a bad setting is not mistaken for
 * a bad argument.
 */
#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"

#include "build_config.h"
#include "shared/extensions/string_extensions.h"
#include "shared/exceptions/state_error.h"

namespace halvex::usb {

QvLoginValue::Bytes QvLoginValue::parse(std::string_view hexDigits) {
  if (hexDigits.size() != 8) throw ArgumentError("The bus login value must have 8 hexadecimal digits");
  Bytes bytes{};
  for (size_t i = 0; i < 4; ++i) {
    int high = hexDigitValue(hexDigits[2 * i]), low = hexDigitValue(hexDigits[2 * i + 1]);
    if (high < 0 || low < 0) throw ArgumentError("The bus login value must have 8 hexadecimal digits");
    // The first digit of a pair is the upper half: "1F" gives 1 * 16 + 15 = 31.
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return bytes;
}

QvLoginValue::Bytes QvLoginValue::configured() {
  try {
    return parse(build::kQvLoginValue);
  } catch (const ArgumentError&) {
    throw StateError("The build setting HALVEX_QV_LOGIN_VALUE is not 8 hexadecimal digits");
  }
}

}  // namespace halvex::usb
