#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace halvex::usb {

// The 4-byte value with which the bus login unlocks a device's memory writes. It is a setting of
// the build (HALVEX_QV_LOGIN_VALUE, eight hexadecimal digits), never a literal in the code, and it
// is never logged.
class QvLoginValue {
public:
  using Bytes = std::array<uint8_t, 4>;
  // The configured value; a malformed setting is a StateError (a broken build, not a device fault).
  static Bytes configured();
  // Eight hexadecimal digits; anything else is an ArgumentError that does not echo the text.
  static Bytes parse(std::string_view hexDigits);
};

}  // namespace halvex::usb
