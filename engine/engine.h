#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"

namespace halvex::engine {

// Our engine stand-in: a messenger with a host side (plug-ins) and an application side, plug-in
// registrars, and the window the host attaches. Lives on the thread that creates it; every
// message is delivered through that thread's event loop.
class Engine {
public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  BinaryMessenger& hostMessenger();
  BinaryMessenger& appMessenger();

  // One registrar per plug-in name, made on first use, destroyed with the engine.
  PluginRegistrar* registrarForPlugin(const std::string& pluginName);

  // The window of the engine (not owned); the host sets it when the window exists.
  void setView(EngineView* view);
  EngineView* view() const;

  // The host's window feeds its messages here; the delegates see them in the order they were
  // added, the first that answers ends the message.
  std::optional<int64_t> dispatchWindowMessage(const WindowMessage& message);

private:
  struct Core;
  class Side;
  class Registrar;
  std::shared_ptr<Core> core_;
  std::unique_ptr<Side> host_;
  std::unique_ptr<Side> app_;
  std::map<std::string, std::unique_ptr<Registrar>> registrars_;
};

}  // namespace halvex::engine
