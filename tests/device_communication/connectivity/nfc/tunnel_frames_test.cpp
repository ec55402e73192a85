/*
 * Pins the bytes of two tunnel frame formats and the errors their decoders raise, with no tag or
 * bus behind them. Requests are built from bus operations and compared whole; answers go through
 * getQvAnswerType first, whose result says which extract function fits. V2 frames start with their
 * length and end in a CRC16, while V1 frames start with a zero and the length and carry no CRC.
 * The last tests map numeric error codes to enum members and texts.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/tunnel/halvex_nfc_command.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"

namespace halvex::nfc {
namespace {

using Bytes = std::vector<uint8_t>;
namespace ops = usb::PredefinedQvOperations;

// The length counts the whole frame, itself included. With two parameters V2 has length, command,
// 2 bus bytes, 2 parameters and 2 CRC bytes, which is 8. V1 also comes to 8, because a leading
// zero and a 01 after the command stand in for the CRC.
TEST(TunnelFrames, RequestsAreFramedByteForByte) {
  const struct {
    const char* what;
    Bytes actual;
    Bytes expected;
  } cases[] = {
      {"V2 command without parameters", HalvexNfcCommandV2::getCommandBytes(ops::getSeriesNo(), {}), {0x06, 0x01, 0x11, 0x32, 0xCD, 0xDC}},
      {"V2 command with two parameters", HalvexNfcCommandV2::getCommandBytes(ops::getData(), {0xC3, 0x56}),
       {0x08, 0x01, 0x31, 0x6F, 0xC3, 0x56, 0xA7, 0xD2}},
      {"V2 get last answer", HalvexNfcCommandV2::getLastAnswerCommandBytes(), {0x04, 0x02, 0x01, 0x83}},
      {"V1 command without parameters", HalvexNfcCommandV1::getCommandBytes(ops::getSeriesNo(), {}), {0x00, 0x06, 0x01, 0x01, 0x11, 0x32}},
      {"V1 command with two parameters", HalvexNfcCommandV1::getCommandBytes(ops::getData(), {0xC3, 0x56}),
       {0x00, 0x08, 0x01, 0x01, 0x31, 0x6F, 0xC3, 0x56}},
      {"V1 get last answer", HalvexNfcCommandV1::getLastAnswerCommandBytes(), {0x00, 0x04, 0x02, 0x01}},
      {"V1 invalid request", HalvexNfcCommandV1::getInvalidCommandBytes(), {0x00, 0x04, 0x00, 0x01}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(TunnelFrames, V2AnswersAreCheckedAndDecoded) {
  // A bus answer with two data bytes: [L, 03, bus header, data..., CRC].
  const Bytes answer{0x07, 0x03, 0x3D, 0x12, 0x34, 0x3F, 0x29, 0xEE, 0xEE};  // SRAM rest after L is ignored
  EXPECT_EQ(HalvexNfcCommandV2::getQvAnswerType(answer), HalvexNfcCommand::qvAnswer);
  // Of the 7 bytes, length, type, bus header and CRC take 1 + 1 + 1 + 2, which leaves two data
  // bytes.
  EXPECT_EQ(HalvexNfcCommandV2::extractQvAnswer(answer), (Bytes{0x12, 0x34}));

  // Byte 1 is the type: 03 is an answer, 04 a delayed answer, 05 a bus error and 06 a tunnel
  // error. For the two errors the code follows in byte 2.
  const Bytes lengthMismatch{0x05, 0x06, 0x03, 0xA0, 0x53};
  EXPECT_EQ(HalvexNfcCommandV2::getQvAnswerType(lengthMismatch), HalvexNfcCommand::protocolError);
  EXPECT_EQ(HalvexNfcCommandV2::extractNfcProtocolErrorCode(lengthMismatch), 3);
  const auto error = GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(3);
  EXPECT_EQ(error.qvTunnelError(), QvTunnelError::packetLengthMismatchError);
  EXPECT_EQ(*error.message(), "Packet length mismatch. Length does not match the received number of bytes.");

  const Bytes busError{0x05, 0x05, 0x0E, 0x95, 0x92};
  EXPECT_EQ(HalvexNfcCommandV2::getQvAnswerType(busError), HalvexNfcCommand::qvAnswerError);
  EXPECT_EQ(HalvexNfcCommandV2::extractQvAnswerErrorCode(busError), 14);
  EXPECT_EQ(HalvexNfcCommandV2::getQvAnswerType(Bytes{0x04, 0x04, 0x03, 0x03}), HalvexNfcCommand::qvAnswerDelayed);
}

TEST(TunnelFrames, MalformedV2AnswersFailWithTheirOwnTexts) {
  // The length is judged first: 1 is too short for a frame, 6 is more than the 5 bytes held, and
  // an empty answer counts as length 0. Then comes the CRC, where Expected is calculated and
  // Actual is received. The unknown type 7 is reported for a frame whose CRC has passed.
  const struct {
    Bytes answer;
    const char* message;
    bool crc;
  } cases[] = {
      {{0x01, 0x03}, "Received NFC tunnel answer with illegal length byte 1", false},
      {{0x06, 0x03, 0x3D, 0x12, 0x34}, "Received NFC tunnel answer with illegal length byte 6", false},
      {{}, "Received NFC tunnel answer with illegal length byte 0", false},
      {{0x07, 0x03, 0x3D, 0x12, 0x34, 0x3F, 0x28}, "Invalid CRC16. Expected=0x3f29, Actual=0x3f28", true},
      {{0x04, 0x07, 0x02, 0x43}, "NFC command: 7 does not exist", false},
  };
  for (const auto& c : cases) {
    try {
      HalvexNfcCommandV2::getQvAnswerType(c.answer);
      ADD_FAILURE() << c.message;
    } catch (const InvalidCrcException& e) {
      // crc says which of the two handlers is right, so a bad length reported as a CRC error fails
      // here.
      EXPECT_TRUE(c.crc);
      EXPECT_EQ(*e.message(), c.message);
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      EXPECT_FALSE(c.crc);
      EXPECT_EQ(*e.message(), c.message);
    }
  }
}

TEST(TunnelFrames, V1AnswersAreDecodedWithoutCheck) {
  // Zero, length, type, 01 and bus header come before the data, so 7 - 5 = 2 bytes remain.
  const Bytes answer{0x00, 0x07, 0x03, 0x01, 0x3D, 0x12, 0x34};
  EXPECT_EQ(HalvexNfcCommandV1::getQvAnswerType(answer), HalvexNfcCommand::qvAnswer);
  EXPECT_EQ(HalvexNfcCommandV1::extractQvAnswer(answer), (Bytes{0x12, 0x34}));
  const Bytes protocolError{0x00, 0x05, 0x06, 0x00, 0x04};
  EXPECT_EQ(HalvexNfcCommandV1::getQvAnswerType(protocolError), HalvexNfcCommand::protocolError);
  EXPECT_EQ(HalvexNfcCommandV1::extractNfcProtocolErrorCode(protocolError), 4);
  // The length claims 5 bytes but 4 are present. The code would be byte 4, so the result is empty
  // and no exception is raised.
  EXPECT_EQ(HalvexNfcCommandV1::extractQvAnswerErrorCode(Bytes{0x00, 0x05, 0x05, 0x01}), std::nullopt);
  // A 12-byte window cut a longer frame: the answer stops at what was read.
  const Bytes cut{0x00, 0x0E, 0x03, 0x01, 0x7D, 1, 2, 3, 4, 5, 6, 7};
  // 12 bytes read minus 5 in front leave 7; the claimed length of 14 would have asked for 9.
  EXPECT_EQ(HalvexNfcCommandV1::extractQvAnswer(cut), (Bytes{1, 2, 3, 4, 5, 6, 7}));
}

TEST(TunnelFrames, TunnelErrorCodesNameTheirMembers) {
  // Codes without a member, here 0 and 99, give an empty qvTunnelError() and keep their number in
  // the text. Code 3 is checked above with the V2 frame that carries it.
  const struct {
    int code;
    std::optional<QvTunnelError> error;
    const char* message;
  } cases[] = {
      {1, QvTunnelError::answerPendingError, "Sending command is not possible because QV Answer is pending."},
      {2, QvTunnelError::noAnswerPendingError, "Cannot get QV answer, because no QV Answer is pending."},
      {4, QvTunnelError::unknownHalvexCommandCode, "Unknown Halvex NFC command code."},
      {6, QvTunnelError::qvTunnelDisabled, "Tunnel mode is disabled."},
      {99, std::nullopt, "Error while communicating over QV Tunnel. Error code: 99"},
      {0, std::nullopt, "Error while communicating over QV Tunnel. Error code: 0"},
  };
  for (const auto& c : cases) {
    const auto e = GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(c.code);
    EXPECT_EQ(e.qvTunnelError(), c.error) << c.code;
    EXPECT_EQ(*e.message(), c.message);
  }
  EXPECT_EQ(*GeneralNfcDeviceCommunicationException::forUnsupportedAnswerTypeHNPV1(HalvexNfcCommandV1::toString(HalvexNfcCommand::qvCommand)).message(),
            "Unsupported answer type: HalvexNfcCommandV1.qvCommand");
}

TEST(TunnelFrames, BusErrorAnswersNameTheErrorCode) {
  // 14 is the code in the V2 bus error frame above, and nullopt is what the V1 extraction returns
  // for a frame cut before its code, so a missing code must still produce a text.
  for (const auto& [code, text] : std::vector<std::pair<std::optional<int>, std::string>>{
           {14, "QvErrorCode.parameterError"}, {std::nullopt, "QvErrorCode.other"}, {3, "QvErrorCode.reserved"}}) {
    try {
      throwQvAnswerError(code);
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      EXPECT_EQ(*e.message(), "Received QV Answer Error with error code: " + text);
    }
  }
}

}  // namespace
}  // namespace halvex::nfc
