#pragma once
#include <memory>
#include <optional>
#include <string>

#include "application/sync_agent/sync_agent_control_keys.h"
#include "hostlink/ready_event.h"
#include "hostlink/registry_watcher.h"
#include "shared/async/stream.h"

namespace halvex::sync_agent {

// A value of a key below the current user; none when missing or of another type.
std::optional<uint32_t> readNumberValue(const std::string& key, const char* name);
std::optional<std::string> readTextValue(const std::string& key, const char* name);

// The control keys in the current user's key tree, the Request key watched for value changes.
class KeyTreeControlKeys final : public ControlKeys {
public:
  explicit KeyTreeControlKeys(ControlKeyPaths paths) : paths_(std::move(paths)) {}
  ~KeyTreeControlKeys() override { stopWatching(); }

  bool createKeys() override;
  std::optional<uint32_t> sequenceNumber() override;
  std::optional<uint32_t> requestCode() override;
  std::optional<std::string> requestArgument() override;
  std::optional<uint32_t> answeredSequenceNumber() override;
  bool writeResponse(ControlResponseCode code, const std::string& failureReason, uint32_t sequenceNumber) override;
  void watchRequests(std::function<void()> onChange) override;
  void stopWatching() override;

private:
  ControlKeyPaths paths_;
  std::unique_ptr<hostlink::WindowsRegistryWatcher> watcher_;
  Subscription subscription_;
};

// The named manual-reset event, created or opened, set once the agent takes commands.
class NamedReadySignal final : public ReadySignal {
public:
  explicit NamedReadySignal(const std::string& name) : event_(hostlink::Event::create(name)) {}
  void set() override { event_.set(); }
  void reset() override { event_.reset(); }

private:
  hostlink::Event event_;
};

}  // namespace halvex::sync_agent
