/*
 * Checks how a byte stream from the bus is cut into telegrams, and how the header byte is turned
 * into names and kinds. Bytes go into a TelegramFramer with push, and next hands out whatever is
 * complete or has proved to be no telegram. When the check bytes do not fit, one byte is given up
 * and framing starts again at the following one, so the tests look at what comes out after bad
 * input as well as good.
 */
#include <gtest/gtest.h>

#include "qvmon/framer.h"

namespace halvex::qvmon {
namespace {

// Read block 1 from PP, its answer 12 34, and an error answer 11.
const Bytes kCommand{0x21, 0x71, 0x01, 0x80, 0xD1};
const Bytes kAnswer{0x2D, 0x12, 0x34, 0x80, 0x8B};

// Asks after every byte, as on a live line, and repeats because one byte can settle more than one
// piece. Bytes still waiting at the end are not in the result: of 00 1E 5A only the 00 comes out.
std::vector<Framed> frameAll(const Bytes& stream) {
  TelegramFramer framer;
  std::vector<Framed> out;
  for (uint8_t b : stream) {
    framer.push(b);
    while (auto f = framer.next()) out.push_back(*f);
  }
  return out;
}

TEST(TelegramFramer, SplitsTheStreamIntoCheckedTelegramsAndResynchronisesAfterABadOne) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::pair<TelegramKind, Bytes>> expected;
  } cases[] = {
      {"command then answer", [] { Bytes s = kCommand; s.insert(s.end(), kAnswer.begin(), kAnswer.end()); return s; }(),
       {{TelegramKind::command, kCommand}, {TelegramKind::answer, kAnswer}}},
      // 0x00 0x1E 0x5A is no telegram: its first byte is dropped and framing restarts at 0x1E.
      {"wrong check bytes cost one byte", {0x00, 0x1E, 0x5A}, {{TelegramKind::unrecognised, {0x00}}}},
      {"framing restarts at the next byte", [] { Bytes s{0x33}; s.insert(s.end(), kAnswer.begin(), kAnswer.end()); return s; }(),
       {{TelegramKind::unrecognised, {0x33}}, {TelegramKind::answer, kAnswer}}},
      // A header without data bytes that is no answer, with right check bytes: shown, one byte used.
      {"data-less non-answer", {0x01, 0x80, 0x81}, {{TelegramKind::unrecognised, {0x01, 0x80, 0x81}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto framed = frameAll(c.stream);
    // Stops the case here on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(framed.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(framed[i].kind, c.expected[i].first) << i;
      EXPECT_EQ(framed[i].bytes, c.expected[i].second) << i;
    }
  }
}

TEST(TelegramFramer, WaitsForAllTenBytesOfAFullTelegram) {
  TelegramFramer framer;
  // Header 0x7D is followed by seven data bytes, and two check bytes make it ten in all.
  const Bytes full{0x7D, 1, 2, 3, 4, 5, 6, 7};
  for (uint8_t b : full) framer.push(b);
  framer.push(0x00);
  EXPECT_FALSE(framer.next()) << "nine of ten bytes";
  framer.push(0x00);
  auto f = framer.next();
  ASSERT_TRUE(f);
  // The two zeros are not the right check bytes, so only the header is given up and the other nine
  // bytes stay for another try.
  EXPECT_FALSE(f->checked);
  EXPECT_EQ(f->bytes, Bytes{0x7D});
}

TEST(TelegramFramer, DroppedBytesAreNeverFramedAndTheRingWraps) {
  TelegramFramer framer;
  // A telegram has five bytes and 256 is no multiple of five, so one of them lies across the end
  // of the ring: 51 rounds fill 255 places and the next telegram wraps after its first byte.
  for (int round = 0; round < 100; ++round) {  // 500 bytes through a ring of 256
    for (uint8_t b : kCommand) framer.push(b);
    auto f = framer.next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bytes, kCommand);
  }
  framer.push(kAnswer[0]);
  framer.push(kAnswer[1]);
  // Forgets 2D 12. The 34 80 8B pushed next must not be joined to them, or the answer would come
  // out whole.
  framer.dropWaiting();
  for (size_t i = 2; i < kAnswer.size(); ++i) framer.push(kAnswer[i]);
  for (uint8_t b : kCommand) framer.push(b);
  std::vector<Framed> framed;
  while (auto f = framer.next()) framed.push_back(*f);
  ASSERT_FALSE(framed.empty());
  for (const auto& f : framed) EXPECT_NE(f.kind, TelegramKind::answer) << "the answer's first bytes were dropped";
  EXPECT_EQ(framed.back().bytes, kCommand) << "framing finds the next header";
}

TEST(Telegram, AddressNamesAndKinds) {
  // The argument is the whole header byte, and the two blanks after PP belong to the name.
  EXPECT_EQ(addressName(0x21), "PP  ");
  EXPECT_EQ(addressName(0x8F), "QV16");
  EXPECT_EQ(addressName(0x03), "QV9");
  EXPECT_EQ(addressName(0x89), "PPX");
  // A header that has no address name gives an empty result, not a placeholder text.
  EXPECT_FALSE(addressName(0x0D));
  EXPECT_EQ(kindOf(Bytes{0x9D, 0x0B}), TelegramKind::answer);
  EXPECT_TRUE(isErrorAnswer(Bytes{0x9D, 0x0B}));
}

}  // namespace
}  // namespace halvex::qvmon
