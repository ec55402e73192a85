/*
 * Checks the bytes of the QV bus protocol without any bus: how a command is framed, how the two
 * check bytes are formed, and how an answer becomes a payload or an exception. A telegram is a
 * header, its content, the cross parity and the length parity. Bits 4 to 6 of the header count the
 * content bytes and the other bits hold the address code, which is why the address table must keep
 * those three bits clear. The expected bytes are written out by hand, so a changed rule shows as a
 * changed byte.
 */
#include <gtest/gtest.h>

#include <set>

#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/halvex_ykn_command.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/exceptions/state_error.h"

namespace halvex::usb {
namespace {

using namespace HalvexYknCommand;
using namespace Uint8ListExtensions;

// telegram is the complete frame, check bytes included. For "read block 1 from pp" the content is
// op code and one parameter, so the header is 0x20 | 0x01 = 0x21 and the frame has 2 + 3 = 5
// bytes.
struct CommandCase {
  const char* name;
  AddressMode address;
  uint8_t opCode;
  Bytes parameters;
  Bytes telegram;
};

TEST(QvCommandTelegram, BuildsHeaderOpCodeParametersAndCheckBytes) {
  const CommandCase cases[] = {
      {"read block 1 from pp", AddressMode::pp, 0x71, {0x01}, {0x21, 0x71, 0x01, 0x80, 0xD1}},
      {"get data C3 53 from qv_1", AddressMode::qv_1, 111, {0xC3, 0x53}, {0x30, 0x6F, 0xC3, 0x53, 0x00, 0xCF}},
      // No parameters: header 0x10 | code, 4 bytes. CP over 15 26: 0x15 odd -> bit 6, 0x26 odd -> bit 7.
      {"no parameters to toolSlave", AddressMode::toolSlave, 0x26, {}, {0x15, 0x26, 0xC0, 0xF3}},
      // Six parameters (the most a command holds) to qv_16 (0x8F): header 0xFF.
      {"six parameters to qv_16", AddressMode::qv_16, 0x01, {1, 2, 3, 4, 5, 6},
       {0xFF, 0x01, 1, 2, 3, 4, 5, 6, 0x2E, 0xD7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes telegram = getCommandBytes(c.address, c.opCode, c.parameters);
    EXPECT_EQ(telegram, c.telegram);
    // The length is the count in bits 4 to 6 plus three, for the header and the two check bytes:
    // 0xFF gives 7 + 3 = 10.
    EXPECT_EQ(qvTelegramLength(telegram[0]), telegram.size()) << "the echo is framed by its own header";
    // The command data is the same frame before the two check bytes are added.
    EXPECT_EQ(QvSerialize::getQvCommandData(c.address, c.opCode, c.parameters),
              Bytes(c.telegram.begin(), c.telegram.end() - 2));
  }
}

// With the op code, a seventh parameter would make eight content bytes, more than the three count
// bits can express, and nine bytes for a cross parity that has eight bits.
TEST(QvCommandTelegram, RefusesMoreThanSixParameters) {
  const Bytes seven(7, 0);
  EXPECT_THROW(getCommandBytes(AddressMode::pp, 1, seven), ArgumentError);
}

// Cross parity has one bit per byte, set when that byte has an odd number of ones, with the last
// byte at bit 7 and earlier ones below it. In 2D 12 34 just 0x34 is odd, which gives 0x80. Length
// parity is the XOR of the bytes: 2D ^ 12 ^ 34 = 0B.
TEST(QvParity, CrossAndLengthParityOfBlocks) {
  struct Case {
    Bytes block;
    uint8_t cross;
    uint8_t length;
  } cases[] = {
      {{}, 0x00, 0x00},
      {{0x01}, 0x80, 0x01},
      {{0x01, 0x00}, 0x40, 0x01},
      {{0x21, 0x71, 0x01}, 0x80, 0x51},
      {{0x2D, 0x12, 0x34}, 0x80, 0x0B},
      {{0xFF, 0xFE, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, 0xFE, 0x01},
      {Bytes(9, 0x01), 0x00, 0x01},  // cross parity covers at most 8 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.block));
    EXPECT_EQ(calculateCrossParity(c.block), c.cross);
    EXPECT_EQ(calculateLengthParity(c.block), c.length);
  }
}

// Answers carry no op code, so the header count is the payload size: 0x2D has two bytes, 0x0D none
// and 0x7D the largest payload of seven.
TEST(QvAnswerTelegram, OkAnswersYieldTheirPayload) {
  struct Case {
    Bytes answer;
    Bytes payload;
  } cases[] = {
      {{0x2D, 0x12, 0x34, 0x80, 0x8B}, {0x12, 0x34}},
      {{0x0D, 0x80, 0x8D}, {}},  // no data
      {{0x7D, 1, 2, 3, 4, 5, 6, 7, 0x96, 0xEB}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.answer));
    EXPECT_EQ(qvTelegramLength(c.answer[0]), c.answer.size());
    EXPECT_TRUE(isQvAnswerStart(c.answer[0]));
    EXPECT_FALSE(isQvAnswerError(c.answer));
    EXPECT_EQ(extractQvAnswer(c.answer), c.payload);
  }
}

TEST(QvAnswerTelegram, WrongCheckBytesAreACrcFailure) {
  const Bytes cases[] = {
      {0x2D, 0x12, 0x34, 0x80, 0x8A},  // length parity off
      {0x2D, 0x12, 0x34, 0x00, 0x0B},  // cross parity off, length parity consistent
      {0x0D, 0x80},                    // too short to hold both check bytes
  };
  for (const auto& answer : cases) {
    try {
      extractQvAnswer(answer);
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(answer);
    } catch (const InvalidCrcException& e) {
      EXPECT_EQ(e.message(), "Checksum error detected in QV answer.");
      EXPECT_EQ(e.logSearchErrorId(), LogSearchErrorId::crcFailure);
    }
  }
}

Bytes errorAnswer(uint8_t code) {
  Bytes a{0x9D, code};
  // The order matters, because the length parity is taken over the cross parity byte too. For code
  // 5, 0x9D is odd and gives 0x40, then 9D ^ 05 ^ 40 = D8.
  a.push_back(calculateCrossParity(a));
  a.push_back(calculateLengthParity(a));
  return a;
}

TEST(QvAnswerTelegram, ErrorAnswersRaiseTheirErrorCode) {
  EXPECT_EQ(errorAnswer(0x05), (Bytes{0x9D, 0x05, 0x40, 0xD8}));
  struct Case {
    uint8_t byte;
    QvErrorCode code;
    const char* message;
  } cases[] = {
      {5, QvErrorCode::reserved, "Error while communicating over QV Bus. Error code: QvErrorCode.reserved"},
      {10, QvErrorCode::reserved, nullptr},
      {11, QvErrorCode::unknownCommand, nullptr},
      {17, QvErrorCode::illegalBlockNumber, nullptr},
      {18, QvErrorCode::busBusy, "Error while communicating over QV Bus. Error code: QvErrorCode.busBusy"},
      {19, QvErrorCode::other, nullptr},
      {20, QvErrorCode::other, "Error while communicating over QV Bus. Error code: QvErrorCode.other"},
      {255, QvErrorCode::other, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    const Bytes answer = errorAnswer(c.byte);
    EXPECT_TRUE(isQvAnswerError(answer));
    // The raw byte is kept as received, even where several values share one error code, as 19, 20
    // and 255 do.
    EXPECT_EQ(extractQvAnswerErrorCode(answer), c.byte);
    try {
      extractQvAnswer(answer);
      ADD_FAILURE() << "error answer accepted";
    } catch (const GeneralUsbDeviceCommunicationException& e) {
      EXPECT_EQ(e.errorCode(), c.code);
      if (c.message) {
        EXPECT_EQ(e.message(), c.message);
      }
      EXPECT_EQ(e.logSearchErrorId(), LogSearchErrorId::valuesNotReadOrWritten);
    }
  }
}

TEST(QvErrorCodes, ValuesTextsAndMapping) {
  // Values outside the known range, negative ones included, map to other and do not fail.
  EXPECT_EQ(qvErrorCodeFromValue(-1), QvErrorCode::other);
  EXPECT_EQ(qvErrorCodeFromValue(0), QvErrorCode::reserved);
  EXPECT_EQ(text(QvErrorCode::unknownId), "Unknown ID");
  EXPECT_EQ(text(QvErrorCode::other), "Currently not in use");
  EXPECT_EQ(toString(QvErrorCode::errorDuringCommandExecution), "QvErrorCode.errorDuringCommandExecution");
}

TEST(AddressModes, CodesNamesAndPositions) {
  struct Case {
    AddressMode mode;
    uint8_t code;
    const char* display;
    const char* text;
  } cases[] = {
      {AddressMode::pp, 0x01, "PP", "AddressMode.pp"},
      {AddressMode::qv_1, 0x00, "QV1", "AddressMode.qv_1"},
      {AddressMode::qv_4, 0x0C, "QV4", "AddressMode.qv_4"},
      {AddressMode::qv_5, 0x80, "QV5", "AddressMode.qv_5"},
      {AddressMode::qv_9, 0x03, "QV9", "AddressMode.qv_9"},
      {AddressMode::qv_16, 0x8F, "QV16", "AddressMode.qv_16"},
      {AddressMode::reservedQv_17, 0x02, "QV17", "AddressMode.reservedQv_17"},
      {AddressMode::reservedQv_24, 0x8E, "QV24", "AddressMode.reservedQv_24"},
      {AddressMode::broadcast, 0x09, "BROADCAST", "AddressMode.broadcast"},
      {AddressMode::onEvent, 0x81, "ON EVENT", "AddressMode.onEvent"},
      {AddressMode::busMaster, 0x85, "BUS MASTER", "AddressMode.busMaster"},
      {AddressMode::toolSlave, 0x05, "TOOL SLAVE", "AddressMode.toolSlave"},
      {AddressMode::ppx, 0x89, "PPX", "AddressMode.ppx"},
      {AddressMode::answerOk, 0x0D, "ANSWER", "AddressMode.answerOk"},
      {AddressMode::answerError, 0x8D, "ANSWER ERROR", "AddressMode.answerError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(busCode(c.mode), c.code);
    EXPECT_EQ(displayName(c.mode), c.display);
    EXPECT_EQ(toString(c.mode), c.text);
    EXPECT_EQ(addressModeFromBusCode(c.code), c.mode);
  }
  // Every one of the 32 codes (bits 7 and 0-3) belongs to exactly one member.
  std::set<uint8_t> codes;
  // A set drops duplicates, so two members sharing a code would leave fewer than 32 entries.
  for (int i = 0; i < addressModeCount; ++i) codes.insert(busCode(*addressModeAt(i)));
  EXPECT_EQ(codes.size(), 32u);
  // Bits 4 to 6 belong to the length count of the header. An address code using them would change
  // the framed length.
  for (uint8_t code : codes) EXPECT_EQ(code & 0x70, 0);
  ASSERT_EQ(qvAddresses().size(), 16u);
  EXPECT_EQ(qvAddresses().front(), AddressMode::qv_1);
  EXPECT_EQ(qvAddresses().back(), AddressMode::qv_16);
}

// The value itself is not the address number, its index in the list is: index 0 is PP and index n
// is QV n. So 20 in {10, 20, 30} is at index 1 and gives qv_1, and a value that is not in the list
// gives nothing.
TEST(AddressModes, FromPossibleValuesUsesThePositionOfTheValue) {
  const std::vector<int> values{0, 1, 2, 3};
  EXPECT_EQ(getFromPossibleValues(3, values), AddressMode::qv_3);
  EXPECT_EQ(getFromPossibleValues(0, values), AddressMode::pp);
  EXPECT_EQ(getFromPossibleValues(7, values), std::nullopt);
  const std::vector<int> shifted{10, 20, 30};
  EXPECT_EQ(getFromPossibleValues(20, shifted), AddressMode::qv_1);
}

}  // namespace
}  // namespace halvex::usb
