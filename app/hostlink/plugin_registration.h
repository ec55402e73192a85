#pragma once
#include "engine/engine.h"

namespace halvex::hostlink {

// Registers the platform-integration plug-in with the engine, as a host does while it sets the
// engine up: its window channel "app/hostlink" then answers. The library is the one the
// application binds (opened by file name, never closed).
void registerHostlinkPlugin(engine::Engine& engine);

}  // namespace halvex::hostlink
