#pragma once
#include <string>

namespace halvex::ui::workflows {

// Fixed workflow ids: the workflow argument of the read and write flows, the stem of the
// log-search events ("<id>_COMPLETED") and of the action log entry ("Workflow <id>").
namespace workflow_id {
inline constexpr const char* configurationReset = "CONFIGURATION_RESET";
inline constexpr const char* restartDevice = "RESTART_DEVICE";
inline constexpr const char* enablePoe = "ENABLE_POE";
inline constexpr const char* disablePoe = "DISABLE_POE";
inline constexpr const char* disableNfc = "DISABLE_NFC";
inline constexpr const char* digitalOwnership = "DIGITAL_OWNERSHIP";
inline constexpr const char* liveTrend = "LIVE_TREND";
inline std::string configuredWorkflow(const std::string& name) { return "CONFIGURED_WORKFLOW_" + name; }
}  // namespace workflow_id

// Where the user was when a workflow ended: the context of the cancelled event.
namespace step_name {
inline constexpr const char* warningScreen = "WARNING_SCREEN";
inline constexpr const char* writePaused = "WRITE_PAUSED";
inline constexpr const char* writeError = "WRITE_ERROR";
inline constexpr const char* readPaused = "READ_PAUSED";
inline constexpr const char* readError = "READ_ERROR";
inline constexpr const char* errorScreen = "ERROR_SCREEN";
}  // namespace step_name

}  // namespace halvex::ui::workflows
