#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "application/sync_agent/sync_agent_protocol.h"

namespace halvex::sync_agent {

// The agent's side of the command channel's keys.
class ControlKeys {
public:
  virtual ~ControlKeys() = default;
  // Creates the three keys when missing; false when that fails.
  virtual bool createKeys() = 0;
  virtual std::optional<uint32_t> sequenceNumber() = 0;
  virtual std::optional<uint32_t> requestCode() = 0;
  virtual std::optional<std::string> requestArgument() = 0;
  // The number of the last command answered, none before the first answer.
  virtual std::optional<uint32_t> answeredSequenceNumber() = 0;
  // Writes the reason, the code and then the command's number, so that the number's change
  // announces a complete answer to that command.
  virtual bool writeResponse(ControlResponseCode code, const std::string& failureReason, uint32_t sequenceNumber) = 0;
  // Calls `onChange` on the caller's thread for every change of the Request key, until stopped.
  virtual void watchRequests(std::function<void()> onChange) = 0;
  virtual void stopWatching() = 0;
};

// The named event the desktop program waits on.
class ReadySignal {
public:
  virtual ~ReadySignal() = default;
  virtual void set() = 0;
  virtual void reset() = 0;
};

}  // namespace halvex::sync_agent
