#pragma once
#include <functional>

#include "engine/engine.h"

namespace halvex {

// The engine of this process, as the application sees it: whoever runs the window (the start-up
// or a test) attaches it before the window services are used.
class EngineHost {
public:
  static void attach(engine::Engine* engine);
  static bool isAttached();
  // StateError "Engine not attached" before attach.
  static engine::Engine& engine();
  // Runs `use` with the attached engine now, or with the next one attached. For process-wide
  // listeners that may be made before the window (screens shown without one).
  static void whenAttached(std::function<void(engine::Engine&)> use);
};

}  // namespace halvex
