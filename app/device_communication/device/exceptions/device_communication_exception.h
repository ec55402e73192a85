#pragma once
#include <optional>
#include <string>

#include "shared/exceptions/halvex_exception.h"

namespace halvex {

// Base of every failure on the way to a device. DeviceServices turns exactly this family into
// error results; anything else passes through to the calling flow.
class DeviceCommunicationException : public HalvexException {
public:
  using HalvexException::HalvexException;
  ~DeviceCommunicationException() override = 0;
};

// A general device failure with a message ("Invalid serial number", ...).
class GeneralDeviceCommunicationException : public DeviceCommunicationException {
public:
  // Without a message of its own (the metadata reader's failures).
  GeneralDeviceCommunicationException() = default;
  explicit GeneralDeviceCommunicationException(std::string message, std::exception_ptr rootCause = nullptr)
      : DeviceCommunicationException(std::move(message), std::move(rootCause)) {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::valuesNotReadOrWritten; }
};

// The device found is not the one the flow started with; carries the expected serial number text.
class DeviceWrongSerialNumberException : public DeviceCommunicationException {
public:
  explicit DeviceWrongSerialNumberException(std::string expectedSerialNumber)
      : expectedSerialNumber_(std::move(expectedSerialNumber)) {}
  const std::string& expectedSerialNumber() const { return expectedSerialNumber_; }
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::wrongDevice; }
  bool operator==(const DeviceWrongSerialNumberException& other) const {
    return expectedSerialNumber_ == other.expectedSerialNumber_;
  }

private:
  std::string expectedSerialNumber_;
};

class DeviceWrongPowerStateException : public DeviceCommunicationException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::wrongPowerState; }
};

class NoMatchingDeviceProfileException : public DeviceCommunicationException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::unsupportedDevice; }
};

class InvalidCrcException : public DeviceCommunicationException {
public:
  InvalidCrcException() = default;
  explicit InvalidCrcException(std::string message) : DeviceCommunicationException(std::move(message)) {}
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::crcFailure; }
};

// Read and write argument failures of the powered request checks.
class ReadWriteArgumentsException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};

// The two shared-constant argument failures are programming faults of the caller, not device
// faults: they are filed under valuesNotReadOrWritten so the log search can count them.
class PropertiesEmptyException : public ReadWriteArgumentsException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override {
    return LogSearchErrorId::valuesNotReadOrWritten;
  }
};
class PropertyNotInDeviceProfileException : public ReadWriteArgumentsException {};
class FilteredPropertiesEmptyException : public ReadWriteArgumentsException {
public:
  std::optional<LogSearchErrorId> logSearchErrorId() const override {
    return LogSearchErrorId::valuesNotReadOrWritten;
  }
};
class PropertiesDifferFromFilteredPropertiesException : public ReadWriteArgumentsException {};

// Common base of the failures of the NFC link (the rest of the family is in the NFC folder).
class NfcDeviceCommunicationException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};
// The tag left the reader's field and the link's own retries did not bring it back.
class NfcTagLostException : public NfcDeviceCommunicationException {
public:
  using NfcDeviceCommunicationException::NfcDeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::tagLost; }
};
// The tag memory was never written: the device must be powered once.
class EepromUninitializedException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};
// A device-profile read of the NFC link that is not one (tag memory that cannot be parsed, an
// unknown chip maker).
class UnsupportedNfcTagTypeException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::unsupportedDevice; }
};
class BleGatewayDisconnectedException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::bleError; }
};

// A batch write stopped part-way; the root cause is the failure that interrupted it.
class NotAllValuesCouldBeWrittenToDeviceException : public DeviceCommunicationException {
public:
  explicit NotAllValuesCouldBeWrittenToDeviceException(std::exception_ptr rootCause)
      : DeviceCommunicationException(std::nullopt, std::move(rootCause)) {}
};

}  // namespace halvex
