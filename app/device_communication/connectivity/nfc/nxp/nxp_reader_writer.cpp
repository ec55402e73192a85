/*
 * Drives an NXP tag in layers: page commands with retries at the bottom, block and user memory
 * transfers with the SRAM hand-shake above them, and on top the device's data blocks and QV
 * requests. Memory access starts with the header, which leads to the block list that reading and
 * writing share as a cache. A QV request is answered from the datapool cache when possible;
 * otherwise it goes through the SRAM at the offset of the NFC protocol version, and handleAnswer
 * polls while the answer is delayed. A tag must be attached through initializeCommunicationWithTag
 * before requests are made.
 */
#include "device_communication/connectivity/nfc/nxp/nxp_reader_writer.h"

#include <algorithm>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/tunnel/halvex_nfc_command.h"
#include "shared/async/clock.h"
#include "shared/async/tasks.h"

namespace halvex::nfc {
namespace {

constexpr int kAttempts = 3;
constexpr int64_t kSramTimeoutMs = 5000;
constexpr int64_t kDelayedAnswerTimeoutMs = 7000;
const Bytes kFirstSectorSelectPacket{0xC2, 0xFF};
const Bytes kGetHnpvQuery{0x00, 0x00};

int64_t elapsedMs(Clock::TimePoint since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().now() - since).count();
}

}  // namespace

NxpTagAbstraction::NxpTagAbstraction(NfcTagManager& tagManager)
    : tagManager_(tagManager), logger_(logging::LoggerFactoryInstance::getLoggerByName("NxpTagAbstraction")) {}

QCoro::Task<Bytes> NxpTagAbstraction::transceive(Bytes data) {
  logger_->debug("transceive cmd: {Bytes}", {tagManager_.bytesForLog(data)});
  auto answer = co_await tagManager_.transceive(std::move(data));
  logger_->debug("transceive res: {Bytes}", {tagManager_.bytesForLog(answer)});
  co_return answer;
}

// Takes two exchanges, first the fixed packet and then the sector number. The sector is remembered
// only after both went through, together with the poll generation it belongs to.
QCoro::Task<void> NxpTagAbstraction::selectSector(int sector) {
  // A sector selected before a reconnect may not be the tag's now.
  if (currentSector_ && sectorGeneration_ == tagManager_.pollGeneration() && *currentSector_ == sector) co_return;
  try {
    Bytes first = kFirstSectorSelectPacket;
    co_await transceive(std::move(first));
    Bytes second{static_cast<uint8_t>(sector), 0x00, 0x00, 0x00};
    co_await transceive(std::move(second));
    currentSector_ = sector;
    sectorGeneration_ = tagManager_.pollGeneration();
  } catch (...) {
    logger_->debug("Cannot be sure if sector was selected or not. Mark current sector as unknown.");
    // After a failure in between, the tag may be in either sector; forgetting it makes the next
    // access select again rather than read or write the wrong pages.
    currentSector_.reset();
    throw;
  }
}

// Sends the same command up to three times, without a pause. Only a lost tag and general NFC
// failures are retried; the last one is passed on as it came, and other exceptions leave at once.
QCoro::Task<Bytes> DirectNxpMemoryAccess::transceiveWithRetry(Bytes data) {
  for (int attempt = 1;; ++attempt) {
    try {
      Bytes copy = data;
      co_return co_await tag_.transceive(std::move(copy));
    } catch (const NfcTagLostException&) {
      if (attempt == kAttempts) {
        logger_->debug("Could not send command {Bytes} to tag in {Attempts} attempts",
                       {tag_.tagManager().bytesForLog(data), std::to_string(kAttempts)});
        throw;
      }
    } catch (const GeneralNfcDeviceCommunicationException&) {
      if (attempt == kAttempts) {
        logger_->debug("Could not send command {Bytes} to tag in {Attempts} attempts",
                       {tag_.tagManager().bytesForLog(data), std::to_string(kAttempts)});
        throw;
      }
    }
    logger_->debug("Error while communicating with the tag. Attempt to try again: {Attempt}. Default attempts = {Attempts}",
                   {std::to_string(attempt), std::to_string(kAttempts)});
  }
}

QCoro::Task<Bytes> DirectNxpMemoryAccess::fastRead(int startPage, int endPage) {
  Bytes command{0x3A, static_cast<uint8_t>(startPage), static_cast<uint8_t>(endPage)};
  auto answer = co_await transceiveWithRetry(std::move(command));
  // A read returns at least one page of 4 bytes, so a single byte can only be an error code and is
  // tested before the length.
  if (answer.size() == 1) throw NfcProtocolException("NXP fast read failed with: " + nxpErrorMessage(answer[0]));
  const size_t expected = static_cast<size_t>(endPage - startPage + 1) * 4;
  if (answer.size() != expected)
    throw NfcProtocolException("Expected " + std::to_string(expected) + " bytes from device, but received " +
                               std::to_string(answer.size()));
  co_return answer;
}

QCoro::Task<void> DirectNxpMemoryAccess::writePage(int page, Bytes fourBytes) {
  Bytes command{0xA2, static_cast<uint8_t>(page)};
  command.insert(command.end(), fourBytes.begin(), fourBytes.end());
  auto answer = co_await transceiveWithRetry(std::move(command));
  // The tag acknowledges with the 4-bit ACK 0xA; any other single code is a NAK: the page was not
  // written, and reporting it as written would lose the value.
  if (answer.size() == 1 && (answer[0] & 0x0F) != 0x0A)
    throw NfcProtocolException("NXP page write failed with: " + nxpErrorMessage(answer[0]));
}

// Pages 0xF0 to 0xFF are the 64 bytes of kSramBlock. The command goes out once, without
// transceiveWithRetry: after an error the device may already have the data, so
// writeWithRetryAndReadSRam looks at the session registers before it sends again. No sector is
// selected here; sector 0 has to be current.
QCoro::Task<void> DirectNxpMemoryAccess::fastWrite(Bytes sixtyFourBytes) {
  Bytes command{0xA6, 0xF0, 0xFF};
  command.insert(command.end(), sixtyFourBytes.begin(), sixtyFourBytes.end());
  auto answer = co_await tag_.transceive(std::move(command));
  if (answer.size() == 1 && (answer[0] & 0x0F) != 0x0A)
    throw NfcProtocolException("NXP SRAM write failed with: " + nxpErrorMessage(answer[0]));
}

NxpNfcOperations::NxpNfcOperations(std::shared_ptr<DirectNxpMemoryAccess> access)
    : access_(std::move(access)), logger_(logging::LoggerFactoryInstance::getLoggerByName("NxpNfcOperations")) {}

QCoro::Task<Bytes> NxpNfcOperations::readBlock(NxpBlock block) {
  logger_->debug("Reading {Block}", {block.toString()});
  co_await access_->selectSector(block.sector);
  auto bytes = co_await access_->fastRead(block.startPage, block.endPage);
  // fastRead returns the whole page; a block with offsetInPage 1 and numBytes 3 keeps bytes 1 to
  // 3.
  if (block.isPartialBlock)
    bytes = Bytes(bytes.begin() + block.offsetInPage, bytes.begin() + block.offsetInPage + block.numBytes);
  co_return bytes;
}

QCoro::Task<void> NxpNfcOperations::writeBlock(NxpBlock block, Bytes bytes) {
  logger_->debug("Writing data {Bytes} to block {Page}", {access_->tagManager().bytesForLog(bytes), std::to_string(block.startPage)});
  co_await access_->selectSector(block.sector);
  if (block.isPartialBlock) {
    // The tag writes whole pages, so the page is read first to keep the bytes around the new ones.
    auto page = co_await access_->fastRead(block.startPage, block.startPage);
    std::copy(bytes.begin(), bytes.end(), page.begin() + block.offsetInPage);
    co_await access_->writePage(block.startPage, std::move(page));
    co_return;
  }
  for (int page = block.startPage; page <= block.endPage; ++page) {
    const auto from = bytes.begin() + (page - block.startPage) * 4;
    Bytes chunk(from, from + 4);
    co_await access_->writePage(page, std::move(chunk));
  }
}

// The pieces are read in ascending order and joined without gaps, also across the sector change at
// offset 888. A count of 0 returns an empty result without an exchange.
QCoro::Task<Bytes> NxpNfcOperations::readUserMemory(int offset, int count) {
  Bytes result;
  for (const auto& block : splitBlocks(offset, count)) {
    auto bytes = co_await readBlock(block);
    result.insert(result.end(), bytes.begin(), bytes.end());
  }
  co_return result;
}

QCoro::Task<void> NxpNfcOperations::writeUserMemory(int offset, Bytes bytes) {
  size_t position = 0;
  for (const auto& block : splitBlocks(offset, static_cast<int>(bytes.size()))) {
    Bytes slice(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                bytes.begin() + static_cast<std::ptrdiff_t>(position + static_cast<size_t>(block.numBytes)));
    co_await writeBlock(block, std::move(slice));
    position += static_cast<size_t>(block.numBytes);
  }
}

QCoro::Task<int> NxpNfcOperations::readSessionRegister() {
  auto registers = co_await readSessionRegisters();
  co_return registers.at(2);
}

// Polls the registers with a pause of a millisecond. The time is checked before each read, so a
// negative timeout throws without asking the tag. Failures of the read itself are not caught here.
QCoro::Task<SRamIoStep> NxpNfcOperations::getNextStep(SRamIoStep step, int64_t timeoutMs) {
  const auto start = Clock::current().now();
  while (elapsedMs(start) <= timeoutMs) {
    auto registers = co_await readSessionRegisters();
    if (auto matched = matchSessionRegisters(step, registers)) co_return *matched;
    logger_->debug("NxpNfcOperations: Session register bit mask failed. Trying again...");
    co_await delay(std::chrono::milliseconds(1));
  }
  logger_->debug("NxpNfcOperations: Timeout while waiting for Session Registers to match.");
  throw GeneralNfcDeviceCommunicationException("Timeout while waiting for Session Registers to match.");
}

// One request and answer through the SRAM: wait for the write turn, send, wait for the read turn,
// read. The number of writes has no limit of its own; the timeouts end the loop.
QCoro::Task<Bytes> NxpNfcOperations::writeWithRetryAndReadSRam(Bytes bytes) {
  // Fills up with zeros, or cuts a longer frame, to the 64 bytes that fastWrite sends.
  bytes.resize(kSramSize, 0);
  const auto start = Clock::current().now();
  SRamIoStep step = SRamIoStep::write;
  int64_t timeout = kSramTimeoutMs;
  int attempts = 0;
  for (;;) {
    logger_->debug("Waiting for session registers before {Step} (timeout {Timeout}ms)", {descriptionOf(step), std::to_string(timeout)});
    const auto next = co_await getNextStep(step, timeout);
    logger_->debug("SRAM session registers matched after {Elapsed}ms", {std::to_string(elapsedMs(start))});
    if (next == SRamIoStep::read) break;
    if (next != SRamIoStep::write) {
      logger_->debug("NextStep is {Step}. This should not be possible.", {descriptionOf(next)});
      continue;
    }
    ++attempts;
    logger_->debug("Writing SRAM upon matching sessions registers (attempt {Attempt})", {std::to_string(attempts)});
    bool written = false;
    try {
      Bytes copy = bytes;
      co_await access_->fastWrite(std::move(copy));
      written = true;
    } catch (...) {
      logger_->debug("Error while writing SRAM. Attempting to retry SRAM write or read SRAM depending on session registers state.");
    }
    if (written) {
      logger_->debug("SRAM write was successful");
      step = SRamIoStep::read;
      timeout = kSramTimeoutMs;
    } else {
      // It is not known whether the failed write arrived. If the registers show the write turn, it
      // is sent again; if they show the read turn, the write counts as received and the answer is
      // fetched.
      step = SRamIoStep::retryWriteOrRead;
      // Failed writes share one 5000 ms budget counted from the start: after 1200 ms, 3800 are
      // left. A successful write gets a full 5000 for the answer.
      timeout = kSramTimeoutMs - elapsedMs(start);
    }
  }
  logger_->debug("Reading SRAM upon matching sessions registers");
  co_return co_await readBlock(kSramBlock);
}

NxpReaderWriter::NxpReaderWriter() : logger_(logging::LoggerFactoryInstance::getLoggerByName("NxpReaderWriter")) {}

void NxpReaderWriter::initializeCommunicationWithTag(NfcTagManager& tagManager) {
  tagManager_ = &tagManager;
  initializeCommunication(std::make_shared<DirectNxpMemoryAccess>(tagManager));
}

// The cached blocks belong to the tag used before, so they are dropped. tagManager_ is not set
// here, and invoke needs it.
void NxpReaderWriter::initializeCommunication(std::shared_ptr<DirectNxpMemoryAccess> memoryAccess) {
  blocks_.reset();
  operations_ = std::make_shared<NxpNfcOperations>(std::move(memoryAccess));
}

QCoro::Task<HalvexNfcHeader> NxpReaderWriter::getDeviceHeader() {
  // The local shared pointer keeps the operations alive while this coroutine is suspended, even if
  // initializeCommunication replaces the member meanwhile.
  auto operations = operations_;
  co_await operations->readCapabilityContainer();
  TlvAreaReader tlv;
  // How much to read next depends on the bytes before, so the reader asks and is supplied in turns
  // until it has nothing left to ask.
  while (auto next = tlv.nextRead()) {
    auto bytes = co_await operations->readUserMemory(next->offset, next->count);
    tlv.supply(bytes);
  }
  // The TLV area starts at user memory offset 0, so its length is also the offset of the suffix.
  const int t = static_cast<int>(tlv.header().rawData.size());
  auto suffix = co_await operations->readUserMemory(t, HalvexNfcHeader::getHeaderSuffixLength(tlv.header()));
  co_return HalvexNfcHeader::fromBytes(tlv.header(), suffix);
}

QCoro::Task<std::vector<HalvexDataBlockHeader>> NxpReaderWriter::readAllBlockHeaders(HalvexNfcHeader header) {
  auto operations = operations_;
  std::vector<HalvexDataBlockHeader> headers;
  for (int start : header.blockStartOffsets()) {
    auto bytes = co_await operations->readUserMemory(start, header.deviceHeaderVersion.blockHeaderSize);
    // Undefined blocks are left out, so an index in the result, and later in the exported image,
    // counts defined blocks only.
    if (auto block = HalvexDataBlockHeader::create(header, start, bytes)) headers.push_back(*block);
  }
  co_return headers;
}

QCoro::Task<std::vector<HalvexDataBlock>> NxpReaderWriter::getOrReadDataBlocks() {
  if (blocks_) co_return std::vector<HalvexDataBlock>(*blocks_);
  logger_->debug("Read all block headers attempt {Attempt}", {"1"});
  std::vector<HalvexDataBlock> blocks;
  try {
    auto header = co_await getDeviceHeader();
    auto headers = co_await readAllBlockHeaders(header);
    for (const auto& h : headers) blocks.emplace_back(h);
  } catch (const DeviceCommunicationException& e) {
    logger_->debug("NXP RW Exception caught: {Exception}", {e.toString()});
    throw;
  } catch (const std::exception& e) {
    logger_->debug("NXP RW Exception caught: {Exception}", {std::string(e.what())});
    throw UnsupportedNfcTagTypeException(std::string(e.what()), std::current_exception());
  }
  // Stored only after the whole header pass succeeded, so a failure halfway leaves no partial list
  // and the next call starts over.
  blocks_ = blocks;
  co_return blocks;
}

QCoro::Task<Bytes> NxpReaderWriter::readBlockBytes(const HalvexDataBlock& block) {
  auto operations = operations_;
  co_return co_await operations->readUserMemory(block.startOffset(), block.length());
}

// Goes on to the next block after a CRC failure, so that each bad one is handled and named in the
// log; only then does it throw, and no partial image is returned. Other failures end the read at
// once.
QCoro::Task<EEPROMData> NxpReaderWriter::readDataFromMemory() {
  logger_->debug("Reading the entire user memory from EEPROM");
  auto blocks = co_await getOrReadDataBlocks();
  auto operations = operations_;
  std::vector<DataBlock> exported;
  std::vector<std::string> failures;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const auto& block = blocks[i];
    logger_->debug("Reading Halvex data block {Index} at offset {Offset} with size {Size}",
                   {std::to_string(i), std::to_string(block.startOffset()), std::to_string(block.length())});
    auto bytes = co_await readBlockBytes(block);
    // A coroutine cannot await inside a catch handler, so the flag carries the failure to the
    // marker write below.
    bool crcFailed = false;
    try {
      block.verify(bytes);
      exported.emplace_back(block.exportOf(bytes), 0);
    } catch (const InvalidCrcException& e) {
      logger_->warning("EEPROM offset {Offset}", {std::to_string(block.markerOffset())});
      failures.push_back("Halvex data block " + std::to_string(i) + ": " + e.toString());
      crcFailed = true;
    }
    // A block that fails its check is marked as being written, so the device does not take it.
    if (crcFailed && block.writeInProgress() && !block.storedCrcIsMarker(bytes)) {
      logger_->info("Writing write-in-progress CRC {Marker} to EEPROM offset {Offset}", {"FFFFFFFF", std::to_string(block.markerOffset())});
      Bytes marker = kWriteInProgressMarker;
      co_await operations->writeUserMemory(block.markerOffset(), std::move(marker));
    }
  }
  if (!failures.empty()) {
    std::string joined;
    for (const auto& f : failures) joined += (joined.empty() ? "" : ", ") + f;
    logger_->warning("{Failures}", {joined});
    throw InvalidCrcException();
  }
  logger_->debug("Successfully read {Count} Halvex data blocks from EEPROM", {std::to_string(exported.size())});
  co_return EEPROMData(std::move(exported));
}

// The order protects a block that supports the marker: marker over the CRC first, then the changed
// pages upwards, with the CRC page last. If the tag leaves before that page, the marker is still
// there, and buildBlockImage never produces a CRC equal to it. For a block of 100 bytes at offset
// 40, the marker goes to 136.
QCoro::Task<void> NxpReaderWriter::writeDataBlock(const HalvexDataBlock& block, Bytes previousExport, Bytes updatedExport) {
  auto operations = operations_;
  // Image and page list are complete before the first write, so an exception while building them
  // leaves the tag as it was.
  const Bytes image = block.buildBlockImage(updatedExport);
  const auto pages = block.changedPages(previousExport, image);
  if (block.writeInProgress()) {
    logger_->info("Writing write-in-progress CRC {Marker} to EEPROM offset {Offset}", {"FFFFFFFF", std::to_string(block.markerOffset())});
    Bytes marker = kWriteInProgressMarker;
    co_await operations->writeUserMemory(block.markerOffset(), std::move(marker));
  }
  for (const auto& page : pages) {
    Bytes bytes = page.bytes;
    co_await operations->writeUserMemory(page.offset, std::move(bytes));
  }
}

// The previous image must be what the tag holds: only differences from it are written, so a stale
// one would leave old pages in place under a new CRC. Blocks beyond the updated image are not
// touched.
QCoro::Task<void> NxpReaderWriter::writeDataToMemory(EEPROMData previous, EEPROMData updated) {
  auto blocks = co_await getOrReadDataBlocks();
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i >= updated.blocks().size()) break;
    const Bytes& next = updated.blocks()[i].bytes();
    const Bytes last = i < previous.blocks().size() ? previous.blocks()[i].bytes() : Bytes{};
    if (last == next) {
      logger_->debug("Halvex data block {Index} has not changed - no write required", {std::to_string(i)});
      continue;
    }
    logger_->debug("Writing changes to Halvex data block {Index} with length {Length}", {std::to_string(i), std::to_string(next.size())});
    co_await writeDataBlock(blocks[i], last, next);
  }
}

// Reads the headers anew instead of using the cached blocks, and takes the version of the first
// defined block.
QCoro::Task<DeviceVersion> NxpReaderWriter::readDeviceVersionFromEEPROM() {
  auto operations = operations_;
  auto header = co_await getDeviceHeader();
  auto headers = co_await readAllBlockHeaders(header);
  if (headers.empty()) throw UnsupportedNfcTagTypeException("No defined data block on the tag");
  co_return DeviceVersion(headers.front().deviceVersion);
}

// Forgets the stored version to force a new query, whereas invoke goes through
// getOrReadNfcProtocolVersion and reuses a stored one.
QCoro::Task<const NfcProtocolQueryResult*> NxpReaderWriter::queryNfcProtocolVersion() {
  protocolVersion_ = nullptr;
  co_return co_await getOrReadNfcProtocolVersion();
}

QCoro::Task<const NfcProtocolQueryResult*> NxpReaderWriter::getOrReadNfcProtocolVersion() {
  if (protocolVersion_) co_return protocolVersion_;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    try {
      protocolVersion_ = co_await readNfcProtocolVersionFromNfcTunnel();
      co_return protocolVersion_;
    } catch (const NfcTagLostException&) {
      // A lost tag ends the attempts and stores nothing, so the next call queries again.
      throw;
    } catch (const DeviceCommunicationException& e) {
      logger_->debug("Failed attempt {Attempt}/{Attempts} at querying NFC protocol version: {Exception}",
                     {std::to_string(attempt), std::to_string(kAttempts), e.toString()});
    }
  }
  logger_->debug("Did not manage to query NFC protocol version in {Attempts} attempts", {std::to_string(kAttempts)});
  // Stored like a real answer: later requests use this version until queryNfcProtocolVersion is
  // called.
  protocolVersion_ = &NfcProtocolQueryResult::unpowered;
  co_return protocolVersion_;
}

QCoro::Task<const NfcProtocolQueryResult*> NxpReaderWriter::readNfcProtocolVersionFromNfcTunnel() {
  auto operations = operations_;
  logger_->debug("Reading session register SRAM_MIRROR_BLOCK to determine if NFC tunnel mode is active");
  const int mirror = co_await operations->readSessionRegister();
  if (mirror != 1) {
    logger_->debug("NFC tunnel mode is not active (SRAM_MIRROR_BLOCK = {Value})", {std::to_string(mirror)});
    co_return &NfcProtocolQueryResult::unpowered;
  }
  try {
    logger_->debug("NFC tunnel mode is active (SRAM_MIRROR_BLOCK=1)");
    logger_->debug("Querying NFC protocol version with Get-HNPV NFC command {Bytes}", {usb::hexText(kGetHnpvQuery)});
    Bytes query = kGetHnpvQuery;
    auto answer = co_await operations->writeWithRetryAndReadSRam(std::move(query));
    logger_->debug("Protocol query response: {Bytes}", {usb::hexText(answer)});
    const NfcProtocolQueryResult* version = &NfcProtocolQueryResult::getVersionFromByte(answer.at(0));
    // The error code outranks the version from byte 0; 3 is the number of
    // packetLengthMismatchError.
    if (HalvexNfcCommandV2::extractNfcProtocolErrorCode(answer) == 3) {
      logger_->debug("Device responded with 'length mismatch' NFC protocol error. Assuming SL-based device using HNPV 2 without support for Get-HNPV NFC command.");
      version = &NfcProtocolQueryResult::version2;
    } else if (*version == NfcProtocolQueryResult::unpowered && answer.size() > 48 && answer[48] == 3) {
      logger_->debug("Device answered the protocol query at offset 48: taken for a development device with a preliminary HNPV 3 implementation.");
      version = &NfcProtocolQueryResult::version3;
    }
    logger_->debug("Using NFC protocol version {Version}", {version->toString()});
    co_return version;
  } catch (...) {
    logger_->debug("Get-HNPV request to read NFC protocol version over tunnel has failed.");
    throw;
  }
}

// Puts the frame at the offset, with zeros around it, and returns the answer from the same offset,
// so index 0 is the start of the answer frame. Frame bytes that do not fit are dropped: at offset
// 48 there is room for 16.
QCoro::Task<Bytes> NxpReaderWriter::exchange(Bytes frame, int offset) {
  auto operations = operations_;
  Bytes buffer(kSramSize, 0);
  for (size_t i = 0; i < frame.size() && static_cast<size_t>(offset) + i < buffer.size(); ++i) buffer[static_cast<size_t>(offset) + i] = frame[i];
  auto sram = co_await operations->writeWithRetryAndReadSRam(std::move(buffer));
  co_return Bytes(sram.begin() + offset, sram.end());
}

QCoro::Task<usb::QvResponse> NxpReaderWriter::invoke(usb::QvRequest request, int) {
  NfcTagManager& tagManager = *tagManager_;
  NfcTagManager::ConfidentialScope hidden(tagManager, request.confidential);
  if (tagManager.isReconnectDue()) {
    logger_->debug("Reconnecting to tag to avoid NFC session drop on iOS.");
    co_await tagManager.reconnect();
  }
  const std::string name = request.operation.symbolicName;
  logger_->debug("Invoking QV command {Operation} with params {Params}", {name, tagManager.bytesForLog(request.params)});
  if (name == "QV_Set_Data" || name == "QV_Set_NextBlock") {
    logger_->debug("Detected write operation. Clearing datapool cache.");
    // Cleared before the write is sent, so even a write that fails leaves no old values to serve.
    cache_.clear();
  }
  if (name == "QV_Get_Data" && request.params.size() >= 2) {
    // The pool id is big-endian: 0x01 0x2C is 300. Asking getData matters even when the pool is
    // not cached, because it sets the pool for the block requests that follow.
    const int poolId = (request.params[0] << 8) | request.params[1];
    if (auto cached = cache_.getData(poolId)) {
      logger_->debug("Data for poolId {PoolId} is cached", {std::to_string(poolId)});
      co_return usb::QvResponse{*cached};
    }
  }
  if (name == "QV_Get_NextBlock" && !request.params.empty()) {
    const int blockNumber = request.params[0];
    // On a miss, because the last pool is not cached or the block is out of range, the request
    // goes on to the device.
    auto cached = cache_.getNextBlock(blockNumber);
    if (cached.isSuccess()) {
      logger_->debug("Data for blockNumber {Block} is cached", {std::to_string(blockNumber)});
      co_return usb::QvResponse{*cached.successResponse()};
    }
    logger_->debug("Data for blockNumber {Block} is not cached", {std::to_string(blockNumber)});
  }
  // The first request may trigger the version query, itself an SRAM exchange, so it has to finish
  // before this frame is sent.
  const auto* version = co_await getOrReadNfcProtocolVersion();
  const int offset = version->offset();
  Bytes frame = HalvexNfcCommandV2::getCommandBytes(request.operation, request.params);
  auto answer = co_await exchange(std::move(frame), offset);
  auto data = co_await handleAnswer(std::move(answer), offset);
  co_return usb::QvResponse{std::move(data)};
}

QCoro::Task<Bytes> NxpReaderWriter::handleAnswer(Bytes answer, int offset) {
  const auto start = Clock::current().now();
  for (;;) {
    const auto type = HalvexNfcCommandV2::getQvAnswerType(answer);
    switch (type) {
      case HalvexNfcCommand::qvAnswer:
        cache_.tryCaching(answer);
        co_return HalvexNfcCommandV2::extractQvAnswer(answer);
      case HalvexNfcCommand::qvAnswerDelayed: {
        logger_->debug("Got delayed answer.");
        // Checked before each new exchange, so the last one may run past the 7000 ms by its own
        // duration.
        if (elapsedMs(start) > kDelayedAnswerTimeoutMs) {
          logger_->error("Timeout on QV Delayed Response, timeout: {Timeout} miliseconds", {std::to_string(kDelayedAnswerTimeoutMs)});
          throw GeneralNfcDeviceCommunicationException("Timeout on QV Delayed Response, timeout: 7000 miliseconds");
        }
        logger_->debug("Invoke QV command GET_LAST_QV_ANSWER");
        Bytes frame = HalvexNfcCommandV2::getLastAnswerCommandBytes();
        answer = co_await exchange(std::move(frame), offset);
        break;
      }
      case HalvexNfcCommand::qvAnswerError: {
        const auto code = HalvexNfcCommandV2::extractQvAnswerErrorCode(answer);
        logger_->debug("Received QV Answer Error with error code: {Code}", {std::to_string(code.value_or(19))});
        // Has to throw: there is no break, and returning would run into the protocolError case.
        // The 19 above is used in the log only.
        throwQvAnswerError(code);
      }
      case HalvexNfcCommand::protocolError:
        // A missing code becomes 0, which is outside 1 to 6 and so gives the general message
        // without a tunnel error.
        throw GeneralNfcDeviceCommunicationException::forQvTunnelErrorCode(HalvexNfcCommandV2::extractNfcProtocolErrorCode(answer).value_or(0));
      case HalvexNfcCommand::qvCommand:
      case HalvexNfcCommand::getLastQvAnswer:
        throw GeneralNfcDeviceCommunicationException::forUnsupportedAnswerTypeHNPV1(HalvexNfcCommandV2::toString(type));
    }
  }
}

}  // namespace halvex::nfc
