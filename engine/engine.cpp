/*
 * Carries messages between the two sides of an engine through the event loop, and keeps its
 * plug-ins and window delegates. Both Sides work on one shared Core: send posts a closure to
 * Core's context, and the closure looks up the other side's handler when it runs, not when it was
 * posted. The closures hold Core weakly, so those still queued when the engine goes do nothing.
 * Core has no lock, so handlers and delegates must be changed on the engine's thread.
 */
#include "engine/engine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <vector>

namespace halvex::engine {

struct Engine::Core {
  QObject context;  // the engine thread's target for queued deliveries
  // Indexed by the receiving side, 0 for the host and 1 for the application, the same numbers as
  // Side's self_.
  std::map<std::string, BinaryMessageHandler> handlers[2];
  // Null until setView is called, so view() can return null.
  EngineView* view = nullptr;
  int32_t nextDelegateId = 1;
  std::vector<std::pair<int32_t, WindowProcDelegate>> delegates;
};

class Engine::Side : public BinaryMessenger {
public:
  Side(std::weak_ptr<Core> core, int self) : core_(std::move(core)), self_(self) {}

  void send(const std::string& channel, std::vector<uint8_t> message, BinaryReply reply) override {
    auto core = core_.lock();
    // Once the engine is gone the message is dropped and reply is not called, not even with null.
    if (!core) return;
    std::weak_ptr<Core> weak = core;
    const int other = 1 - self_;
    QMetaObject::invokeMethod(
        &core->context,
        [weak, other, channel, message = std::move(message), reply = std::move(reply)]() {
          auto c = weak.lock();
          if (!c) return;
          auto it = c->handlers[other].find(channel);
          if (it == c->handlers[other].end() || !it->second) {
            if (reply) reply(nullptr);
            return;
          }
          BinaryMessageHandler handler = it->second;  // a handler may replace itself
          // Stays empty when the sender asked for no reply, so a handler must test it before
          // calling it.
          BinaryReply deliverReply;
          if (reply) {
            // The reply travels back through the loop as well, and at most once.
            deliverReply = [weak, reply](const std::vector<uint8_t>* bytes) {
              auto c2 = weak.lock();
              if (!c2) return;
              // The bytes belong to the handler and may be gone when it returns (MethodChannel
              // passes a local vector), so the queued call needs a copy. An empty optional carries
              // the null through.
              std::optional<std::vector<uint8_t>> copy;
              if (bytes != nullptr) copy = *bytes;
              QMetaObject::invokeMethod(
                  &c2->context, [reply, copy]() { reply(copy ? &*copy : nullptr); }, Qt::QueuedConnection);
            };
          }
          handler(message, deliverReply);
        },
        Qt::QueuedConnection);
  }

  void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override {
    auto core = core_.lock();
    if (!core) return;
    if (handler) core->handlers[self_][channel] = std::move(handler);
    else core->handlers[self_].erase(channel);
  }

private:
  std::weak_ptr<Core> core_;
  int self_;
};

class Engine::Registrar : public PluginRegistrar {
public:
  Registrar(Engine& engine) : engine_(engine) {}
  ~Registrar() override { plugins_.clear(); }  // plug-ins still use the registrar while they go

  BinaryMessenger& messenger() override { return engine_.hostMessenger(); }
  EngineView* view() override { return engine_.view(); }
  void addPlugin(std::unique_ptr<Plugin> plugin) override { plugins_.push_back(std::move(plugin)); }
  int32_t addTopLevelWindowProcDelegate(WindowProcDelegate delegate) override {
    // Ids count up and are not reused, so an id that was already removed cannot hit a later
    // delegate.
    const int32_t id = engine_.core_->nextDelegateId++;
    engine_.core_->delegates.emplace_back(id, std::move(delegate));
    return id;
  }
  void removeTopLevelWindowProcDelegate(int32_t id) override {
    std::erase_if(engine_.core_->delegates, [id](const auto& d) { return d.first == id; });
  }

private:
  Engine& engine_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

Engine::Engine()
    : core_(std::make_shared<Core>()), host_(std::make_unique<Side>(core_, 0)), app_(std::make_unique<Side>(core_, 1)) {}

// Plug-ins go first, while core_ and both sides still exist for their destructors to use.
Engine::~Engine() { registrars_.clear(); }

BinaryMessenger& Engine::hostMessenger() { return *host_; }
BinaryMessenger& Engine::appMessenger() { return *app_; }

PluginRegistrar* Engine::registrarForPlugin(const std::string& pluginName) {
  // For a new name operator[] inserts a null pointer, which the next line fills; later calls get
  // the same registrar back.
  auto& registrar = registrars_[pluginName];
  if (!registrar) registrar = std::make_unique<Registrar>(*this);
  return registrar.get();
}

void Engine::setView(EngineView* view) { core_->view = view; }
EngineView* Engine::view() const { return core_->view; }

std::optional<int64_t> Engine::dispatchWindowMessage(const WindowMessage& message) {
  // A delegate added during this walk sees only the next message.
  auto delegates = core_->delegates;  // a delegate may remove itself
  for (auto& [id, delegate] : delegates) {
    if (auto result = delegate(message)) return result;
  }
  return std::nullopt;
}

}  // namespace halvex::engine
