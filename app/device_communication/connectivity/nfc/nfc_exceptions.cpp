/*
 * Turns the numeric error codes of the QV tunnel into enum values, texts and ready-made
 * exceptions. A raw code first goes through qvTunnelErrorForCode; when it is known, the exception
 * carries both the message and the enum value, otherwise only a message with the number. The
 * functions here keep no state.
 */
#include "device_communication/connectivity/nfc/nfc_exceptions.h"

namespace halvex::nfc {

// The cast is valid because the enumerators are numbered 1 to 6 without a gap; a new one needs
// this range and both switches below extended.
std::optional<QvTunnelError> qvTunnelErrorForCode(int code) {
  if (code >= 1 && code <= 6) return static_cast<QvTunnelError>(code);
  return std::nullopt;
}

std::string messageOf(QvTunnelError error) {
  switch (error) {
    case QvTunnelError::answerPendingError: return "Sending command is not possible because QV Answer is pending.";
    case QvTunnelError::noAnswerPendingError: return "Cannot get QV answer, because no QV Answer is pending.";
    case QvTunnelError::packetLengthMismatchError:
      return "Packet length mismatch. Length does not match the received number of bytes.";
    case QvTunnelError::unknownHalvexCommandCode: return "Unknown Halvex NFC command code.";
    case QvTunnelError::qvParameterError:
      return "DisplayParameter error. Possible reasons: Not enough or too many parameters; Wrong parameter values.";
    case QvTunnelError::qvTunnelDisabled: return "Tunnel mode is disabled.";
  }
  return "";
}

std::string toString(QvTunnelError error) {
  switch (error) {
    case QvTunnelError::answerPendingError: return "QvTunnelError.answerPendingError";
    case QvTunnelError::noAnswerPendingError: return "QvTunnelError.noAnswerPendingError";
    case QvTunnelError::packetLengthMismatchError: return "QvTunnelError.packetLengthMismatchError";
    case QvTunnelError::unknownHalvexCommandCode: return "QvTunnelError.unknownHalvexCommandCode";
    case QvTunnelError::qvParameterError: return "QvTunnelError.qvParameterError";
    case QvTunnelError::qvTunnelDisabled: return "QvTunnelError.qvTunnelDisabled";
  }
  return "";
}

// Code 6 gives "Tunnel mode is disabled." with qvTunnelDisabled attached, while code 0 or 7 gives
// the general text and an empty qvTunnelError(), so callers must test it before use.
GeneralNfcDeviceCommunicationException GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(int code) {
  if (auto error = qvTunnelErrorForCode(code)) return GeneralNfcDeviceCommunicationException(messageOf(*error), nullptr, error);
  return GeneralNfcDeviceCommunicationException("Error while communicating over QV Tunnel. Error code: " + std::to_string(code));
}

GeneralNfcDeviceCommunicationException GeneralNfcDeviceCommunicationException::forUnsupportedAnswerTypeHNPV1(
    const std::string& answerType) {
  return GeneralNfcDeviceCommunicationException("Unsupported answer type: " + answerType);
}

}  // namespace halvex::nfc
