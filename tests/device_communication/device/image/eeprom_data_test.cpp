/*
 * Checks how device properties are read from and written to an EEPROM image made of addressed
 * blocks. The parser uses a property's block index and address to find its bytes, and the value
 * serializer turns them into a number, text or serial number according to the property's type,
 * length and sign. Writing goes through a copy, so the source image must stay as it was. The last
 * test covers the image container itself and the process-wide cache that holds one image.
 */
#include <gtest/gtest.h>

#include <bit>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/image/eeprom_data.h"
#include "shared/exceptions/state_error.h"

namespace halvex {
namespace {

// Builds an EEPROM property with just the fields that locate and decode its bytes. An offset of
// nullopt stands for a property without an address.
DeviceProperty integer(std::string name, int64_t bytes, bool isSigned = false, std::optional<int64_t> offset = 0,
                       int64_t block = 0) {
  return {.name = std::move(name), .type = PropertyType::integer, .propertyAccessMode = PropertyAccessMode::eeprom,
          .dataBlockIndex = block, .eepromOffset = offset, .numberOfBytes = bytes, .isSigned = isSigned};
}

DeviceProperty ofType(std::string name, PropertyType type, int64_t bytes, std::optional<int64_t> offset = 0, int64_t block = 0) {
  auto p = integer(std::move(name), bytes, false, offset, block);
  p.type = type;
  return p;
}

// Writes the lowest n bytes of v, highest first, which is the order the serializer expects. For
// 21.5f the bits are 0x41AC0000, so the result is 41 AC 00 00.
std::vector<uint8_t> bigEndian(uint64_t v, int n) {
  std::vector<uint8_t> out;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

TEST(DevicePropertyValueSerializerTest, NumbersDecodeFromTheirDeviceBytes) {
  struct Case {
    DeviceProperty property;
    std::vector<uint8_t> bytes;
    double expected;
  };
  // The same bytes FF FE give -2 or 65534 depending only on the sign flag, and one signed byte
  // 0x80 gives -128. 0x01020304 is 16909060, which also fixes the byte order.
  const std::vector<Case> cases = {
      {integer("Signed", 2, true), {0xFF, 0xFE}, -2.0},
      {integer("Unsigned", 2), {0xFF, 0xFE}, 65534.0},
      {integer("SignedByte", 1, true), {0x80}, -128.0},
      {integer("SignedPositive", 2, true), {0x7F, 0xFF}, 32767.0},
      {integer("Wide", 4), {0x01, 0x02, 0x03, 0x04}, 16909060.0},
      // Reals are the IEEE-754 numbers they were written as, not the text of their bytes.
      {ofType("Float", PropertyType::real, 4), bigEndian(std::bit_cast<uint32_t>(21.5f), 4), 21.5},
      {ofType("Double", PropertyType::real, 8), bigEndian(std::bit_cast<uint64_t>(-0.1), 8), -0.1},
  };
  for (const auto& c : cases) {
    // Exact equality is right even for -0.1, because the eight bytes carry the very bits of the
    // expected double.
    auto value = DevicePropertyValueSerializer::deserialize(c.bytes, c.property);
    EXPECT_EQ(value, DevicePropertyValue(NumberPropertyValue{c.expected})) << c.property.name;
  }
}

TEST(DevicePropertyValueSerializerTest, TextsAndSerialNumbers) {
  auto serialProperty = ofType("DeviceQvSerialNumber", PropertyType::serial, 7);
  auto serial = SerialNumber::fromString("01234-05678-123-045");
  EXPECT_EQ(DevicePropertyValueSerializer::deserialize(SerialNumberSerializer::serialize(serial), serialProperty),
            DevicePropertyValue(SerialNumberPropertyValue{serial}));
  auto text = ofType("Name", PropertyType::string, 4);
  EXPECT_EQ(DevicePropertyValueSerializer::deserialize({'R', 'o', 'o', 'm'}, text), DevicePropertyValue(StringPropertyValue{"Room"}));
}

// An unreadable value is a failure, never a value such as "Error" that could be shown or uploaded.
TEST(DevicePropertyValueSerializerTest, UnreadableValuesAreFailures) {
  auto firmware = ofType("Firmware", PropertyType::string, 5);
  firmware.stringPropertyEncoderDecoder = std::make_shared<FirmwareVersionEncoderDecoder>();
  auto label = ofType("Label", PropertyType::string, 3);
  label.stringPropertyEncoderDecoder = std::make_shared<Utf8EncoderDecoder>();
  struct Case {
    DeviceProperty property;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Each row breaks a different step: the length check, the serial number's seven bytes, a
  // firmware part of 200 where 99 is the limit, a UTF-8 lead byte 0xC3 without a continuation
  // byte, and a real of a size that is neither float nor double.
  const std::vector<Case> cases = {
      {integer("Level", 2), {1, 2, 3}, "Level property length 2 differs data length 3"},
      {ofType("DeviceQvSerialNumber", PropertyType::serial, 7), {1, 2, 3}, "Serial number of DeviceQvSerialNumber could not be read"},
      {firmware, {1, 200, 200, 0, 0}, "Text of Firmware could not be decoded"},
      {label, {'A', 0xC3, 0x28}, "Text of Label could not be decoded"},  // malformed UTF-8 on the tag
      {ofType("Odd", PropertyType::real, 3), {1, 2, 3}, "Real property Odd has 3 bytes; only 4 or 8 can be read"},
  };
  for (const auto& c : cases) {
    try {
      DevicePropertyValueSerializer::deserialize(c.bytes, c.property);
      // Reaching this line means a value came back where an exception was due; the loop still goes
      // on to the other rows.
      ADD_FAILURE() << c.property.name;
    } catch (const GeneralDeviceCommunicationException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

class EepromParserTest : public ::testing::Test {
protected:
  // Block 0 at address 0, block 1 at address 0x40.
  EEPROMData image{std::vector<DataBlock>{DataBlock({0x00, 0x2A, 0xFF, 0xFE, 'A', 'B'}, 0),
                                          DataBlock({0x10, 0x00, 0x07}, 0x40)}};
  DeviceProperty answer = integer("Answer", 2, false, 0);
  DeviceProperty delta = integer("Delta", 2, true, 2);
  DeviceProperty label = ofType("Label", PropertyType::string, 2, 4);
  // Addresses count across the whole image, not from the start of the block: 0x41 - 0x40 = 1, so
  // this property covers the bytes 00 07 of block 1.
  DeviceProperty remote = integer("Remote", 2, false, 0x41, 1);
};

TEST_F(EepromParserTest, ParsesEachDataPointFromItsBlockAndAddress) {
  // The answer property is asked for twice but appears once in the result, since the map holds one
  // value per property.
  auto values = DeviceConfigurationEepromParser::parse(image, {answer, delta, label, remote, answer});
  EXPECT_EQ(values, (PropertyToValueMap{{answer, NumberPropertyValue{42}},
                                        {delta, NumberPropertyValue{-2}},
                                        {label, StringPropertyValue{"AB"}},
                                        {remote, NumberPropertyValue{7}}}));
}

// The number is stored in the property's own width: 0x1234 becomes 12 34 at index 1 of block 1,
// and the byte 0x10 before it is kept. -3 becomes FF FD and reads back as -3 through the sign
// flag.
TEST_F(EepromParserTest, CopyWithWritesIntoACopyOnly) {
  // Taken before the write, so that a change reaching the source image through shared bytes would
  // show.
  const auto original = image.blocks()[1].bytes();
  auto copy = DeviceConfigurationEepromParser::copyWith(image, {{remote, NumberPropertyValue{0x1234}}, {delta, NumberPropertyValue{-3}}});
  EXPECT_EQ(image.blocks()[1].bytes(), original);
  EXPECT_EQ(copy.blocks()[1].dataOffset, 0x40);
  EXPECT_EQ(copy.blocks()[1].bytes(), (std::vector<uint8_t>{0x10, 0x12, 0x34}));
  // The answer property was not written, so its 42 shows that the copy keeps the neighbouring
  // values.
  EXPECT_EQ(DeviceConfigurationEepromParser::parse(copy, {delta, remote, answer}),
            (PropertyToValueMap{{delta, NumberPropertyValue{-3}}, {remote, NumberPropertyValue{0x1234}}, {answer, NumberPropertyValue{42}}}));
  EXPECT_FALSE(copy == image);
}

TEST_F(EepromParserTest, DataPointsWithoutAddressOrOutsideTheirBlockAreRefused) {
  auto unaddressed = integer("Loose", 1, false, std::nullopt);
  try {
    DeviceConfigurationEepromParser::parse(image, {unaddressed});
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "DeviceProperty Loose has no address");
  }
  // Writing needs an address just as reading does, and fails with the same exception type.
  EXPECT_THROW(DeviceConfigurationEepromParser::copyWith(image, {{unaddressed, NumberPropertyValue{1}}}), ArgumentError);
  // Address 0x42 is index 2, the last byte of the block, so a two-byte value runs one byte over
  // the end. In the next check 0x3F lies one byte before the block, giving index -1, which must
  // not wrap round to a huge unsigned index.
  EXPECT_THROW(DeviceConfigurationEepromParser::parse(image, {integer("Beyond", 2, false, 0x42, 1)}), std::out_of_range);
  EXPECT_THROW(DeviceConfigurationEepromParser::parse(image, {integer("Before", 1, false, 0x3F, 1)}), std::out_of_range);
}

TEST(EEPROMDataTest, FirstBlockAndTheProcessWideCache) {
  EEPROMData single({1, 2, 3}, 16);
  EXPECT_EQ(single.dataOfFirstBlock(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(single.blocks()[0].dataOffset, 16);
  // With several blocks, dataOfFirstBlock goes by position in the list and returns the bytes of
  // that block alone.
  EEPROMData two{std::vector<DataBlock>{DataBlock({9}, 0), DataBlock({8}, 1)}};
  EXPECT_EQ(two.dataOfFirstBlock(), (std::vector<uint8_t>{9}));

  // The second store replaces the first. The cache is one instance for the whole process, so what
  // is left in it here stays visible to tests that run later.
  CacheManager::instance().storeObject(single);
  CacheManager::instance().storeObject(two);
  EXPECT_EQ(CacheManager::instance().retrieveObject(), two);
}

}  // namespace
}  // namespace halvex
