/*
 * Talks to Panasonic tags by turning each operation into a PanasonicInstruction, serializing it to
 * a command and judging the answer by the status word at its end. The invoker handles lost tags
 * and a silent host, so the reader above it sees either payload bytes or an exception. Memory
 * images are read and written directly, while bus requests go through a tunnel: write a frame,
 * wait, then read the answer window. The tunnel keeps state between calls, so a leftover answer
 * has to be read out before a new command is accepted. Both the reader and the invoker retry, and
 * their rounds multiply.
 */
#include "device_communication/connectivity/nfc/panasonic/panasonic_reader_writer.h"

#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/tunnel/halvex_nfc_command.h"
#include "device_communication/device/image/checksum.h"
#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {
// Limits both the repeats of one instruction in the invoker and the probes in
// queryNfcProtocolVersion, so a change here affects both.
constexpr int kHostRounds = 10;
constexpr std::chrono::milliseconds kTunnelWait{150};

const char* operationName(PanasonicMemoryOperation op) {
  switch (op) {
    case PanasonicMemoryOperation::select: return "PanasonicMemoryOperation.select";
    case PanasonicMemoryOperation::read: return "PanasonicMemoryOperation.read";
    case PanasonicMemoryOperation::write: return "PanasonicMemoryOperation.write";
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return "";
}
std::string optionalNumber(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }
}  // namespace

std::string PanasonicInstruction::toString() const {
  return std::string("PanasonicInstruction(memoryOperation: ") + operationName(memoryOperation) +
         ", memoryAddress: " + optionalNumber(memoryAddress) + ", length: " + optionalNumber(length) +
         ", parameters: " + (parameters ? usb::byteListText(*parameters) : "null") + ")";
}

// Memory and tunnel traffic share the same read and write operations; only the address tells them
// apart. An empty address compares unequal to the tunnel address and so counts as memory.
PanasonicNfcCommands commandOf(const PanasonicInstruction& instruction) {
  switch (instruction.memoryOperation) {
    case PanasonicMemoryOperation::select: return PanasonicNfcCommands::select;
    case PanasonicMemoryOperation::read:
      return instruction.memoryAddress == kPanasonicTunnelReadAddress ? PanasonicNfcCommands::tunnelRead : PanasonicNfcCommands::memoryRead;
    case PanasonicMemoryOperation::write:
      return instruction.memoryAddress == kPanasonicTunnelWriteAddress ? PanasonicNfcCommands::tunnelWrite
                                                                       : PanasonicNfcCommands::memoryWrite;
  }
  return PanasonicNfcCommands::select;
}

// Joins the last two bytes, high byte first: an answer ending in 67 00 gives 0x6700, hence
// invalidLcle. An answer too short to hold a status counts as noResponseFromHost, which makes the
// invoker repeat the instruction.
PanasonicNfcCommunicationStatus statusOf(const Bytes& answer) {
  using S = PanasonicNfcCommunicationStatus;
  if (answer.size() < 2) return S::noResponseFromHost;
  switch ((answer[answer.size() - 2] << 8) | answer.back()) {
    case 0x9000: return S::ok;
    case 0x5000: return S::noResponseFromHost;
    case 0x5100: return S::hostError;
    case 0x6700: return S::invalidLcle;
    case 0x6A86: return S::invalidP1P2;
    case 0x6D00: return S::invalidIns;
    case 0x6E00: return S::invalidCla;
    case 0x6F00: return S::selfDiagError;
    default: return S::noStatus;
  }
}

std::string toString(PanasonicNfcCommunicationStatus status) {
  // Indexed by the numeric value of the status, so the names must stay in the order of the
  // enumerators.
  static const char* names[] = {"ok", "noResponseFromHost", "hostError", "invalidLcle", "invalidP1P2",
                                "invalidIns", "invalidCla", "selfDiagError", "noStatus"};
  return std::string("PanasonicNfcCommunicationStatus.") + names[static_cast<int>(status)];
}

namespace PanasonicInstructionCatalog {
// Relies on the default member values of PanasonicInstruction.
PanasonicInstruction select() { return {}; }
PanasonicInstruction readImage() { return {PanasonicMemoryOperation::read, kPanasonicImageAddress, kPanasonicImageLength, std::nullopt}; }
// Fetches just the four bytes from address 56, so the version can be had without reading the whole
// image.
PanasonicInstruction readDeviceVersion() { return {PanasonicMemoryOperation::read, 56, 4, std::nullopt}; }
PanasonicInstruction readTunnelAnswer() {
  return {PanasonicMemoryOperation::read, kPanasonicTunnelReadAddress, kPanasonicTunnelWindow, std::nullopt};
}
PanasonicInstruction writeEeprom(const Bytes& bytes) {
  return {PanasonicMemoryOperation::write, kPanasonicImageAddress, static_cast<int>(bytes.size()), bytes};
}
namespace {
PanasonicInstruction tunnelWrite(Bytes frame) {
  // The size must be taken before the frame is moved away in the next statement.
  const int length = static_cast<int>(frame.size());
  return {PanasonicMemoryOperation::write, kPanasonicTunnelWriteAddress, length, std::move(frame)};
}
}  // namespace
PanasonicInstruction qvInstruction(const usb::QvRequest& request) {
  return tunnelWrite(HalvexNfcCommandV1::getCommandBytes(request.operation, request.params));
}
PanasonicInstruction qvInvalidInstruction() { return tunnelWrite(HalvexNfcCommandV1::getInvalidCommandBytes()); }
// Asking for the last answer is itself a tunnel write; the answer comes only with a later
// readTunnelAnswer.
PanasonicInstruction getLastQvAnswer() { return tunnelWrite(HalvexNfcCommandV1::getLastAnswerCommandBytes()); }
}  // namespace PanasonicInstructionCatalog

Bytes PanasonicInstructionSerializer::serialize(const PanasonicInstruction& instruction) {
  // A select is a fixed frame, so address, length and parameters are ignored for it.
  if (instruction.memoryOperation == PanasonicMemoryOperation::select) return {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x00};
  if (!instruction.memoryAddress) throw ArgumentError("memoryAddress is mandatory for read and write operations");
  if (!instruction.length) throw ArgumentError("length is mandatory for read and write operations");
  const int address = *instruction.memoryAddress;
  // The address goes out high byte first and the length in a single byte, so a length must not
  // exceed 255. Reading 4 bytes at address 56 gives 00 B0 00 38 04.
  Bytes bytes{0x00, static_cast<uint8_t>(instruction.memoryOperation == PanasonicMemoryOperation::read ? 0xB0 : 0xD6),
              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), static_cast<uint8_t>(*instruction.length)};
  if (instruction.memoryOperation == PanasonicMemoryOperation::write && instruction.parameters)
    bytes.insert(bytes.end(), instruction.parameters->begin(), instruction.parameters->end());
  return bytes;
}

PanasonicInstructionInvokerImpl::PanasonicInstructionInvokerImpl(NfcTagManager& tagManager)
    : tagManager_(tagManager), logger_(logging::LoggerFactoryInstance::getLoggerByName("PanasonicInstructionInvokerImpl")) {}

// Sends one instruction and returns the answer without its status word. The instruction is taken
// by value because the coroutine suspends and a reference could outlive its target.
QCoro::Task<Bytes> PanasonicInstructionInvokerImpl::invoke(PanasonicInstruction instruction) {
  // The tunnel write of a confidential request carries its bytes: keep them out of the log.
  logger_->debug("Invoking {Instruction}", {tagManager_.confidential() ? std::string(usb::kHiddenBytesText) : instruction.toString()});
  // Serialized before the loop, so an instruction without address or length throws before anything
  // is sent.
  const Bytes command = PanasonicInstructionSerializer::serialize(instruction);
  for (int round = 1; round <= kHostRounds; ++round) {
    Bytes answer;
    // A catch handler may not contain co_await, so the loss is only noted there and the reconnect
    // happens after it.
    bool lost = false;
    try {
      Bytes copy = command;
      answer = co_await tagManager_.transceive(std::move(copy));
    } catch (const NfcTagLostException&) {
      lost = true;
    }
    if (lost) {
      logger_->info("Silently reconnecting due to lost tag...");
      // Taken before the reconnect, so that the tag found afterwards can be compared with the one
      // this instruction was meant for.
      const std::string tagId = tagManager_.tagId();
      try {
        co_await tagManager_.reconnect();
      } catch (const DeviceCommunicationException&) {
        logger_->info("Failed to reconnect silently. ");
        throw NfcTagLostException();
      }
      // Another tag in the field must not receive this device's instruction.
      if (tagManager_.tagId() != tagId) throw NfcTagMismatchException("Another NFC tag answered after a reconnect");
      logger_->info("Successfully reconnected silently.");
      Bytes copy = command;
      // Outside the try block: a second loss in the same round goes straight to the caller, while
      // a loss in a later round gets its own reconnect.
      answer = co_await tagManager_.transceive(std::move(copy));
    }
    const auto status = statusOf(answer);
    switch (status) {
      case PanasonicNfcCommunicationStatus::ok:
        logger_->debug("Success.");
        // Cuts off the status word: 01 02 90 00 becomes 01 02. The ok status guarantees that both
        // bytes exist.
        co_return Bytes(answer.begin(), answer.end() - 2);
      case PanasonicNfcCommunicationStatus::noResponseFromHost:
        logger_->debug("Failed with no response from host. Repeating {Round}/{Rounds}", {std::to_string(round), std::to_string(kHostRounds)});
        // Gives the host time before the next attempt; ten silent rounds add up to about 100 ms of
        // pauses.
        co_await delay(std::chrono::milliseconds(10));
        break;
      // Has its own exception type because sendQvCommandAndReadAnswer answers it by clearing the
      // tunnel. The remaining statuses fail at once, without a repeat.
      case PanasonicNfcCommunicationStatus::hostError: throw NfcHostErrorException();
      default: throw GeneralNfcDeviceCommunicationException("Failed with " + toString(status) + ".");
    }
  }
  logger_->debug("Too many retrials, aborting.");
  throw GeneralNfcDeviceCommunicationException("Failed with no response from host. Too many retrials, aborting.");
}

PanasonicReaderWriter::PanasonicReaderWriter(std::shared_ptr<PanasonicInstructionInvokerImpl> invoker)
    : invoker_(std::move(invoker)), logger_(logging::LoggerFactoryInstance::getLoggerByName("PanasonicReaderWriter")) {}

QCoro::Task<void> PanasonicReaderWriter::initialize() {
  // This local shared pointer keeps the invoker alive while the coroutine is suspended.
  auto invoker = invoker_;
  auto instruction1 = PanasonicInstructionCatalog::select();
  co_await invoker->invoke(std::move(instruction1));
}

QCoro::Task<EEPROMData> PanasonicReaderWriter::readDataFromMemory() {
  auto invoker = invoker_;
  auto instruction2 = PanasonicInstructionCatalog::readImage();
  auto image = co_await invoker->invoke(std::move(instruction2));
  // Checked before wrapping, so if this throws, no EEPROMData reaches the caller.
  verifyPanasonicImage(image);
  co_return EEPROMData(std::move(image), kPanasonicImageAddress);
}

// The previous data is ignored: the whole image is written each time, not just the changed bytes.
QCoro::Task<void> PanasonicReaderWriter::writeDataToMemory(EEPROMData, EEPROMData updated) {
  auto invoker = invoker_;
  Bytes image = updated.dataOfFirstBlock();
  if (image.size() != static_cast<size_t>(kPanasonicImageLength))
    throw GeneralNfcDeviceCommunicationException("Image of " + std::to_string(image.size()) + " bytes cannot be written");
  // Must stay the last change to the image, or the checksum would no longer match the bytes sent.
  // It works on a local copy, so updated is left alone.
  Checksum::addCrc32(image, 4, image.size(), 0);
  auto instruction3 = PanasonicInstructionCatalog::writeEeprom(image);
  co_await invoker->invoke(std::move(instruction3));
}

QCoro::Task<DeviceVersion> PanasonicReaderWriter::readDeviceVersionFromEEPROM() {
  auto invoker = invoker_;
  auto instruction4 = PanasonicInstructionCatalog::readDeviceVersion();
  auto bytes = co_await invoker->invoke(std::move(instruction4));
  co_return panasonicDeviceVersionOf(bytes);
}

// Requests the stored answer, waits, and reads the window. The result is still a raw tunnel frame
// whose type the caller has to examine.
QCoro::Task<Bytes> PanasonicReaderWriter::getLastQvAnswer() {
  auto invoker = invoker_;
  auto instruction5 = PanasonicInstructionCatalog::getLastQvAnswer();
  co_await invoker->invoke(std::move(instruction5));
  co_await delay(kTunnelWait);
  auto instruction6 = PanasonicInstructionCatalog::readTunnelAnswer();
  co_return co_await invoker->invoke(std::move(instruction6));
}

// Writes the frame, waits, reads the window and then acts on the type of the answer, polling for
// as long as the device reports a delay. Returns only the extracted payload; other outcomes end in
// an exception.
QCoro::Task<Bytes> PanasonicReaderWriter::sendQvCommandAndReadAnswer(PanasonicInstruction instruction) {
  auto invoker = invoker_;
  bool hostError = false;
  try {
    auto copy = instruction;
    co_await invoker->invoke(std::move(copy));
  } catch (const NfcHostErrorException&) {
    hostError = true;
  }
  if (hostError) {
    logger_->debug("Received host error. Inconsistent tunnel state. Invoking extra TUNNEL_READ to clear tunnel state.");
    // The bytes read here are dropped; the read serves only to empty the tunnel. The command is
    // then sent once more, and a second host error goes to the caller.
    auto clear = PanasonicInstructionCatalog::readTunnelAnswer();
    co_await invoker->invoke(std::move(clear));
    logger_->debug("Tunnel cleared, retry {Instruction}", {invoker->tagManager().confidential() ? std::string(usb::kHiddenBytesText) : instruction.toString()});
    auto copy = instruction;
    co_await invoker->invoke(std::move(copy));
  }
  co_await delay(kTunnelWait);
  auto instruction8 = PanasonicInstructionCatalog::readTunnelAnswer();
  auto answer = co_await invoker->invoke(std::move(instruction8));
  // Starts after the first answer, so the first wait does not count. The limit is checked before
  // each poll, not during it, so the total time can exceed it by one poll of at least 150 ms.
  const auto start = Clock::current().now();
  for (;;) {
    const auto kind = HalvexNfcCommandV1::getQvAnswerType(answer);
    switch (kind) {
      case HalvexNfcCommand::qvAnswer: co_return HalvexNfcCommandV1::extractQvAnswer(answer);
      case HalvexNfcCommand::qvAnswerDelayed:
        // Unbounded waiting would hang the flow on a device that never finishes.
        if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now() - start).count() > kDelayedAnswerTimeoutMs) {
          logger_->error("Timeout on QV Delayed Response, timeout: {Timeout} miliseconds", {std::to_string(kDelayedAnswerTimeoutMs)});
          // The number in this text is a literal, while the log line above uses the constant;
          // change them together.
          throw GeneralNfcDeviceCommunicationException("Timeout on QV Delayed Response, timeout: 7000 miliseconds");
        }
        answer = co_await getLastQvAnswer();
        logger_->debug("Got answer type: {Kind}", {HalvexNfcCommandV1::toString(HalvexNfcCommandV1::getQvAnswerType(answer))});
        break;
      // No break follows, so throwQvAnswerError must not return, or control would run on into the
      // next case.
      case HalvexNfcCommand::qvAnswerError: throwQvAnswerError(HalvexNfcCommandV1::extractQvAnswerErrorCode(answer));
      case HalvexNfcCommand::protocolError:
        // An error frame without a readable code is reported as code 0.
        throw GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(HalvexNfcCommandV1::extractNfcProtocolErrorCode(answer).value_or(0));
      // These kinds are commands, not answers, so they are refused when they turn up in the answer
      // window.
      case HalvexNfcCommand::qvCommand:
      case HalvexNfcCommand::getLastQvAnswer:
        throw GeneralNfcDeviceCommunicationException::forUnsupportedAnswerTypeHNPV1(HalvexNfcCommandV1::toString(kind));
    }
  }
}

// The attempt count is ignored. A request is sent a second time only when the device reports that
// an earlier answer is still pending.
QCoro::Task<usb::QvResponse> PanasonicReaderWriter::invoke(usb::QvRequest request, int) {
  // Lives in the coroutine frame until the method ends, so the invoker hides the bytes during the
  // retry as well as the first try.
  NfcTagManager::ConfidentialScope hidden(invoker_->tagManager(), request.confidential);
  const auto instruction = PanasonicInstructionCatalog::qvInstruction(request);
  try {
    auto first = instruction;
    auto answer = co_await sendQvCommandAndReadAnswer(std::move(first));
    co_return usb::QvResponse{std::move(answer)};
  } catch (const GeneralNfcDeviceCommunicationException& e) {
    // Other errors pass on unchanged. A pending answer falls out of the handler, since the
    // clearing below needs co_await.
    if (e.qvTunnelError() != QvTunnelError::answerPendingError) throw;
  }
  logger_->debug("Halvex NFC protocol error: answer still pending, must clear before sending new command.");
  // The answer is discarded because it does not belong to this request. If the retry fails too,
  // its exception reaches the caller.
  co_await getLastQvAnswer();
  logger_->debug("Pending answer cleared, retry {Instruction}", {request.confidential ? std::string(usb::kHiddenBytesText) : instruction.toString()});
  auto again = instruction;
  auto answer = co_await sendQvCommandAndReadAnswer(std::move(again));
  co_return usb::QvResponse{std::move(answer)};
}

// Sends a deliberately invalid command: a device that rejects its code has understood the frame
// and so speaks version 1. Other errors of the caught type lead to another probe, while exceptions
// of unrelated types end the query. With a silent host, ten probes of ten invoker rounds make 100
// sends and about one second of pauses.
QCoro::Task<const NfcProtocolQueryResult*> PanasonicReaderWriter::queryNfcProtocolVersion() {
  for (int round = 0; round < kHostRounds; ++round) {
    try {
      auto probe = PanasonicInstructionCatalog::qvInvalidInstruction();
      co_await sendQvCommandAndReadAnswer(std::move(probe));
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      if (e.qvTunnelError() == QvTunnelError::unknownHalvexCommandCode) co_return &NfcProtocolQueryResult::version1;
    }
  }
  // Like version1, this points to a static object, so the caller must not delete it.
  co_return &NfcProtocolQueryResult::unpowered;
}

}  // namespace halvex::nfc
