/*
 * Checks the small text parsers for profile values: bracketed ranges, byte lists, integers and the
 * datapoint format string. Most tests send a table of inputs through a static parser and compare
 * an optional result, where nullopt means that the text was refused. The datapoint format tests
 * parse one string at a time and then query the result for its type, its ordered parameters and
 * its possible values. The tests share no state, so their order does not matter.
 */
#include "domain/profiles/device_profile/profile_value_parsers.h"

#include <gtest/gtest.h>

#include "domain/profiles/device_profile/datapoint_format.h"

namespace halvex {
namespace {

struct RestrictionCase {
  const char* text;
  std::optional<LengthAndSign> expected;
};

// The width is the smallest of 1, 2, 4 or 8 bytes that holds both limits, and the pair counts as
// signed when the lower limit is negative. "[-129,127]" needs 2 bytes because a signed byte ends
// at -128. "[-1,4294967295]" needs 8 because the sign halves the upper range of 4 bytes to
// 2147483647.
TEST(RestrictionRangeParser, LengthAndSignFollowTheLimits) {
  const RestrictionCase cases[] = {
      {"[-128,127]", LengthAndSign{1, true}},
      {"[-129,127]", LengthAndSign{2, true}},
      {"[0,255]", LengthAndSign{1, false}},
      {"[0,256]", LengthAndSign{2, false}},
      {"[0,65535]", LengthAndSign{2, false}},
      {"[0,65536]", LengthAndSign{4, false}},
      {"[0,4294967296]", LengthAndSign{8, false}},
      {"[-1,4294967295]", LengthAndSign{8, true}},
      {"[-32768,32767]", LengthAndSign{2, true}},
      {"[-32769,0]", LengthAndSign{4, true}},
      {"[+3,+7]", LengthAndSign{1, false}},
      {"[0,18446744073709551615]", LengthAndSign{8, false}},
      {"[-1,9223372036854775807]", LengthAndSign{8, true}},
      // Beyond 64 bits both ways is still finite: 8 bytes.
      {"[-99999999999999999999,99999999999999999999]", LengthAndSign{8, true}},
      {"[5,1]", std::nullopt},
      {"[ 0,255]", std::nullopt},
      {"[0,255", std::nullopt},
      {"0,255", std::nullopt},
      {"[0.5,2]", std::nullopt},
      {"", std::nullopt},
      {"uint8", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RestrictionRangeParser::determineLengthInBytesAndSign(c.text), c.expected) << c.text;
  // A huge number text is refused before the pattern matcher, which recurses per character.
  const std::string huge = "[0," + std::string(200000, '9') + "]";
  // With 200000 digits, one level of recursion per character could exhaust the stack. The three
  // entry points are checked one by one, because a length check in one proves nothing about the
  // others.
  EXPECT_EQ(RestrictionRangeParser::determineLengthInBytesAndSign(huge), std::nullopt);
  EXPECT_FALSE(RestrictionRangeParser::matchesRangePattern(huge));
  EXPECT_EQ(IntRangeParser::parse(huge), std::nullopt);
}

struct RangeCase {
  const char* text;
  std::optional<Range> expected;
};

// Blanks, signs and a third number are refused. The row with twenty nines has the right shape, but
// its first number exceeds 64 bits and must give nullopt rather than a clamped value.
TEST(IntRangeParser, AcceptsOnlyBracketedUnsignedPairs) {
  const RangeCase cases[] = {
      {"[3,6]", Range{3, 6}},
      {"[0,0]", Range{0, 0}},
      {"[3, 6]", std::nullopt},
      {"3,6", std::nullopt},
      {"[3,6] ", std::nullopt},
      {"[-3,6]", std::nullopt},
      {"[3,6,9]", std::nullopt},
      {"[99999999999999999999,1]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IntRangeParser::parse(c.text), c.expected) << c.text;
}

// The second number of the result is a length, not an end: last - first + 1, so "[2,5]" gives 4
// and "[0,0]" gives 1. Unlike IntRangeParser, this parser also takes the pair without brackets.
TEST(QvOperationRangeParser, GivesStartAndLength) {
  const RangeCase cases[] = {
      {"[2,5]", Range{2, 4}},
      {"2,5", Range{2, 4}},
      {"[0,0]", Range{0, 1}},
      {"[2,5,7]", std::nullopt},
      {"[2]", std::nullopt},
      {"[a,5]", std::nullopt},
      {"[2,]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(QvOperationRangeParser::parse(c.text), c.expected) << c.text;
}

// 300 is 0x12C, so the byte kept is 0x2C. Decimal and hexadecimal entries may be mixed, and one
// empty or unreadable entry refuses the whole list.
TEST(QvOperationTemplateParser, ReadsBytesKeepingTheLowEightBits) {
  using Bytes = std::vector<uint8_t>;
  const std::pair<const char*, std::optional<Bytes>> cases[] = {
      {"[1,2,300]", Bytes{0x01, 0x02, 0x2C}},
      {"[0x10,255]", Bytes{0x10, 0xFF}},
      {"[7]", Bytes{7}},
      {"[1,,2]", std::nullopt},
      {"[1,x]", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(QvOperationTemplateParser::parse(text), expected) << text;
}

TEST(ProfileIntegers, DecimalSignedOrHexadecimal) {
  EXPECT_EQ(parseProfileInt("42"), 42);
  EXPECT_EQ(parseProfileInt("-42"), -42);
  EXPECT_EQ(parseProfileInt("+7"), 7);
  EXPECT_EQ(parseProfileInt("0xFA68"), 0xFA68);
  // The digits 9223372036854775808 fit into 64 bits only with the minus sign, so the next line,
  // without it, must overflow to nullopt.
  EXPECT_EQ(parseProfileInt("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parseProfileInt("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parseProfileInt(" 1"), std::nullopt);
  EXPECT_EQ(parseProfileInt("1.0"), std::nullopt);
  EXPECT_EQ(parseProfileInt("0x"), std::nullopt);
  EXPECT_EQ(parseProfileInt(""), std::nullopt);
}

TEST(DatapointFormat, ParsesTypeAndParametersInOrder) {
  const std::string fixpoint = "application/vnd.halvex.fixpt;offset=0;scaling=0.1;dp=1";
  auto format = DatapointFormat::parseDatapointFormat(fixpoint);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->type, DatapointFormatType::fixpoint);
  ASSERT_EQ(format->parameters.size(), 3u);
  EXPECT_EQ(format->getDoubleParameter("offset"), 0.0);
  EXPECT_EQ(format->getDoubleParameter("scaling"), 0.1);
  EXPECT_EQ(format->getIntParameter("dp"), 1);

  // A blank after ";" belongs to the key, so "offset" is then missing.
  auto blank = DatapointFormat::parseDatapointFormat(" application/vnd.halvex.fixpt ; offset=0;scaling=x;dp");
  // Blanks around the type are dropped, unlike those in front of a key.
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->hasParameter("offset"));
  EXPECT_TRUE(blank->hasParameter(" offset"));
  // An unreadable number and a key without "=" both give nullopt, so only hasParameter tells them
  // apart from a missing key.
  EXPECT_EQ(blank->getDoubleParameter("scaling"), std::nullopt);
  EXPECT_TRUE(blank->hasParameter("dp"));
  EXPECT_EQ(blank->getIntParameter("dp"), std::nullopt);

  // More than one "=" keeps only the key; a repeated key keeps its place and the later value.
  auto odd = DatapointFormat::parseDatapointFormat("application/vnd.halvex.ip;a=b=c;v4;k=1;k=2");
  ASSERT_TRUE(odd);
  // Four parameters are written, but the second "k" replaces the value of the first, which leaves
  // three.
  ASSERT_EQ(odd->parameters.size(), 3u);
  EXPECT_EQ(odd->parameters[0], std::make_pair(std::string("a"), std::optional<std::string>()));
  EXPECT_TRUE(odd->hasParameter("v4"));
  EXPECT_EQ(odd->parameters[2].second, "2");
}

TEST(DatapointFormat, RejectsUnknownOrMissingTypes) {
  EXPECT_EQ(DatapointFormat::parseDatapointFormat(std::nullopt), std::nullopt);
  EXPECT_EQ(DatapointFormat::parseDatapointFormat(""), std::nullopt);
  EXPECT_EQ(DatapointFormat::parseDatapointFormat("application/vnd.halvex.FIXPT;dp=1"), std::nullopt);
  EXPECT_EQ(DatapointFormat::parseDatapointFormat("text/plain"), std::nullopt);
}

// The values are taken from the text after the type, split at "|". The unreadable "x" is skipped
// without spoiling its neighbours, and an enumeration without a list gives nullopt, not an empty
// vector.
TEST(DatapointFormat, PossibleValuesOnlyForEnumerations) {
  auto e = DatapointFormat::parseDatapointFormat("application/vnd.halvex.enum;0|1|x|3");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getPossibleValues(), (std::vector<int64_t>{0, 1, 3}));
  EXPECT_EQ(DatapointFormat::parseDatapointFormat("application/vnd.halvex.enum")->getPossibleValues(), std::nullopt);
  EXPECT_EQ(DatapointFormat::parseDatapointFormat("application/vnd.halvex.bitmask;0|1")->getPossibleValues(),
            std::nullopt);
}

}  // namespace
}  // namespace halvex
