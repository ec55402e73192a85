#include "drive/second_actuator_road.h"

namespace halvex::drive {
namespace {

// The actuator that carries an RS-485 communication module on the demo line.
constexpr const BusDevice& kModuleActuator = kSecondActuator;

class Rs485Road : public SecondActuatorRoad {
protected:
  // The RS-485 settings of the device view's device, read from its module.
  void openSettings(const std::string& step) {
    user->click(user->scrollTo("RS-485 communication"));
    const QString shown = user->waitForAny({"Bus communication", "Retry"}, 60s);
    user->snap(step);
    if (shown != "Bus communication") user->stop("the module's settings were not read");
    expectWindowWithinScreen();
    user->expectCardsLaidOut(user->topLayer());
    for (const QString text : {"Bus communication", "Bus protocol", "Bus configuration", "Address", "Baud rate"})
      user->expectUnclipped(user->scrollTo(text));
  }
};

// From the device view of the actuator with the module: its RS-485 settings read from the module
// (Modbus RTU from the factory), the protocol switched to BACnet MS/TP and the address changed,
// the write with its read-back, Finish; the module then holds the new settings, and the settings
// read again show them.
TEST_P(Rs485Road, Rs485Settings) {
  readToDeviceView(kModuleActuator);
  openSettings("settings_read");
  EXPECT_EQ(optionsList("Bus protocol")->valueText(), "Modbus RTU");
  EXPECT_EQ(parameterValue("Address"), "1");
  EXPECT_FALSE(user->find("Device instance").has_value()) << "a BACnet setting shown in Modbus mode";
  const Spot write = user->scrollTo("Write to device");
  EXPECT_FALSE(write.widget->isEnabled()) << "nothing to write before an edit";

  EXPECT_EQ(choose("Bus protocol", "BACnet MS/TP"), "BACnet MS/TP");
  user->expectUnclipped(user->scrollTo("Device instance"));
  user->expectUnclipped(user->scrollTo("Max master"));
  editParameter("Address", "42");
  expectParameterValue("Address", "42");
  user->snap("edited_settings");
  user->expectCardsLaidOut(user->topLayer());
  const Spot writeNow = user->scrollTo("Write to device");
  if (!writeNow.widget->isEnabled()) user->stop("\"Write to device\" stays disabled after the edits");
  user->click(writeNow);
  user->snap("writing");
  const QString ended = user->waitForAny({"Finish", "Error", "Retry"}, 90s);
  user->snap("write_ended");
  ASSERT_EQ(ended, "Finish") << "the module's settings were not written";
  user->expectUnclipped(user->waitFor("Finish"));
  user->click("Finish");
  if (!user->waitGone("Finish")) user->stop("the workflow stays after \"Finish\"");
  user->snap("finished");

  // What the module holds now.
  const std::string module = program->communicationModules();
  EXPECT_NE(module.find(": mode BACnet MS/TP, address 42, baud rate 19200, format 8E1, termination off, source point analogue"),
            std::string::npos)
      << module;

  // And what the settings show when read again.
  openSettings("read_again");
  EXPECT_EQ(optionsList("Bus protocol")->valueText(), "BACnet MS/TP");
  EXPECT_EQ(parameterValue("Address"), "42");
  user->clickIcon("modalCloseButton");
  if (!user->waitGone("Bus communication")) user->stop("the settings stay after closing");
  user->snap("closed");
}

// The QV1 actuator carries no module: its read ends on the read flow's error page in the
// catalogue's words, which offers to try again over USB; closing leaves the device view as it was.
TEST_P(Rs485Road, WithoutAModule) {
  readToDeviceView(kActuator);
  user->click(user->scrollTo("RS-485 communication"));
  const Spot said = user->waitFor("The device has no RS-485 communication module.", 60s);
  user->snap("no_module");
  user->expectUnclipped(said);
  EXPECT_FALSE(user->findContaining("Exception")) << "a developer's text is shown";
  expectWindowWithinScreen();
  user->clickButton("USB");
  user->waitFor("The device has no RS-485 communication module.", 60s);
  user->clickIcon("modalCloseButton");
  if (!user->waitGone("The device has no RS-485 communication module.")) user->stop("the dialog stays after closing");
  user->waitFor("Device parameters", 10s);
  user->snap("closed");
}

DRIVE_AT_EVERY_SIZE(Rs485Road);

}  // namespace
}  // namespace halvex::drive
