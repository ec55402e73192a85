/*
 * Looks up a workflow's log id and printable name in one table, indexed by the enum's numeric
 * value.
 */
#include "domain/workflows/workflow.h"

#include <array>

namespace halvex {
namespace {

struct Names {
  const char* member;
  std::string id;
};

// Rows must stay in the order of the enum: disablePoe has value 5 and so reads the sixth row. A
// swapped pair would compile and silently exchange ids.
const std::array<Names, 17>& names() {
  static const std::array<Names, 17> table = {{
      {"configuredWorkflow", "CONFIGURED_WORKFLOW"},
      {"rs485", "RS485_COMMUNICATION"},
      {"trivexCommissioning", "TRIVEX_COMMISSIONING"},
      {"vavCalibration", "VAV_CALIBRATION"},
      {"angleCorrection", "ANGLE_CORRECTION"},
      {"disablePoe", "DISABLE_POE"},
      {"enablePoe", "ENABLE_POE"},
      {"disableNfc", "DISABLE_NFC"},
      {"liveTrend", "LIVE_TREND"},
      {"copyPasteConfiguration", "COPY_PASTE_CONFIGURATION"},
      {"digitalOwnership", "DIGITAL_OWNERSHIP"},
      {"restartDevice", "RESTART_DEVICE"},
      {"configurationReset", "CONFIGURATION_RESET"},
      {"midReport", "MID_REPORT"},
      {"midActivation", "MID_ACTIVATION"},
      {"preCommissioning", "PRE_COMMISSIONING"},
      {"printLabel", "PRINT_LABEL"},
  }};
  return table;
}

}  // namespace

// The reference stays valid because the table is static. A value cast from outside the enum makes
// at() throw std::out_of_range.
const std::string& workflowId(Workflow workflow) { return names().at(static_cast<size_t>(workflow)).id; }

std::string toString(Workflow workflow) {
  return std::string("Workflow.") + names().at(static_cast<size_t>(workflow)).member;
}

}  // namespace halvex
