/*
 * Pins the texts that buttons and workflows are reported under, so that a changed id or a changed
 * button mapping fails here. The first test goes from each button action through its attributes to
 * an optional workflow and on to that workflow's id. The second checks the two text forms of a
 * workflow and holds the manufacturing tool's own enum to the same ids.
 */
#include "domain/workflows/workflow.h"

#include <gtest/gtest.h>

#include "domain/manufacturing_tool/production_file.h"
#include "domain/profiles/ui_profile/display_parameter.h"

namespace halvex {
namespace {

// The ids the log search receives for the workflows of the feature buttons; buttons that start no
// reported workflow have none.
TEST(Workflow, ButtonActionsReportTheirWorkflowUnderItsId) {
  // The ids are spelled out because they can't be derived from the button's name:
  // simpleCommissioning reports COPY_PASTE_CONFIGURATION and activeCalibration reports
  // VAV_CALIBRATION.
  const std::vector<std::pair<ButtonAction, std::optional<std::string>>> cases = {
      {ButtonAction::startCalibrationDialog, std::nullopt},
      {ButtonAction::startMidActivation, "MID_ACTIVATION"},
      {ButtonAction::startMidReport, "MID_REPORT"},
      {ButtonAction::resetConfiguration, "CONFIGURATION_RESET"},
      {ButtonAction::loadCommissioningReport, std::nullopt},
      {ButtonAction::loadCalibrationCertificate, std::nullopt},
      {ButtonAction::loadMidReport, std::nullopt},
      {ButtonAction::restartDevice, "RESTART_DEVICE"},
      {ButtonAction::digitalOwnership, "DIGITAL_OWNERSHIP"},
      {ButtonAction::configuredWorkflow, "CONFIGURED_WORKFLOW"},
      {ButtonAction::simpleCommissioning, "COPY_PASTE_CONFIGURATION"},
      {ButtonAction::showScreen, std::nullopt},
      {ButtonAction::liveTrend, "LIVE_TREND"},
      {ButtonAction::disableNfc, "DISABLE_NFC"},
      {ButtonAction::enablePoe, "ENABLE_POE"},
      {ButtonAction::disablePoe, "DISABLE_POE"},
      {ButtonAction::showReports, std::nullopt},
      {ButtonAction::angleCorrection, "ANGLE_CORRECTION"},
      {ButtonAction::activeCalibration, "VAV_CALIBRATION"},
      {ButtonAction::trivexCommissioning, "TRIVEX_COMMISSIONING"},
      {ButtonAction::sendConfiguration, std::nullopt},
      {ButtonAction::rs485, "RS485_COMMUNICATION"},
  };
  // A button action added with its word but without a row above stops the test here, before the
  // loop.
  ASSERT_EQ(cases.size(), buttonActionWords().size());
  for (const auto& [action, id] : cases) {
    // The enumerator's value is the index into the words, so their order must follow the enum for
    // a failure to name the right button.
    SCOPED_TRACE(buttonActionWords()[static_cast<size_t>(action)]);
    const auto workflow = attributesOf(action).workflow;
    // Two empty optionals compare equal, so showScreen passes with no workflow and would fail if
    // it gained one.
    EXPECT_EQ(workflow ? std::optional(workflowId(*workflow)) : std::nullopt, id);
  }
}

TEST(Workflow, TextFormNamesTheMemberAndTheManufacturingIdsAreTheSame) {
  EXPECT_EQ(toString(Workflow::configurationReset), "Workflow.configurationReset");
  EXPECT_EQ(toString(Workflow::printLabel), "Workflow.printLabel");
  EXPECT_EQ(workflowId(Workflow::preCommissioning), "PRE_COMMISSIONING");
  using manufacturing::ManufacturingToolWorkflow;
  // Comparing the ids of both enums catches a rename made on one side only.
  for (auto [tool, workflow] : {std::pair{ManufacturingToolWorkflow::preCommissioning, Workflow::preCommissioning},
                                std::pair{ManufacturingToolWorkflow::vavCalibration, Workflow::vavCalibration},
                                std::pair{ManufacturingToolWorkflow::angleCorrection, Workflow::angleCorrection},
                                std::pair{ManufacturingToolWorkflow::printLabel, Workflow::printLabel}})
    EXPECT_EQ(manufacturing::workflowId(tool), workflowId(workflow));
}

}  // namespace
}  // namespace halvex
