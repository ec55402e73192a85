#include "drive/second_actuator_road.h"

namespace halvex::drive {
namespace {

// Copy/paste with the air flow in l/s: the actuator's maximum air flow shown and typed in l/s on
// the select screen, pasted onto the second actuator, which then holds the number that was shown.
class CopyPasteUnitsRoad : public SecondActuatorRoad {};

TEST_P(CopyPasteUnitsRoad, TheSecondActuatorHoldsTheAirflowShown) {
  acceptLicenceAgreement();
  openTab("Settings");
  EXPECT_EQ(choose("Volumetric flow - Air", "l/s"), "l/s");
  openTab("Home");
  readFromHub(kActuator);
  user->click(user->scrollTo("Copy configuration"));
  user->waitFor("Select configuration", 20s);
  const QString held = parameterValue("Maximum air flow");
  user->snap("select");
  EXPECT_TRUE(held.endsWith(" l/s")) << held.toStdString();
  editParameter("Maximum air flow", "300");
  user->expectUnclipped(user->waitFor("300.00 l/s"));
  user->snap("typed");
  user->click("Continue");
  user->waitFor("Edit configuration");
  user->expectUnclipped(user->waitFor("300.00 l/s"));
  user->snap("edit");
  user->click("Write");
  // The write asks for the gateway and the bus device of the target.
  writeSecondActuatorAndFinish();
  readAgain(kSecondActuator);
  expectParameterValue("Maximum air flow", "300.00 l/s", "on the second actuator");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(CopyPasteUnitsRoad);

}  // namespace
}  // namespace halvex::drive
