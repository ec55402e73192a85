#include "drive/second_actuator_road.h"

namespace halvex::drive {
namespace {

// Trivex commissioning of a twin damper: the application's warning, device A (the actuator the
// device view shows) given a set point and written, then device B. Its write first meets device A,
// still connected, and is refused; "Switch converter" and the bus list lead to the second actuator,
// which is written too. Both actuators are read again afterwards: each holds what was written.
class TrivexTwinDamperRoad : public SecondActuatorRoad {
protected:
  // The heading over the suggested settings names the application, on both devices' screens.
  void expectSettingsHeading(const std::string& step) {
    const QString heading = QString::fromUtf8("Twin\u00a0damper - Settings");
    if (user->waitUntil([&] { return user->find(heading).has_value(); }, 10s))
      user->expectUnclipped(*user->find(heading));
    else
      ADD_FAILURE() << step << " has no heading \"Twin damper - Settings\"";
    if (auto named = user->findContaining("Second actuator"))
      ADD_FAILURE() << step << " shows \"" << named->text.toStdString() << "\"";
  }
  // From the device view: the actuator read again, its parameters compared with what the workflow
  // wrote.
  void expectWritten(const BusDevice& device) {
    SCOPED_TRACE(device.address);
    readAgain(device);
    expectParameterValue("Set point", "55.00 %");
    for (const auto& [title, preset] : {std::pair<QString, QString>{"Control mode", "Bus"}, {"Manual override", "Off"}}) {
      user->scrollTo(title);
      auto* list = findList(title);
      EXPECT_EQ(list ? list->valueText() : QString(), preset) << title.toStdString() << ", the workflow's preset";
    }
    user->clickIcon("modalCloseButton");  // the parameter window closed again
    user->waitGone("Search");
  }
};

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
  expectSettingsHeading("device A's screen");
  editParameter("Set point", "55");
  user->waitFor("55.00 %");
  user->snap("device_a");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Write to device");
  user->waitFor("Device A commissioning successful", 60s);
  user->snap("device_a_written");
  user->waitForContaining("Device B: Your application requires", 30s);
  expectSettingsHeading("device B's screen");
  user->expectUnclipped(user->scrollTo("55.00 %"));
  user->snap("device_b");
  user->expectCardsLaidOut(user->topLayer());
  user->click("Write to device");
  const Spot refused = user->waitFor("Device was already used in this workflow. Please scan another device.", 60s);
  user->snap("device_a_refused");
  user->expectUnclipped(refused);
  user->click("Switch converter");
  writeSecondActuatorAndFinish();

  expectWritten(kSecondActuator);
  expectWritten(kActuator);
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(TrivexTwinDamperRoad);

}  // namespace
}  // namespace halvex::drive
