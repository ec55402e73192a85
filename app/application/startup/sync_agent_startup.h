#pragma once

namespace halvex::startup {

// The background agent's start on the running event loop: takes commands from the desktop
// program and runs the upload job it schedules. Returns 0, or 1 when the agent cannot start.
int startSyncAgent(int argc, char** argv);

}  // namespace halvex::startup
