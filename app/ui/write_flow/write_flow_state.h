#pragma once
#include <cstdint>
#include <variant>

#include "ui/read_flow/read_flow_state.h"

namespace halvex::ui {

struct ReadyToWrite {
  bool isCancelling = false;
  bool showReApproachToast = false;
  bool operator==(const ReadyToWrite&) const = default;
};

// writeStarted: the flow has begun its checks and the write (not only a connection event).
struct Writing {
  bool writeStarted = false;
  bool isCancelling = false;
  bool operator==(const Writing&) const = default;
};

// Success, error and pause are new at every emission.
struct WriteSuccess {
  HalvexDevicePtr device;
  DeviceConfiguration configuration;
  std::uint64_t emission = 0;
  bool operator==(const WriteSuccess& other) const { return emission == other.emission; }
};

struct WriteError {
  DeviceCommunicationError exception;
  std::uint64_t emission = 0;
  bool operator==(const WriteError& other) const { return emission == other.emission; }
};

struct WritePaused {
  std::uint64_t emission = 0;
  bool operator==(const WritePaused& other) const { return emission == other.emission; }
};

using WriteFlowState = std::variant<ReadyToWrite, Writing, WriteSuccess, WriteError, WritePaused>;

}  // namespace halvex::ui
