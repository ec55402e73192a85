#pragma once
#include <string>

namespace halvex::usb {

// Error answers of bus devices, in declaration order.
enum class QvErrorCode {
  reserved = 10,
  unknownCommand = 11,
  commandNotPermitted = 12,
  errorDuringCommandExecution = 13,
  parameterError = 14,
  unknownId = 15,
  sizeMismatch = 16,
  illegalBlockNumber = 17,
  busBusy = 18,
  other = 19,
};

// 0 to 10 give reserved, 11 to 19 their member, every other value other.
QvErrorCode qvErrorCodeFromValue(int value);
int value(QvErrorCode code);
// "Unknown Command", ...
const std::string& text(QvErrorCode code);
// "QvErrorCode.busBusy"
std::string toString(QvErrorCode code);

}  // namespace halvex::usb
