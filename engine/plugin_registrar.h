#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/binary_messenger.h"

namespace halvex::engine {

// Window messages as the top-level window delegates see them, numbered as on Windows.
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmSizing = 0x0214;
inline constexpr uint32_t kWmDpiChanged = 0x02E0;

struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowMessage {
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;  // for kWmSizing: the address of a WindowRect
};

// The engine's window: what plug-ins and the application's window services may do with it.
class EngineView {
public:
  virtual ~EngineView() = default;
  virtual uint64_t windowHandle() const = 0;
  virtual double devicePixelRatio() const = 0;
  // The minimum the window manager holds while the user resizes, in physical pixels.
  virtual void setMinimumPhysicalSize(int32_t width, int32_t height) = 0;
  virtual void setTitle(const std::string& title) = 0;
  enum class ShowCommand { minimize, restore };
  virtual void show(ShowCommand command) = 0;
  virtual bool isMinimized() const = 0;
  // The outer size of a window whose client area has the given size; none when unknown.
  virtual std::optional<std::pair<int32_t, int32_t>> outerSizeFor(int32_t width, int32_t height) const = 0;
};

class Plugin {
public:
  virtual ~Plugin() = default;
};

// A delegate answers a message with a result (handled) or none (goes on to the host).
using WindowProcDelegate = std::function<std::optional<int64_t>(const WindowMessage&)>;

// What a plug-in gets from the engine at registration. Owned by the engine; plug-ins handed to it
// live as long as it does.
class PluginRegistrar {
public:
  virtual ~PluginRegistrar() = default;
  virtual BinaryMessenger& messenger() = 0;
  virtual EngineView* view() = 0;
  virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
  virtual int32_t addTopLevelWindowProcDelegate(WindowProcDelegate delegate) = 0;
  virtual void removeTopLevelWindowProcDelegate(int32_t id) = 0;
};

}  // namespace halvex::engine
