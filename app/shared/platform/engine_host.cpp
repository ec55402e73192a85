#include "shared/platform/engine_host.h"

#include "shared/exceptions/state_error.h"

namespace halvex {

namespace {
engine::Engine*& current() {
  static engine::Engine* engine = nullptr;
  return engine;
}
}  // namespace

void EngineHost::attach(engine::Engine* engine) { current() = engine; }
bool EngineHost::isAttached() { return current() != nullptr; }
engine::Engine& EngineHost::engine() {
  if (current() == nullptr) throw StateError("Engine not attached");
  return *current();
}

}  // namespace halvex
