#include "drive/drive_road.h"

namespace halvex::drive {
namespace {

// A bus device of the demo line as scripts/run puts it there.
struct BusDevice {
  const char* address;    // "QV1"
  const char* type;       // the name the bus scan lists
  const char* serial;
  const char* parameter;  // the parameter the road edits
  const char* typed;      // what the user types into it
  const char* readBack;   // what the device view then shows
};

class UsbRoad : public DriveRoad {
protected:
  // Hub, USB, the simulator's gateway, the bus scan and the device; ends in its device view.
  void readToDeviceView(const BusDevice& device) {
    acceptLicenceAgreement();
    user->click("USB");
    user->snap("gateway_discovery");
    user->click(user->waitForContaining("YKN", 30s));
    user->snap("bus_scan");
    const Spot row = user->waitFor(QString(device.address) + " " + device.type, 60s);
    user->expectUnclipped(row);
    user->expectUnclipped(user->waitFor(device.serial));
    user->snap("bus_devices");
    user->click(row);
    user->waitFor("Device parameters", 60s);
    user->snap("device_view");
    user->expectCardsLaidOut();
  }

  // Parameters, the edit, the write and the value read back.
  void editAndWrite(const BusDevice& device) {
    user->click("Device parameters");
    user->snap("parameters");
    user->click(user->scrollTo(device.parameter));
    user->key(Qt::Key_A, Qt::ControlModifier);
    user->type(device.typed);
    user->snap("edited");
    user->click("Write");
    user->snap("writing");
    user->waitFor(device.readBack, 60s);
    user->snap("read_back");
  }

  // The device-data job the program stored for the write reached the fake cloud.
  bool cloudReceivedDeviceData() {
    return user->waitUntil([this] { return !program->cloud().deviceData().empty(); }, 30s);
  }
};

const BusDevice kActuator{"QV1", "Simulated actuator", "12233-45678-090-012", "Set point", "33.5", "33.50 %"};
const BusDevice kHeatMeter{"QV2", "Simulated heat meter", "12233-45679-090-013", "Valve position", "40.5", "40.50 %"};

TEST_P(UsbRoad, Usb) {
  readToDeviceView(kActuator);
  editAndWrite(kActuator);
  user->snap("written");
  // The actuator has no cloud identity (no NFC chip on the bus): its write stays local.
  EXPECT_TRUE(program->cloud().deviceData().empty());
}

TEST_P(UsbRoad, UsbHeatMeter) {
  readToDeviceView(kHeatMeter);
  editAndWrite(kHeatMeter);
  ASSERT_TRUE(cloudReceivedDeviceData()) << "no device data reached the fake cloud";
  user->snap("cloud_received");
}

DRIVE_AT_EVERY_SIZE(UsbRoad);

}  // namespace
}  // namespace halvex::drive
