/*
 * Follows an angle correction curve from its XML file to the words written into device memory. The
 * parsing tests check which files yield a curve and, through loadAngleCorrectionCurveFile, which
 * reason a refused one gives. The fixture then runs AngleCorrectionServicesImpl over a serial
 * client against a simulated device whose state records logins and pokes; the cancel test uses a
 * fake client instead. Tests and service share an OperationStatusTracker, and a write ends in an
 * error once its status is cancelled.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_serial_channel_link.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"
#include "application/manufacturing_tool/angle_correction_curve_loader.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"
#include "../fake_qv_bus_client.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;
using manufacturing::AngleCorrectionCurve;
using manufacturing::CurvePoint;

// Point i gets position i * 500, gain i - 1 and offset -i, so mixed-up fields or points show. The
// blanks, the CDATA and the Group around odd points vary the form without changing a value.
// extraPoint goes in after the generated points.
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
  // For i = 3 this is 3 * 500, 3 - 1 and -3, read from a point inside a Group. Knickpunkt must be
  // in the file but is not among the four values compared.
  EXPECT_EQ(curve->points[3], (CurvePoint{1500, 1.25, 2, -3}));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(curveXml(21)));
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(curveXml(23)));
  // 21 generated points and this one make 22, so the count is right and the refusal is due to the
  // missing Knickpunkt.
  std::string noKnick = curveXml(21, "<CurvePoint><RelPosition>1</RelPosition><FactorF>1</FactorF><Gain>1</Gain>"
                                     "<Offset>1</Offset></CurvePoint>");
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(noKnick));
  std::string comma = curveXml(22);
  comma.replace(comma.find("1.25"), 4, "1,25");
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(comma));
  std::string word = curveXml(22);
  // 13 is the length of the searched text including its 0, so the digit itself is replaced by the
  // x.
  word.replace(word.find("<Knickpunkt>0"), 13, "<Knickpunkt>x");
  EXPECT_FALSE(manufacturing::AngleCorrectionCurveFactory::fromXml(word));
  // The curve behind the declaration is a valid one, so the DOCTYPE alone gets the text refused.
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
  // A word is the low 16 bits with the high byte first: 10000 is 39 * 256 + 16, -1 appears in
  // two's complement, and 0x12345 loses its leading 1.
  EXPECT_EQ(manufacturing::curveWord(-1), (Bytes{255, 255}));
  EXPECT_EQ(manufacturing::curveWord(10000), (Bytes{39, 16}));
  EXPECT_EQ(manufacturing::curveWord(0x12345), (Bytes{0x23, 0x45}));
}

// A curve file with point k (from 1) on line k + 2, as the maker's files are laid out.
std::string linedCurve(int points) {
  // Positions are i * 476, so point 10 has 4284 and point 22 has 9996. The refusal cases search
  // for these numbers as text, so a different step means changing them too.
  std::string xml = "<?xml version=\"1.0\"?>\n<Curve>";
  for (int i = 0; i < points; ++i)
    xml += "\n  <CurvePoint><RelPosition>" + std::to_string(i * 476) + "</RelPosition><FactorF>1.5</FactorF><Gain>4096</Gain>"
           "<Offset>0</Offset><Knickpunkt>" + std::to_string(i) + "</Knickpunkt></CurvePoint>";
  return xml + "\n</Curve>\n";
}
// occurrence counts from 0, so 4 picks the fifth match. Text that is not found throws, which keeps
// a case from quietly testing an unchanged file.
std::string replaced(std::string text, const std::string& from, const std::string& to, size_t occurrence = 0) {
  size_t at = text.find(from);
  for (size_t i = 0; i < occurrence && at != std::string::npos; ++i) at = text.find(from, at + 1);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

struct RefusedCurve {
  const char* name;
  std::optional<std::string> text;  // none: the file is not there
  std::string why;
};

// A refused curve file says why: the point, its line and the value, or the rule the file breaks.
TEST(AngleCorrectionCurveFile, ARefusedFileSaysWhy) {
  const std::string good = linedCurve(22);
  const std::vector<RefusedCurve> cases{
      {"missing file", std::nullopt, "The file could not be read."},
      {"too large", good + std::string(manufacturing::AngleCorrectionCurveFactory::kMaxFileSize, ' '),
       "The file is larger than 256 KB."},
      {"not XML", replaced(good, "</Gain>", "</Gian>", 4), "The file is not well-formed XML (line 7)."},
      {"empty", "", "The file is not well-formed XML (line 1)."},
      {"document type", "<!DOCTYPE Curve>\n" + good,
       "The file declares a document type (DOCTYPE); a curve file must not."},
      {"21 points", linedCurve(21), "The file holds 21 curve points; a curve has exactly 22."},
      {"23 points", linedCurve(23), "The file holds 23 curve points; a curve has exactly 22."},
      {"no points", "<Curve/>", "The file holds 0 curve points; a curve has exactly 22."},
      {"point without Knickpunkt", replaced(good, "<Knickpunkt>7</Knickpunkt>", ""),
       "Curve point 8 (line 10) has no Knickpunkt element."},
      {"point without RelPosition", replaced(good, "<RelPosition>0</RelPosition>", ""),
       "Curve point 1 (line 3) has no RelPosition element."},
      {"decimal comma", replaced(good, "1.5", "1,5", 2),
       "FactorF \"1,5\" of curve point 3 (line 5) is not a number (decimals take a point, not a comma)."},
      {"fraction where a whole number goes", replaced(good, "<Gain>4096<", "<Gain>40.96<", 21),
       "Gain \"40.96\" of curve point 22 (line 24) is not a whole number."},
      {"word in Knickpunkt", replaced(good, "<Knickpunkt>0<", "<Knickpunkt>x<"),
       "Knickpunkt \"x\" of curve point 1 (line 3) is not a whole number."},
      {"long value shortened", replaced(good, "<Offset>0<", "<Offset>" + std::string(40, '9') + "<", 5),
       "Offset \"999999999999999999999999...\" of curve point 6 (line 8) is not a whole number."},
      // The device looks positions up in a rising table: one that falls or stands still is broken,
      // the 22nd point too, although it is never written.
      {"falling position", replaced(good, "<RelPosition>4284<", "<RelPosition>1200<"),
       "RelPosition 1200 of curve point 10 (line 12) is not above the 3808 of the point before: the positions of a curve rise."},
      {"repeated position", replaced(good, "<RelPosition>1904<", "<RelPosition>1428<"),
       "RelPosition 1428 of curve point 5 (line 7) is not above the 1428 of the point before: the positions of a curve rise."},
      {"last point falls", replaced(good, "<RelPosition>9996<", "<RelPosition>-1<"),
       "RelPosition -1 of curve point 22 (line 24) is not above the 9520 of the point before: the positions of a curve rise."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryFileServices files;
    // No text leaves the file out, whereas an empty string is a file without content; the two must
    // give different reasons.
    if (c.text) files.files["/curves/unit.hptltf"] = *c.text;
    auto result = test::runTask(manufacturing::loadAngleCorrectionCurveFile(files, "/curves/unit.hptltf"));
    ASSERT_FALSE(result.isSuccess());
    // This is a raw pointer into result, so result has to stay alive while refused and what is
    // derived from it are in use.
    const files::FileException* refused = result.errorResponse()->get();
    EXPECT_TRUE(dynamic_cast<const files::FileInvalidException*>(refused)) << "callers still see an invalid file";
    // The detailed reason is taken from the same exception object that older handling sees as a
    // plain FileInvalidException, so both views must hold at once.
    const manufacturing::CurveFileProblem* problem = manufacturing::curveFileProblem(refused);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text(), c.why);
  }
  // The unchanged file is accepted, which ties the refusals of its altered copies to the
  // alterations.
  test::MemoryFileServices files;
  files.files["/curves/unit.hptltf"] = good;
  auto accepted = test::runTask(manufacturing::loadAngleCorrectionCurveFile(files, "/curves/unit.hptltf"));
  ASSERT_TRUE(accepted.isSuccess());
  EXPECT_EQ(accepted.successResponse()->curve.points.size(), 22u);
}

// The values differ by point and field, so a recorded poke shows where it came from: 2100 is the
// position of point 21, -1 the gain of point 1 and 1021 the offset of point 21.
AngleCorrectionCurve testCurve() {
  AngleCorrectionCurve curve;
  for (int k = 1; k <= 22; ++k) curve.points.push_back(CurvePoint{k * 100, 1.0, -k, 1000 + k});
  return curve;
}

class AngleCorrectionOnSimulator : public ::testing::Test {
protected:
  // The device joins the bus first, and runTask drives the asynchronous open to its end before the
  // client is built on the channel. The status is set to started here, so a test that wants a
  // cancelled write has to change it.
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
  // Members are initialised in declaration order, so tracker has to stay above services, whose
  // constructor receives it.
  std::shared_ptr<OperationStatusTracker> tracker = std::make_shared<OperationStatusTracker>();
  AngleCorrectionServicesImpl services{tracker};
};

TEST_F(AngleCorrectionOnSimulator, SupportIsTheVersionWordInMemory) {
  // 0x2000 and 0x2001 are the accepted words; 0x1FFF and 0x2002 probe the edges on either side.
  for (auto [word, supported] : std::vector<std::pair<int, bool>>{{0x2000, true}, {0x2001, true}, {0x2002, false},
                                                                   {0x0000, false}, {0x1FFF, false}}) {
    // The word lies at 0xFA14 with the high byte first, so 0x2001 is stored as 0x20, 0x01. The
    // init-capture is there because C++17 does not let a lambda capture a structured binding by
    // name.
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
  // 21 positions come first, then a gain and an offset for each of 21 points: 21 + 2 * 21 = 63. A
  // poke is two address bytes followed by two value bytes. factorF is not sent.
  ASSERT_EQ(state->pokes.size(), 63u);
  EXPECT_EQ(state->pokes[0], (Bytes{0xFB, 0x28, 0, 100}));
  // Positions are 2 bytes apart, so point 21 lies at 0xFB28 + 20 * 2 = 0xFB50.
  EXPECT_EQ(state->pokes[20], (Bytes{0xFB, 0x50, 0x08, 0x34}));  // 2100
  EXPECT_EQ(state->pokes[21], (Bytes{0xFC, 0x8E, 0xFF, 0xFF}));  // gain -1
  EXPECT_EQ(state->pokes[22], (Bytes{0xFC, 0x90, 0x03, 0xE9}));  // offset 1001
  // Gain and offset pairs are 4 bytes apart, so this offset lies at 0xFC8E + 20 * 4 + 2 = 0xFCE0.
  EXPECT_EQ(state->pokes[62], (Bytes{0xFC, 0xE0, 0x03, 0xFD}));  // offset 1021 of point 21
  // The 22nd point never reaches the device.
  for (const auto& poke : state->pokes) EXPECT_LT(poke[0] * 256 + poke[1], 0xFCE2);
}

TEST_F(AngleCorrectionOnSimulator, AFailingDeviceEndsTheWrite) {
  bus.injectFault(busCode(AddressMode::qv_2), qvbus::Fault::silent(), -1);
  auto result = test::runTask(services.write(testCurve(), BusTarget{client, AddressMode::qv_2}));
  ASSERT_TRUE(result.isError());
  // The login is the first request. It gets no answer, so the write ends with an error before the
  // first poke.
  EXPECT_TRUE(state->pokes.empty());
}

TEST(AngleCorrectionCancel, CancelIsSeenBetweenPointsAndAfterTheLastValue) {
  struct Case {
    size_t cancelAfterRequests;  // the login is request 1
    size_t sent;
  };
  // The counts stand for a cancel before the login, after 4 positions, after the first gain and
  // offset pair (1 + 21 + 2 = 24), and after the last of the 1 + 63 requests. In the last case the
  // whole curve has been sent and the result is still the cancel error.
  for (auto c : {Case{0, 0}, Case{5, 5}, Case{1 + 21 + 2, 1 + 21 + 2}, Case{64, 64}}) {
    auto tracker = std::make_shared<OperationStatusTracker>();
    // The answer callback runs once a request has been made, so a cancel before the first request
    // has to be set up here.
    tracker->status = c.cancelAfterRequests == 0 ? OperationStatus::cancelled : OperationStatus::started;
    auto fake = std::make_shared<test::FakeQvBusClient>();
    fake->answer = [&](const QvRequest&) {
      // The fake has already recorded the current request when it asks for an answer. With 5, the
      // status changes during the fifth request and no sixth one may follow.
      if (fake->calls.size() == c.cancelAfterRequests) tracker->status = OperationStatus::cancelled;
      return QvResponse{};
    };
    AngleCorrectionServicesImpl services(tracker);
    auto result = test::runTask(services.write(testCurve(), BusTarget{fake, AddressMode::qv_1}));
    ASSERT_TRUE(result.isError()) << c.cancelAfterRequests;
    EXPECT_TRUE(result.errorResponse()->is<UserCanceledCommunicationException>());
    EXPECT_EQ(fake->calls.size(), c.sent) << c.cancelAfterRequests;
    // The case cancelled from the start has no requests to look at. In the others the first one is
    // the login, which must be marked confidential.
    if (!fake->calls.empty()) {
      EXPECT_TRUE(fake->calls[0].request.confidential);
    }
  }
}

}  // namespace
}  // namespace halvex::usb
