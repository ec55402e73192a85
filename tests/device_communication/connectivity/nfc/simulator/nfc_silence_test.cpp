/*
 * Switches off a controller's NFC through a property write and checks the result on both sides of
 * the tunnel. PoweredVav puts a simulated controller on the bus, gives an NXP tag in front of it
 * an EEPROM image and presents that tag to the reader of an NfcLink; the test then connects, reads
 * and writes through the link. After a write it looks at the tag's silenced state and at the bytes
 * the bus device holds. The trigger value has to come last, because connecting fails afterwards.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/gateway/nfc_device_gateways.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/device/image/eeprom_data.h"
#include "nfc_fixture.h"
#include "nfc_simulator/nfc_silence.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using halvex::test::runTask;

constexpr const char* kVav = "PROFILE_DDV_02_000105";

// A powered VAV controller behind an NXP tag, as the demo reader holds it.
struct PoweredVav {
  explicit PoweredVav(test::NfcLink& link) {
    profile = test::deliveredProfile(kVav);
    const std::map<std::string, DevicePropertyValue> values{{"DeviceQvSerialNumber", SerialNumberPropertyValue{test::deviceSerial()}},
                                                            {"DeviceType", StringPropertyValue{"NFC VAV"}},
                                                            {"VolumeFlowMax", NumberPropertyValue{1200}},
                                                            {"NfcSilence", NumberPropertyValue{0}}};
    // The image gets two of the four values. VolumeFlowMax and NfcSilence are installed on the bus
    // device alone, so reading 1200 later shows that the answer came through the tunnel and not
    // from the tag's memory.
    PropertyToValueMap image;
    for (const char* name : {"DeviceQvSerialNumber", "DeviceType"}) image.set(*profile->getDevicePropertyByName(name), values.at(name));
    auto nxp = std::make_shared<nfcsim::NxpTag>("04D3E40A5B6C7E");
    // The 2 and 0x000105 repeat the digits in kVav. The test expects the gateway to report that
    // profile, so change them together.
    nxp->writeImage({2, 0x000105, DeviceConfigurationEepromParser::copyWith(EEPROMData(std::vector<uint8_t>(52, 0), 0), image).dataOfFirstBlock()});
    state = simulation::installProfileDevice(link.bus, 0x01, *profile, {test::deviceSerial(), "NFC VAV", values});
    nxp->device = std::make_shared<nfcsim::TunnelDevice>(nfcsim::busTargetOf(link.bus));
    nxp->device->nfcSilencingCommand = nfcsim::nfcSilencingCommandOf(*profile);
    // This struct and the reader share one tag object, so silenced() later tells what happened to
    // the tag in the field.
    tag = nxp;
    link.reader.present(tag);
  }
  DeviceProperty property(const char* name) const { return *profile->getDevicePropertyByName(name); }
  // Looks up the bytes stored under the opcode that reads NfcSilence, without going over NFC, so
  // it can be used once the tag is silent. The callback fills a local by reference and must have
  // run by the time withDeviceOf returns; at() throws if nothing is stored under that opcode.
  qvbus::Bytes silenceHeld(test::NfcLink& link) const {
    qvbus::Bytes held;
    link.bus.withDeviceOf(state->identity, [&](qvbus::Device&) { held = state->commandData.at(property("NfcSilence").readOperation->opCode); });
    return held;
  }

  DeviceProfilePtr profile;
  std::shared_ptr<simulation::ProfileDeviceState> state;
  std::shared_ptr<nfcsim::SimulatedTag> tag;
};

TEST(NfcSilence, TheCommandIsTheWriteOfTheTriggerValueAndOnlyProfilesWithATriggerHaveOne) {
  const auto command = nfcsim::nfcSilencingCommandOf(*test::deliveredProfile(kVav));
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, (nfcsim::Bytes{151, 165}));  // Set_Nfc_Silence with 165
  EXPECT_FALSE(nfcsim::nfcSilencingCommandOf(*test::deliveredProfile("PROFILE_DDV_04_0A01FF")));
}

// The powered controller is read through the tunnel; another value leaves its NFC on, the trigger
// value switches it off once written: the device holds it and the field finds no tag any more.
TEST(NfcSilence, ThePoweredVavControllerTakesTheTriggerAndItsTagAnswersNoPollAfterwards) {
  test::NfcLink link;
  PoweredVav vav(link);
  auto device = link.connect();
  ASSERT_TRUE(device);
  EXPECT_TRUE(std::dynamic_pointer_cast<PoweredNfcDeviceGateway>(device));
  EXPECT_EQ(device->deviceProfile()->name(), kVav);
  EXPECT_EQ(device->metadata()->serialNumber(), test::deviceSerial());
  EXPECT_EQ(device->metadata()->deviceType(), "NFC VAV");
  auto read = runTask(link.services->readConfiguration(device, {}, {vav.property("VolumeFlowMax"), vav.property("NfcSilence")}));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  EXPECT_EQ(read.successResponse()->getValue(vav.property("VolumeFlowMax")), DevicePropertyValue(NumberPropertyValue{1200}));

  auto other = runTask(link.services->writeConfiguration(std::nullopt, device, {{vav.property("NfcSilence"), NumberPropertyValue{1}}}, {},
                                                         std::nullopt));
  ASSERT_TRUE(other.isSuccess()) << other.errorResponse()->toString();
  EXPECT_FALSE(vav.tag->silenced());
  ASSERT_TRUE(link.connect()) << "a value other than the trigger switched NFC off";

  auto silenced = runTask(link.services->writeConfiguration(std::nullopt, device, {{vav.property("NfcSilence"), NumberPropertyValue{165}}},
                                                            {}, std::nullopt));
  ASSERT_TRUE(silenced.isSuccess()) << silenced.errorResponse()->toString();
  // Asked of the bus device itself: the trigger was stored there as the single byte 165, so the
  // tag did not just go quiet.
  EXPECT_EQ(vav.silenceHeld(link), (qvbus::Bytes{165}));
  EXPECT_TRUE(vav.tag->silenced());
  // Calls the service directly because the error type matters here: a silenced tag must look like
  // an empty field, not like a failed exchange.
  auto again = runTask(link.services->connectToDevice());
  ASSERT_TRUE(again.isError());
  EXPECT_TRUE(again.errorResponse()->is<NfcNoTagFoundException>()) << again.errorResponse()->toString();
}

}  // namespace
}  // namespace halvex::nfc
