/*
 * Ties the source's registration to one sink: sink_ is held while the registration made for it
 * stands, which tells send whether to pass a code on and the destructor whether to unregister.
 */
#include "infrastructure/host_lifecycle/lifecycle_stream_handler.h"

namespace halvex::host_lifecycle {

LifecycleStreamHandler::~LifecycleStreamHandler() {
  *alive_ = false;
  if (messenger_ != nullptr) engine::MethodChannel(*messenger_, kLifecycleChannel).setMethodCallHandler({});
  if (sink_) source_.unregisterLifecycleNotifications();
}

void LifecycleStreamHandler::attach(engine::BinaryMessenger& messenger) {
  messenger_ = &messenger;
  // The callbacks given to the channel hold only a weak reference, so a call arriving after
  // destruction finds the flag gone or false and does not touch this.
  std::weak_ptr<bool> alive = alive_;
  engine::EventChannel::StreamHandler handler;
  handler.onListen = [this, alive](const engine::EncodableValue&, std::unique_ptr<engine::EventSink> sink) {
    if (auto a = alive.lock(); a && *a) onListen(std::move(sink));
  };
  handler.onCancel = [this, alive](const engine::EncodableValue&) {
    if (auto a = alive.lock(); a && *a) onCancel();
  };
  engine::EventChannel(messenger, kLifecycleChannel).setStreamHandler(std::move(handler));
}

void LifecycleStreamHandler::onListen(std::unique_ptr<engine::EventSink> sink) {
  // If the source refuses, the new sink gets the error and an earlier sink_ stays in place.
  if (!source_.registerLifecycleNotifications()) {
    // No details: the listener learns only that the notifications are not there.
    sink->error(kLifecycleRegisterFailedCode, kLifecycleRegisterFailedMessage);
    return;
  }
  sink_ = std::move(sink);
}

void LifecycleStreamHandler::onCancel() {
  source_.unregisterLifecycleNotifications();
  sink_.reset();
}

void LifecycleStreamHandler::send(HostLifecycleCode code) {
  // The number itself is sent: sessionLocked arrives as 9.
  if (sink_) sink_->success(static_cast<int64_t>(code));
}

}  // namespace halvex::host_lifecycle
