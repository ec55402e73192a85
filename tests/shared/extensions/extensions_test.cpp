/*
 * Covers the small helpers on bytes, lists, strings, numbers and times, mostly with tables of
 * inputs and expected results. The edge cases are the point: lengths and offsets out of bounds,
 * empty input and the ends of number ranges. Time checks fix either the zone, through TZ, or the
 * ambient clock, so they give the same result on differently configured machines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "shared/async/clock.h"
#include "shared/exceptions/state_error.h"
#include "shared/extensions/date_time_extension.h"
#include "shared/extensions/iterable_extensions.h"
#include "shared/extensions/range_extension.h"
#include "shared/extensions/string_extensions.h"
#include "shared/extensions/uint8_list_extensions.h"

namespace halvex {
namespace {

TEST(Uint8ListExtensionsTest, ToIntReadsBigEndianFromOffset) {
  // Read from offset 0 with length 2, the bytes give 1 * 256 + 2 = 258; length 0 reads nothing and
  // gives 0.
  const Bytes bytes{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    int length, offset;
    uint64_t expected;
  } cases[] = {{2, 0, 258}, {1, 1, 2}, {0, 3, 0}, {4, 2, 0xFFFFFFFFu}, {6, 0, 0x0102FFFFFFFFull}};
  for (const auto& c : cases) EXPECT_EQ(toInt(bytes, c.length, c.offset), c.expected) << c.length << "@" << c.offset;
  // Offset 5 plus length 2 needs a seventh byte, and the list has six.
  EXPECT_THROW(toInt(bytes, 2, 5), ArgumentError);
  EXPECT_THROW(toInt(bytes, 1, -1), ArgumentError);
  // Nine bytes do not fit into the 64-bit result, so the length is refused even though the list is
  // long enough.
  EXPECT_THROW(toInt(Bytes(9, 0), 9), ArgumentError);
}

TEST(Uint8ListExtensionsTest, CopiesPadCutAndStayInBounds) {
  const Bytes three{1, 2, 3};
  EXPECT_EQ(copyOf(three, 5), (Bytes{1, 2, 3, 0, 0}));
  EXPECT_EQ(copyOf(three, 2), (Bytes{1, 2}));
  EXPECT_TRUE(copyOf(three, 0).empty());
  // A negative length counts as zero here, whereas copyOfRange refuses bad bounds.
  EXPECT_TRUE(copyOf(three, -4).empty());

  EXPECT_EQ(copyOfRange(three, 1, 3), (Bytes{2, 3}));
  EXPECT_TRUE(copyOfRange(three, 2, 2).empty());
  EXPECT_THROW(copyOfRange(three, 2, 4), ArgumentError);
  EXPECT_THROW(copyOfRange(three, 2, 1), ArgumentError);

  // Whatever runs past the end of the target is cut: offset 2 of 4 leaves room for 1 and 2 only. A
  // negative offset counts as 0, and from offset 4 on nothing is written.
  struct Case {
    int offset;
    Bytes expected;
  } cases[] = {{0, {1, 2, 3, 0}}, {-3, {1, 2, 3, 0}}, {2, {0, 0, 1, 2}}, {4, {0, 0, 0, 0}}, {9, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    Bytes target(4, 0);
    // Comparing addresses shows that the function returns the target it was given, not a copy.
    EXPECT_EQ(&copyWithOffset(three, target, c.offset), &target);
    EXPECT_EQ(target, c.expected) << "offset " << c.offset;
  }

  EXPECT_EQ(getOrNull(three, 2), 3);
  EXPECT_EQ(getOrNull(three, 3), std::nullopt);
  EXPECT_EQ(getOrNull(three, -1), std::nullopt);
}

TEST(Uint8ListExtensionsTest, HexTexts) {
  EXPECT_EQ(toHexString({0x0A, 0xFF, 0x00}), "0AFF00");
  EXPECT_EQ(toHexString({}), "");
  // This form is lower case and unpadded, one text per byte, so joining the parts would lose the
  // byte borders.
  EXPECT_EQ(toHexStringIterable({0x0A, 0xFF, 0x00}), (std::vector<std::string>{"a", "ff", "0"}));
}

TEST(IterableExtensionsTest, SearchesAndQuantifiers) {
  const std::vector<int> numbers{3, 8, 5, 10};
  const std::vector<int> empty;
  auto even = [](int n) { return n % 2 == 0; };
  EXPECT_EQ(firstWhereOrNull(numbers, even), 8);
  EXPECT_EQ(firstWhereOrNull(numbers, [](int n) { return n > 100; }), std::nullopt);
  // An exception from the test passes through to the caller and is not taken for "no match".
  EXPECT_THROW(firstWhereOrNull(numbers, [](int) -> bool { throw std::runtime_error("test failed"); }),
               std::runtime_error);
  EXPECT_FALSE(none(numbers, even));
  // On an empty list none and all are both true, since no element contradicts them.
  EXPECT_TRUE(none(empty, even));
  EXPECT_FALSE(all(numbers, even));
  EXPECT_TRUE(all(empty, even));
  EXPECT_EQ(lastOrNull(numbers), 10);
  EXPECT_EQ(lastOrNull(empty), std::nullopt);
  EXPECT_TRUE(deepEqualsTo(numbers, std::vector<int>{3, 8, 5, 10}));
  EXPECT_FALSE(deepEqualsTo(numbers, std::vector<int>{3, 8, 5}));
  EXPECT_FALSE(deepEqualsTo(numbers, std::vector<int>{3, 8, 10, 5}));
}

TEST(StringExtensionsTest, RemoveAllExceptFirst) {
  // The first occurrence stays and later ones go: "--x--y--" keeps its leading piece and becomes
  // "--xy". An empty piece leaves the text unchanged.
  struct Case {
    const char *text, *piece, *expected;
  } cases[] = {
      {"a,b,,c", ",", "a,bc"}, {"no separator", ",", "no separator"}, {"--x--y--", "--", "--xy"},
      {"abc", "", "abc"},      {",,,", ",", ","},
  };
  for (const auto& c : cases) EXPECT_EQ(removeAllExceptFirst(c.text, c.piece), c.expected) << c.text;
}

TEST(StringExtensionsTest, LowerWithoutDiacritics) {
  EXPECT_EQ(toLowerWithoutDiacritics("Électricité Zürich ÅNGSTRÖM"), "electricite zurich angstrom");
  EXPECT_EQ(toLowerWithoutDiacritics("Ventil 3"), "ventil 3");
  EXPECT_EQ(toLowerWithoutDiacritics(""), "");
}

TEST(RangeExtensionTest, ToShortIsSignedBigEndian) {
  // Negative values appear in two's complement, so -2 becomes 0xFFFE; the last two cases are the
  // ends of the 16-bit range.
  struct Case {
    int value;
    std::vector<uint8_t> bytes;
  } cases[] = {{-2, {0xFF, 0xFE}}, {0, {0, 0}}, {258, {0x01, 0x02}}, {32767, {0x7F, 0xFF}}, {-32768, {0x80, 0x00}}};
  for (const auto& c : cases) EXPECT_EQ(toShort(c.value), c.bytes) << c.value;
}

// Sets TZ for one test and restores it, so the process's other tests keep the machine's zone.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    // An unset TZ means the system's default zone, which an empty value does not, so the variable
    // is removed again.
    if (previous_) setenv("TZ", previous_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }

private:
  // Empty when TZ was not set before.
  std::optional<std::string> previous_;
};

TEST(DateTimeExtensionTest, Iso8601WithOffset) {
  using namespace std::chrono;
  const auto noonUtc = sys_days{year{2024} / January / 15} + 12h;
  // POSIX zone strings count hours west of UTC, so the sign is reversed: "CET-1" is one hour ahead
  // and prints +0100.
  struct Case {
    const char* zone;  // POSIX zone strings: no zone database needed
    const char* expected;
  } cases[] = {
      {"UTC0", "2024-01-15T12:00:00+0000"},
      {"CET-1", "2024-01-15T13:00:00+0100"},
      {"NST3:30", "2024-01-15T08:30:00-0330"},
      {"IST-5:30", "2024-01-15T17:30:00+0530"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    // The added 250 ms must not show, as this form ends at whole seconds.
    EXPECT_EQ(toIso8601StringWithTimezone(noonUtc + 250ms), c.expected) << c.zone;
  }
}

TEST(DateTimeExtensionTest, NowUtcFollowsTheAmbientClock) {
  ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  // Declared after the clock, the override is destroyed first and so never outlives the clock it
  // uses.
  ScopedClockOverride override(clock);
  EXPECT_EQ(nowUtc(), clock.now());
}

}  // namespace
}  // namespace halvex
