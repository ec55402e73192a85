#include <QPointer>

#include <algorithm>

#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

class UsbRoad : public DriveRoad {
protected:
  std::string log() const { return program->logText(); }

  // The device view's health card as shown now; a live read builds it anew.
  QWidget* healthCard() const {
    for (auto* card : program->window()->findChildren<QWidget*>("deviceHealthWidget"))
      if (card->isVisible()) return card;
    return nullptr;
  }

  // The device-data job the program stored for the write reached the fake cloud.
  bool cloudReceivedDeviceData() {
    return user->waitUntil([this] { return !program->cloud().deviceData().empty(); }, 30s);
  }
};

// Hub, USB, gateway, bus scan, QV1, read, device view, parameters, edit, write, read back; what
// the program then says about the upload matches what the fake cloud received.
TEST_P(UsbRoad, Usb) {
  // The gateway page's back arrow leads back to the hub first.
  acceptLicenceAgreement();
  user->click("USB");
  user->waitForContaining("YKN", 30s);
  user->clickIcon("backButton");
  if (!user->waitGone("YKN", 10s)) user->stop("the gateway page's back arrow does not leave it");
  user->waitFor("USB");
  user->snap("back_at_hub");
  readFromHub(kActuator);
  // Its network module's screen takes Escape as soon as it opens, without a click into it first.
  user->click(user->scrollTo("Network module"));
  user->waitFor("Module IP address", 20s);
  user->snap("network_module");
  user->escape();
  if (!user->waitGone("Module IP address")) user->stop("the network module's screen ignores Escape");
  ASSERT_TRUE(editAndWrite(kActuator.parameter, kActuator.typed, kActuator.readBack)) << "the parameter window does not show " << kActuator.readBack << " after the write";
  if (user->waitUntil([this] { return !program->cloud().deviceData().empty(); }, 10s)) {
    EXPECT_EQ(program->cloud().deviceData().front().dump().find("12233-45678-090-012") != std::string::npos, true)
        << program->cloud().deviceData().front().dump();
    user->snap("cloud_received");
    return;
  }
  // Nothing went up: then the program says it kept the samples back (no cloud identity).
  EXPECT_NE(log().find("Skipping upload of main device samples"), std::string::npos)
      << "nothing reached the fake cloud and the program does not say why";
}

// The same for the heat meter at QV2, whose write goes through to the fake cloud.
TEST_P(UsbRoad, UsbHeatMeter) {
  readToDeviceView(kHeatMeter);
  // The simulated supply temperature (0 degrees) is a warning that the profile explains: its
  // explanation, opened from "View", stays open while live reads rebuild the health card under it.
  const auto openExplanation = [this] {
    QWidget* view = nullptr;
    for (auto* button : program->window()->findChildren<QWidget*>("healthViewButton"))
      if (button->isVisible()) view = button;
    if (!view) user->stop("no health row offers \"View\"");
    if (!user->scrollIntoView(view)) user->stop("the wheel does not reach the health row's \"View\"");
    user->clickWidget(view);
  };
  openExplanation();
  const QString explanation = "The supply temperature lies outside 5 to 95";
  user->waitForContaining(explanation);
  user->snap("health_explanation");
  for (int read = 1; read <= 3; ++read) {
    QPointer<QWidget> card = healthCard();
    if (!user->waitUntil([&] { return !card && healthCard(); }, 30s))
      user->stop("no live read rebuilds the health card (read " + std::to_string(read) + ")");
    EXPECT_TRUE(user->findContaining(explanation)) << "the health explanation is gone after live read " << read;
  }
  user->snap("health_explanation_after_three_live_reads");
  user->clickIcon("closeButton");
  if (!user->waitUntil([&] { return !user->findContaining(explanation); })) user->stop("the explanation's close button leaves it open");
  // Opened again, Escape closes it too.
  openExplanation();
  user->waitForContaining(explanation);
  user->key(Qt::Key_Escape);
  if (!user->waitUntil([&] { return !user->findContaining(explanation); })) user->stop("Escape leaves the health explanation open");
  user->snap("health_explanation_left_with_escape");
  ASSERT_TRUE(editAndWrite(kHeatMeter.parameter, kHeatMeter.typed, kHeatMeter.readBack))
      << "the parameter window does not show " << kHeatMeter.readBack << " after the write"
      << (log().find("commandNotPermitted") != std::string::npos ? " (the heat meter refused the bus login)" : "");
  ASSERT_TRUE(cloudReceivedDeviceData()) << "nothing of the heat meter reached the fake cloud";
  // The read goes up first; the written value comes with the write's own upload.
  const auto written40 = [this] {
    for (const auto& record : program->cloud().deviceData())
      if (record.dump().find("40.5") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(user->waitUntil(written40, 10s)) << program->cloud().deviceData().back().dump();
  user->snap("cloud_received");
  // The meter it brokers goes up under its own serial number with the read and with the write;
  // the room sensor, not connected, never.
  const auto accepted = [this](const std::string& serial) {
    const auto serials = program->cloud().deviceDataSerialNumbers();
    return std::count(serials.begin(), serials.end(), serial);
  };
  EXPECT_TRUE(user->waitUntil([&] { return accepted(kHeatMetersMeter) >= 2; }, 10s))
      << "the meter's data did not reach the fake cloud with the read and the write"
      << (log().find("Skipping upload of brokered slave samples") != std::string::npos ? " (its samples were skipped)" : "");
  EXPECT_EQ(accepted(kHeatMetersMeter), 2);
  EXPECT_EQ(accepted(kHeatMeter.serial), 2);
  EXPECT_EQ(program->cloud().deviceDataSerialNumbers().size(), 4u) << ::testing::PrintToString(program->cloud().deviceDataSerialNumbers());
  const auto networks = program->cloud().deviceNetworks();
  ASSERT_FALSE(networks.empty());
  EXPECT_EQ(networks.back()["devices"].dump(),
            nlohmann::json::array({{{"address", "broker"}, {"serialNumber", kHeatMeter.serial}, {"properties", nlohmann::json::object()}},
                                   {{"address", "subdevice"}, {"serialNumber", kHeatMetersMeter}, {"properties", nlohmann::json::object()}}})
                .dump());
  // The simulated meter has no room sensor: it answers a zero serial number for it, and the
  // parameters say the sensor is not connected rather than showing its humidity.
  user->expectUnclipped(user->scrollTo("Room sensor not connected"));
  user->snap("room_sensor_not_connected");
  EXPECT_FALSE(user->findInTopLayer("Relative humidity")) << "a sensor that is not there shows a humidity";
  EXPECT_FALSE(user->findInTopLayer("Room sensor serial number")) << "a sensor that is not there shows a serial number";
}

DRIVE_AT_EVERY_SIZE_AND_SMALL_SCREEN(UsbRoad);

}  // namespace
}  // namespace halvex::drive
