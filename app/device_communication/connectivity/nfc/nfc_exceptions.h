#pragma once
#include <optional>
#include <string>

#include "device_communication/device/exceptions/device_communication_exception.h"

// The failures of the NFC link; NfcDeviceCommunicationException and NfcTagLostException are with
// the device model's family.
namespace halvex::nfc {

// What the bus tunnel of a device's tag reports about itself, by its code.
enum class QvTunnelError {
  answerPendingError = 1,
  noAnswerPendingError = 2,
  packetLengthMismatchError = 3,
  unknownHalvexCommandCode = 4,
  qvParameterError = 5,
  qvTunnelDisabled = 6,
};
std::optional<QvTunnelError> qvTunnelErrorForCode(int code);
std::string messageOf(QvTunnelError error);
std::string toString(QvTunnelError error);  // "QvTunnelError.qvTunnelDisabled"

// Any NFC or tunnel failure; a tunnel error travels with it so callers can react to it.
class GeneralNfcDeviceCommunicationException : public NfcDeviceCommunicationException {
public:
  explicit GeneralNfcDeviceCommunicationException(std::optional<std::string> message = std::nullopt,
                                                  std::exception_ptr rootCause = nullptr,
                                                  std::optional<QvTunnelError> tunnelError = std::nullopt)
      : NfcDeviceCommunicationException(std::move(message), std::move(rootCause)), tunnelError_(tunnelError) {}
  static GeneralNfcDeviceCommunicationException forQvTunnelErrorCode(int code);
  static GeneralNfcDeviceCommunicationException forUnsupportedAnswerTypeHNPV1(const std::string& answerType);
  const std::optional<QvTunnelError>& qvTunnelError() const { return tunnelError_; }

private:
  std::optional<QvTunnelError> tunnelError_;
};

// The tag answered with a NAK or an answer of the wrong length.
class NfcProtocolException : public NfcDeviceCommunicationException {
public:
  using NfcDeviceCommunicationException::NfcDeviceCommunicationException;
};
class NfcHostErrorException : public NfcDeviceCommunicationException {
public:
  NfcHostErrorException() : NfcDeviceCommunicationException("Failed with host error.") {}
};
class NfcPollingTimeoutException : public NfcDeviceCommunicationException {
public:
  using NfcDeviceCommunicationException::NfcDeviceCommunicationException;
};
class NfcNoTagFoundException : public NfcDeviceCommunicationException {
public:
  using NfcDeviceCommunicationException::NfcDeviceCommunicationException;
};
// Another tag answered after a reconnect: values of two devices must never mix.
class NfcTagMismatchException : public NfcDeviceCommunicationException {
public:
  using NfcDeviceCommunicationException::NfcDeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::wrongDevice; }
};
class CommunicationUnavailableException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};
class InvalidNdefStructureException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};

}  // namespace halvex::nfc
