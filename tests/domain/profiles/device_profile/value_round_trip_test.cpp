// Properties over many generated values: what is coded reads back unchanged, and what does not
// fit is refused.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "domain/device/device_property_serialization_exception.h"
#include "domain/profiles/device_profile/device_property_extensions.h"

namespace halvex {
namespace {

// Big-endian two's complement, sign-extended when signed.
int64_t readBack(const std::vector<uint8_t>& bytes, bool isSigned) {
  // The bytes are gathered in an unsigned value, so shifting cannot run into a sign bit. At least
  // one byte is needed, since the sign test below shifts by bits - 1.
  uint64_t raw = 0;
  for (uint8_t b : bytes) raw = (raw << 8) | b;
  const int bits = static_cast<int>(8 * bytes.size());
  // For the single byte 0x80 the top bit is set, so all bits above the lowest eight are filled
  // with ones and the result is -128. Eight bytes need no extension, and shifting by 64 would be
  // undefined.
  if (isSigned && bits < 64 && (raw >> (bits - 1)) & 1) raw |= ~uint64_t{0} << bits;
  return static_cast<int64_t>(raw);
}

RC_GTEST_PROP(ValueRoundTrip, IntegersThatFitReadBack, ()) {
  const int64_t bytes = *rc::gen::element<int64_t>(1, 2, 4, 8);
  const bool isSigned = *rc::gen::arbitrary<bool>();
  const int bits = static_cast<int>(8 * bytes);
  // Doubles hold integers exactly up to 2^53.
  const int64_t max = bits >= 53 ? (int64_t{1} << 53) : (isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1);
  // The signed minimum for one byte is -128. The upper end of inRange is exclusive, so one signed
  // byte is drawn from -128 to 126.
  const int64_t min = isSigned ? (bits >= 53 ? -(int64_t{1} << 53) : -(int64_t{1} << (bits - 1))) : 0;
  const int64_t value = *rc::gen::inRange(min, max);
  const DeviceProperty p{.name = "P", .type = PropertyType::integer, .numberOfBytes = bytes, .isSigned = isSigned};
  const auto coded = DevicePropertySerializeExtension::serialize(p, NumberPropertyValue{static_cast<double>(value)});
  RC_ASSERT(static_cast<int64_t>(coded.size()) == bytes);
  RC_ASSERT(readBack(coded, isSigned) == value);
}

RC_GTEST_PROP(ValueRoundTrip, IntegersBeyondTheRangeAreRefused, ()) {
  // Eight bytes are left out because the first value beyond them, and four times that value, would
  // not fit into int64_t.
  const int64_t bytes = *rc::gen::element<int64_t>(1, 2, 4);
  const bool isSigned = *rc::gen::arbitrary<bool>();
  const int bits = static_cast<int>(8 * bytes);
  // This is the first value that no longer fits: 128 for one signed byte, 256 for one unsigned
  // byte.
  const int64_t limit = isSigned ? (int64_t{1} << (bits - 1)) : (int64_t{1} << bits);
  const int64_t beyond = *rc::gen::inRange<int64_t>(limit, limit * 4);
  const DeviceProperty p{.name = "P", .type = PropertyType::integer, .numberOfBytes = bytes, .isSigned = isSigned};
  RC_ASSERT_THROWS_AS(DevicePropertySerializeExtension::serialize(p, NumberPropertyValue{static_cast<double>(beyond)}),
                      DevicePropertySerializationException);
  // One step below the smallest value that fits: -129 for one signed byte, -1 for any unsigned
  // width.
  const double below = isSigned ? -static_cast<double>(limit) - 1 : -1.0;
  RC_ASSERT_THROWS_AS(DevicePropertySerializeExtension::serialize(p, NumberPropertyValue{below}),
                      DevicePropertySerializationException);
}

RC_GTEST_PROP(ValueRoundTrip, SerialNumbersSurviveBytesAndText, ()) {
  // Block 1 is kept in 16 bits: 6 5535 is the largest first block.
  const int64_t block1 = *rc::gen::inRange<int64_t>(0, 65536);
  const int64_t block2 = *rc::gen::inRange<int64_t>(0, 65536);
  // The blocks are split into their decimal parts: 65535 becomes 6, 55 and 35 in the first block,
  // and 6 and 5535 in the second.
  const SerialNumber s(block1 / 10000, (block1 % 10000) / 100, block1 % 100, block2 / 10000, block2 % 10000,
                       *rc::gen::inRange(0, 256), *rc::gen::inRange(0, 256), *rc::gen::inRange(0, 256));
  const auto back = SerialNumberSerializer::deserialize(SerialNumberSerializer::serialize(s));
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == s);
  // The family group is checked on its own for the bytes and the long text. The short text is only
  // required to give an equal number.
  RC_ASSERT(back->familyGroup() == s.familyGroup());
  RC_ASSERT(SerialNumber::fromString(s.representationLong()).familyGroup() == s.familyGroup());
  RC_ASSERT(SerialNumber::fromString(s.representation()) == s);
}

RC_GTEST_PROP(ValueRoundTrip, ByteCodingsReadBack, (const std::vector<uint8_t>& generated)) {
  // The second entry is the fixed byte count, with 0 for a coding that takes any length.
  const std::pair<std::shared_ptr<StringPropertyEncoderDecoder>, size_t> codings[] = {
      {std::make_shared<HexEncoderDecoder>(), 0},
      {std::make_shared<Ipv4EncoderDecoder>(), 4},
      {std::make_shared<MacAddressEncoderDecoder>(), 6},
  };
  for (const auto& [coding, fixed] : codings) {
    auto bytes = generated;
    // Cuts or pads the generated bytes to the size that the coding demands, so no input has to be
    // thrown away.
    if (fixed) bytes.resize(fixed, 0x5A);
    // Only the hex coding can get here with no bytes, and it refuses empty text.
    if (bytes.empty()) continue;
    const auto text = coding->decode(bytes);
    RC_ASSERT(text.has_value());
    RC_ASSERT(coding->encode(*text, static_cast<int64_t>(bytes.size())) == std::optional(bytes));
  }
}

RC_GTEST_PROP(ValueRoundTrip, Latin1TextsReadBack, ()) {
  // Printable Latin-1 without leading or trailing blanks reads back as written.
  auto printable = rc::gen::oneOf(rc::gen::inRange<int>(0x21, 0x7F), rc::gen::inRange<int>(0xA1, 0x100));
  const auto codes = *rc::gen::container<std::vector<int>>(printable);
  std::string text;
  for (int c : codes) {
    if (c < 0x80) text += static_cast<char>(c);
    else {
      // Builds the two-byte UTF-8 form: 0xE9 gives 0xC3 from its top two bits and 0xA9 from its
      // low six.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // The length counts characters, since each becomes one Latin-1 byte, whatever its size in UTF-8.
  // Up to seven spare bytes make the coding pad, and decoding has to trim that again.
  const auto length = static_cast<int64_t>(codes.size()) + *rc::gen::inRange<int64_t>(0, 8);
  const auto coded = Latin1EncoderDecoder::instance()->encode(text, length);
  RC_ASSERT(coded.has_value());
  RC_ASSERT(static_cast<int64_t>(coded->size()) == length);
  RC_ASSERT(Latin1EncoderDecoder::instance()->decode(*coded) == std::optional(text));
}

}  // namespace
}  // namespace halvex
