#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class ConfiguredWorkflowRoad : public DriveRoad {};

// From the actuator's device view: quick commissioning, a set point edited on its first step,
// the torque step, the write, the completed screen and Finish; the device then holds the set
// point, and what the write uploads reaches the fake cloud (or the program says why it keeps
// it back).
TEST_P(ConfiguredWorkflowRoad, QuickCommissioning) {
  readToDeviceView(kActuator);
  user->click(user->scrollTo("Quick commissioning"));
  user->waitFor("Continue");
  user->snap("workflow_opened");
  expectWindowWithinScreen();
  for (const QString text : {"Control mode", "Set point", "Maximum air flow"}) user->expectUnclipped(user->scrollTo(text));
  user->expectCardsLaidOut(user->topLayer());

  editParameter("Set point", "45");
  user->click("Continue");
  const Spot write = user->waitFor("Write to device");
  user->snap("last_configuration_step");
  user->expectCardsLaidOut(user->topLayer());
  if (!write.widget->isEnabled()) user->stop("\"Write to device\" stays disabled after an edit");
  user->click(write);
  user->snap("writing");
  const QString ended = user->waitForAny({"Finish", "Error"}, 60s);
  user->snap("write_ended");
  ASSERT_EQ(ended, "Finish") << "the workflow's write does not go through";
  user->expectUnclipped(user->waitFor("Finish"));
  user->click("Finish");
  if (!user->waitGone("Finish")) user->stop("the workflow stays after \"Finish\"");

  // What the device holds: read back after the write, and again by the device view's next
  // live read.
  user->click(user->scrollTo("Device parameters"));
  ASSERT_TRUE(user->waitUntil([this] { return user->findInTopLayer("45.00 %").has_value(); }, 10s))
      << "the parameter window does not show the written set point 45.00 %";
  user->scrollIntoView(user->findInTopLayer("45.00 %")->widget);
  user->snap("read_back");
  user->clickIcon("modalCloseButton");
  EXPECT_TRUE(user->waitUntil([this] { return user->find("45.00 %").has_value(); }, 15s))
      << "the device view's key figure does not show the written set point";
  user->snap("device_view_after_write");

  const auto uploaded = [this] {
    for (const auto& record : program->cloud().deviceData())
      if (record.dump().find(kActuator.serial) != std::string::npos) return true;
    return false;
  };
  const auto keptBack = [this] {
    return program->logText().find("Skipping upload of main device samples") != std::string::npos;
  };
  ASSERT_TRUE(user->waitUntil([&] { return uploaded() || keptBack(); }, 30s))
      << "nothing of the write reached the fake cloud and the program does not say why";
  if (uploaded()) user->snap("cloud_received");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(ConfiguredWorkflowRoad);

}  // namespace
}  // namespace halvex::drive
