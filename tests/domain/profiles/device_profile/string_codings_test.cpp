/*
 * Checks the codings that turn the text of a string property into bytes and back. Each table row
 * carries its own coding object, so one loop covers all codings through their common interface.
 * Three outcomes are told apart: a result, nullopt for input that a coding refuses, and an
 * exception for characters or bytes that the text codings cannot convert. The last test covers how
 * a coding is chosen from the datapoint format and the restriction.
 */
#include "domain/profiles/device_profile/string_property_encoder_decoder.h"

#include <gtest/gtest.h>

#include "domain/device/device_property_serialization_exception.h"
#include "domain/profiles/device_profile/datapoint_format.h"

namespace halvex {
namespace {

using Bytes = std::vector<uint8_t>;

// The length is the number of bytes available, and fill decides whether a shorter result is padded
// up to it.
struct EncodeCase {
  StringCodingPtr coding;
  std::string text;
  int64_t length;
  bool fill;
  std::optional<Bytes> expected;
};

TEST(StringCodings, Encode) {
  // Both text codings cut what is too long, but Latin-1 pads with blanks and UTF-8 with zero
  // bytes. UTF-8 cuts between characters: "a\xC3\xA9" in 2 bytes keeps just 0x61, and the free
  // byte is then filled or left out.
  const auto latin1 = Latin1EncoderDecoder::instance();
  const auto utf8 = Utf8EncoderDecoder::instance();
  // Hex text is padded on the left, like a number, and can be shortened only by dropping leading
  // zero bytes.
  const auto hex = std::make_shared<HexEncoderDecoder>();
  // The address codings insist on their exact size of 4 or 6 bytes, so a longer field is refused
  // instead of padded.
  const auto ip = std::make_shared<Ipv4EncoderDecoder>();
  const auto mac = std::make_shared<MacAddressEncoderDecoder>();
  // The first three numbers take one byte each and the last takes two, high byte first: 1234
  // becomes 0x04, 0xD2. Text around the version is ignored.
  const auto fw = std::make_shared<FirmwareVersionEncoderDecoder>();
  const EncodeCase cases[] = {
      {latin1, "AB", 4, true, Bytes{0x41, 0x42, 0x20, 0x20}},
      {latin1, "AB", 4, false, Bytes{0x41, 0x42}},
      {latin1, "ABCDEF", 3, true, Bytes{0x41, 0x42, 0x43}},
      {latin1, "\xC3\xA9", 1, true, Bytes{0xE9}},  // é is one Latin-1 byte
      {utf8, "a\xC3\xA9", 2, true, Bytes{0x61, 0x00}},
      {utf8, "a\xC3\xA9", 2, false, Bytes{0x61}},
      {utf8, "a\xC3\xA9", 4, true, Bytes{0x61, 0xC3, 0xA9, 0x00}},
      {utf8, "\xE2\x82\xAC", 2, true, Bytes{0x00, 0x00}},  // a 3-byte character never half-written
      {hex, "0A0B0C", 2, true, std::nullopt},  // refused: 0A would be lost
      {hex, "000B0C", 2, true, Bytes{0x0B, 0x0C}},
      {hex, "0A", 3, true, Bytes{0x00, 0x00, 0x0A}},
      {hex, "ab", 1, true, Bytes{0xAB}},
      {hex, "ABC", 2, true, std::nullopt},
      {hex, "", 2, true, std::nullopt},
      {hex, "0A", 0, true, std::nullopt},
      {hex, "0G", 1, true, std::nullopt},
      {hex, "zz", 1, true, std::nullopt},
      {ip, "192.168.1.20", 4, true, Bytes{192, 168, 1, 20}},
      {ip, "192.168.1.20", 8, true, std::nullopt},
      {ip, "fe80::1", 4, true, std::nullopt},
      {ip, "256.1.1.1", 4, true, std::nullopt},
      {mac, "00-1a-2B-3c-4D-5e", 6, true, Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {mac, "00:1a:2b:3c:4d:5e", 6, true, Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {mac, "00:1a:2b:3c:4d", 6, true, std::nullopt},
      {mac, "00:1a:2b:3c:4d:5e", 8, true, std::nullopt},
      {fw, "2 V03.14-0042", 5, true, Bytes{2, 3, 14, 0x00, 0x2A}},
      {fw, "Firmware 12 V01.02-1234 (release)", 5, true, Bytes{12, 1, 2, 0x04, 0xD2}},
      {fw, "2 V3.14-0042", 5, true, std::nullopt},
      {fw, "2 V03.14-0042", 4, true, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.coding->encode(c.text, c.length, c.fill), c.expected) << c.coding->name() << " " << c.text;
}

// The keep flag preserves trailing blanks and zero bytes, which are otherwise trimmed.
struct DecodeCase {
  StringCodingPtr coding;
  Bytes bytes;
  bool keep;
  std::optional<std::string> expected;
};

// The row that keeps its tail gives the string length explicitly, because a plain literal would
// end at the zero byte. A version part of 100 is refused, as the text form has two digits for it.
TEST(StringCodings, Decode) {
  const auto latin1 = Latin1EncoderDecoder::instance();
  const auto utf8 = Utf8EncoderDecoder::instance();
  const DecodeCase cases[] = {
      {latin1, {0x41, 0x42, 0x20, 0x00}, false, "AB"},
      {latin1, {0x41, 0x42, 0x20, 0x00}, true, std::string("AB \0", 4)},
      {latin1, {0x20, 0x20, 0x41}, true, "A"},  // leading blanks always go
      {latin1, {0xE9}, false, "\xC3\xA9"},
      {utf8, {0x61, 0xC3, 0xA9, 0x00, 0x00}, false, "a\xC3\xA9"},
      {utf8, {0x01, 0x61, 0x20}, false, "a"},
      {std::make_shared<HexEncoderDecoder>(), {0x0A, 0xFF}, false, "0AFF"},
      {std::make_shared<Ipv4EncoderDecoder>(), {10, 0, 0, 1}, false, "10.0.0.1"},
      {std::make_shared<Ipv4EncoderDecoder>(), {10, 0, 0}, false, std::nullopt},
      {std::make_shared<MacAddressEncoderDecoder>(), {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, false, "00:1a:2b:3c:4d:5e"},
      {std::make_shared<FirmwareVersionEncoderDecoder>(), {2, 3, 14, 0x00, 0x2A}, false, "2 V03.14-0042"},
      {std::make_shared<FirmwareVersionEncoderDecoder>(), {2, 100, 14, 0x00, 0x2A}, false, std::nullopt},
      {std::make_shared<FirmwareVersionEncoderDecoder>(), {2, 3, 14, 0x00}, false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.coding->decode(c.bytes, c.keep), c.expected) << c.coding->name();
}

// The euro sign lies beyond the Latin-1 range. The UTF-8 inputs are a lead byte without its
// continuation, an overlong form of zero, and a byte that UTF-8 does not use.
TEST(StringCodings, InvalidTextFailsLoudly) {
  EXPECT_THROW(Latin1EncoderDecoder::instance()->encode("\xE2\x82\xAC", 4), DevicePropertySerializationException);
  EXPECT_THROW(Utf8EncoderDecoder::instance()->decode({0x61, 0xC3}), DevicePropertySerializationException);
  EXPECT_THROW(Utf8EncoderDecoder::instance()->decode({0xC0, 0x80}), DevicePropertySerializationException);
  EXPECT_THROW(Utf8EncoderDecoder::instance()->encode("\xFF", 4), DevicePropertySerializationException);
}

TEST(StringCodings, MaxDecodedLength) {
  EXPECT_EQ(Ipv4EncoderDecoder().getMaxDecodedByteLength(), 15);
  EXPECT_EQ(MacAddressEncoderDecoder().getMaxDecodedByteLength(), 17);
  EXPECT_EQ(Latin1EncoderDecoder().getMaxDecodedByteLength(), std::nullopt);
}

// The restriction is matched with its case and decides when no format is given: an enumeration
// stays Latin-1 despite "cs:utf-8". An ip format needs its "v4" parameter to get the address
// coding.
TEST(StringCodings, ChoiceFollowsFormatAndRestriction) {
  const std::tuple<std::optional<std::string>, std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, std::nullopt, "Latin1EncoderDecoder"},
      {std::nullopt, "cs:utf-8", "Utf8EncoderDecoder"},
      {std::nullopt, "cs:UTF-8", "Latin1EncoderDecoder"},
      {"application/vnd.halvex.b64binary", std::nullopt, "HexEncoderDecoder"},
      {"application/vnd.halvex.firmwareversion", std::nullopt, "FirmwareVersionEncoderDecoder"},
      {"application/vnd.halvex.ip;v4", std::nullopt, "Ipv4EncoderDecoder"},
      {"application/vnd.halvex.ip", std::nullopt, "Latin1EncoderDecoder"},
      {"application/vnd.halvex.macaddress", std::nullopt, "MacAddressEncoderDecoder"},
      {"application/vnd.halvex.enum;0|1", "cs:utf-8", "Latin1EncoderDecoder"},
  };
  for (const auto& [format, restriction, expected] : cases)
    EXPECT_EQ(chooseStringCoding(DatapointFormat::parseDatapointFormat(format), restriction)->name(), expected)
        << format.value_or("none");
}

}  // namespace
}  // namespace halvex
