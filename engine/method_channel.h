#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"

namespace halvex::engine {

// A named channel of method calls in the standard method codec, on one side of the messenger.
class MethodChannel {
public:
  using ResultCallback = std::function<void(MethodResult)>;
  // The handler answers each call exactly once through `reply`.
  using Handler = std::function<void(const MethodCall& call, ResultCallback reply)>;

  MethodChannel(BinaryMessenger& messenger, std::string name) : messenger_(messenger), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // `onResult` (optional) gets the reply; a channel without a handler on the other side answers
  // an error with the code "channel-error".
  void invokeMethod(const std::string& method, EncodableValue arguments = {}, ResultCallback onResult = {});
  void setMethodCallHandler(Handler handler);

private:
  BinaryMessenger& messenger_;
  std::string name_;
};

// A stream of events from the host side to the application side over a named channel: the
// application listens ("listen" call), the host's handler gets a sink for events, and "cancel"
// ends it.
class EventSink {
public:
  virtual ~EventSink() = default;
  virtual void success(const EncodableValue& event) = 0;
  virtual void error(const std::string& code, const std::string& message, const EncodableValue& details = {}) = 0;
  virtual void endOfStream() = 0;
};

class EventChannel {
public:
  struct StreamHandler {
    std::function<void(const EncodableValue& arguments, std::unique_ptr<EventSink> sink)> onListen;
    std::function<void(const EncodableValue& arguments)> onCancel;
  };

  EventChannel(BinaryMessenger& messenger, std::string name) : messenger_(messenger), name_(std::move(name)) {}

  // Host side.
  void setStreamHandler(StreamHandler handler);

  // Application side: starts listening; events, errors and the end arrive through the callbacks.
  // The returned function cancels.
  std::function<void()> receiveBroadcastStream(std::function<void(const EncodableValue&)> onEvent,
                                               std::function<void(const MethodError&)> onError = {},
                                               std::function<void()> onDone = {});

private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace halvex::engine
