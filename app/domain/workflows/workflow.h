#pragma once
#include <string>

namespace halvex {

// The workflows as the log search knows them; events are named by the id followed by "_STARTED",
// "_COMPLETED", "_CANCELLED" or "_ERROR".
enum class Workflow {
  configuredWorkflow,
  rs485,
  trivexCommissioning,
  vavCalibration,
  angleCorrection,
  disablePoe,
  enablePoe,
  disableNfc,
  liveTrend,
  copyPasteConfiguration,
  digitalOwnership,
  restartDevice,
  configurationReset,
  midReport,
  midActivation,
  preCommissioning,
  printLabel,
};

// The id sent to the log search ("MID_ACTIVATION").
const std::string& workflowId(Workflow workflow);
// "Workflow.midActivation"
std::string toString(Workflow workflow);

}  // namespace halvex
