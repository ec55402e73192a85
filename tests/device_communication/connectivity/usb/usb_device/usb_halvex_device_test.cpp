/*
 * Drives UsbHalvexDevice against a fake bus client that records requests, so the checks look at
 * which requests went out, in what order and to which address. Configurations are written and read
 * through tasks that test::runTask runs to completion. The tests cover the special handling of the
 * bus address, which goes out last by broadcast and can move the device to a new address mode, the
 * refusal of bad addresses before any traffic, and the extra update steps that follow a read or a
 * write.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes a copy and overwrites its access settings, so a propertyAccessMode set before the call is
// lost; a caller that needs another one must set it afterwards.
DeviceProperty readWrite(DeviceProperty p) {
  p.qvBusAccessModes = {AccessMode::notAvailable, AccessMode::availableReadWrite, AccessMode::availableReadWrite};
  p.defaultAccessMode = AccessMode::availableReadWrite;
  p.propertyAccessMode = PropertyAccessMode::qvTunnel;
  return p;
}

// The two properties take different routes to the device: the address has its own read and write
// operations and no pool id, while the setpoint is reached through pool id 400. Each call builds a
// new profile with equal contents, so a test can look up properties in its own copy.
DeviceProfilePtr profile() {
  DeviceProperty address;
  address.name = "DeviceQvAddress";
  address.numberOfBytes = 1;
  address.readOperation = QvOperation{"QV_Get_QV_Address", QvOpCode::getQvAddress};
  address.writeOperation = QvOperation{"QV_Set_QV_Address", QvOpCode::setQvAddress};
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
    // A broadcast gets no answer here and ends as a lost connection. The address write goes out by
    // broadcast, so writeConfiguration has to treat that silence as success for the address test
    // to pass.
    client->answer = [](const QvRequest& r) -> QvResponse {
      if (r.addressMode == AddressMode::broadcast) throw ConnectionToDeviceLostException();
      return {{0x01, 0x02, 0x03, 0x04}};
    };
    UsbHalvexDevice::Links links;
    // The callback captures this, so the fixture must outlive the device; the tests declare the
    // fixture first, which destroys it last.
    links.onAddressModeChanged = [this](AddressMode m) { followed.push_back(m); };
    auto metadata = std::make_shared<UsbDeviceMetadata>("VAV", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
    return std::make_shared<UsbHalvexDevice>(AddressMode::pp, BaudRate::cbr_38400, profile(), client, channel,
                                             [] { UiProfile::Fields f; f.name = "PROFILE_TEST"; f.qvLoginSupport = false; return UiProfile(f); }(), metadata, links);
  }
};

TEST(UsbHalvexDevice, WritesTheBusAddressLastAndFollowsItOnTheBusCable) {
  for (auto channel : {PhysicalChannel::r4, PhysicalChannel::servicePlug}) {
    Fixture f;
    auto device = f.device(channel);
    const auto p = profile();
    // The address is listed first on purpose: finding it last among the written keys and in the
    // second request shows that the device reorders the values.
    PropertyToValueMap values{{*p->getDevicePropertyByName("DeviceQvAddress"), NumberPropertyValue{3}},
                              {*p->getDevicePropertyByName("Setpoint"), NumberPropertyValue{258}}};
    auto written = test::runTask(device->writeConfiguration(values));
    EXPECT_EQ(written.keys().back().name, "DeviceQvAddress");
    ASSERT_EQ(f.client->calls.size(), 2u);
    EXPECT_EQ(f.client->calls[0].request.operation.opCode, QvOpCode::setData);
    EXPECT_EQ(f.client->calls[1].request.addressMode, AddressMode::broadcast);
    // The value 3 travels as the bus code of qv_3, in the last parameter of the request.
    EXPECT_EQ(f.client->calls[1].request.params.back(), busCode(AddressMode::qv_3));
    // Over r4 the device adopts the new address and reports it once through the link callback.
    // Over the service plug it stays on pp and reports nothing, although the address was written
    // there too.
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
  // One value for each way to be wrong: 30 lies above the profile's highest address 16, 2.5 is not
  // a whole number and -1 lies below 0. The setpoint comes first in the map, so an empty call list
  // proves the address is checked before the valid value is sent.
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
    // The message prints the number as a floating point value, so an address given as 30 appears
    // as 30.0.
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
  // The pool id travels high byte first: 400 is 0x0190, hence 0x01 then 0x90.
  EXPECT_EQ(f.client->calls[0].request.params, (Bytes{0x01, 0x90}));
}

// The update steps of the device: a read asks the check data point and restores a pending update;
// a write to a device whose bus data points reach its memory triggers the restart.
TEST(UsbHalvexDevice, RunsTheUpdateStepsAfterAReadAndAfterAWrite) {
  auto pooled = [](const std::string& name, int pool, PropertyAccessMode place) {
    DeviceProperty p;
    p.name = name;
    p.numberOfBytes = 1;
    p.poolId = pool;
    // Must come before the next assignment, because readWrite resets the access mode to qvTunnel.
    p = readWrite(p);
    p.propertyAccessMode = place;
    return p;
  };
  // ControlMode is the one entry with access mode both. It is neither read nor written by the
  // test; its presence in the profile is what matters. Distinct pool ids let the requests be told
  // apart.
  const std::vector<DeviceProperty> properties{
      pooled("Setpoint", 400, PropertyAccessMode::qvTunnel), pooled("ControlMode", 401, PropertyAccessMode::both),
      pooled("MockCrcUpdateAndRestartTrigger", 402, PropertyAccessMode::qvTunnel),
      pooled("MockFfCheckUpdate", 403, PropertyAccessMode::qvTunnel),
      pooled("MockFfRestoreUpdate", 404, PropertyAccessMode::qvTunnel)};
  auto profile = std::make_shared<DeviceProfile>("PROFILE_TEST", properties, false, std::vector<BrokeredSlave>{},
                                                 DeviceProfileOrigin::assets, DataProfile{"Test", "1.0"});
  auto client = std::make_shared<test::FakeQvBusClient>();
  // The check data point (pool 403 = 0x0193) reads 0, everything else 1.
  client->answer = [](const QvRequest& r) -> QvResponse {
    const bool check = r.params.size() >= 2 && r.params[0] == 0x01 && r.params[1] == 0x93;
    return {{uint8_t(check ? 0 : 1), 0, 0, 0}};
  };
  auto metadata = std::make_shared<UsbDeviceMetadata>("VAV", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true, DeviceProfileOrigin::assets);
  UsbHalvexDevice device(AddressMode::pp, BaudRate::cbr_38400, profile, client, PhysicalChannel::servicePlug,
                         [] { UiProfile::Fields f; f.name = "PROFILE_TEST"; f.qvLoginSupport = false; return UiProfile(f); }(), metadata);
  // Rebuilds the pool id from the first two parameters, for example 0x01 and 0x93 give 256 + 147 =
  // 403. Requests with fewer than two parameters are left out of the list.
  auto pools = [&client] {
    std::vector<std::pair<uint8_t, int>> out;  // op code, pool id
    for (const auto& r : client->requests())
      if (r.params.size() >= 2) out.emplace_back(r.operation.opCode, r.params[0] << 8 | r.params[1]);
    return out;
  };

  test::runTask(device.readConfiguration({properties[0]}));
  auto seen = pools();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].second, 400);
  EXPECT_EQ(seen[1].second, 403) << "the check data point is read after the configuration";
  EXPECT_EQ(seen[2].second, 404) << "a pending update is restored";
  // The op codes differ between the last two requests, which tells the restoring write from the
  // checking read.
  EXPECT_NE(seen[2].first, seen[1].first) << "by a write";

  // Drops the requests of the read, so the indexes below count from the start of the write.
  client->calls.clear();
  test::runTask(device.writeConfiguration({{properties[0], NumberPropertyValue{5}}}));
  seen = pools();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, 400);
  EXPECT_EQ(seen[1].second, 402) << "the restart trigger follows the written values";
}

}  // namespace
}  // namespace halvex::usb
