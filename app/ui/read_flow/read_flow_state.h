#pragma once
#include <cstdint>
#include <variant>

#include "device_communication/device/device_communication_error.h"
#include "device_communication/device/halvex_device.h"
#include "domain/workflows/device_configuration.h"

namespace halvex::ui {

// Connecting; waiting for the device.
struct ReadyToRead {
  bool isCancelling = false;
  bool showReApproachToast = false;
  bool operator==(const ReadyToRead&) const = default;
};

// The device answered; data is being read.
struct Reading {
  bool isCancelling = false;
  bool operator==(const Reading&) const = default;
};

struct ReadSuccess {
  HalvexDevicePtr device;
  DeviceConfiguration configuration;
  bool operator==(const ReadSuccess& other) const {
    return device == other.device && configuration.propertyToValue() == other.configuration.propertyToValue();
  }
};

// Error and pause are new at every emission, so each one is delivered.
struct ReadError {
  DeviceCommunicationError exception;
  std::uint64_t emission = 0;
  bool operator==(const ReadError& other) const { return emission == other.emission; }
};

struct ReadPaused {
  std::uint64_t emission = 0;
  bool operator==(const ReadPaused& other) const { return emission == other.emission; }
};

using ReadFlowState = std::variant<ReadyToRead, Reading, ReadSuccess, ReadError, ReadPaused>;

// A number for each error or pause emission of the process.
std::uint64_t nextFlowEmission();

}  // namespace halvex::ui
