/*
 * Turns method calls and event streams into messages on a BinaryMessenger and back. An
 * EventChannel uses one name in both directions: "listen" and "cancel" go to the host as method
 * calls, events come back as result envelopes, and an empty message marks the end. The closures
 * capture the name and, where they send, the messenger, but not the channel object. A channel may
 * therefore be a temporary, while the messenger must outlive the closures and sinks that refer to
 * it.
 */
#include "engine/method_channel.h"

namespace halvex::engine {

void MethodChannel::invokeMethod(const std::string& method, EncodableValue arguments, ResultCallback onResult) {
  auto message = StandardMethodCodec::encodeMethodCall({method, std::move(arguments)});
  BinaryReply reply;
  if (onResult) {
    reply = [onResult, name = name_](const std::vector<uint8_t>* bytes) {
      if (bytes == nullptr) {
        // Null arrives when the other side has no handler, and also when its handler could not
        // decode the call (see setMethodCallHandler).
        onResult(MethodResult::failure("channel-error", "Unable to establish connection on channel: " + name));
        return;
      }
      try {
        onResult(StandardMethodCodec::decodeResult(*bytes));
      } catch (const CodecError& e) {
        onResult(MethodResult::failure("codec-error", e.what()));
      }
    };
  }
  messenger_.send(name_, std::move(message), std::move(reply));
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    messenger_.setMessageHandler(name_, {});
    return;
  }
  messenger_.setMessageHandler(name_, [handler](const std::vector<uint8_t>& message, BinaryReply reply) {
    MethodCall call;
    try {
      call = StandardMethodCodec::decodeMethodCall(message);
    } catch (const CodecError&) {
      if (reply) reply(nullptr);
      return;
    }
    handler(call, [reply](MethodResult result) {
      if (!reply) return;
      auto bytes = StandardMethodCodec::encodeResult(result);
      // A notImplemented result encodes to no bytes, but the pointer is still not null, so the
      // caller decodes notImplemented instead of reporting "channel-error".
      reply(&bytes);
    });
  });
}

namespace {

class ChannelEventSink : public EventSink {
public:
  ChannelEventSink(BinaryMessenger& messenger, std::string name) : messenger_(messenger), name_(std::move(name)) {}
  void success(const EncodableValue& event) override {
    // An event has at least a flag and a type byte, so it cannot be mistaken for the empty message
    // that ends the stream.
    if (!ended_) messenger_.send(name_, StandardMethodCodec::encodeResult(MethodResult::success(event)));
  }
  void error(const std::string& code, const std::string& message, const EncodableValue& details) override {
    if (!ended_) messenger_.send(name_, StandardMethodCodec::encodeResult(MethodResult::failure(code, message, details)));
  }
  void endOfStream() override {
    if (ended_) return;
    ended_ = true;
    messenger_.send(name_, {});
  }

private:
  BinaryMessenger& messenger_;
  std::string name_;
  bool ended_ = false;
};

}  // namespace

void EventChannel::setStreamHandler(StreamHandler handler) {
  MethodChannel control(messenger_, name_);
  control.setMethodCallHandler([handler, &messenger = messenger_, name = name_](const MethodCall& call,
                                                                               MethodChannel::ResultCallback reply) {
    if (call.method == "listen") {
      // Each "listen" gets a fresh sink, so an earlier stream that ended does not silence the new
      // one. Events sent inside onListen are queued ahead of the success reply.
      if (handler.onListen) handler.onListen(call.arguments, std::make_unique<ChannelEventSink>(messenger, name));
      reply(MethodResult::success());
    } else if (call.method == "cancel") {
      if (handler.onCancel) handler.onCancel(call.arguments);
      reply(MethodResult::success());
    } else {
      reply(MethodResult::notImplemented());
    }
  });
}

std::function<void()> EventChannel::receiveBroadcastStream(std::function<void(const EncodableValue&)> onEvent,
                                                           std::function<void(const MethodError&)> onError,
                                                           std::function<void()> onDone) {
  // Shared by the message handler and the returned cancel function: whichever ends the stream
  // first turns the other off.
  auto active = std::make_shared<bool>(true);
  messenger_.setMessageHandler(name_, [active, onEvent, onError, onDone](const std::vector<uint8_t>& message,
                                                                          BinaryReply reply) {
    // Events need no answer; replying before the check on active keeps a sender from waiting on a
    // stream that is over.
    if (reply) reply(nullptr);
    if (!*active) return;
    if (message.empty()) {
      *active = false;
      if (onDone) onDone();
      return;
    }
    MethodResult result;
    try {
      result = StandardMethodCodec::decodeResult(message);
    } catch (const CodecError&) {
      // An event that cannot be decoded is skipped and the stream goes on.
      return;
    }
    if (result.kind == MethodResult::Kind::success) {
      if (onEvent) onEvent(result.value);
    } else if (result.kind == MethodResult::Kind::error && onError) {
      onError(result.error);
    }
  });
  // The message handler is already in place here, so events sent from within onListen find it.
  MethodChannel(messenger_, name_).invokeMethod("listen");
  return [active, &messenger = messenger_, name = name_] {
    // After the end of the stream, or on a second cancel, no "cancel" call goes out.
    if (!*active) return;
    *active = false;
    messenger.setMessageHandler(name, {});
    MethodChannel(messenger, name).invokeMethod("cancel");
  };
}

}  // namespace halvex::engine
