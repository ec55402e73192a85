#pragma once
#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <QPointer>

#include "shared/async/completer.h"

namespace halvex {

// What travels between workers. Messages are values: the sender keeps no reference into them.
using Message = std::any;

class PortClosedError : public std::runtime_error {
public:
  PortClosedError() : std::runtime_error("Port closed") {}
};

namespace detail {
struct PortCore;
}

// The sending side of a ReceivePort; copyable, usable from any thread.
class SendPort {
public:
  SendPort() = default;
  // Queues the message for the receiving worker. False when the port is closed (or this handle is
  // empty): the message is dropped and the sender decides what that means.
  bool send(Message message) const;
  bool isClosed() const;
  bool operator==(const SendPort& other) const { return core_.lock() == other.core_.lock(); }
  explicit operator bool() const { return !core_.expired(); }

private:
  friend class ReceivePort;
  explicit SendPort(std::weak_ptr<detail::PortCore> core) : core_(std::move(core)) {}
  std::weak_ptr<detail::PortCore> core_;
};

// A mailbox owned by the worker that creates it. Messages are handed over on that worker's event
// loop, in the order they were sent: to the listener once one is set, else kept for next().
class ReceivePort {
public:
  ReceivePort();
  ~ReceivePort();
  ReceivePort(const ReceivePort&) = delete;
  ReceivePort& operator=(const ReceivePort&) = delete;

  SendPort sendPort() const;
  void listen(std::function<void(Message)> handler);
  // The next message; fails with PortClosedError when the port closes first.
  Future<Message> next();
  void close();
  bool isClosed() const;

private:
  std::shared_ptr<detail::PortCore> core_;
};

// Process-wide names for send ports, so a worker can find another (the log dispatcher, say).
class PortRegistry {
public:
  // False, and nothing changes, when the name is already taken.
  static bool registerPortWithName(const SendPort& port, const std::string& name);
  static std::optional<SendPort> lookupPortByName(const std::string& name);
  static bool removePortNameMapping(const std::string& name);
};

}  // namespace halvex
