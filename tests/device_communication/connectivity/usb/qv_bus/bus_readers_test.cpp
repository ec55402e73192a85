/*
 * Checks how a device on the bus is identified: its category from the serial number, its type
 * text, the serial number itself and its data version. The readers send their requests through a
 * FakeQvBusClient, whose answer function plays the device, and the tests compare the decoded
 * result with the recorded requests. Choosing a category needs no bus; the category found then
 * reads the type, either from memory or as a fixed name.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "device_communication/connectivity/usb/kpl_device_categories.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "support/event_loop.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// Varies just the two fields from which the category is chosen and keeps the others constant.
SerialNumber serial(int family, int group7) { return SerialNumber(1, 23, 45, 1, 2345, family, group7, 12); }

struct CategoryCase {
  int family;
  int group7;
  std::optional<std::string> category;
};
class KplCategory : public testing::TestWithParam<CategoryCase> {};

TEST_P(KplCategory, IsChosenFromFamilyAndGroup7) {
  auto category = KplDeviceCategories::getCategory(serial(GetParam().family, GetParam().group7));
  ASSERT_EQ(category.has_value(), GetParam().category.has_value());
  if (category) {
    EXPECT_EQ(category->name, *GetParam().category);
  }
}
// Neighbouring rows mark the limits: family 0x28 matches with 158 but not with 159, and 0x03 with
// 145 but not with 146. Family 9 matches with 0 and 158 alike, while 0x19 gives nothing, so the
// whole family number counts and not just its low digit.
INSTANTIATE_TEST_SUITE_P(
    Table, KplCategory,
    testing::Values(CategoryCase{0x28, 158, "ddvProfileActuator"}, CategoryCase{0x28, 159, std::nullopt},
                    CategoryCase{0x08, 157, "variableAirVolume"}, CategoryCase{0x18, 160, "variableAirVolumeAlternate"},
                    CategoryCase{9, 0, "fixedTypeActuator"}, CategoryCase{9, 158, "fixedTypeActuator"},
                    CategoryCase{0x19, 158, std::nullopt}, CategoryCase{0x12, 154, "damperActuator"},
                    CategoryCase{0x02, 140, "damperActuator"}, CategoryCase{0x02, 87, "damperActuatorAlternate"},
                    CategoryCase{0x03, 145, "linearValveActuator"}, CategoryCase{0x03, 146, std::nullopt},
                    CategoryCase{0, 158, std::nullopt}, CategoryCase{0, 0, std::nullopt}));

TEST(KplDeviceCategories, ProfileNamesCompareExactly) {
  EXPECT_TRUE(KplDeviceCategories::isKplDeviceProfile("KCAT_1"));
  EXPECT_TRUE(KplDeviceCategories::isKplDeviceProfile("PROFILE_DDV_01_000001"));
  EXPECT_FALSE(KplDeviceCategories::isKplDeviceProfile("kcat_1"));
  EXPECT_FALSE(KplDeviceCategories::isKplDeviceProfile("KCAT_7"));
}

TEST(KplDeviceCategories, TypesAreReadFromMemoryOrKnownWithoutTraffic) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest& r) {
    Bytes text(r.params[2], 'A');
    // The pieces are joined before the text is cleaned: the leading space and the control byte
    // 0x01 are removed, but the space at the end of this piece stays, because ten more characters
    // follow it.
    if (r.params[1] == 0x30) text = {' ', 'K', 'X', 0x01, 'Y', ' '};  // first chunk of the alternate damper
    return QvResponse{text};
  };
  auto alternate = *KplDeviceCategories::getCategory(serial(2, 80));
  EXPECT_EQ(test::runTask(alternate.readDeviceType(client, AddressMode::qv_4, 3)).name, "KXY AAAAAAAAAA");
  ASSERT_EQ(client->calls.size(), 3u);  // 16 bytes: 6 + 6 + 4
  EXPECT_EQ(client->calls[0].request.params, (Bytes{0xFB, 0x30, 6}));
  // The third piece starts 12 bytes after 0xFB30, at 0xFB3C, and asks for just the 4 bytes that
  // are left of 16.
  EXPECT_EQ(client->calls[2].request.params, (Bytes{0xFB, 0x3C, 4}));
  EXPECT_EQ(client->calls[0].request.addressMode, AddressMode::qv_4);

  client->calls.clear();
  auto fixed = *KplDeviceCategories::getCategory(serial(9, 1));
  EXPECT_EQ(test::runTask(fixed.readDeviceType(client, AddressMode::qv_4, 3)).name, "KTR-Actuator");
  EXPECT_TRUE(client->calls.empty());
}

TEST(DatapoolDeviceTypeReader, LeavesOutBlocksAnsweredWithABusError) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest& r) -> QvResponse {
    if (r.operation.opCode == QvOpCode::getData) return {{'V', 'A', 'V', '-'}};
    // A QV error code for block 2 leaves out that block alone. The spaces and zeros of block 3 are
    // trimmed, so VAV- and Control remain.
    if (r.params[0] == 2) throw GeneralUsbDeviceCommunicationException::forQvErrorCode(17);
    if (r.params[0] == 1) return {{'C', 'o', 'n', 't', 'r', 'o', 'l'}};
    return {{' ', ' ', 0, 0, 0, 0, 0}};
  };
  EXPECT_EQ(test::runTask(DatapoolDeviceTypeReader().read(client, AddressMode::qv_1, 1)).name, "VAV-Control");
  ASSERT_EQ(client->calls.size(), 4u);
  // 0xC353 is 50003 with the high byte first. This request and the three blocks after it make up
  // the four calls, which can bring 4 + 3 * 7 = 25 characters.
  EXPECT_EQ(client->calls[0].request.params, (Bytes{0xC3, 0x53}));
  EXPECT_EQ(client->calls[3].attempts, 1);
}

TEST(DatapoolDeviceTypeReader, OtherFailuresEndTheRead) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest& r) -> QvResponse {
    // The same exception type, built from a text instead of a QV error code, must not be skipped:
    // the read ends at the first block, after two calls.
    if (r.operation.opCode == QvOpCode::getNextBlock) throw GeneralUsbDeviceCommunicationException("Failed with WIN32_ERROR 31");
    return {{'A', 'B', 'C', 'D'}};
  };
  EXPECT_THROW(test::runTask(DatapoolDeviceTypeReader().read(client, AddressMode::pp, 3)),
               GeneralUsbDeviceCommunicationException);
  EXPECT_EQ(client->calls.size(), 2u);
}

TEST(QvSerialNumberReader, ReadsSevenBytesAndRefusesOtherLengths) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  const auto expected = serial(0x28, 158);
  client->answer = [&](const QvRequest&) { return QvResponse{SerialNumberSerializer::serialize(expected)}; };
  auto read = test::runTask(QvSerialNumberReader(client).read(AddressMode::qv_7, 1));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.familyGroup(), 0x28);
  EXPECT_EQ(client->calls[0].request.operation.opCode, QvOpCode::getSeriesNo);
  EXPECT_EQ(client->calls[0].request.addressMode, AddressMode::qv_7);
  EXPECT_EQ(client->calls[0].attempts, 1);

  // Six bytes are one too few for a serial number. FAIL ends the test if the read returns without
  // throwing.
  client->answer = [](const QvRequest&) { return QvResponse{Bytes(6, 1)}; };
  try {
    test::runTask(QvSerialNumberReader(client).read());
    FAIL();
  } catch (const GeneralDeviceCommunicationException& e) {
    EXPECT_EQ(e.message(), std::optional<std::string>("Invalid serial number"));
  }
}

// Pool 50006 is sent as 0xC3 0x56, high byte first. In the profile name the first answer byte
// gives 07 and the other three give 001A2B. An answer of two bytes is refused, with its length in
// the message.
TEST(DatapoolDeviceVersionReader, ReadsPool50006) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  client->answer = [](const QvRequest&) { return QvResponse{{0x07, 0x00, 0x1A, 0x2B}}; };
  auto version = test::runTask(DatapoolDeviceVersionReader(client).read(AddressMode::qv_2));
  EXPECT_EQ(version.profileName(), "PROFILE_DDV_07_001A2B");
  EXPECT_EQ(client->calls[0].request.params, (Bytes{0xC3, 0x56}));
  client->answer = [](const QvRequest&) { return QvResponse{{0x07, 0x00}}; };
  try {
    test::runTask(DatapoolDeviceVersionReader(client).read(AddressMode::qv_2));
    FAIL();
  } catch (const GeneralDeviceCommunicationException& e) {
    EXPECT_EQ(e.message(), std::optional<std::string>("Device data version length is invalid: 2"));
  }
}

}  // namespace
}  // namespace halvex::usb
