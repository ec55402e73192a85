/*
 * Checks how a device's identity values turn into text and bytes and back, and which inputs are
 * refused. Serial numbers and firmware versions have both a text form and a byte form, so the
 * tests chain the two conversions to show that nothing is lost or, where a field is too wide,
 * which bits stay. Malformed text or a wrong byte count gives an empty optional, whereas
 * SerialNumber::fromString throws. Device versions and correlation ids are checked for their
 * formatted text and for being distinguishable.
 */
#include <gtest/gtest.h>

#include <set>

#include "domain/device/correlation_id.h"
#include "domain/device/device_version.h"
#include "domain/device/firmware_version.h"
#include "domain/device/serial_number.h"
#include "shared/exceptions/state_error.h"

namespace halvex {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SerialNumber, ParsesShortAndLongForms) {
  // The constructor takes the digits in groups: 12345 becomes 1, 23, 45 and 67890 becomes 6, 7890.
  // The short form names no family group and yields 0, while the long form carries it as its third
  // block. 1234-567890 has the right number of digits but its hyphen in the wrong place, so it is
  // refused.
  const std::tuple<const char*, std::optional<SerialNumber>> cases[] = {
      {"12345-67890-123-456", SerialNumber(1, 23, 45, 6, 7890, 0, 123, 456)},
      {"12345-67890-001-123-456", SerialNumber(1, 23, 45, 6, 7890, 1, 123, 456)},
      {"01234-05678-123-045", SerialNumber(0, 12, 34, 0, 5678, 0, 123, 45)},
      {"12345-67890-123", std::nullopt},
      {"12345-67890-123-456-789-000", std::nullopt},
      {"1234-567890-123-456", std::nullopt},
      {" 12345-67890-123-456", std::nullopt},
      {"\xD9\xA1" "2345-67890-123-456", std::nullopt},  // an Arabic-Indic digit is no digit here
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = SerialNumberStringParser::parse(text);
    EXPECT_EQ(parsed, expected) << text;
    // Equality ignores the family group, so a wrongly parsed one would slip through the comparison
    // above.
    if (parsed) {
      EXPECT_EQ(parsed->familyGroup(), expected->familyGroup()) << text;
    }
  }
  try {
    SerialNumber::fromString("nope");
    ADD_FAILURE();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "nope is not a valid serial number");
  }
}

TEST(SerialNumber, TextFormsAndFamily) {
  // 0x28 is 40, which appears as 040 in the long form only. Its low hex digit is the family
  // category, 8.
  const SerialNumber s(0, 12, 34, 0, 5678, 0x28, 123, 45);
  EXPECT_EQ(s.representation(), "01234-05678-123-045");
  EXPECT_EQ(s.representationLong(), "01234-05678-040-123-045");
  EXPECT_EQ(s.familyCategory(), 8);
  // Inner parts are padded with zeros too: 1, 2, 3 gives 10203 and 4, 5 gives 40005.
  EXPECT_EQ(SerialNumber(1, 2, 3, 4, 5, 0, 6, 7).representation(), "10203-40005-006-007");
  const auto unknown = SerialNumber::unknown().representation();
  EXPECT_EQ(unknown.substr(unknown.size() - 8), "-255-255");
  // Byte groups show their low 8 bits, so a three-digit group above 255 does not read back.
  EXPECT_EQ(SerialNumber::fromString("12345-67890-123-456").representation(), "12345-67890-123-200");
}

TEST(SerialNumber, FamilyGroupTakesNoPartInEquality) {
  const SerialNumber a(1, 23, 45, 6, 7890, 0, 123, 200);
  const SerialNumber b(1, 23, 45, 6, 7890, 9, 123, 200);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(a, SerialNumber(1, 23, 45, 6, 7890, 0, 123, 201));
  // Byte groups compare by their low 8 bits.
  EXPECT_EQ(a, SerialNumber(1, 23, 45, 6, 7890, 0, 123 + 256, 200));
  // The two family groups, 0 and 9, are absent from the short text, so the set keeps a single
  // entry.
  EXPECT_EQ(std::set<std::string>({a.representation(), b.representation()}).size(), 1u);
}

TEST(SerialNumberSerializer, SevenByteForm) {
  const auto s = SerialNumber::fromString("01234-05678-040-123-045");
  // 1234 is 0x04D2 and 5678 is 0x162E, each stored high byte first. The other three groups take
  // one byte each, which makes seven.
  EXPECT_EQ(SerialNumberSerializer::serialize(s), (Bytes{0x04, 0xD2, 0x16, 0x2E, 40, 123, 45}));
  const auto back = SerialNumberSerializer::deserialize(SerialNumberSerializer::serialize(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->representationLong(), "01234-05678-040-123-045");
  // A first block above 65535 keeps only its low 16 bits: 99999 & 0xFFFF = 34463.
  EXPECT_EQ(SerialNumberSerializer::serialize(SerialNumber::fromString("99999-00000-000-000")).at(0), 0x86);
  // One byte too few and one too many are both refused, even though the content is otherwise
  // harmless zeros.
  EXPECT_EQ(SerialNumberSerializer::deserialize(Bytes(6, 0)), std::nullopt);
  EXPECT_EQ(SerialNumberSerializer::deserialize(Bytes(8, 0)), std::nullopt);
}

TEST(DeviceVersion, NamesAndHexTexts) {
  const DeviceVersion v(7, 0x1A2B);
  // The profile name pads the two numbers to two and six upper-case hex digits; the hex texts are
  // lower case and unpadded.
  EXPECT_EQ(v.profileName(), "PROFILE_DDV_07_001A2B");
  EXPECT_EQ(v.headerVersionHex(), "0x7");
  EXPECT_EQ(v.dataVersionHex(), "0x1a2b");
  EXPECT_EQ(v.toString(), "DeviceVersion{headerVersion: 7, dataVersion: 1a2b}");
  EXPECT_EQ(DeviceVersion(0xAB, 0xFFFFFF).profileName(), "PROFILE_DDV_AB_FFFFFF");
  EXPECT_EQ(v, DeviceVersion(7, 0x1A2B));
  EXPECT_NE(v, DeviceVersion(7, 0x1A2C));
  EXPECT_NE(std::hash<DeviceVersion>{}(v), std::hash<DeviceVersion>{}(DeviceVersion(8, 0x1A2B)));
}

TEST(CorrelationId, EveryOneIsNew) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto id = CorrelationId::createRandom();
    EXPECT_EQ(id.value().rfind("CORVAN:", 0), 0u);
    EXPECT_EQ(id.value().size(), 7u + 36u);
    // After the 7 prefix characters, 8 + 1 + 4 + 1 = 14 characters of the UUID stand before its
    // version digit.
    EXPECT_EQ(id.value()[7 + 14], '4');  // version-4 UUID
    seen.insert(id.value());
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(FirmwareVersion, TextAndBytes) {
  // The version is picked out of a longer text, and the words around it are dropped.
  const auto v = FirmwareVersion::fromString("FW 1 V02.03-0004 build");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->toString(), "1 V02.03-0004");
  EXPECT_EQ(FirmwareVersion::fromString(std::nullopt), std::nullopt);
  // The parts after the V need two digits each, so a single 2 does not match.
  EXPECT_EQ(FirmwareVersion::fromString("1 V2.03-0004"), std::nullopt);
  EXPECT_EQ(FirmwareVersionSerializer::serialize(FirmwareVersion{255, 99, 0, 65535}), (Bytes{255, 99, 0, 0xFF, 0xFF}));
  EXPECT_EQ(FirmwareVersionSerializer::deserialize({1, 2, 3, 0x01, 0x00}), (FirmwareVersion{1, 2, 3, 256}));
  // Each middle part has just two decimal digits in the text form, so a byte of 100 has no valid
  // text and is refused.
  EXPECT_EQ(FirmwareVersionSerializer::deserialize({1, 2, 100, 0, 0}), std::nullopt);
  EXPECT_EQ(FirmwareVersionSerializer::deserialize({1, 2, 3, 0}), std::nullopt);
}

// Every version the five bytes can hold is written as text and read back unchanged; text that
// asks for more than the bytes hold is refused rather than cut.
TEST(FirmwareVersion, TextRoundTripsEveryValueTheBytesHold) {
  // The last two bytes cover 0, 9999, 10000, 12345 and 65535. Between 9999 and 10000 the text
  // grows from four digits to five, where a fixed-width pattern would fail.
  for (const Bytes& bytes : {Bytes{0, 0, 0, 0, 0}, Bytes{1, 2, 3, 0x27, 0x0F}, Bytes{1, 2, 3, 0x27, 0x10},
                             Bytes{7, 10, 20, 0x30, 0x39}, Bytes{255, 99, 99, 0xFF, 0xFF}}) {
    const auto version = FirmwareVersionSerializer::deserialize(bytes);
    ASSERT_TRUE(version);
    const auto reread = FirmwareVersion::fromString(version->toString());
    ASSERT_TRUE(reread) << version->toString();
    EXPECT_EQ(*reread, *version) << version->toString();
    EXPECT_EQ(FirmwareVersionSerializer::serialize(*reread), bytes);
  }
  EXPECT_EQ(FirmwareVersion::fromString("7 V10.20-12345")->cccc, 12345);
  // Each text contains a shorter run that would fit, such as 6553 in 65536 or 234 in 1234, so a
  // search that accepts part of a number would wrongly succeed here.
  for (const char* refused : {"1 V02.03-65536", "256 V02.03-0004", "1 V02.03-123456", "1234 V02.03-0004"})
    EXPECT_EQ(FirmwareVersion::fromString(refused), std::nullopt) << refused;
}

}  // namespace
}  // namespace halvex
