/*
 * Keeps the process's current engine and a list of callbacks waiting for one. Attaching stores the
 * engine first and then runs the waiting callbacks in the order they came, each of them once.
 */
#include "shared/platform/engine_host.h"

#include <vector>

#include "shared/exceptions/state_error.h"

namespace halvex {

namespace {
engine::Engine*& current() {
  static engine::Engine* engine = nullptr;
  return engine;
}
std::vector<std::function<void(engine::Engine&)>>& waiting() {
  static std::vector<std::function<void(engine::Engine&)>> uses;
  return uses;
}
}  // namespace

void EngineHost::attach(engine::Engine* engine) {
  current() = engine;
  // Attaching null detaches the engine and leaves the waiting callbacks for the next one.
  if (engine == nullptr) return;
  // Moved out before the calls, so a callback that comes back into this class cannot change the
  // vector being walked.
  auto uses = std::move(waiting());
  waiting().clear();
  for (auto& use : uses) use(*engine);
}
bool EngineHost::isAttached() { return current() != nullptr; }
engine::Engine& EngineHost::engine() {
  if (current() == nullptr) throw StateError("Engine not attached");
  return *current();
}
void EngineHost::whenAttached(std::function<void(engine::Engine&)> use) {
  if (current() != nullptr) use(*current());
  else waiting().push_back(std::move(use));
}

}  // namespace halvex
