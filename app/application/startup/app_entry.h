#pragma once

namespace halvex::app {

// Starts the application's start-up sequence on the running event loop and returns at once;
// the host then runs the loop. Returns 0, or non-zero when the application cannot start at all.
int startApplication(int argc, char** argv);

}  // namespace halvex::app
