#pragma once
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
};

}  // namespace halvex
