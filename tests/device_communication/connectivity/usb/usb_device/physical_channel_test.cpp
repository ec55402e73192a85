/*
 * Checks how the connector decides whether it talks to a device through the service plug or the r4
 * channel. A table pairs profile name, address and speed with the expected channel and the number
 * of bus requests allowed to find it. The decision may need a probe: reading a data point that
 * only the service plug can reach. A fake client answers that probe and counts the requests.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "support/event_loop.h"

namespace halvex::usb {
namespace {

// With a probe, the point is readable through the service plug but not through the last entry's
// channel, so a successful read tells them apart. Without one, both entries allow reading and the
// point proves nothing.
DeviceProfilePtr profileNamed(std::string name, bool withProbe) {
  DeviceProperty probe;
  probe.name = "ServicePlugOnly";
  probe.poolId = 60;
  probe.numberOfBytes = 1;
  probe.qvBusAccessModes = {AccessMode::notAvailable, AccessMode::availableReadOnly,
                            withProbe ? AccessMode::notAvailable : AccessMode::availableReadOnly};
  return std::make_shared<DeviceProfile>(std::move(name), std::vector<DeviceProperty>{probe}, false,
                                         std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets, DataProfile{"T", "1"});
}

struct Case {
  std::string profile;
  bool probe;
  AddressMode address;
  BaudRate baud;
  bool probeAnswers;
  PhysicalChannel expected;
  size_t probeReads;
};
class PhysicalChannelDetection : public testing::TestWithParam<Case> {};

TEST_P(PhysicalChannelDetection, ByAddressSpeedAndProbe) {
  const auto& c = GetParam();
  auto client = std::make_shared<test::FakeQvBusClient>();
  // Captures the parameter by reference, which holds because it outlives the test body.
  client->answer = [&c](const QvRequest&) -> QvResponse {
    if (!c.probeAnswers) throw ConnectionToDeviceLostException();
    return {{1, 0, 0, 0}};
  };
  auto reader = std::make_shared<QvBatchPropertyReader>(client, c.address, SerialNumber::unknown(),
                                                        QvBatchPropertyReader::Options{c.baud, false, {}, {}, nullptr});
  auto channel = test::runTask(UsbDeviceConnector::detectPhysicalChannel(reader, profileNamed(c.profile, c.probe), c.address, c.baud));
  EXPECT_EQ(channel, c.expected);
  // Cases that address, profile or missing probe point already settle must cost no bus request.
  EXPECT_EQ(client->calls.size(), c.probeReads);
}
// The third and fourth rows differ only in the probe point: with it, one answered read means
// service plug; without it, the result is r4 and nothing is read. Address pp gives the service
// plug in both its rows.
INSTANTIATE_TEST_SUITE_P(
    Table, PhysicalChannelDetection,
    testing::Values(Case{"KCAT_1", true, AddressMode::pp, BaudRate::cbr_38400, true, PhysicalChannel::servicePlug, 0},
                    Case{"PROFILE_DDV_07_001A2B", true, AddressMode::qv_3, BaudRate::cbr_1200, true, PhysicalChannel::r4, 0},
                    Case{"KCAT_1", true, AddressMode::qv_3, BaudRate::cbr_1200, true, PhysicalChannel::servicePlug, 1},
                    Case{"KCAT_1", false, AddressMode::qv_3, BaudRate::cbr_1200, true, PhysicalChannel::r4, 0},
                    Case{"KCAT_1", false, AddressMode::pp, BaudRate::cbr_1200, true, PhysicalChannel::servicePlug, 0}));

TEST(PhysicalChannelDetection, AnUnreadableProbeFailsTheConnect) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest&) -> QvResponse { throw ConnectionToDeviceLostException(); };
  auto reader = std::make_shared<QvBatchPropertyReader>(client, AddressMode::qv_2, SerialNumber::unknown(),
                                                        QvBatchPropertyReader::Options{BaudRate::cbr_1200, false, {}, {}, nullptr});
  // A lost connection during the probe must not be taken for "not the service plug". It goes to
  // the caller instead of yielding r4.
  EXPECT_THROW(test::runTask(UsbDeviceConnector::detectPhysicalChannel(reader, profileNamed("KCAT_2", true),
                                                                       AddressMode::qv_2, BaudRate::cbr_1200)),
               ConnectionToDeviceLostException);
}

}  // namespace
}  // namespace halvex::usb
