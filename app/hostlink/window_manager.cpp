/*
 * Sends window requests over a method channel, passes the close event back to listeners, and
 * changes title and show state on the engine's view directly. Requests go through invoke, which
 * awaits the reply and turns an error into a ChannelException. ensureInitialized has to succeed
 * first: until then window() gives null, so setText, minimize and restore do nothing and
 * isMinimized is false.
 */
#include "hostlink/window_manager.h"

#include <algorithm>

#include "shared/async/completer.h"
#include "shared/exceptions/state_error.h"

namespace halvex::hostlink {

WindowManager::WindowManager(engine::Engine& engine) : engine_(engine), channel_(engine.appMessenger(), "app/hostlink") {
  channel_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodChannel::ResultCallback reply) {
    if (call.method != "onEvent") {
      reply(engine::MethodResult::failure("not-implemented", "Method not implemented: " + call.method));
      return;
    }
    // An exception while reading the arguments, or from a listener, becomes a "type-error" reply;
    // after a throwing listener the remaining ones are not called.
    try {
      const auto& arguments = call.arguments.get<engine::EncodableMap>();
      const auto& name = arguments.at(engine::EncodableValue("eventName")).get<std::string>();
      if (name == "close") {
        // Loops over a copy, so a listener may add or remove listeners during the call. One
        // removed meanwhile is still called in this round and must therefore stay alive until it
        // ends.
        auto listeners = listeners_;
        for (auto* listener : listeners) listener->onWindowClose();
      }
      // Events with other names are acknowledged as well, without any action.
      reply(engine::MethodResult::success());
    } catch (const std::exception& e) {
      reply(engine::MethodResult::failure("type-error", e.what()));
    }
  });
}

// The handler captures this, so it is cleared before the object goes away.
WindowManager::~WindowManager() { channel_.setMethodCallHandler({}); }

// Takes its parameters by value because the coroutine frame must own them across the wait; method
// is read again after it.
QCoro::Task<engine::MethodResult> WindowManager::invoke(std::string method, engine::EncodableValue arguments) {
  Completer<engine::MethodResult> completer;
  channel_.invokeMethod(method, std::move(arguments), [completer](engine::MethodResult result) mutable {
    completer.complete(std::move(result));
  });
  auto result = co_await completer.future();
  if (result.kind == engine::MethodResult::Kind::error) {
    throw ChannelException(result.error.code, result.error.message.value_or(result.error.code));
  }
  if (result.kind == engine::MethodResult::Kind::notImplemented) {
    throw ChannelException("not-implemented", "Method not implemented: " + method);
  }
  co_return result;
}

QCoro::Task<void> WindowManager::ensureInitialized() {
  if (isInitialized_) co_return;
  auto result = co_await invoke(std::string("ensureInitialized"), engine::EncodableValue());
  const int64_t handle = result.value.longValue();
  windowHandle_ = static_cast<uint64_t>(handle);
  // Set last, so a failed request leaves the flag false and a later call asks again.
  isInitialized_ = true;
}

namespace {
// Built outside the coroutine: GCC 12 cannot take string literals into a map inside one.
engine::EncodableValue minimumSizeArguments(double ratio, int32_t width, int32_t height) {
  return engine::EncodableMap{{"scaleFactor", ratio}, {"width", width}, {"height", height}};
}
}  // namespace

QCoro::Task<void> WindowManager::setMinWindowSize(int32_t width, int32_t height) {
  // Without a view the scale factor sent is 1.0.
  const double ratio = engine_.view() != nullptr ? engine_.view()->devicePixelRatio() : 1.0;
  co_await invoke(std::string("setMinimumSize"), minimumSizeArguments(ratio, width, height));
}

// Gives the size back unchanged when there is no view or the view has no outer size for it.
std::pair<int32_t, int32_t> WindowManager::getWindowSize(int32_t width, int32_t height) const {
  if (auto* view = engine_.view()) {
    if (auto outer = view->outerSizeFor(width, height)) return *outer;
  }
  return {width, height};
}

engine::EngineView* WindowManager::window() const {
  auto* view = engine_.view();
  // Only the window whose handle the plug-in gave us.
  if (view == nullptr || !isInitialized_ || view->windowHandle() != windowHandle_) return nullptr;
  return view;
}

void WindowManager::setText(const std::string& title) {
  if (auto* view = window()) view->setTitle(title);
}
void WindowManager::minimize() {
  if (auto* view = window()) view->show(engine::EngineView::ShowCommand::minimize);
}
void WindowManager::restore() {
  if (auto* view = window()) view->show(engine::EngineView::ShowCommand::restore);
}
bool WindowManager::isMinimized() const {
  auto* view = window();
  return view != nullptr && view->isMinimized();
}

// The pointers are not owned. A listener added twice is called twice per close, and one
// removeListener drops both entries.
void WindowManager::addListener(WindowManagerEventListener* listener) { listeners_.push_back(listener); }
void WindowManager::removeListener(WindowManagerEventListener* listener) { std::erase(listeners_, listener); }

}  // namespace halvex::hostlink
