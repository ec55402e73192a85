#pragma once
#include <string>

#include "domain/workflows/workflow.h"

namespace halvex::ui::workflows {

// Fixed workflow ids: the workflow argument of the read and write flows, the stem of the
// log-search events ("<id>_COMPLETED") and of the action log entry ("Workflow <id>").
namespace workflow_id {
inline const std::string& configurationReset = workflowId(Workflow::configurationReset);
inline const std::string& restartDevice = workflowId(Workflow::restartDevice);
inline const std::string& enablePoe = workflowId(Workflow::enablePoe);
inline const std::string& disablePoe = workflowId(Workflow::disablePoe);
inline const std::string& disableNfc = workflowId(Workflow::disableNfc);
inline const std::string& digitalOwnership = workflowId(Workflow::digitalOwnership);
inline const std::string& liveTrend = workflowId(Workflow::liveTrend);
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
