/*
 * Describes bus commands as operation records: the op code, plus where the request and answer
 * parameters start and how many bytes they take. The fixed operations are built on first call and
 * then returned as a reference to one shared constant. peek and poke return a new record each
 * time, because the memory address is part of it. Nothing is sent from here.
 */
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"

#include <optional>
#include <string>
#include <vector>

#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb::PredefinedQvOperations {
namespace {

// The four numbers are request start and length, then answer start and length. They share one
// type, so swapped arguments would compile unnoticed.
QvOperation make(std::string name, int64_t opCode, int64_t requestStart, int64_t requestLength,
                 int64_t answerStart, int64_t answerLength,
                 std::optional<std::vector<uint8_t>> parameterTemplate = std::nullopt,
                 std::optional<int64_t> address = std::nullopt) {
  QvOperation op;
  op.symbolicName = std::move(name);
  op.opCode = opCode;
  op.address = address;
  op.parameterTemplate = std::move(parameterTemplate);
  op.startRequestParameterBytes = requestStart;
  op.lengthRequestParameterBytes = requestLength;
  op.startResponseParameterBytes = answerStart;
  op.lengthResponseParameterBytes = answerLength;
  return op;
}

}  // namespace

const QvOperation& getData() {
  static const QvOperation op = make("QV_Get_Data", QvOpCode::getData, 0, 2, 0, 4);
  return op;
}
const QvOperation& getNextBlock() {
  // The 7 answer bytes are the most that the 3-bit count in an answer header can state.
  static const QvOperation op = make("QV_Get_NextBlock", QvOpCode::getNextBlock, 0, 1, 0, 7);
  return op;
}
const QvOperation& setData() {
  // Two bytes of pool id, as in getData, and 4 of data make 6, the most one command can carry.
  static const QvOperation op = make("QV_Set_Data", QvOpCode::setData, 0, 6, 0, 0);
  return op;
}
const QvOperation& setNextBlock() {
  static const QvOperation op = make("QV_Set_NextBlock", QvOpCode::setNextBlock, 0, 6, 0, 6);
  return op;
}
const QvOperation& login() {
  static const QvOperation op = make("QV_Login", QvOpCode::login, 0, 4, 0, 0);
  return op;
}
const QvOperation& getInfofield() {
  // The request byte is the block number, and the answer is that block's 5 bytes.
  static const QvOperation op = make("QV_Get_Infofield", QvOpCode::getInfofield, 0, 1, 0, 5);
  return op;
}
const QvOperation& setInfofield() {
  static const QvOperation op = make("QV_Set_Infofield", QvOpCode::setInfofield, 0, 7, 0, 0);
  return op;
}
const QvOperation& setQvAddress() {
  static const QvOperation op = make("QV_Set_QV_Address", QvOpCode::setQvAddress, 0, 1, 0, 0);
  return op;
}
const QvOperation& getQvAddress() {
  static const QvOperation op = make("QV_Get_QV_Address", QvOpCode::getQvAddress, 0, 1, 0, 0);
  return op;
}
const QvOperation& getSeriesNo() {
  static const QvOperation op = make("QV_Get_SeriesNo", QvOpCode::getSeriesNo, 0, 0, 0, 7);
  return op;
}
const QvOperation& getFirmware() {
  // No request bytes are expected from the caller; the fixed parameter 2 sits in the template.
  static const QvOperation op = make("Qv_Get_Firmware", QvOpCode::getFirmware, 0, 0, 0, 5, std::vector<uint8_t>{2});
  return op;
}
const QvOperation& getUnlinearity() {
  static const QvOperation op = make("Qv_Get_Unlinearity", QvOpCode::getUnlinearity, 0, 0, 0, 5, std::vector<uint8_t>{1});
  return op;
}
// The template is passed as nullopt only to reach the address argument behind it.
QvOperation peek(int64_t memoryAddress) { return make("QV_Peek", QvOpCode::peek, 0, 0, 0, 6, std::nullopt, memoryAddress); }
QvOperation poke(int64_t memoryAddress) { return make("QV_Poke", QvOpCode::poke, 0, 4, 0, 0, std::nullopt, memoryAddress); }

}  // namespace halvex::usb::PredefinedQvOperations
