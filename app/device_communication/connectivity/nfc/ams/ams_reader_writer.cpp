/*
 * Talks to an AMS tag through NfcTagManager, reading four 4-byte blocks at a time and writing one.
 * Two paths build on this: the stored image, located through the NDEF data and read or written in
 * place, and a 16-byte window where commands are written and answers polled.
 * AmsReaderWriter::invoke sends a frame through the window and repeats it after certain failures.
 * The image's address and length are kept once read; an address of 0 makes the image methods fetch
 * them first. Window exchanges end with an attempt to clear the window, unless the tag shows it as
 * busy.
 */
#include "device_communication/connectivity/nfc/ams/ams_reader_writer.h"

#include <algorithm>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/tunnel/halvex_nfc_command.h"
#include "device_communication/device/image/checksum.h"
#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {

// Limit for a whole exchange, delayed answers included. It is checked when the window still shows
// the command or announces a delayed answer.
constexpr int64_t kQvTimeoutMs = 7000;
// Limit for the window to show an answer, counted from the last request written.
constexpr int64_t kWindowTimeoutMs = 200;
constexpr int64_t kQueryTimeoutMs = 500;
// Each read brings 16 bytes, so the search for the end of the NDEF data covers 320 bytes.
constexpr int kNdefReads = 20;

logging::LoggerPtr amsLogger() { return logging::LoggerFactoryInstance::getLoggerByName("AmsReaderWriter"); }

std::string blockHex(int block) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The loop body runs before the test, so block 0 gives "0"; block 46 gives "2E".
  do {
    out.insert(out.begin(), digits[block & 0xF]);
    block >>= 4;
  } while (block > 0);
  return out;
}

int64_t elapsedMs(Clock::TimePoint since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now() - since).count();
}

bool windowHas(const Bytes& window, uint8_t flag) {
  // The size is tested first, so a short window counts as not having the flag and is not indexed.
  return window.size() == static_cast<size_t>(AmsInstruction::readSize) && (window[AmsInstruction::statusByte] & flag);
}

}  // namespace

// The tag answers with the given block and the three after it, so callers step by four blocks. An
// answer of another length throws, which lets callers index the result without a size check of
// their own.
QCoro::Task<Bytes> AmsInstruction::readBlocks(int block, NfcTagManager& tagManager) {
  const auto logger = amsLogger();
  logger->debug("Reading AMS block {Block}", {std::to_string(block)});
  Bytes command{0x30, static_cast<uint8_t>(block)};
  logger->debug("Invoking AMSInstruction {Bytes}", {usb::hexText(command)});
  auto answer = co_await tagManager.transceive(std::move(command));
  if (answer.size() != static_cast<size_t>(readSize)) {
    logger->error("Read returned only {Count} bytes", {std::to_string(answer.size())});
    logger->error("Read block from {Block} failed", {std::to_string(block)});
    throw GeneralNfcDeviceCommunicationException("Read block from " + std::to_string(block) +
                                                 " failed. Returned data length is only " + std::to_string(answer.size()) + " bytes");
  }
  co_return answer;
}

// Writes one block and settles whether it arrived. An acknowledging answer is enough in every
// mode, and a different non-empty answer is a failure in every mode. An empty answer leads to a
// readback, except in withoutReadback mode, where it is a failure too. The data has to be 4 bytes
// long, or the comparison with the readback cannot succeed.
QCoro::Task<void> AmsInstruction::writeBlock(int block, Bytes data, NfcTagManager& tagManager, WriteCheckMode mode) {
  const auto logger = amsLogger();
  logger->debug("Writing AMS block {Block}: {Bytes}", {blockHex(block), tagManager.bytesForLog(data)});
  Bytes command{0xA2, static_cast<uint8_t>(block)};
  command.insert(command.end(), data.begin(), data.end());
  Bytes answer;
  try {
    answer = co_await tagManager.transceive(std::move(command));
  } catch (const NfcDeviceCommunicationException& e) {
    // With data comparison an exception does not decide the outcome, since the block may have been
    // written although the answer was lost. The answer stays empty, so control goes on to the
    // readback.
    if (mode != WriteCheckMode::withDataComparison) throw;
    logger->warning("Write seems to have failed with exception: {Exception}. Actual outcome is verified by reading back data.",
                    {e.toString()});
  }
  if (!answer.empty() || mode == WriteCheckMode::withoutReadback) {
    if (!answer.empty() && answer[0] == kWriteAcknowledge) co_return;
    logger->error("Writing block {Block} failed with answer {Answer}", {blockHex(block), usb::hexText(answer)});
    throw GeneralNfcDeviceCommunicationException("Writing block " + blockHex(block) + " failed with answer " +
                                                 usb::hexText(answer) + " (no readback performed)");
  }
  if (block < AmsPowered::kWindowBlock) co_await delay(std::chrono::milliseconds(100));
  logger->info("Reading back block {Block} upon exception or receiving empty response array", {blockHex(block)});
  // The readback starts at a multiple of four: block 30 is read from block 28 and found at bytes 8
  // to 11.
  const int first = block - block % 4;
  auto four = co_await readBlocks(first, tagManager);
  const Bytes readBack(four.begin() + (block - first) * 4, four.begin() + (block - first) * 4 + 4);
  // In withoutDataComparison mode the content is not compared; it is enough that the read
  // succeeds.
  if (mode == WriteCheckMode::withDataComparison && readBack != data) {
    logger->error("Writing block {Block} failed after readback", {blockHex(block)});
    throw GeneralNfcDeviceCommunicationException("Writing block " + blockHex(block) + " failed after readback");
  }
}

// Puts a request into the window as four block writes in ascending order, so the block that
// writeClearTransparent zeroes is written last. The request must fit in 16 bytes; a shorter one is
// filled up with zeros.
QCoro::Task<void> AmsPowered::writeCommandTransparent(Bytes bytes, NfcTagManager& tagManager) {
  bytes.resize(16, 0);
  amsLogger()->debug("Invoking transparent request: {Bytes}", {tagManager.bytesForLog(bytes)});
  for (int i = 0; i < 4; ++i) {
    // The window is not compared after writing, as its content may already be the tag's answer by
    // then.
    Bytes chunk(bytes.begin() + i * 4, bytes.begin() + i * 4 + 4);
    co_await AmsInstruction::writeBlock(kWindowBlock + i, std::move(chunk), tagManager, WriteCheckMode::withoutDataComparison);
  }
}

QCoro::Task<Bytes> AmsPowered::readAnswerTransparent(NfcTagManager& tagManager) {
  co_return co_await AmsInstruction::readBlocks(kWindowBlock, tagManager);
}

QCoro::Task<void> AmsPowered::writeClearTransparent(NfcTagManager& tagManager) {
  amsLogger()->debug("Clearing transparent mode on device");
  Bytes zeros{0, 0, 0, 0};
  co_await AmsInstruction::writeBlock(kWindowBlock + 3, std::move(zeros), tagManager, WriteCheckMode::withoutDataComparison);
}

// Clears the window as a courtesy to the next exchange. A window last seen as busy is left alone,
// and with no window read yet the clear is tried. Communication errors are logged and dropped, so
// they cannot replace the result or the failure of the exchange before.
QCoro::Task<void> AmsPowered::tryClearTransparent(std::optional<Bytes> window, NfcTagManager& tagManager) {
  if (window && windowHas(*window, kBusyFlag)) co_return;
  try {
    co_await writeClearTransparent(tagManager);
  } catch (const DeviceCommunicationException& e) {
    amsLogger()->debug("Ignoring exception on clear buffer command: {Type}", {e.typeName()});
  }
}

// Writes the query and polls the window every 50 ms until its first byte is set. Silence beyond
// 500 ms is not an error: it is reported as an unpowered device. The pointer returned refers to a
// result kept by NfcProtocolQueryResult, so the caller does not own it.
QCoro::Task<const NfcProtocolQueryResult*> AmsPowered::amsQueryNfcProtocolVersion(NfcTagManager& tagManager) {
  std::optional<Bytes> window;
  std::exception_ptr failure;
  try {
    Bytes query{0x00, 0x00};
    co_await writeCommandTransparent(std::move(query), tagManager);
    const auto start = Clock::current().now();
    for (;;) {
      co_await delay(std::chrono::milliseconds(50));
      window = co_await readAnswerTransparent(tagManager);
      const bool ready = window->size() == 16 && (*window)[0] != 0 && windowHas(*window, kAnswerFlag);
      if (!ready && elapsedMs(start) > kQueryTimeoutMs) {
        amsLogger()->debug("Timeout on transparent response from device to NFC protocol version query. The device seems to be unpowered.");
        co_await tryClearTransparent(window, tagManager);
        co_return &NfcProtocolQueryResult::unpowered;
      }
      if ((*window)[0] != 0) {
        const auto& result = NfcProtocolQueryResult::getVersionFromByte((*window)[0]);
        amsLogger()->debug("Received Protocol Version byte: {Byte}, result: {Result}", {std::to_string((*window)[0]), result.toString()});
        co_await tryClearTransparent(window, tagManager);
        co_return &result;
      }
    }
  } catch (...) {
    // C++ does not allow co_await inside a handler, so the exception is kept and the clearing
    // happens after the handler has ended.
    failure = std::current_exception();
  }
  // Clearing is best effort; the query's own failure is what the caller sees.
  co_await tryClearTransparent(window, tagManager);
  std::rethrow_exception(failure);
}

// Collects the NDEF data in steps of 16 bytes until a chunk holds 0xFE, the terminator of the
// tag's data structure. Without one in 20 reads the structure counts as invalid.
QCoro::Task<NdefHeader> NdefUtil::readNDEFHeaderAndDDVLenBlock(NfcTagManager& tagManager) {
  amsLogger()->debug("Reading NDEF header and device version information starting at block 3");
  Bytes bytes;
  for (int read = 0; read < kNdefReads; ++read) {
    auto chunk = co_await AmsInstruction::readBlocks(kAmsFirstNdefBlock + 4 * read, tagManager);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    if (std::find(chunk.begin(), chunk.end(), 0xFE) != chunk.end()) {
      // One more read follows the terminator, because the bytes wanted after the NDEF data can lie
      // beyond the chunk that holds it.
      auto more = co_await AmsInstruction::readBlocks(kAmsFirstNdefBlock + 4 * (read + 1), tagManager);
      bytes.insert(bytes.end(), more.begin(), more.end());
      co_return *ndefHeaderOf(bytes);
    }
  }
  amsLogger()->error("NDEF structure invalid.");
  throw InvalidNdefStructureException("NDEF structure invalid.");
}

AmsReaderWriter::AmsReaderWriter(NfcTagManager& tagManager) : tagManager_(tagManager), logger_(amsLogger()) {}

QCoro::Task<DeviceVersion> AmsReaderWriter::readDeviceVersionFromEEPROM() {
  auto header = co_await NdefUtil::readNDEFHeaderAndDDVLenBlock(tagManager_);
  const auto version = amsDeviceVersionOf(header);
  // Address and length are kept for readDataFromMemory and writeDataToMemory, which call this
  // method when the address is still 0.
  ddvBlockAddress_ = version.ddvBlockAddress;
  ddvBlockLength_ = version.ddvBlockLength;
  co_return DeviceVersion(version.deviceVersion);
}

QCoro::Task<EEPROMData> AmsReaderWriter::readDataFromMemory() {
  if (ddvBlockAddress_ == 0) co_await readDeviceVersionFromEEPROM();
  Bytes image;
  // Rounded up, as a read brings 16 bytes: a length of 40 takes 3 reads, of which 16, 16 and 8
  // bytes are kept.
  const int chunks = (ddvBlockLength_ + 15) / 16;
  for (int i = 0; i < chunks; ++i) {
    // The address counts bytes and the tag counts blocks of 4, hence the division; each round
    // moves on by the four blocks just read.
    auto chunk = co_await AmsInstruction::readBlocks(ddvBlockAddress_ / 4 + 4 * i, tagManager_);
    const size_t take = std::min<size_t>(16, static_cast<size_t>(ddvBlockLength_) - image.size());
    image.insert(image.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
  }
  // The last four bytes hold the CRC-32 of everything before them; a mismatch throws, so no
  // damaged image is returned.
  Checksum::checkCrc32WithException(image, 0, image.size() - 4, image.size() - 4);
  co_return EEPROMData(std::move(image), 0);
}

// Writes the updated image block by block and leaves out blocks equal to the previous one.
// `previous` must therefore match what the tag holds, since a block skipped on its word is not
// checked against the tag.
QCoro::Task<void> AmsReaderWriter::writeDataToMemory(EEPROMData previous, EEPROMData updated) {
  if (ddvBlockAddress_ == 0) co_await readDeviceVersionFromEEPROM();
  // Both images are checked before the first write, so a refusal leaves the tag untouched.
  for (const auto* image : {&previous, &updated}) {
    if (image->blocks().size() != 1) {
      logger_->error("AMS driver does not support multiple EEPROM data blocks {Count}", {std::to_string(image->blocks().size())});
      throw GeneralNfcDeviceCommunicationException("AMS driver does not support multiple EEPROM data blocks.");
    }
  }
  Bytes next = updated.dataOfFirstBlock();
  Bytes last = previous.dataOfFirstBlock();
  if (next.size() < 8) throw GeneralNfcDeviceCommunicationException("AMS image is too short to be written");
  // The CRC is renewed on a local copy and sits in the last four bytes. In an image of 40 bytes
  // that is the tenth block, written last: if writing stops earlier, the old CRC stands beside
  // partly new data.
  Checksum::addCrc32(next, 0, next.size() - 4, next.size() - 4);
  // The previous image gets a fresh CRC as well, so that two images with the same content also
  // match in their last block. One shorter than the stored length is compared as it is.
  if (last.size() >= static_cast<size_t>(ddvBlockLength_) && last.size() >= 4) Checksum::addCrc32(last, 0, last.size() - 4, last.size() - 4);
  const int start = ddvBlockAddress_ / 4;
  const int count = static_cast<int>(next.size() / 4);
  logger_->info("Writing data to EEPROM {Count} blocks starting at block {Block}", {std::to_string(count), blockHex(start)});
  int written = 0;
  for (int j = 0; j < count; ++j) {
    const Bytes chunk(next.begin() + j * 4, next.begin() + j * 4 + 4);
    // Blocks past the end of the previous image have nothing to compare with and are written.
    if (last.size() >= static_cast<size_t>(j * 4 + 4) && std::equal(chunk.begin(), chunk.end(), last.begin() + j * 4)) {
      logger_->info("Not writing unchanged block {Block}", {blockHex(start + j)});
      continue;
    }
    bool repeat = false;
    try {
      Bytes data = chunk;
      co_await AmsInstruction::writeBlock(start + j, std::move(data), tagManager_, WriteCheckMode::withDataComparison);
    } catch (const DeviceCommunicationException& e) {
      // Skipped blocks do not count as written, so the retry belongs to the first block that is
      // really sent. Once a write has succeeded, a later failure ends the method.
      if (written > 0) throw;
      logger_->warning("First write to EEPROM has failed {Exception}, which is expected for unpowered actuators. Retrying once.",
                       {e.toString()});
      repeat = true;
    }
    // The second try stands outside the handler, where co_await is allowed. If it fails too, its
    // exception goes to the caller.
    if (repeat) {
      Bytes data = chunk;
      co_await AmsInstruction::writeBlock(start + j, std::move(data), tagManager_, WriteCheckMode::withDataComparison);
    }
    ++written;
  }
  logger_->info("Wrote {Count} blocks", {std::to_string(written)});
}

QCoro::Task<const NfcProtocolQueryResult*> AmsReaderWriter::queryNfcProtocolVersion() {
  logger_->debug("Querying NFC protocol version");
  try {
    co_return co_await AmsPowered::amsQueryNfcProtocolVersion(tagManager_);
  } catch (const std::exception& e) {
    logger_->warning("Querying NFC protocol version failed with exception: {Exception}", {std::string(e.what())});
    throw;
  }
}

// Sends one frame and polls the window every 10 ms until the tag gives a final answer, an error or
// a timeout. A delayed answer is fetched with a second request inside the same loop. The last
// window read is kept outside the try, because the clearing after a failure depends on its busy
// flag.
QCoro::Task<Bytes> AmsReaderWriter::invokeTransparentCommandWithClear(Bytes frame) {
  std::optional<Bytes> window;
  std::exception_ptr failure;
  try {
    Bytes request = frame;
    co_await AmsPowered::writeCommandTransparent(std::move(request), tagManager_);
    const auto overall = Clock::current().now();
    // Two clocks run: `overall` covers the exchange, while this one starts again when a delayed
    // answer is asked for.
    auto windowStart = overall;
    for (;;) {
      co_await delay(std::chrono::milliseconds(10));
      window = co_await AmsPowered::readAnswerTransparent(tagManager_);
      // Byte 1 can be read directly, as a window of the wrong size has already thrown in
      // readBlocks.
      if ((*window)[1] != 0 && windowHas(*window, AmsPowered::kAnswerFlag)) {
        const auto kind = HalvexNfcCommandV2::getQvAnswerType(*window);
        logger_->debug("Got answer. Type = {Kind}", {HalvexNfcCommandV2::toString(kind)});
        switch (kind) {
          case HalvexNfcCommand::qvAnswer: {
            auto answer = HalvexNfcCommandV2::extractQvAnswer(*window);
            co_await AmsPowered::tryClearTransparent(window, tagManager_);
            co_return answer;
          }
          // The window still shows the command itself, so polling goes on. `continue` passes over
          // the 200 ms check below, which leaves the 7000 ms limit to end this state.
          case HalvexNfcCommand::qvCommand:
            if (elapsedMs(overall) > kQvTimeoutMs) {
              logger_->error("Timeout on QV Response, timeout: {Timeout} miliseconds", {std::to_string(kQvTimeoutMs)});
              throw GeneralNfcDeviceCommunicationException("Timeout on QV Response, timeout: 7000 miliseconds");
            }
            continue;
          case HalvexNfcCommand::getLastQvAnswer:
            logger_->error("Unsupported AnswerType");
            throw GeneralNfcDeviceCommunicationException::forUnsupportedAnswerTypeHNPV1(HalvexNfcCommandV2::toString(kind));
          case HalvexNfcCommand::qvAnswerDelayed: {
            // Unlike the clearing elsewhere, a failure here ends the exchange: the window has to
            // be free before the next request goes in.
            co_await AmsPowered::writeClearTransparent(tagManager_);
            logger_->debug("Got delayed answer.");
            if (elapsedMs(overall) > kQvTimeoutMs) {
              logger_->error("Timeout on QV Delayed Response, timeout: {Timeout} miliseconds", {std::to_string(kQvTimeoutMs)});
              throw GeneralNfcDeviceCommunicationException("Timeout on QV Delayed Response, timeout: 7000 miliseconds");
            }
            Bytes getLast = HalvexNfcCommandV2::getLastAnswerCommandBytes();
            co_await AmsPowered::writeCommandTransparent(std::move(getLast), tagManager_);
            // The tag gets a full 200 ms again to answer the new request.
            windowStart = Clock::current().now();
            continue;
          }
          case HalvexNfcCommand::qvAnswerError: throwQvAnswerError(HalvexNfcCommandV2::extractQvAnswerErrorCode(*window));
          case HalvexNfcCommand::protocolError:
            throw GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(
                HalvexNfcCommandV2::extractNfcProtocolErrorCode(*window).value_or(0));
        }
      }
      // Reached when the window shows no flagged answer yet. With polls 10 ms apart, the tag gets
      // several chances before the limit.
      if (elapsedMs(windowStart) > kWindowTimeoutMs) {
        logger_->error("Timeout on Transparent Response, timeout: {Timeout} miliseconds", {std::to_string(kWindowTimeoutMs)});
        throw GeneralNfcDeviceCommunicationException("Timeout on Transparent Response, timeout: 200 miliseconds");
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs for timeouts and error answers as well as for failed transfers; the kept exception is
  // thrown afterwards unchanged.
  co_await AmsPowered::tryClearTransparent(window, tagManager_);
  std::rethrow_exception(failure);
}

// Sends one request with up to numOfAttempts tries in total, not counting extra ones: with 3, the
// third failure goes to the caller. The first try is made whatever the number. Only
// GeneralNfcDeviceCommunicationException leads to another try; a lost tag ends the loop at once.
QCoro::Task<usb::QvResponse> AmsReaderWriter::invoke(usb::QvRequest request, int numOfAttempts) {
  // Lives in the coroutine's frame, so it covers the reconnect, the tries and the pauses between
  // them.
  NfcTagManager::ConfidentialScope hidden(tagManager_, request.confidential);
  // A due reconnect is done before the first try, so it does not fall in the middle of an
  // exchange.
  if (tagManager_.isReconnectDue()) {
    logger_->debug("Reconnecting to tag to avoid NFC session drop on iOS.");
    co_await tagManager_.reconnect();
  }
  const std::string name = request.operation.symbolicName;
  logger_->debug("Invoking {Operation} with {Count} parameters", {name, std::to_string(request.params.size())});
  // Built once, since a retry sends the same bytes.
  const Bytes frame = HalvexNfcCommandV2::getCommandBytes(request.operation, request.params);
  for (int attempt = 1;; ++attempt) {
    logger_->debug("Invoking NFC command for QV command, {Operation}, try: {Attempt}, of {Attempts} retries",
                   {name, std::to_string(attempt), std::to_string(numOfAttempts)});
    const auto start = Clock::current().now();
    try {
      // Each try hands over its own copy, which keeps `frame` whole for the next one.
      Bytes request = frame;
      auto answer = co_await invokeTransparentCommandWithClear(std::move(request));
      logger_->debug("Got {Answer} answer from {Operation} QV command in {Ms} milliseconds",
                     {tagManager_.bytesForLog(answer), name, std::to_string(elapsedMs(start))});
      co_return usb::QvResponse{std::move(answer)};
    } catch (const NfcTagLostException&) {
      logger_->debug("NFC Tag Lost Exception");
      throw;
    } catch (const GeneralNfcDeviceCommunicationException&) {
      logger_->debug("Retry {Attempt} of NFC command for QV commands has failed: {Operation}", {std::to_string(attempt), name});
      if (attempt >= numOfAttempts) throw;
    }
    // The pause comes after the handler, as co_await is not allowed inside it; it is reached only
    // when another try follows.
    co_await delay(std::chrono::milliseconds(100));
  }
}

}  // namespace halvex::nfc
