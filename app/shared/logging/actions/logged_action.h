/*
 * Keys that tell apart the actions whose log events are buffered.
 */
#pragma once

namespace halvex::logging {

enum class LoggedAction { workflow, readFlow, writeFlow, appInitialization };

}  // namespace halvex::logging
