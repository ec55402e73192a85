#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

// Trivex commissioning of a twin damper: the application's warning, device A (the actuator the
// device view shows) written, then device B. Its write first meets device A, still connected,
// and is refused; "Switch converter" and the bus list lead to the second actuator, which is
// written too.
class TrivexTwinDamperRoad : public DriveRoad {};

TEST_P(TrivexTwinDamperRoad, BothActuatorsAreWritten) {
  readToDeviceView(kActuator);
  user->click(user->scrollTo("Trivex commissioning"));
  user->click(user->waitFor("Twin damper", 20s));
  const Spot application = user->waitFor("Kpl actuator or VAV compact controller");
  user->snap("applications");
  user->expectUnclipped(application);
  user->click(application);
  const Spot warning = user->waitFor("Both actuators get the same settings. Connect the second actuator when asked.");
  user->snap("warning");
  user->expectUnclipped(warning);
  user->click("Continue");
  user->waitForContaining("Device A: Your application requires");
  user->snap("device_a");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Write to device");
  user->waitFor("Device A commissioning successful", 60s);
  user->snap("device_a_written");
  user->waitForContaining("Device B: Your application requires", 30s);
  user->snap("device_b");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Write to device");
  const Spot refused = user->waitFor("Device was already used in this workflow. Please scan another device.", 60s);
  user->snap("device_a_refused");
  user->expectUnclipped(refused);
  user->click("Switch converter");
  user->click(user->waitForContaining("YKN", 30s));
  const QString second = QString(kSecondActuator.address) + " " + kSecondActuator.type;
  user->waitFor(second, 60s);
  user->snap("bus_devices");
  user->click(second);  // found again: the list is built anew with every device the scan finds
  const Spot done = user->waitFor("Workflow completed", 60s);
  user->snap("completed");
  user->expectUnclipped(done);
  user->click("Finish");
  if (!user->waitGone("Workflow completed")) user->stop("the workflow stays after \"Finish\"");
  user->snap("finished");
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(TrivexTwinDamperRoad);

}  // namespace
}  // namespace halvex::drive
