#include "drive/drive_road.h"
#include "halvex_ui_library/chart/halvex_chart.h"
#include "shared/native/native_library.h"

namespace halvex::drive {
namespace {

// The demo reader the program opened: what its device holds, as the road checks it afterwards.
PluginLibrary& demoReader() {
  static PluginLibrary library("libnfc_demo_reader.so");
  return library;
}
int tagAnswers() { return demoReader().function<int (*)()>("HalvexSimulatedNfcTagAnswers")(); }
long long deviceNumber(const char* name) {
  return demoReader().function<long long (*)(const char*)>("HalvexSimulatedNfcDeviceNumber")(name);
}

class NfcFeaturesRoad : public DriveRoad {
protected:
  bool atHub() const { return user->find("USB").has_value() && user->find("NFC").has_value(); }
  // The newest time the shown chart has drawn a value at, or none while it draws nothing.
  std::optional<double> newestDrawn() const {
    for (auto* chart : user->shown<ui_library::HalvexChart>())
      for (const auto& graph : chart->shownGraphs())
        if (!graph.points.empty()) return graph.points.back().x;
    return std::nullopt;
  }
  // From a device view: the live trend draws the device's values over its link, and Finish
  // returns to the device view.
  void walkLiveTrend(const std::string& link) {
    user->click(user->scrollTo("Live trend"));
    user->snap(link + "_live_trend_opened");
    expectWindowWithinScreen();
    if (!user->waitUntil([this] { return newestDrawn().value_or(-1) > 0; }, 45s))
      user->stop("the live trend over " + link + " draws no second value");
    user->snap(link + "_live_trend_drawing");
    EXPECT_TRUE(user->find("Set point")) << "the chart does not name the set point";
    user->expectUnclipped(user->waitFor("Share"));
    user->click(user->waitFor("Finish"));
    user->waitFor("Device parameters", 15s);
    user->snap(link + "_back_in_device_view");
  }
};

class NfcVavRoad : public NfcFeaturesRoad {
protected:
  const char* simulatedNfcReader() const override { return "powered-vav"; }
};

// The powered VAV controller on the reader: Disable NFC warns, asks, writes and returns home;
// the device then holds the silence value and its tag answers no reader, so a new NFC read ends
// on the page that says NFC may be disabled, from which Bluetooth leads on.
TEST_P(NfcVavRoad, DisableNfc) {
  acceptLicenceAgreement();
  user->click("NFC");
  user->waitFor("Device parameters", 60s);
  user->snap("device_view");
  ASSERT_EQ(tagAnswers(), 1);
  user->click(user->scrollTo("Switch NFC off"));
  user->expectUnclipped(user->waitFor("Caution"));
  user->waitFor("The NFC interface will be disabled. You cannot undo this action.");
  user->waitFor("Keep the phone on the device until the change is confirmed.");
  user->snap("instructions");
  expectWindowWithinScreen();
  user->clickButton("Disable NFC");
  user->waitFor("After this change the device can no longer be reached over NFC while it is powered.");
  user->snap("caution_dialog");
  user->clickButton("Proceed");
  const bool home = user->waitUntil([this] { return atHub(); }, 60s);
  user->snap(home ? "home_after_disable" : "not_home_after_disable");
  ASSERT_TRUE(home) << "the disable-NFC write does not return to the home screen";
  EXPECT_FALSE(user->findContaining("Error")) << "the write ends on an error";
  EXPECT_EQ(deviceNumber("NfcSilence"), 165) << "the device does not hold the silence value";
  EXPECT_EQ(tagAnswers(), 0) << "the tag still answers the reader";

  user->click("NFC");
  user->waitForContaining("NFC is disabled on the field device", 60s);
  // The page offers NFC again (the reader stays available) and Bluetooth.
  user->waitFor("NFC", 5s);
  user->snap("nfc_read_after_disable");
  user->click("Bluetooth");
  user->waitFor("LYRBN-Demo converter", 30s);
  user->snap("way_out_through_bluetooth");
}

DRIVE_AT_EVERY_SIZE(NfcVavRoad);

class NfcPoweredRoad : public NfcFeaturesRoad {
protected:
  const char* simulatedNfcReader() const override { return "powered"; }
};

// The powered actuator on the reader: its live trend over NFC, then through the converter held
// to it.
TEST_P(NfcPoweredRoad, LiveTrendOverNfcAndBle) {
  acceptLicenceAgreement();
  user->click("NFC");
  user->waitFor("Device parameters", 60s);
  user->snap("nfc_device_view");
  walkLiveTrend("nfc");
  user->clickIcon("backButton");
  ASSERT_TRUE(user->waitUntil([this] { return atHub(); }, 15s)) << "back from the NFC device view does not reach the hub";

  user->click("Bluetooth");
  user->click(user->waitFor("LYRBN-Demo converter", 30s));
  user->waitFor("Device parameters", 60s);
  user->snap("ble_device_view");
  // The live trend reads through the converter the device view was read with.
  walkLiveTrend("ble");
}

DRIVE_AT_EVERY_SIZE(NfcPoweredRoad);

// The actuator read without power: its live trend says why it cannot start, and OK leaves the
// device view as it was.
TEST_P(NfcFeaturesRoad, LiveTrendWithoutPower) {
  acceptLicenceAgreement();
  user->click("NFC");
  user->waitFor("Device parameters", 60s);
  user->click(user->scrollTo("Live trend"));
  user->expectUnclipped(user->waitFor("Device read without power"));
  user->expectUnclipped(user->waitFor("To continue the workflow, switch on the device and scan again."));
  user->snap("unpowered_warning");
  user->clickButton("OK");
  // The data panel keeps its own "Device read without power" notice; the popup's text goes.
  EXPECT_TRUE(user->waitGone("To continue the workflow, switch on the device and scan again.", 5s));
  // The device view takes input again: its parameter list opens.
  user->click("Device parameters");
  user->waitFor("Set point", 10s);
  user->snap("device_view_after_warning");
}

DRIVE_AT_EVERY_SIZE(NfcFeaturesRoad);

}  // namespace
}  // namespace halvex::drive
