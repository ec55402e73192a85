/*
 * Keeps the application's window from being dragged below a minimum size and tells the application
 * when the window is asked to close. Method calls and window messages arrive through two callbacks
 * set in the constructor. Both can change the scale factor, from which, with the logical minimum,
 * recomputeMinimum derives the physical size that the sizing message enforces.
 */
#include "hostlink_plugin/window_plugin.h"

#include "hostlink_plugin/hostlink_exports.h"

namespace halvex::hostlink_native {

void clampSizingRect(uint64_t edge, engine::WindowRect& rect, int32_t minWidth, int32_t minHeight) {
  if (rect.right - rect.left < minWidth) {
    // The dragged side moves back and the opposite one stays put. With edge 1, left 100, right 300
    // and a minimum of 360, left becomes -60. A purely vertical edge (3 or 6) leaves a narrow
    // width alone.
    if (edge == 1 || edge == 4 || edge == 7) rect.left = rect.right - minWidth;
    else if (edge == 2 || edge == 5 || edge == 8) rect.right = rect.left + minWidth;
  }
  if (rect.bottom - rect.top < minHeight) {
    if (edge == 3 || edge == 4 || edge == 5) rect.top = rect.bottom - minHeight;
    else if (edge == 6 || edge == 7 || edge == 8) rect.bottom = rect.top + minHeight;
  }
}

WindowPlugin::WindowPlugin(engine::PluginRegistrar& registrar)
    : channel_(registrar.messenger(), "app/hostlink"), registrar_(registrar) {
  channel_.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodChannel::ResultCallback reply) { handleMethodCall(call, reply); });
  delegateId_ = registrar_.addTopLevelWindowProcDelegate(
      [this](const engine::WindowMessage& message) { return handleWindowMessage(message); });
}

WindowPlugin::~WindowPlugin() {
  // Both callbacks capture this, so they must be detached before the object goes away.
  registrar_.removeTopLevelWindowProcDelegate(delegateId_);
  channel_.setMethodCallHandler({});
}

void WindowPlugin::recomputeMinimum() {
  // Starts from the logical size each time, so truncation does not add up over scale changes: 361
  // at 1.25 is 451.25 and becomes 451.
  minPhysicalWidth_ = static_cast<int32_t>(minLogicalWidth_ * scaleFactor_);
  minPhysicalHeight_ = static_cast<int32_t>(minLogicalHeight_ * scaleFactor_);
  // Here the window manager holds the minimum during a resize, so it is handed to the window too.
  if (auto* view = registrar_.view()) view->setMinimumPhysicalSize(minPhysicalWidth_, minPhysicalHeight_);
}

void WindowPlugin::handleMethodCall(const engine::MethodCall& call, engine::MethodChannel::ResultCallback reply) {
  using engine::EncodableMap;
  using engine::EncodableValue;
  using engine::MethodResult;
  if (call.method == "ensureInitialized") {
    auto* view = registrar_.view();
    if (view == nullptr) {
      reply(MethodResult::failure("no-window", "The engine has no window"));
      return;
    }
    rootWindow_ = view->windowHandle();
    reply(MethodResult::success(static_cast<int64_t>(rootWindow_)));
  } else if (call.method == "setMinimumSize") {
    const auto* args = call.arguments.getIf<EncodableMap>();
    // Gives null both for a missing key and for arguments that are not a map, so both end in the
    // bad-arguments reply.
    auto find = [args](const char* key) -> const EncodableValue* {
      if (args == nullptr) return nullptr;
      auto it = args->find(EncodableValue(key));
      return it == args->end() ? nullptr : &it->second;
    };
    const auto* scale = find("scaleFactor");
    const auto* width = find("width");
    const auto* height = find("height");
    // The scale must arrive as a double; an integer 1 is refused.
    if (scale == nullptr || !scale->is<double>() || width == nullptr || !width->isInteger() ||
        height == nullptr || !height->isInteger()) {
      reply(MethodResult::failure("bad-arguments", "setMinimumSize needs scaleFactor, width and height"));
      return;
    }
    const int64_t w = width->longValue(), h = height->longValue();
    // A negative size changes nothing, not even the scale, yet the call still replies with
    // success.
    if (w >= 0 && h >= 0) {
      scaleFactor_ = scale->get<double>();
      minLogicalWidth_ = static_cast<int32_t>(w);
      minLogicalHeight_ = static_cast<int32_t>(h);
      recomputeMinimum();
    }
    reply(MethodResult::success());
  } else {
    reply(MethodResult::notImplemented());
  }
}

std::optional<int64_t> WindowPlugin::handleWindowMessage(const engine::WindowMessage& message) {
  switch (message.message) {
    case engine::kWmClose:
      channel_.invokeMethod("onEvent", engine::EncodableMap{{"eventName", "close"}});
      return std::nullopt;  // the close goes ahead
    case engine::kWmSizing:
      if (message.lParam != 0) {
        clampSizingRect(message.wParam, *reinterpret_cast<engine::WindowRect*>(message.lParam), minPhysicalWidth_,
                        minPhysicalHeight_);
      }
      return 1;
    case engine::kWmDpiChanged:
      // Bits 16 to 31 of wParam carry the new DPI, and 96 means a scale of 1. So 144 gives 1.5,
      // and a logical width of 360 becomes 540 pixels.
      scaleFactor_ = static_cast<double>((message.wParam >> 16) & 0xFFFF) / 96.0;
      recomputeMinimum();
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace halvex::hostlink_native

HOSTLINK_EXPORT void HostlinkPluginRegisterWithRegistrar(void* registrar) {
  auto* engineRegistrar = static_cast<halvex::engine::PluginRegistrar*>(registrar);
  if (engineRegistrar == nullptr) return;
  // The registrar takes ownership of the plug-in, which in turn keeps a reference to the registrar
  // and uses it in its destructor.
  engineRegistrar->addPlugin(std::make_unique<halvex::hostlink_native::WindowPlugin>(*engineRegistrar));
}
