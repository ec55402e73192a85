#pragma once
#include <cstdint>
#include <memory>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace halvex::hostlink_native {

// Holds a proposed window rectangle at the minimum size for the dragged edge (1 left, 2 right,
// 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right).
void clampSizingRect(uint64_t edge, engine::WindowRect& rect, int32_t minWidth, int32_t minHeight);

// The window side of the plug-in: the window handle, a minimum window size kept in physical
// pixels across scale changes, and the notice that the window is closing, over "app/hostlink".
class WindowPlugin : public engine::Plugin {
public:
  explicit WindowPlugin(engine::PluginRegistrar& registrar);
  ~WindowPlugin() override;

  int32_t minPhysicalWidth() const { return minPhysicalWidth_; }
  int32_t minPhysicalHeight() const { return minPhysicalHeight_; }
  double scaleFactor() const { return scaleFactor_; }

  std::optional<int64_t> handleWindowMessage(const engine::WindowMessage& message);

private:
  void handleMethodCall(const engine::MethodCall& call, engine::MethodChannel::ResultCallback reply);
  void recomputeMinimum();

  engine::MethodChannel channel_;
  engine::PluginRegistrar& registrar_;
  int32_t delegateId_ = -1;
  uint64_t rootWindow_ = 0;
  double scaleFactor_ = 1.0;
  int32_t minLogicalWidth_ = 360, minLogicalHeight_ = 200;
  int32_t minPhysicalWidth_ = 360, minPhysicalHeight_ = 200;
};

}  // namespace halvex::hostlink_native
