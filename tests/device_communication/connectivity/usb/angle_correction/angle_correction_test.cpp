#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_serial_channel_link.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"
#include "support/event_loop.h"
#include "../fake_qv_bus_client.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;
using manufacturing::AngleCorrectionCurve;
using manufacturing::CurvePoint;

std::string curveXml(int points, const std::string& extraPoint = "") {
  std::string xml = "<Curve><Points>";
  for (int i = 0; i < points; ++i) {
    // Points nested at another depth count as well.
    std::string point = "<CurvePoint><RelPosition> " + std::to_string(i * 500) + " </RelPosition><FactorF>1.25</FactorF>"
                        "<Gain>" + std::to_string(i - 1) + "</Gain><Offset><![CDATA[" + std::to_string(-i) +
                        "]]></Offset><Knickpunkt>" + std::to_string(i) + "</Knickpunkt></CurvePoint>";
    xml += i % 2 ? "<Group>" + point + "</Group>" : point;
  }
  return xml + extraPoint + "</Points></Curve>";
}

TEST(AngleCorrectionCurveFile, OnlyTwentyTwoCompletePointsMakeACurve) {
  auto curve = manufacturing::AngleCorrectionCurveFactory::fromXml(curveXml(22));
  ASSERT_TRUE(curve);
  ASSERT_EQ(curve->points.size(), 22u);
  EXPECT_EQ(curve->points[3], (CurvePoint{1500, 1.25, 2, -3}));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(curveXml(21)));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(curveXml(23)));
  std::string noKnick = curveXml(21, "<CurvePoint><RelPosition>1</RelPosition><FactorF>1</FactorF><Gain>1</Gain>"
                                     "<Offset>1</Offset></CurvePoint>");
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(noKnick));
  std::string comma = curveXml(22);
  comma.replace(comma.find("1.25"), 4, "1,25");
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(comma));
  std::string word = curveXml(22);
  word.replace(word.find("<Knickpunkt>0"), 13, "<Knickpunkt>x");
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(word));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml("<!DOCTYPE c [<!ENTITY e \"1\">]>" + curveXml(22)));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml("<Curve>"));
  // Long numbers are scanned, not matched by a recursive pattern: too large is no number, a long
  // fraction is one.
  const std::string digits(30'000, '3');
  std::string huge = curveXml(22);
  huge.replace(huge.find("1.25"), 4, digits);
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(huge));
  std::string fraction = curveXml(22);
  fraction.replace(fraction.find("1.25"), 4, "0." + digits);
  ASSERT_TRUE(manufacturing::AngleCorrectionCurveFactory::fromXml(fraction));
  EXPECT_NEAR(manufacturing::AngleCorrectionCurveFactory::fromXml(fraction)->points[0].factorF, 1.0 / 3, 1e-9);
  // Whitespace after the document fills it to the size limit; one byte more is refused unread.
  std::string atLimit = curveXml(22);
  atLimit.resize(manufacturing::AngleCorrectionCurveFactory::kMaxFileSize, ' ');
  EXPECT_TRUE(manufacturing::AngleCorrectionCurveFactory::fromXml(atLimit));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(atLimit + " "));
  EXPECT_EQ(manufacturing::curveWord(-1), (Bytes{255, 255}));
  EXPECT_EQ(manufacturing::curveWord(10000), (Bytes{39, 16}));
  EXPECT_EQ(manufacturing::curveWord(0x12345), (Bytes{0x23, 0x45}));
}

AngleCorrectionCurve testCurve() {
  AngleCorrectionCurve curve;
  for (int k = 1; k <= 22; ++k) curve.points.push_back(CurvePoint{k * 100, 1.0, -k, 1000 + k});
  return curve;
}

class AngleCorrectionOnSimulator : public ::testing::Test {
protected:
  void SetUp() override {
    auto& device = bus.addDevice(busCode(AddressMode::qv_2));
    auto login = QvLoginValue::configured();
    state = qvbus::makeStandardDevice(device, {1, 2, 3, 4, 5, 6, 7}, "VAVC24-MOD", login);
    state->loginRequired = true;
    wrapper = std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
    test::runTask(wrapper->open(BaudRate::cbr_38400));
    client = YknWiredQvBusClient::create(std::make_shared<YknSerialChannelLink>(wrapper));
    tracker->status = OperationStatus::started;
  }
  void TearDown() override { test::runTask(wrapper->close()); }

  qvbus::Simulator bus;
  std::shared_ptr<qvbus::StandardDeviceState> state;
  std::shared_ptr<YknSerialChannelWrapper> wrapper;
  std::shared_ptr<YknWiredQvBusClient> client;
  std::shared_ptr<OperationStatusTracker> tracker = std::make_shared<OperationStatusTracker>();
  AngleCorrectionServicesImpl services{tracker};
};

TEST_F(AngleCorrectionOnSimulator, SupportIsTheVersionWordInMemory) {
  for (auto [word, supported] : std::vector<std::pair<int, bool>>{{0x2000, true}, {0x2001, true}, {0x2002, false},
                                                                   {0x0000, false}, {0x1FFF, false}}) {
    bus.withDevice(busCode(AddressMode::qv_2), [word = word](qvbus::Device& d) {
      d.memory[0xFA14] = static_cast<uint8_t>(word >> 8);
      d.memory[0xFA15] = static_cast<uint8_t>(word & 0xFF);
    });
    auto result = test::runTask(services.doesDeviceSupportAngleCorrection(BusTarget{client, AddressMode::qv_2}));
    ASSERT_TRUE(result.isSuccess()) << word;
    EXPECT_EQ(*result.successResponse(), supported) << word;
  }
}

TEST_F(AngleCorrectionOnSimulator, ACurveIsOneLoginAndSixtyThreePokesOfBigEndianWords) {
  auto result = test::runTask(services.write(testCurve(), BusTarget{client, AddressMode::qv_2}));
  ASSERT_TRUE(result.isSuccess()) << result.errorResponse()->toString();
  EXPECT_TRUE(result.successResponse()->empty());
  auto login = QvLoginValue::configured();
  ASSERT_EQ(state->logins.size(), 1u);
  EXPECT_EQ(state->logins[0], Bytes(login.begin(), login.end()));
  ASSERT_EQ(state->pokes.size(), 63u);
  EXPECT_EQ(state->pokes[0], (Bytes{0xFB, 0x28, 0, 100}));
  EXPECT_EQ(state->pokes[20], (Bytes{0xFB, 0x50, 0x08, 0x34}));  // 2100
  EXPECT_EQ(state->pokes[21], (Bytes{0xFC, 0x8E, 0xFF, 0xFF}));  // gain -1
  EXPECT_EQ(state->pokes[22], (Bytes{0xFC, 0x90, 0x03, 0xE9}));  // offset 1001
  EXPECT_EQ(state->pokes[62], (Bytes{0xFC, 0xE0, 0x03, 0xFD}));  // offset 1021 of point 21
  // The 22nd point never reaches the device.
  for (const auto& poke : state->pokes) EXPECT_LT(poke[0] * 256 + poke[1], 0xFCE2);
}

TEST_F(AngleCorrectionOnSimulator, AFailingDeviceEndsTheWrite) {
  bus.injectFault(busCode(AddressMode::qv_2), qvbus::Fault::silent(), -1);
  auto result = test::runTask(services.write(testCurve(), BusTarget{client, AddressMode::qv_2}));
  ASSERT_TRUE(result.isError());
  EXPECT_TRUE(state->pokes.empty());
}

TEST(AngleCorrectionCancel, CancelIsSeenBetweenPointsAndAfterTheLastValue) {
  struct Case {
    size_t cancelAfterRequests;  // the login is request 1
    size_t sent;
  };
  for (auto c : {Case{0, 0}, Case{5, 5}, Case{1 + 21 + 2, 1 + 21 + 2}, Case{64, 64}}) {
    auto tracker = std::make_shared<OperationStatusTracker>();
    tracker->status = c.cancelAfterRequests == 0 ? OperationStatus::cancelled : OperationStatus::started;
    auto fake = std::make_shared<test::FakeQvBusClient>();
    fake->answer = [&](const QvRequest&) {
      if (fake->calls.size() == c.cancelAfterRequests) tracker->status = OperationStatus::cancelled;
      return QvResponse{};
    };
    AngleCorrectionServicesImpl services(tracker);
    auto result = test::runTask(services.write(testCurve(), BusTarget{fake, AddressMode::qv_1}));
    ASSERT_TRUE(result.isError()) << c.cancelAfterRequests;
    EXPECT_TRUE(result.errorResponse()->is<UserCanceledCommunicationException>());
    EXPECT_EQ(fake->calls.size(), c.sent) << c.cancelAfterRequests;
    if (!fake->calls.empty()) {
      EXPECT_TRUE(fake->calls[0].request.confidential);
    }
  }
}

}  // namespace
}  // namespace halvex::usb
