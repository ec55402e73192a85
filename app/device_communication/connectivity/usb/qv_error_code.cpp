/*
 * Maps the numeric error answers of bus devices to enum members and those to their texts, using
 * one table in enum order.
 */
#include "device_communication/connectivity/usb/qv_error_code.h"

namespace halvex::usb {
namespace {
struct ErrorInfo {
  const char* memberName;
  std::string text;
};
const ErrorInfo& info(QvErrorCode code) {
  // Static, so the reference that text() returns stays valid after the call.
  static const ErrorInfo infos[] = {
      {"reserved", "Reserved"},
      {"unknownCommand", "Unknown Command"},
      {"commandNotPermitted", "Command Not Permitted"},
      {"errorDuringCommandExecution", "Error During Command Execution"},
      {"parameterError", "Parameter Error"},
      {"unknownId", "Unknown ID"},
      {"sizeMismatch", "Size Mismatch"},
      {"illegalBlockNumber", "Illegal Block Number"},
      {"busBusy", "Bus Busy"},
      {"other", "Currently not in use"},
  };
  // The rows must follow the enum without gaps: busBusy is 18, and 18 - 10 = 8 selects the ninth
  // row.
  return infos[value(code) - value(QvErrorCode::reserved)];
}
}  // namespace

QvErrorCode qvErrorCodeFromValue(int v) {
  if (v >= 0 && v <= 10) return QvErrorCode::reserved;
  // Each number from 11 to 19 has a member, so the cast always gives a named one; -1 and 20 end up
  // as other.
  if (v >= 11 && v <= 19) return static_cast<QvErrorCode>(v);
  return QvErrorCode::other;
}

int value(QvErrorCode code) { return static_cast<int>(code); }
const std::string& text(QvErrorCode code) { return info(code).text; }
std::string toString(QvErrorCode code) { return std::string("QvErrorCode.") + info(code).memberName; }

}  // namespace halvex::usb
