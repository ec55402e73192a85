/*
 * Checks the binary message codec from both sides: values must survive encoding and decoding, and
 * small values must produce exact bytes, so that a matching mistake in encoder and decoder cannot
 * hide. Damaged input must end in CodecError rather than a partial value. The method codec is then
 * tested with calls and replies built from the same values.
 */
#include "engine/standard_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace halvex::engine {
namespace {

struct Case {
  const char* name;
  EncodableValue value;
};

// The text lengths sit at the edges of the size field: 253 is the last that fits in one byte, 254
// needs the 16-bit form, and 70000 exceeds 65535 and needs 32 bits. The UTF-8 literal is split
// before the "e" because that letter is a hex digit and would otherwise be read as part of the
// \x9F escape.
std::vector<Case> everyType() {
  return {
      {"null", EncodableValue()},
      {"true", true},
      {"false", false},
      {"int32 min", std::numeric_limits<int32_t>::min()},
      {"int32 max", std::numeric_limits<int32_t>::max()},
      {"int64", int64_t{0x123456789ABCDEF0}},
      {"int64 min", std::numeric_limits<int64_t>::min()},
      {"double", 3.25},
      {"negative zero", -0.0},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"empty text", std::string()},
      {"utf-8 text", std::string("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")},
      {"text of 253 bytes", std::string(253, 'a')},
      {"text of 254 bytes (16-bit size)", std::string(254, 'b')},
      {"text of 70000 bytes (32-bit size)", std::string(70000, 'c')},
      {"bytes", std::vector<uint8_t>{0, 1, 254, 255}},
      {"int32 list", std::vector<int32_t>{-1, 0, 7}},
      {"int64 list", std::vector<int64_t>{-1, int64_t{1} << 40}},
      {"double list", std::vector<double>{0.5, -2.0}},
      {"empty list", EncodableList{}},
      {"mixed list", EncodableList{1, "two", 3.0, EncodableValue(), EncodableList{true}}},
      {"map", EncodableMap{{"scaleFactor", 1.5}, {"width", 360}, {"height", 200}}},
      {"map with any keys", EncodableMap{{1, "one"}, {EncodableValue(), false}, {EncodableList{2}, EncodableMap{}}}},
  };
}

TEST(StandardCodecTest, EveryTypeRoundTrips) {
  for (const auto& c : everyType()) {
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(c.value)), c.value) << c.name;
    // Behind a one-byte prefix the aligned kinds need padding; they still come back.
    EncodableList shifted{true, c.value};
    // A double alone has its type byte at offset 0 and seven padding bytes before its payload at
    // 8. Here the list type, the count and the true byte push the double's type byte to offset 3,
    // so four padding bytes are needed.
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(shifted)), EncodableValue(shifted)) << c.name;
  }
  // Checked with isnan because a NaN never compares equal to itself as a double.
  const auto nan = StandardMessageCodec::decode(StandardMessageCodec::encode(std::nan("")));
  EXPECT_TRUE(std::isnan(nan.get<double>()));
}

// Keys that are equal only as floating-point numbers are keys of their own: none is lost.
TEST(StandardCodecTest, MapKeysNanAndSignedZerosStayApart) {
  const double quietNan = std::numeric_limits<double>::quiet_NaN();
  // Setting the lowest mantissa bit gives a second NaN with a different bit pattern, so the two
  // must count as separate keys.
  const double otherNan = std::bit_cast<double>(std::bit_cast<uint64_t>(quietNan) | 1);
  EncodableMap map{{0.0, "zero"}, {-0.0, "negative zero"}, {quietNan, "nan"}, {otherNan, "other nan"}, {1.0, "one"},
                   {std::vector<double>{0.0}, "list of zero"}, {std::vector<double>{-0.0}, "list of negative zero"},
                   {std::vector<double>{quietNan}, "list of nan"}};
  // Checked before encoding, so that keys merged by the map's own ordering are not mistaken for a
  // loss in the codec.
  ASSERT_EQ(map.size(), 8u);
  const auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(map));
  ASSERT_TRUE(decoded.is<EncodableMap>());
  const auto& back = decoded.get<EncodableMap>();
  ASSERT_EQ(back.size(), 8u);
  EXPECT_EQ(back.at(-0.0), EncodableValue("negative zero"));
  EXPECT_EQ(back.at(0.0), EncodableValue("zero"));
  EXPECT_EQ(back.at(otherNan), EncodableValue("other nan"));
  EXPECT_EQ(back.at(std::vector<double>{-0.0}), EncodableValue("list of negative zero"));
  EXPECT_EQ(decoded, EncodableValue(map));
}

TEST(StandardCodecTest, WireFormOfSmallValues) {
  struct Wire {
    EncodableValue value;
    std::vector<uint8_t> bytes;
  };
  // The first byte is the type. Text and lists follow it with a size, and numbers are
  // little-endian. The last row reads as list, one element, then that element with its own type
  // byte 3 and the value 5.
  for (const Wire& w : {Wire{EncodableValue(), {0}}, Wire{true, {1}}, Wire{false, {2}}, Wire{int32_t{1}, {3, 1, 0, 0, 0}},
                        Wire{"ab", {7, 2, 'a', 'b'}}, Wire{1.0, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
                        Wire{EncodableList{int32_t{5}}, {12, 1, 3, 5, 0, 0, 0}}}) {
    EXPECT_EQ(StandardMessageCodec::encode(w.value), w.bytes);
  }
  // 300 does not fit the one-byte form, so the size byte holds the marker 254 for a 16-bit size.
  EXPECT_EQ(StandardMessageCodec::encode(std::string(300, 'x')).at(1), 254);
}

TEST(StandardCodecTest, BrokenMessagesAreRefused) {
  const auto good = StandardMessageCodec::encode(EncodableMap{{"width", 360}});
  // Each message must throw on its own. The fourth announces 0x7FFFFFFF elements and then ends, so
  // the count cannot be believed without comparing it to the bytes left.
  std::vector<std::vector<uint8_t>> broken = {
      {},                                            // nothing
      {99},                                          // unknown type
      {7, 5, 'a'},                                   // text cut short
      {8, 255, 0xFF, 0xFF, 0xFF, 0x7F},              // list longer than the message
      {good.begin(), good.end() - 1},                // cut short
  };
  auto trailing = good;
  // A zero byte alone would decode as null, so this message fails because data is left over after
  // a complete value, not because of an unknown type.
  trailing.push_back(0);
  broken.push_back(trailing);
  for (const auto& message : broken) EXPECT_THROW(StandardMessageCodec::decode(message), CodecError);
}

TEST(StandardMethodCodecTest, CallsAndReplies) {
  MethodCall call{"setMinimumSize", EncodableMap{{"width", 360}}};
  auto decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
  EXPECT_EQ(decoded.method, "setMinimumSize");
  EXPECT_EQ(decoded.arguments, call.arguments);

  auto success = StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(MethodResult::success(int64_t{42})));
  EXPECT_EQ(success.kind, MethodResult::Kind::success);
  EXPECT_EQ(success.value, EncodableValue(int64_t{42}));
  auto error = StandardMethodCodec::decodeResult(
      StandardMethodCodec::encodeResult(MethodResult::failure("no-window", "The engine has no window", 7)));
  EXPECT_EQ(error.kind, MethodResult::Kind::error);
  EXPECT_EQ(error.error.code, "no-window");
  EXPECT_EQ(error.error.message, "The engine has no window");
  EXPECT_EQ(error.error.details, EncodableValue(7));
  EXPECT_EQ(StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(MethodResult::notImplemented())).kind,
            MethodResult::Kind::notImplemented);
  // A lone integer is a valid message but not a method call, since it carries no method name.
  EXPECT_THROW(StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(1)), CodecError);
  EXPECT_THROW(StandardMethodCodec::decodeResult({2}), CodecError);
}

}  // namespace
}  // namespace halvex::engine
