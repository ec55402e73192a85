#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "support/event_loop.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

DeviceProperty readWrite(DeviceProperty p) {
  p.qvBusAccessModes = {AccessMode::notAvailable, AccessMode::availableReadWrite, AccessMode::availableReadWrite};
  p.defaultAccessMode = AccessMode::availableReadWrite;
  p.propertyAccessMode = PropertyAccessMode::qvTunnel;
  return p;
}

DeviceProfilePtr profile() {
  DeviceProperty address;
  address.name = "DeviceQvAddress";
  address.numberOfBytes = 1;
  address.readOperation = QvOperation{"QV_Get_QV_Address", 13};
  address.writeOperation = QvOperation{"QV_Set_QV_Address", 38};
  address.possibleValues = std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  DeviceProperty setpoint;
  setpoint.name = "Setpoint";
  setpoint.numberOfBytes = 2;
  setpoint.poolId = 400;
  return std::make_shared<DeviceProfile>("PROFILE_TEST", std::vector<DeviceProperty>{readWrite(address), readWrite(setpoint)},
                                         false, std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets,
                                         DataProfile{"Test", "1.0"});
}

struct Fixture {
  std::shared_ptr<test::FakeQvBusClient> client = std::make_shared<test::FakeQvBusClient>();
  std::vector<AddressMode> followed;
  std::shared_ptr<UsbHalvexDevice> device(PhysicalChannel channel) {
    client->answer = [](const QvRequest& r) -> QvResponse {
      if (r.addressMode == AddressMode::broadcast) throw ConnectionToDeviceLostException();
      return {{0x01, 0x02, 0x03, 0x04}};
    };
    UsbHalvexDevice::Links links;
    links.onAddressModeChanged = [this](AddressMode m) { followed.push_back(m); };
    auto metadata = std::make_shared<UsbDeviceMetadata>("VAV", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
    return std::make_shared<UsbHalvexDevice>(AddressMode::pp, BaudRate::cbr_38400, profile(), client, channel,
                                             UiProfile{"PROFILE_TEST", false}, metadata, links);
  }
};

TEST(UsbHalvexDevice, WritesTheBusAddressLastAndFollowsItOnTheBusCable) {
  for (auto channel : {PhysicalChannel::r4, PhysicalChannel::servicePlug}) {
    Fixture f;
    auto device = f.device(channel);
    const auto p = profile();
    PropertyToValueMap values{{*p->getDevicePropertyByName("DeviceQvAddress"), NumberPropertyValue{3}},
                              {*p->getDevicePropertyByName("Setpoint"), NumberPropertyValue{258}}};
    auto written = test::runTask(device->writeConfiguration(values));
    EXPECT_EQ(written.keys().back().name, "DeviceQvAddress");
    ASSERT_EQ(f.client->calls.size(), 2u);
    EXPECT_EQ(f.client->calls[0].request.operation.opCode, 110);
    EXPECT_EQ(f.client->calls[1].request.addressMode, AddressMode::broadcast);
    EXPECT_EQ(f.client->calls[1].request.params.back(), busCode(AddressMode::qv_3));
    if (channel == PhysicalChannel::r4) {
      EXPECT_EQ(device->addressMode(), AddressMode::qv_3);
      EXPECT_EQ(f.followed, std::vector<AddressMode>{AddressMode::qv_3});
      test::runTask(device->readConfiguration({*p->getDevicePropertyByName("Setpoint")}));
      EXPECT_EQ(f.client->calls.back().request.addressMode, AddressMode::qv_3) << "later reads go to the new address";
    } else {
      EXPECT_EQ(device->addressMode(), AddressMode::pp);
      EXPECT_TRUE(f.followed.empty());
    }
  }
}

TEST(UsbHalvexDevice, AnInvalidBusAddressIsRefusedBeforeAnythingIsWritten) {
  for (double invalid : {30.0, 2.5, -1.0}) {
    Fixture f;
    auto device = f.device(PhysicalChannel::r4);
    const auto p = profile();
    PropertyToValueMap values{{*p->getDevicePropertyByName("Setpoint"), NumberPropertyValue{258}},
                              {*p->getDevicePropertyByName("DeviceQvAddress"), NumberPropertyValue{invalid}}};
    try {
      test::runTask(device->writeConfiguration(values));
      FAIL() << invalid;
    } catch (const GeneralUsbDeviceCommunicationException& e) {
      EXPECT_EQ(e.message()->rfind("Invalid QV address value ", 0), 0u);
    }
    EXPECT_TRUE(f.client->calls.empty()) << "nothing may reach the device";
    EXPECT_EQ(device->addressMode(), AddressMode::pp);
  }
  Fixture f;
  auto device = f.device(PhysicalChannel::r4);
  PropertyToValueMap values{{*profile()->getDevicePropertyByName("DeviceQvAddress"), NumberPropertyValue{30}}};
  try {
    test::runTask(device->writeConfiguration(values));
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(*e.message(), "Invalid QV address value 30.0.");
  }
}

TEST(UsbHalvexDevice, ReadsTheRequestedDataPointsIntoAConfiguration) {
  Fixture f;
  auto device = f.device(PhysicalChannel::servicePlug);
  auto configuration = test::runTask(device->readConfiguration({*profile()->getDevicePropertyByName("Setpoint")}));
  EXPECT_EQ(configuration.physicalChannel(), PhysicalChannel::servicePlug);
  EXPECT_EQ(configuration.metadata()->deviceType(), "VAV");
  ASSERT_EQ(configuration.propertyToValue().size(), 1u);
  EXPECT_EQ(f.client->calls[0].request.params, (Bytes{0x01, 0x90}));
}

}  // namespace
}  // namespace halvex::usb
