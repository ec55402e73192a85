#include <regex>
#include <string>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

// The VAV compact controller of the demo line, on its test rig (scripts/run sets it up so).
inline constexpr BusDevice kVavController{"QV6", "Simulated VAV compact", "12233-45682-090-016", "Set point", "", ""};

// The controller's features, walked to their ends; afterwards the simulator says what the
// controller holds, and nothing the workflow opened is left over the device view.
class VavControllerRoad : public DriveRoad {
protected:
  // What the controller holds now, as the simulator prints it on "values".
  std::string holds() {
    const size_t before = program->busOutput().size();
    program->tellBus("values");
    std::string line;
    const auto answered = [&] {
      const std::string output = program->busOutput().substr(before);
      std::smatch found;
      if (!std::regex_search(output, found, std::regex("the VAV controller at bus code \\S+ holds ([^\\n]*)\\n"))) return false;
      line = found[1];
      return true;
    };
    if (!user->waitUntil(answered, 10s)) user->stop("the bus simulator does not say what the VAV controller holds");
    return line;
  }
  // Scrolls to a text the way a user does, and checks that it shows whole.
  void seeContaining(const QString& part, std::chrono::milliseconds timeout) {
    const Spot spot = user->waitForContaining(part, timeout);
    user->scrollIntoView(spot.widget);
    user->expectUnclipped(*user->findContaining(part));
  }
  bool busSaid(const std::string& text) { return program->busOutput().find(text) != std::string::npos; }

  // A feature of the device view by its button, its dialog opened.
  void openFeature(const QString& button) {
    user->click(user->scrollTo(button));
  }
  // Nothing of the workflow stays: the device view (or home) is free to use.
  void expectNothingLeftOpen(const QStringList& texts) {
    for (const auto& text : texts)
      if (!user->waitGone(text, 10s)) user->stop("\"" + text.toStdString() + "\" stays open");
  }

  // PoE to the other state from the button offered for it: the dialog names the change and the
  // state before it, and the device view afterwards offers the way back.
  void switchPoe(const QString& offered, const QString& other, const QString& current, const QString& done,
                 const std::string& held) {
    user->scrollTo(offered);
    EXPECT_FALSE(user->find(other).has_value()) << other.toStdString() << " is offered beside " << offered.toStdString();
    openFeature(offered);
    user->expectUnclipped(user->waitFor(current, 20s));
    user->snap("poe_" + offered.toStdString());
    user->click("Write to device");
    user->click(user->waitFor("Proceed"));
    const Spot success = user->waitFor(done, 60s);
    user->expectUnclipped(success);
    EXPECT_TRUE(user->find(offered).has_value()) << "the dialog is no longer titled " << offered.toStdString();
    user->snap("poe_done_" + offered.toStdString());
    user->click("Finish");
    expectNothingLeftOpen({done});
    EXPECT_NE(holds().find(held), std::string::npos) << "the module does not hold what the dialog said";
    user->waitFor("Device parameters");
    user->scrollTo(other);
    EXPECT_FALSE(user->find(offered).has_value()) << offered.toStdString() << " is still offered";
    user->snap("poe_after_" + offered.toStdString());
  }

  // The reset or the restart: warning, write, "Restarting", Finish to home; the controller drops
  // off the bus and comes back, and is read again from the hub.
  void resetOrRestart(const QString& button, const QString& warning) {
    openFeature(button);
    user->expectUnclipped(user->waitForContaining(warning, 20s));
    user->snap("warning");
    user->click("Continue");
    user->expectUnclipped(user->waitForContaining("This device is now restarting.", 60s));
    user->snap("restarting");
    if (!user->waitUntil([this] { return busSaid("restarts"); }, 10s)) user->stop("the controller did not restart");
    user->click("Finish");
    expectNothingLeftOpen({"Restarting"});
    user->waitFor("USB", 20s);
    user->snap("home");
    readFromHub(kVavController);
    EXPECT_TRUE(busSaid("is back on the bus")) << program->busOutput();
  }
};

TEST_P(VavControllerRoad, PoeOnAndOff) {
  readToDeviceView(kVavController);
  EXPECT_NE(holds().find("PoE off"), std::string::npos);
  switchPoe("Enable PoE", "Disable PoE", "Power over Ethernet: Off", "Power over Ethernet: On", "PoE on");
  switchPoe("Disable PoE", "Enable PoE", "Power over Ethernet: On", "Power over Ethernet: Off", "PoE off");
}

// Calibration on the rig with air flow in l/s: the unit has 150 Pa at its nominal flow, the
// controller still holds the factory's 100 Pa. The reference flow, shown in l/s, is typed in l/s and
// reaches the controller in m³/h; the rig then drives that flow. Where the window is too small for
// the dialog, the program says so and the warning goes away with OK.
TEST_P(VavControllerRoad, VavCalibrationToItsEnd) {
  acceptLicenceAgreement();
  openTab("Settings");
  EXPECT_EQ(choose("Volumetric flow - Air", "l/s"), "l/s");
  openTab("Home");
  readFromHub(kVavController);
  openFeature("VAV calibration");
  if (GetParam().width < 1280 || GetParam().height < 720) {
    user->expectUnclipped(user->waitForContaining("resize the screen", 20s));
    user->snap("too_small");
    user->click("OK");
    expectNothingLeftOpen({"Active VAV calibration"});
    EXPECT_NE(holds().find("differential pressure at nominal flow 100.0 Pa"), std::string::npos);
    return;
  }
  user->waitFor("Active VAV calibration", 20s);
  // The live values of the rig come in before anything starts, and the held result shows.
  seeContaining("Actual differential pressure", 60s);
  seeContaining("131.", 20s);
  seeContaining("100.0 Pa", 10s);
  seeContaining("208.33 l/s", 10s);
  user->snap("settings");
  user->expectCardsLaidOut(user->topLayer());
  // 200 l/s are 720 m³/h.
  user->click(user->scrollTo("Reference volume flow"));
  user->type("200");
  user->key(Qt::Key_Return);
  seeContaining("200.00 l/s", 20s);
  EXPECT_NE(holds().find("reference flow 720.0 m3/h"), std::string::npos) << "the controller holds " << holds();
  user->snap("reference_in_litres");
  user->clickButton("Start");
  // The sample being taken, of how many ("Calibration ongoing... 2/5"), in view.
  seeContaining("Calibration ongoing... ", 20s);
  user->snap("ongoing");
  seeContaining("150.0 Pa", 120s);
  user->snap("finished");
  seeContaining("Calibration successful!", 10s);
  user->snap("finished_status");
  user->expectCardsLaidOut(user->topLayer());
  EXPECT_NE(holds().find("differential pressure at nominal flow 150.0 Pa"), std::string::npos);
  user->clickButton("Finish");
  expectNothingLeftOpen({"Active VAV calibration"});
  user->waitFor("Device parameters");
  user->snap("device_view_after");
}

TEST_P(VavControllerRoad, ResetConfiguration) {
  readToDeviceView(kVavController);
  resetOrRestart("Reset configuration", "Performing a configuration reset");
  EXPECT_TRUE(busSaid("has reset its configuration to the factory values"));
  // Read again from the controller: its factory values.
  seeContaining("0.00 %", 30s);
  EXPECT_NE(holds().find("differential pressure at nominal flow 100.0 Pa"), std::string::npos);
  user->snap("read_again");
}

TEST_P(VavControllerRoad, RestartDevice) {
  readToDeviceView(kVavController);
  resetOrRestart("Restart device", "By executing a device restart");
  EXPECT_FALSE(busSaid("has reset its configuration"));
  user->snap("read_again");
}

DRIVE_AT_EVERY_SIZE(VavControllerRoad);

}  // namespace
}  // namespace halvex::drive
