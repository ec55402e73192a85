/*
 * Carries messages from any thread to the one worker that made the receiving port. A send puts the
 * message in a buffer under the core's mutex, then posts one drain to the owner's event loop; the
 * drain pops the oldest message and gives it to the listener or to a pending next(). Starting to
 * listen posts drains for what is already waiting, while next() drains directly. The receiving
 * port owns the shared core and send handles refer to it weakly, so they fail once it is gone. A
 * locked, process-wide map gives send handles names.
 */
#include "shared/async/ports.h"

#include <map>

#include "shared/async/post.h"
#include "shared/async/uncaught.h"
#include "shared/async/worker.h"

namespace halvex {
namespace detail {

struct PortCore : std::enable_shared_from_this<PortCore> {
  std::mutex mutex;
  bool closed = false;
  // Becomes null by itself when the owner thread's context object is destroyed, after which send()
  // returns false.
  QPointer<QObject> context;  // the owning worker's event loop
  std::deque<Message> buffered;
  std::function<void(Message)> handler;
  // Holds at most one pending next(); a second call made while it is set throws.
  std::optional<Completer<Message>> waiter;

  // Runs on the owning worker: hands the oldest buffered message to whoever takes it.
  void drainOne() {
    std::function<void(Message)> h;
    std::optional<Completer<Message>> w;
    Message m;
    {
      std::lock_guard lock(mutex);
      // Drains can outnumber messages, so an empty buffer is normal. Two sends followed by
      // listen() before the loop runs post four drains: the first two deliver, the others return
      // here.
      if (closed || buffered.empty()) return;
      if (!handler && !waiter) return;  // kept until someone asks
      m = std::move(buffered.front());
      buffered.pop_front();
      // Copied so the call can happen after the mutex is released. The handler may then send,
      // close or listen on this same port without deadlock, and replacing it does not affect the
      // call in progress.
      h = handler;
      if (!h) {
        w = std::move(waiter);
        // A moved-from optional still counts as set, so without this reset the following next()
        // would throw.
        waiter.reset();
      }
    }
    if (h) {
      try {
        h(std::move(m));
      } catch (...) {
        Worker::reportError(std::current_exception());
      }
    } else {
      w->complete(std::move(m));
    }
  }
};

}  // namespace detail

bool SendPort::send(Message message) const {
  auto core = core_.lock();
  if (!core) return false;
  QPointer<QObject> context;
  {
    std::lock_guard lock(core->mutex);
    if (core->closed || !core->context) return false;
    core->buffered.push_back(std::move(message));
    context = core->context;
  }
  // A weak reference, so a drain still in the event queue does not keep a destroyed port's core
  // alive.
  std::weak_ptr<detail::PortCore> weak = core;
  postTo(context, [weak] {
    if (auto c = weak.lock()) c->drainOne();
  });
  return true;
}

bool SendPort::isClosed() const {
  auto core = core_.lock();
  if (!core) return true;
  std::lock_guard lock(core->mutex);
  return core->closed;
}

ReceivePort::ReceivePort() : core_(std::make_shared<detail::PortCore>()) {
  core_->context = currentThreadContext();
}

ReceivePort::~ReceivePort() { close(); }

SendPort ReceivePort::sendPort() const { return SendPort(core_); }

void ReceivePort::listen(std::function<void(Message)> handler) {
  size_t pending;
  {
    std::lock_guard lock(core_->mutex);
    core_->handler = std::move(handler);
    pending = core_->buffered.size();
  }
  std::weak_ptr<detail::PortCore> weak = core_;
  for (size_t i = 0; i < pending; ++i)
    postTo(core_->context, [weak] {
      if (auto c = weak.lock()) c->drainOne();
    });
}

Future<Message> ReceivePort::next() {
  Completer<Message> completer;
  bool ready = false;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->closed) {
      completer.completeError(PortClosedError());
      return completer.future();
    }
    if (core_->waiter) throw std::logic_error("ReceivePort already has a pending next()");
    core_->waiter = completer;
    ready = !core_->buffered.empty();
  }
  // If a handler is set, it takes the buffered message and the waiter stays pending, because
  // drainOne() prefers the handler.
  if (ready) core_->drainOne();
  return completer.future();
}

void ReceivePort::close() {
  std::optional<Completer<Message>> waiter;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->closed) return;
    core_->closed = true;
    core_->buffered.clear();
    core_->handler = nullptr;
    // Taken out under the lock and failed after it, so code reacting to the error can use the port
    // again.
    waiter = std::move(core_->waiter);
    core_->waiter.reset();
  }
  if (waiter) waiter->completeError(PortClosedError());
}

bool ReceivePort::isClosed() const {
  std::lock_guard lock(core_->mutex);
  return core_->closed;
}

namespace {
std::mutex gRegistryMutex;
std::map<std::string, SendPort>& registry() {
  static std::map<std::string, SendPort> ports;
  return ports;
}
}  // namespace

bool PortRegistry::registerPortWithName(const SendPort& port, const std::string& name) {
  std::lock_guard lock(gRegistryMutex);
  // An existing name keeps its port, even a closed one, until the mapping is removed.
  return registry().emplace(name, port).second;
}

std::optional<SendPort> PortRegistry::lookupPortByName(const std::string& name) {
  std::lock_guard lock(gRegistryMutex);
  auto it = registry().find(name);
  if (it == registry().end()) return std::nullopt;
  return it->second;
}

bool PortRegistry::removePortNameMapping(const std::string& name) {
  std::lock_guard lock(gRegistryMutex);
  return registry().erase(name) > 0;
}

}  // namespace halvex
