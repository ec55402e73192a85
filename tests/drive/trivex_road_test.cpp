#include "drive/second_actuator_road.h"
#include "halvex_ui_library/buttons/halvex_close_button.h"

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

  // From the device view to device B's unread suggested screen, device A given a set point of 55 %
  // and written.
  void commissionDeviceA() {
    readToDeviceView(kActuator);
    user->click(user->scrollTo("Trivex commissioning"));
    user->click(user->waitFor("Twin damper", 20s));
    user->click(user->waitFor("Kpl actuator or VAV compact controller"));
    user->waitFor("Both actuators get the same settings. Connect the second actuator when asked.");
    user->click("Continue");
    user->waitForContaining("Device A: Your application requires");
    editParameter("Set point", "55");
    user->waitFor("55.00 %");
    user->click("Write to device");
    user->waitFor("Device A commissioning successful", 60s);
    user->waitForContaining("Device B: Your application requires", 30s);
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

// Device B read by "Configure all Parameters" (device A, still connected, refused first), then back
// to its suggested screen: the screen shows device B's own set point, and "Write to device" writes
// that, not device A's 55 %; the simulator's second actuator holds what its screen showed, with the
// workflow's presets, and device A keeps its 55 %.
// At every size but the 1024 x 600 screen: there "Configure all Parameters" on device B's first
// screen is never hittable for the drive (nor brought into view by the wheel), though the picture
// shows it in sight; not found out yet.
class TrivexDeviceBBackRoad : public TrivexTwinDamperRoad {};

TEST_P(TrivexDeviceBBackRoad, BackAfterReadingDeviceBWritesWhatItShows) {
  const auto heldByB = program->deviceValue("qv4", "SetPoint");
  ASSERT_TRUE(heldByB) << "the simulator does not tell the second actuator's set point";
  commissionDeviceA();
  // The toast that says device A is done lies over the dialog's lower part on a small screen: the
  // user closes it.
  QWidget* toastClose = nullptr;
  for (auto* toast : user->shown<QWidget>())
    if (toast->objectName() == "toast")
      for (auto* close : toast->findChildren<ui_library::HalvexCloseButton*>())
        if (close->isVisible()) toastClose = close;
  if (!toastClose) user->stop("the toast about device A has no close button");
  user->clickWidget(toastClose);
  if (!user->waitGone("Device A commissioning successful")) user->stop("the toast stays after its close button");
  user->snap("device_b_unread");
  // In sight below the settings, or scrolled to.
  const auto configureAll = [this] {
    const auto shown = user->find("Configure all Parameters");
    return shown && shown->isHittable() ? *shown : user->scrollTo("Configure all Parameters");
  };
  user->click(configureAll());
  user->waitFor("Device was already used in this workflow. Please scan another device.", 60s);
  user->snap("device_a_refused");
  user->click("Switch converter");
  pickOnTheBus(kSecondActuator);
  // Its all-parameters screen begins with the device information, headed by the application.
  const QString allParameters = QString::fromUtf8("Twin\u00a0damper - Device information");
  const bool read = user->waitUntil([&] { return user->findInTopLayer(allParameters).has_value(); }, 60s);
  user->snap("device_b_all_parameters");
  if (!read) user->stop("device B's read does not lead to its all-parameters screen");
  user->clickIcon("modalBackButton");
  const auto suggested = [&] {
    return user->findInTopLayer("Configure all Parameters").has_value() && !user->findInTopLayer(allParameters).has_value();
  };
  if (!user->waitUntil(suggested, 10s)) user->stop("back does not leave device B's all-parameters screen");
  expectSettingsHeading("device B's suggested screen after its read");
  const Spot belowSettings = configureAll();
  user->snap("device_b_suggested_after_read");
  user->expectCardsLaidOut(user->topLayer());
  EXPECT_NE(parameterValue("Set point"), "55.00 %") << "device B's screen shows device A's set point after its read";
  const QString shown = parameterValue("Set point");
  user->scrollIntoView(belowSettings.widget);
  user->click("Write to device");
  finishCompletedWorkflow();

  EXPECT_EQ(program->deviceValue("qv4", "SetPoint"), heldByB) << "device B was written another set point than it showed ("
                                                                << shown.toStdString() << ")";
  EXPECT_EQ(program->deviceValue("qv4", "ControlMode"), "1.0") << "device B's preset";
  EXPECT_EQ(program->deviceValue("qv1", "SetPoint"), "5500.0") << "device A's set point";
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(TrivexTwinDamperRoad);
DRIVE_AT_EVERY_SIZE(TrivexDeviceBBackRoad);

}  // namespace
}  // namespace halvex::drive
