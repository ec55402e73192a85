#pragma once
#include <cstdint>
#include <memory>

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

namespace halvex::host_lifecycle {

// The host's codes on "app/lifeCycleEvents", in the order of the application's enumeration.
enum class HostLifecycleCode : int64_t {
  powerStatusChanged = 0,
  systemSuspend = 1,
  resumedByUser = 2,
  resumedAutomatically = 3,
  screenSaverStopped = 4,
  screenSaverStarted = 5,
  displayOff = 6,
  displayOn = 7,
  displayDimmed = 8,
  sessionLocked = 9,
  sessionUnlocked = 10,
};

// Where the host's power, display and session notifications come from. Registering twice without
// unregistering in between fails.
class LifecycleEventSource {
public:
  virtual ~LifecycleEventSource() = default;
  virtual bool registerLifecycleNotifications() = 0;
  virtual void unregisterLifecycleNotifications() = 0;
};

inline constexpr const char* kLifecycleChannel = "app/lifeCycleEvents";
inline constexpr const char* kLifecycleRegisterFailedCode = "1";
inline constexpr const char* kLifecycleRegisterFailedMessage = "failed to register lifecycle event with the OS";

// The host side of "app/lifeCycleEvents": a subscription registers the source's notifications,
// its cancellation unregisters them, and `send` passes a code on while someone listens.
class LifecycleStreamHandler {
public:
  explicit LifecycleStreamHandler(LifecycleEventSource& source) : source_(source) {}
  ~LifecycleStreamHandler();
  LifecycleStreamHandler(const LifecycleStreamHandler&) = delete;
  LifecycleStreamHandler& operator=(const LifecycleStreamHandler&) = delete;

  // Answers the channel on this (host-side) messenger until destroyed.
  void attach(engine::BinaryMessenger& messenger);
  void send(HostLifecycleCode code);
  bool listening() const { return sink_ != nullptr; }

private:
  void onListen(std::unique_ptr<engine::EventSink> sink);
  void onCancel();

  LifecycleEventSource& source_;
  engine::BinaryMessenger* messenger_ = nullptr;
  std::unique_ptr<engine::EventSink> sink_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvex::host_lifecycle
