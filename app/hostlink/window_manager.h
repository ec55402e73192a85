#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "engine/engine.h"
#include "engine/method_channel.h"

namespace halvex::hostlink {

class WindowManagerEventListener {
public:
  virtual ~WindowManagerEventListener() = default;
  virtual void onWindowClose() = 0;
};

// Failure of a call over the window channel (no plug-in registered, an error reply).
class ChannelException : public std::runtime_error {
public:
  ChannelException(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

private:
  std::string code_;
};

// The window through the plug-in's channel "app/hostlink": the handle and the minimum size pass
// through the channel, title and show state go to the window directly.
class WindowManager {
public:
  explicit WindowManager(engine::Engine& engine);
  ~WindowManager();

  // Asks the plug-in for the handle once; a reply that is not an integer fails (std::bad_variant_access)
  // and nothing is stored.
  QCoro::Task<void> ensureInitialized();
  QCoro::Task<void> setMinWindowSize(int32_t width, int32_t height);
  std::pair<int32_t, int32_t> getWindowSize(int32_t width, int32_t height) const;
  void setText(const std::string& title);
  void minimize();
  void restore();
  bool isMinimized() const;

  void addListener(WindowManagerEventListener* listener);
  void removeListener(WindowManagerEventListener* listener);

  bool isInitialized() const { return isInitialized_; }
  uint64_t windowHandle() const { return windowHandle_; }

private:
  QCoro::Task<engine::MethodResult> invoke(std::string method, engine::EncodableValue arguments);
  engine::EngineView* window() const;

  engine::Engine& engine_;
  engine::MethodChannel channel_;
  uint64_t windowHandle_ = 0;
  bool isInitialized_ = false;
  std::vector<WindowManagerEventListener*> listeners_;
};

}  // namespace halvex::hostlink
