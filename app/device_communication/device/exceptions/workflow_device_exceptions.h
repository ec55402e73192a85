#pragma once
#include "device_communication/device/exceptions/device_communication_exception.h"

// Failures of the two-device commissioning of one series: the flows show them like link failures.
namespace halvex {

// Device B's power state differs from device A's.
class DeviceBPowerStateMismatchException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
  std::optional<LogSearchErrorId> logSearchErrorId() const override { return LogSearchErrorId::wrongPowerState; }
};

// The device was already used in the running workflow.
class DeviceAlreadyUsedInWorkflowException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};

// The device does not fit the first device of the workflow.
class DeviceNotCompatibleWithInitialDeviceException : public DeviceCommunicationException {
public:
  using DeviceCommunicationException::DeviceCommunicationException;
};

}  // namespace halvex
