/*
 * Takes the device services through connecting, reading and writing over a simulated NFC link. An
 * unpowered device is served from the image in the tag's memory by a powerless gateway, a powered
 * one through the tunnel to the device behind the tag by a powered gateway. The tests run both
 * paths on each chip, then take the tag away or swap it at a chosen exchange, and finally provoke
 * faults. NfcLink holds the reader, the simulated bus, the services and the recorded states, and a
 * tag has to be presented before connecting can succeed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "device_communication/connectivity/nfc/connector/nfc_ble_device_metadata.h"
#include "device_communication/connectivity/nfc/gateway/nfc_device_gateways.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "nfc_fixture.h"
#include "shared/async/clock.h"
#include "shared/qv_bus/qv_op_codes.h"
#include "nfc_simulator/tunnel_device.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using test::kChips;
using test::NfcLink;
using halvex::test::runTask;

// Keeps the properties that can be read from the tag's memory, in the profile's order. Those
// reachable through the tunnel alone are left out, since an unpowered device cannot deliver them.
std::vector<DeviceProperty> tagMemoryProperties(const DeviceProfile& profile) {
  std::vector<DeviceProperty> out;
  for (const auto& p : profile.properties())
    if (p.propertyAccessMode == PropertyAccessMode::eeprom || p.propertyAccessMode == PropertyAccessMode::both) out.push_back(p);
  return out;
}

// A missing property or value fails the test here and still returns a stand-alone text, so the
// caller's comparison also fails and no empty optional is dereferenced. EXPECT is used because the
// ASSERT macros work only in functions returning void.
DevicePropertyValue valueOf(const DeviceConfiguration& configuration, const std::string& name) {
  const auto property = configuration.deviceProfile()->getDevicePropertyByName(name);
  const auto value = property ? configuration.propertyToValue().get(*property) : std::nullopt;
  EXPECT_TRUE(value) << name;
  return value ? *value : DevicePropertyValue(StringPropertyValue{"<missing>"});
}

// The starting content of the tags in this file. Several expectations are worked out from it:
// sequence number 41 becomes 42 after a powerless write, and SetPoint 4250 shows that a value came
// from the image.
const std::map<std::string, DevicePropertyValue> kImage{
    {"DeviceQvSerialNumber", SerialNumberPropertyValue{test::deviceSerial()}},
    {"DeviceType", StringPropertyValue{test::kDeviceType}},
    {"NfcMobileAppWriteSequenceNumber", NumberPropertyValue{41}},
    {"SetPoint", NumberPropertyValue{4250}},  // raw device units: the screens scale
    {"DeviceName", StringPropertyValue{"Room 12"}},
};

class EachChip : public ::testing::TestWithParam<test::ChipCase> {};

// Each step depends on the one before: the gateway chosen at connect decides that the image is
// used, the first read must return what kImage put there, and the last read must show what the
// write left on the tag.
TEST_P(EachChip, UnpoweredDeviceIsReadWrittenAndReadBackFromTheTagImage) {
  NfcLink link;
  const auto chip = GetParam();
  link.reader.present(link.makeTag(chip, kImage, false));
  auto device = link.connect();
  ASSERT_TRUE(device);
  EXPECT_TRUE(std::dynamic_pointer_cast<PowerlessNfcDeviceGateway>(device));
  EXPECT_EQ(device->deviceProfile()->name(), chip.profile);
  EXPECT_FALSE(device->metadata()->isPowered());
  EXPECT_EQ(device->metadata()->chipType(), chip.chip);
  EXPECT_EQ(device->metadata()->serialNumber(), test::deviceSerial());
  EXPECT_EQ(device->metadata()->deviceType(), test::kDeviceType);

  const auto properties = tagMemoryProperties(*device->deviceProfile());
  auto read = runTask(link.services->readConfiguration(device, {}, properties));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  for (const auto& [name, value] : kImage) EXPECT_EQ(valueOf(*read.successResponse(), name), value) << name;
  // The statistics overlay knows the tag's chip.
  ASSERT_TRUE(link.deviceData->published.size() == 1);

  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  auto written = runTask(link.services->writeConfiguration(std::nullopt, device, {{setPoint, NumberPropertyValue{5550}}}, {}, std::nullopt));
  ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
  // The write carries the sequence number, one above the one on the tag.
  EXPECT_EQ(written.successResponse()->get(*device->deviceProfile()->getDevicePropertyByName("NfcMobileAppWriteSequenceNumber")),
            DevicePropertyValue(NumberPropertyValue{42}));

  // SetPoint was the only value asked for. DeviceName must still be "Room 12", which shows that
  // writing the image keeps the values nobody changed.
  auto again = runTask(link.services->readConfiguration(device, {}, properties));
  ASSERT_TRUE(again.isSuccess()) << again.errorResponse()->toString();
  EXPECT_EQ(valueOf(*again.successResponse(), "SetPoint"), DevicePropertyValue(NumberPropertyValue{5550}));
  EXPECT_EQ(valueOf(*again.successResponse(), "NfcMobileAppWriteSequenceNumber"), DevicePropertyValue(NumberPropertyValue{42}));
  EXPECT_EQ(valueOf(*again.successResponse(), "DeviceName"), DevicePropertyValue(StringPropertyValue{"Room 12"}));
}

// The image and the device behind the tag hold different values on purpose: SetPoint is 4250 in
// the one and 6125 in the other. Reading 6125 therefore proves that the value came through the
// tunnel, and OperatingHours is not in kImage at all.
TEST_P(EachChip, PoweredDeviceIsReadWrittenAndReadBackThroughTheTunnel) {
  NfcLink link;
  const auto chip = GetParam();
  auto tag = link.makeTag(chip, kImage, true,
                          {{"SetPoint", NumberPropertyValue{6125}}, {"DeviceName", StringPropertyValue{"Plant room"}},
                           {"OperatingHours", NumberPropertyValue{1234}}});
  link.reader.present(tag);
  auto device = link.connect();
  ASSERT_TRUE(device);
  EXPECT_TRUE(std::dynamic_pointer_cast<PoweredNfcDeviceGateway>(device));
  EXPECT_TRUE(device->metadata()->isPowered());
  EXPECT_EQ(device->metadata()->chipType(), chip.chip);
  EXPECT_EQ(device->metadata()->serialNumber(), test::deviceSerial());
  auto nfc = std::dynamic_pointer_cast<const NfcBleDeviceMetadata>(device->metadata());
  ASSERT_TRUE(nfc);
  EXPECT_EQ(nfc->qvTunnelState(), QvTunnelState::open);
  // The protocol version depends on the chip: 1 for Panasonic, 2 for the other two.
  EXPECT_EQ(nfc->nfcProtocolVersion(), chip.chip == DeviceChipType::panasonic ? 1 : 2);

  const auto properties = device->deviceProfile()->getQvProperties(PhysicalChannel::nfc);
  auto read = runTask(link.services->readConfiguration(device, {}, properties));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  EXPECT_EQ(valueOf(*read.successResponse(), "SetPoint"), DevicePropertyValue(NumberPropertyValue{6125}));
  EXPECT_EQ(valueOf(*read.successResponse(), "DeviceName"), DevicePropertyValue(StringPropertyValue{"Plant room"}));
  EXPECT_EQ(valueOf(*read.successResponse(), "OperatingHours"), DevicePropertyValue(NumberPropertyValue{1234}));

  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  const auto name = *device->deviceProfile()->getDevicePropertyByName("DeviceName");
  auto written = runTask(link.services->writeConfiguration(
      std::nullopt, device, {{setPoint, NumberPropertyValue{1275}}, {name, StringPropertyValue{"Roof"}}}, {}, std::nullopt));
  ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
  // The powered write leaves the sequence number alone, and logs in first with the unlock value.
  EXPECT_EQ(written.successResponse()->size(), 2u);
  ASSERT_FALSE(tag->device->logins().empty());
  const auto unlock = usb::QvLoginValue::configured();
  EXPECT_EQ(tag->device->logins().front(), std::vector<uint8_t>(unlock.begin(), unlock.end()));

  // Only the two written properties are read again, this time from the device, which is where the
  // powered write put them. The tag's image plays no part in it.
  auto again = runTask(link.services->readConfiguration(device, {}, {setPoint, name}));
  ASSERT_TRUE(again.isSuccess()) << again.errorResponse()->toString();
  EXPECT_EQ(valueOf(*again.successResponse(), "SetPoint"), DevicePropertyValue(NumberPropertyValue{1275}));
  EXPECT_EQ(valueOf(*again.successResponse(), "DeviceName"), DevicePropertyValue(StringPropertyValue{"Roof"}));
}

// The chip's name becomes the end of the test name. GoogleTest requires these names to be unique
// and to consist of letters, digits and underscores, which a new entry in kChips has to respect.
INSTANTIATE_TEST_SUITE_P(Chips, EachChip, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<test::ChipCase>& info) { return std::string(info.param.name); });

// No replacement tag is given, so the same one returns and the read has to carry on to the end.
// Comparing the number of values with the number of properties makes sure that none was dropped
// around the interruption.
TEST(NfcTagLoss, TheSameTagBackCompletesThePoweredRead) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[0], kImage, true, {{"SetPoint", NumberPropertyValue{6125}}, {"OperatingHours", NumberPropertyValue{77}}}));
  auto device = link.connect();
  ASSERT_TRUE(device);
  const auto properties = device->deviceProfile()->getQvProperties(PhysicalChannel::nfc);
  // Clears the states reported while connecting, so the loss and the reconnect found below belong
  // to the read.
  link.states.clear();
  // The count starts at this call and not at the start of the link, so 20 falls inside the read.
  link.reader.loseTagAtTransceive(20);
  auto read = runTask(link.services->readConfiguration(device, {}, properties));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  EXPECT_EQ(valueOf(*read.successResponse(), "SetPoint"), DevicePropertyValue(NumberPropertyValue{6125}));
  EXPECT_EQ(valueOf(*read.successResponse(), "OperatingHours"), DevicePropertyValue(NumberPropertyValue{77}));
  EXPECT_EQ(read.successResponse()->propertyToValue().size(), properties.size());
  EXPECT_NE(std::find(link.states.begin(), link.states.end(), ConnectionState::connectionLost), link.states.end());
  EXPECT_EQ(link.states.back(), ConnectionState::reconnected);
}

// A tag taken away between a command and its answer (the answer waits in the SRAM) is powered
// again when it comes back: the field's loss cleared the SRAM, so the tunnel is free.
TEST(NfcTagLoss, ATagTakenAwayWithAnUnreadAnswerIsPoweredWhenBack) {
  NfcLink link;
  auto tag = link.makeTag(kChips[0], kImage, true);
  link.reader.present(tag);
  // Three command bytes and the 64 bytes of the SRAM pages 0xF0 to 0xFF make 67. The command goes
  // straight to the tag and not through the reader, so nobody fetches the answer; 0x0A is the
  // tag's acknowledgement.
  nfcsim::Bytes query(67, 0);
  query[0] = 0xA6, query[1] = 0xF0, query[2] = 0xFF;
  ASSERT_EQ(tag->transceive(query).bytes, nfcsim::Bytes{0x0A});
  // Removing the tag is the step that matters: without the loss of the field the old answer would
  // still occupy the SRAM when connect probes the tunnel.
  link.reader.remove();
  link.reader.present(tag);
  auto device = link.connect();
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->metadata()->isPowered());
}

TEST(NfcTagLoss, AnotherTagAfterTheReconnectFailsTheReadAndPublishesNothing) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[0], kImage, true));
  auto device = link.connect();
  ASSERT_TRUE(device);
  auto other = std::make_shared<nfcsim::NxpTag>("04FFEEDDCCBBAA");
  // Both tags lead to the same device, so serial number and values would agree. Only the tag id
  // differs, and that must be enough to fail the read and keep its values from being published.
  other->device = std::dynamic_pointer_cast<nfcsim::NxpTag>(link.reader.tagInField())->device;
  link.reader.loseTagAtTransceive(20, other);
  auto read = runTask(link.services->readConfiguration(device, {}, device->deviceProfile()->getQvProperties(PhysicalChannel::nfc)));
  ASSERT_TRUE(read.isError());
  EXPECT_TRUE(read.errorResponse()->is<NfcTagMismatchException>()) << read.errorResponse()->toString();
  EXPECT_TRUE(link.deviceData->published.empty());
}

// A powerless write rewrites the tag's image, so on the wrong tag it would replace another
// device's values. The test passes only if the write reports the mismatch and the second tag's
// image is still equal to the copy taken before.
TEST(NfcTagLoss, AnotherTagBeforeThePowerlessWriteNeverGetsTheFirstTagsImage) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[2], kImage, false));
  auto device = link.connect();
  ASSERT_TRUE(device);
  ASSERT_TRUE(runTask(link.services->readConfiguration(device, {}, tagMemoryProperties(*device->deviceProfile()))).isSuccess());
  auto other = std::make_shared<nfcsim::PanasonicTag>("00AABBCCDDEEFF");
  auto otherImage = kImage;
  otherImage["DeviceName"] = StringPropertyValue{"Other"};
  auto otherTag = link.makeTag(kChips[2], otherImage, false, {}, "00AABBCCDDEEFF");
  const auto before = std::dynamic_pointer_cast<nfcsim::PanasonicTag>(otherTag)->image();
  // 1 is the very next exchange, so the swap happens as the write begins, after a complete read
  // from the first tag.
  link.reader.loseTagAtTransceive(1, otherTag);
  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  auto written = runTask(link.services->writeConfiguration(std::nullopt, device, {{setPoint, NumberPropertyValue{1}}}, {}, std::nullopt));
  ASSERT_TRUE(written.isError());
  EXPECT_TRUE(written.errorResponse()->is<NfcTagMismatchException>()) << written.errorResponse()->toString();
  EXPECT_EQ(std::dynamic_pointer_cast<nfcsim::PanasonicTag>(otherTag)->image(), before);
}

// The loss comes before a gateway exists, so connecting must go on with whatever tag is there
// afterwards. Chip type, gateway kind and tag id all have to be the second tag's; keeping the NXP
// driver would send commands an AMS tag does not know. The closing read confirms it with SetPoint
// 4250 from the AMS image.
TEST(NfcTagLoss, AnotherChipAfterALossDuringTheConnectGetsItsOwnDriver) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[0], kImage, true));
  // The NXP tag leaves during the set-up; a powerless AMS tag is there at the reconnect.
  link.reader.loseTagAtTransceive(3, link.makeTag(kChips[1], kImage, false));
  auto device = link.connect();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->metadata()->chipType(), DeviceChipType::ams);
  EXPECT_TRUE(std::dynamic_pointer_cast<PowerlessNfcDeviceGateway>(device));
  EXPECT_EQ(std::dynamic_pointer_cast<const NfcBleDeviceMetadata>(device->metadata())->tagId(), "3F0102030405");
  auto read = runTask(link.services->readConfiguration(device, {}, tagMemoryProperties(*device->deviceProfile())));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  EXPECT_EQ(valueOf(*read.successResponse(), "SetPoint"), DevicePropertyValue(NumberPropertyValue{4250}));
}

// The tag is swapped while a powered write logs in, at its start or when the login interval has
// passed: the other device gets nothing at all, not the login and not a value.
TEST(NfcTagLoss, AnotherTagDuringALoginOfThePoweredWriteGetsNothing) {
  // In the first case the swap follows login 1 and no value goes out. In the second, login 1
  // succeeds, the first value written moves the clock by the login interval, the next value
  // therefore needs login 2, and the swap follows that one.
  struct Case {
    const char* name;
    size_t swappedAtLogin;  // 1: the write's first login, 2: the one after the interval
    bool somethingWritten;
  } cases[] = {{"first login", 1, false}, {"interval login", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NfcLink link;
    auto tag = link.makeTag(kChips[0], kImage, true, {{"SetPoint", NumberPropertyValue{3}}, {"DeviceName", StringPropertyValue{"Hall"}}});
    // The second device gets a bus of its own, so any command in its list must have come through
    // the wrong tag.
    qvbus::Simulator otherBus;
    simulation::installProfileDevice(otherBus, 0x01, *test::deliveredProfile(kChips[0].profile),
                                     {test::deviceSerial(), test::kDeviceType, {{"DeviceType", StringPropertyValue{test::kDeviceType}}}});
    auto other = std::make_shared<nfcsim::NxpTag>("04FFEEDDCCBBAA");
    other->device = std::make_shared<nfcsim::TunnelDevice>(nfcsim::busTargetOf(otherBus));

    // Connecting still runs on the real clock, since the override comes later. Starting at the
    // present time avoids a jump between the two.
    ManualClock clock(std::chrono::system_clock::now());
    size_t logins = 0;
    bool intervalPassed = false;
    // The tag leaves right after the device took the login, and the other tag is there instead; the
    // first value written moves the clock past the login interval.
    tag->device = std::make_shared<nfcsim::TunnelDevice>(
        [&, inner = nfcsim::busTargetOf(link.bus)](uint8_t opCode, const nfcsim::Bytes& parameters) {
          // The counter goes up only for a login, because && skips the increment for other op
          // codes. The loss is set while the login is being handled, so this device still gets it
          // and the tag is gone at the next exchange.
          if (opCode == usb::QvOpCode::login && ++logins == c.swappedAtLogin) link.reader.loseTagAtTransceive(1, other);
          if (opCode == usb::QvOpCode::setData && !intervalPassed) {
            // The clock moves once. Without the flag each value written would push it on and call
            // for yet another login.
            intervalPassed = true;
            clock.advance(NfcQvBatchPropertyReader::kLoginInterval);
          }
          return inner(opCode, parameters);
        });
    link.reader.present(tag);
    auto device = link.connect();
    ASSERT_TRUE(device);
    const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
    const auto name = *device->deviceProfile()->getDevicePropertyByName("DeviceName");
    // Commands sent while connecting are left out, so the check further down looks at those of the
    // write alone.
    const size_t commandsBefore = tag->device->commands().size();

    ScopedClockOverride useClock(clock);
    auto written = runTask(link.services->writeConfiguration(
        std::nullopt, device, {{setPoint, NumberPropertyValue{1275}}, {name, StringPropertyValue{"Roof"}}}, {}, std::nullopt));
    ASSERT_TRUE(written.isError());
    EXPECT_TRUE(other->device->commands().empty()) << "the other device was sent " << other->device->commands().size();
    // After a value has gone out, the error must say that the write was partial and carry the tag
    // mismatch as its root cause. With nothing written, the mismatch is reported directly.
    if (c.somethingWritten) {
      ASSERT_TRUE(written.errorResponse()->is<NotAllValuesCouldBeWrittenToDeviceException>()) << written.errorResponse()->toString();
      EXPECT_THROW(std::rethrow_exception(written.errorResponse()->exception().rootCause()), NfcTagMismatchException);
    } else {
      EXPECT_TRUE(written.errorResponse()->is<NfcTagMismatchException>()) << written.errorResponse()->toString();
      for (size_t i = commandsBefore; i < tag->device->commands().size(); ++i)
        EXPECT_EQ(tag->device->commands()[i].at(0), usb::QvOpCode::login) << "no value was written";
    }
  }
}

TEST(NfcPoweredRead, LogsItsPerformanceMetricAndTellsTheOverlayTheChip) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[1], kImage, true));
  auto device = link.connect();
  ASSERT_TRUE(device);
  std::optional<DebugDeviceInfo> info;
  link.subscriptions.add(link.debugData->deviceInfoStream().listen([&info](const std::optional<DebugDeviceInfo>& i) { info = i; }));
  const auto properties = device->deviceProfile()->getQvProperties(PhysicalChannel::nfc);
  // Removes the lines logged while connecting, so that the one found below was written by this
  // read.
  link.metricLines->clear();
  auto read = runTask(link.services->readConfiguration(device, {}, properties));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  const auto lines = link.metricLines->texts();
  // rfind with position 0 tests for a prefix: it can match only at the start of the line. The
  // duration varies from run to run, so only the text around it is compared.
  const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Powered NFC Read took ", 0) == 0; });
  ASSERT_NE(line, lines.end()) << link.metricLines->all();
  EXPECT_NE(line->find(" ms for " + std::to_string(properties.size()) + " data point(s)"), std::string::npos) << *line;
  ASSERT_TRUE(info);
  EXPECT_EQ(info->chipType, DeviceChipType::ams);
  EXPECT_EQ(info->connectionType, ConnectionType::nfc);
}

// The device is unpowered, so the write goes to the tag's pages. The NAK is switched on after the
// read, and its code 7 must come back in the message as "EEPROM write error" and not be taken for
// success.
TEST(NfcFaults, ANakedPageWriteIsAFailedWrite) {
  NfcLink link;
  auto tag = link.makeTag(kChips[0], kImage, false);
  link.reader.present(tag);
  auto device = link.connect();
  ASSERT_TRUE(device);
  ASSERT_TRUE(runTask(link.services->readConfiguration(device, {}, tagMemoryProperties(*device->deviceProfile()))).isSuccess());
  std::dynamic_pointer_cast<nfcsim::NxpTag>(tag)->nakOnWrite = 0x07;
  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  auto written = runTask(link.services->writeConfiguration(std::nullopt, device, {{setPoint, NumberPropertyValue{9}}}, {}, std::nullopt));
  ASSERT_TRUE(written.isError());
  EXPECT_TRUE(written.errorResponse()->is<NfcProtocolException>()) << written.errorResponse()->toString();
  EXPECT_EQ(*written.errorResponse()->exception().message(), "NXP page write failed with: EEPROM write error");
}

TEST(NfcFaults, NoTagIsNoTagFoundAndAnUnknownChipIsUnsupported) {
  NfcLink link;
  auto none = runTask(link.services->connectToDevice());
  ASSERT_TRUE(none.isError());
  EXPECT_TRUE(none.errorResponse()->is<NfcNoTagFoundException>()) << none.errorResponse()->toString();
  // The simulated tag is an ordinary NXP one, so its id alone makes the chip unknown; the ids used
  // for NXP elsewhere in this file begin with 04 and not E0.
  link.reader.present(std::make_shared<nfcsim::NxpTag>("E0010203040506"));
  auto unknown = runTask(link.services->connectToDevice());
  ASSERT_TRUE(unknown.isError());
  EXPECT_TRUE(unknown.errorResponse()->is<UnsupportedNfcTagTypeException>()) << unknown.errorResponse()->toString();
}

// Two delayed answers and a slow device only lengthen the read. A disabled tunnel is different:
// connecting has to fail and must not fall back to the powerless gateway.
TEST(NfcFaults, DelayedAnswersAreFollowedAndALockedTunnelCannotConnect) {
  NfcLink link;
  auto tag = link.makeTag(kChips[0], kImage, true, {{"SetPoint", NumberPropertyValue{3}}});
  link.reader.present(tag);
  auto device = link.connect();
  ASSERT_TRUE(device);
  tag->device->delayedAnswers = 2;
  tag->device->latency = std::chrono::milliseconds(30);
  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  auto read = runTask(link.services->readConfiguration(device, {}, {setPoint}));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  EXPECT_EQ(valueOf(*read.successResponse(), "SetPoint"), DevicePropertyValue(NumberPropertyValue{3}));

  // The latency is taken back first, which leaves the disabled tunnel as the one thing that can
  // make the second connect fail.
  tag->device->latency = std::chrono::milliseconds(0);
  tag->device->tunnelEnabled = false;
  auto locked = runTask(link.services->connectToDevice());
  ASSERT_TRUE(locked.isError());
  EXPECT_TRUE(locked.errorResponse()->is<GeneralDeviceCommunicationException>()) << locked.errorResponse()->toString();
}

}  // namespace
}  // namespace halvex::nfc
