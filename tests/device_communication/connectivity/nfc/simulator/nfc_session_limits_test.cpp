// How long a tag session may go on: the reconnect rounds of a connect are bounded, and a user's
// cancellation ends a session at the next lost tag, during a connect as during a powered read.
#include <gtest/gtest.h>

#include <algorithm>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "nfc_fixture.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using halvex::test::runTask;
using test::kChips;
using test::NfcLink;

// Matches the serial number and type that makeTag gives the powered bus device, so memory and bus
// agree on who the device is.
const std::map<std::string, DevicePropertyValue> kImage{
    {"DeviceQvSerialNumber", SerialNumberPropertyValue{test::deviceSerial()}},
    {"DeviceType", StringPropertyValue{test::kDeviceType}},
};

long countOf(const std::vector<ConnectionState>& states, ConnectionState state) {
  return std::count(states.begin(), states.end(), state);
}

long pollsOf(const nfcsim::SimulatedNfcReader& reader) {
  const auto& calls = reader.calls();
  return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.method == "poll"; });
}

// The user cancels when the link reports the n-th lost connection.
void cancelAtLoss(NfcLink& link, int n) {
  // The counter is shared because the listener outlives this function. Other states leave it
  // alone, and the test for equality sets the status just once: with n = 2 the first loss passes
  // and the second cancels. The link is held by reference, which works as it owns the
  // subscription.
  auto losses = std::make_shared<int>(0);
  link.subscriptions.add(link.connectionState->connectionStateStream().listen([&link, losses, n](const ConnectionState& state) {
    if (state == ConnectionState::connectionLost && ++*losses == n) link.operationStatus->status = OperationStatus::cancelled;
  }));
}

TEST(NfcSessionLimits, ATagThatKeepsSlippingAwayEndsTheConnectAfterTenReconnectRounds) {
  for (const auto& chip : kChips) {
    SCOPED_TRACE(chip.name);
    NfcLink link;
    link.reader.present(link.makeTag(chip, kImage, true));
    // The tag is found by a poll and then lost again, so each round looks hopeful and the connect
    // would go on without a limit of its own.
    link.reader.slipsAfterEveryPoll = true;
    auto connected = runTask(link.services->connectToDevice());
    ASSERT_TRUE(connected.isError());
    EXPECT_TRUE(connected.errorResponse()->is<NfcTagLostException>()) << connected.errorResponse()->toString();
    // The number of losses reported equals the limit, and so does the number of reconnects: the
    // last failure ends the connect without another pair of states.
    EXPECT_EQ(countOf(link.states, ConnectionState::connectionLost), NfcDeviceConnectorImpl::kMaxReconnectRounds);
    EXPECT_EQ(countOf(link.states, ConnectionState::reconnected), NfcDeviceConnectorImpl::kMaxReconnectRounds);
    // The drivers' own silent reconnects come on top, but the polls stay bounded.
    EXPECT_LE(pollsOf(link.reader), 1 + 3 * (NfcDeviceConnectorImpl::kMaxReconnectRounds + 1));
  }
}

TEST(NfcSessionLimits, ACancelledConnectStopsAtTheNextLostTag) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[0], kImage, true));
  link.reader.slipsAfterEveryPoll = true;
  cancelAtLoss(link, 2);
  auto connected = runTask(link.services->connectToDevice());
  ASSERT_TRUE(connected.isError());
  // The same slipping tag gives a lost-tag error in the test above; here the cancellation must win
  // over it.
  EXPECT_TRUE(connected.errorResponse()->is<usb::UserCanceledCommunicationException>()) << connected.errorResponse()->toString();
  EXPECT_EQ(countOf(link.states, ConnectionState::connectionLost), 2);
  // No poll after the round in which the user cancelled.
  EXPECT_LE(pollsOf(link.reader), 1 + 3 * 2);
}

TEST(NfcSessionLimits, ACancelledPoweredReadStopsAtTheNextLostTagAndPublishesNothing) {
  NfcLink link;
  link.reader.present(link.makeTag(kChips[0], kImage, true, {{"SetPoint", NumberPropertyValue{6125}}}));
  auto device = link.connect();
  ASSERT_TRUE(device);
  const auto properties = device->deviceProfile()->getQvProperties(PhysicalChannel::nfc);
  ASSERT_GT(properties.size(), 3u);
  // Drops the states of the connect, so the counts below belong to the read alone.
  link.states.clear();
  cancelAtLoss(link, 1);
  // Armed after the connect, so that the loss falls into the read, when some values may already
  // have been fetched.
  link.reader.loseTagAtTransceive(20);
  const auto pollsBefore = pollsOf(link.reader);
  auto read = runTask(link.services->readConfiguration(device, {}, properties));
  ASSERT_TRUE(read.isError());
  EXPECT_TRUE(read.errorResponse()->is<usb::UserCanceledCommunicationException>()) << read.errorResponse()->toString();
  EXPECT_TRUE(link.deviceData->published.empty());
  // Cancelling does not stop the reconnect under way: the tag is found again with one poll, and
  // then the read ends with the cancellation. Nothing of the partial result is published.
  EXPECT_EQ(countOf(link.states, ConnectionState::reconnected), 1);
  EXPECT_EQ(pollsOf(link.reader), pollsBefore + 1);
}

TEST(NfcSessionLimits, ACancelledPoweredWriteStopsBeforeTheNextValue) {
  NfcLink link;
  auto tag = link.makeTag(kChips[0], kImage, true, {{"SetPoint", NumberPropertyValue{6125}}});
  link.reader.present(tag);
  auto device = link.connect();
  ASSERT_TRUE(device);
  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  const auto name = *device->deviceProfile()->getDevicePropertyByName("DeviceName");
  // Registered after the connect, so the first loss counted is the one during the write.
  cancelAtLoss(link, 1);
  link.reader.loseTagAtTransceive(1);
  // Two values are written, so there is still one to come when the tag is lost, and the write has
  // a point at which to stop.
  auto written = runTask(link.services->writeConfiguration(
      std::nullopt, device, {{setPoint, NumberPropertyValue{1275}}, {name, StringPropertyValue{"Roof"}}}, {}, std::nullopt));
  ASSERT_TRUE(written.isError());
  EXPECT_TRUE(written.errorResponse()->is<usb::UserCanceledCommunicationException>()) << written.errorResponse()->toString();
  // The device kept its values.
  link.operationStatus->status = OperationStatus::started;
  // The status had to go back to started, or the old cancellation would still stand. The listener
  // does not cancel again, as its counter has already passed 1.
  auto again = link.connect();
  ASSERT_TRUE(again);
  auto read = runTask(link.services->readConfiguration(again, {}, {setPoint}));
  ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
  // The tag image was made without a SetPoint, so 6125 is the bus device's value, and the 1275 of
  // the cancelled write did not reach it.
  EXPECT_EQ(read.successResponse()->propertyToValue().get(setPoint), DevicePropertyValue(NumberPropertyValue{6125}));
}

}  // namespace
}  // namespace halvex::nfc
