/*
 * Does the arithmetic and bookkeeping of the NXP driver without talking to the tag. Transfers
 * given as user memory offsets are cut into page-addressed blocks, session register bytes are
 * matched against the SRAM hand-shake patterns, and NAK codes become texts. The datapool cache
 * keeps state between calls: tryCaching fills it from an answer, getData picks a pool, and
 * getNextBlock reads on in the pool that getData was last asked for.
 */
#include "device_communication/connectivity/nfc/nxp/nxp_primitives.h"

#include <algorithm>

#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/device/image/checksum.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {
namespace {
logging::LoggerPtr logger() { return logging::LoggerFactoryInstance::getLoggerByName("NxpDatapoolCache"); }
const char* boolText(bool b) { return b ? "true" : "false"; }
}  // namespace

// kSramBlock shows the sums: offset 944 plus 16 is byte 960, so page 240, and 64 bytes end at page
// 255. A count of 4 or more must start on a page and be a multiple of 4, as endPage drops the
// remainder; splitBlocks sees to both.
NxpBlock NxpBlock::make(int sector, int offsetInSector, int count) {
  const Sector& s = sectorNumbered(sector, "NxpBlock");
  NxpBlock block;
  block.sector = sector;
  block.numBytes = count;
  // Offsets before the first user byte (the capability container at -4) divide towards zero.
  block.startPage = (offsetInSector + s.firstUserByte) / 4;
  block.offsetInPage = ((offsetInSector % 4) + 4) % 4;
  block.isPartialBlock = count < 4;
  block.endPage = block.isPartialBlock ? block.startPage : block.startPage + count / 4 - 1;
  return block;
}

std::string NxpBlock::toString() const {
  return "NxpBlock(sector=" + std::to_string(sector) + ", numBytes=" + std::to_string(numBytes) +
         ", startPage=" + std::to_string(startPage) + ", offsetInPage=" + std::to_string(offsetInPage) +
         ", isPartialBlock=" + boolText(isPartialBlock) + ", endPage=" + std::to_string(endPage) + ")";
}

// Ten bytes from offset 886 become 2 bytes in page 225 of sector 0 and 8 bytes in pages 0 and 1 of
// sector 1. A count of 0 gives no blocks.
std::vector<NxpBlock> splitBlocks(int offset, int count) {
  std::vector<NxpBlock> blocks;
  int sector = 0;
  int o = offset;
  int n = count;
  while (n > 0) {
    while (o >= sectorNumbered(sector, "splitBlocks").userBytes) {
      if (sector == 1) throw GeneralNfcDeviceCommunicationException(std::to_string(sector) + " does not have a next sector");
      o -= sectorNumbered(sector, "splitBlocks").userBytes;
      sector = 1;
    }
    int size = 0;
    // A start inside a page, or a rest below 4 bytes, becomes a partial block that stays within
    // its page. Otherwise whole pages are taken, so 7 bytes become 4 now and 3 in the next round.
    if (o % 4 != 0 || n < 4) {
      size = std::min(n, 4 - ((o % 4) + 4) % 4);
    } else {
      size = n;
      if (size > 4 && size % 4 != 0) size = size / 4 * 4;
      size = std::min(size, 200);
      size = std::min(size, sectorNumbered(sector, "splitBlocks").userBytes - o);
    }
    blocks.push_back(NxpBlock::make(sector, o, size));
    o += size;
    n -= size;
  }
  return blocks;
}

std::string nxpErrorMessage(int code) {
  switch (code) {
    case 0: return "Invalid argument (i.e. invalid page address or wrong password)";
    case 1: return "Parity or CRC error";
    case 3: return "Arbiter locked to I\u00B2C";
    case 4: return "Number of negative PWD_AUTH command limit reached";
    case 7: return "EEPROM write error";
    case 10: return "Unexpected ACK (no data returned)";
    default: return "Unknown error " + std::to_string(code);
  }
}

std::string descriptionOf(SRamIoStep step) {
  switch (step) {
    case SRamIoStep::write: return "writing to SRAM";
    case SRamIoStep::read: return "reading from SRAM";
    case SRamIoStep::retryWriteOrRead: return "writing to or reading from SRAM";
    case SRamIoStep::unknown: break;
  }
  return "Unknown step! Registers did not match neither read nor write step.";
}

namespace {
constexpr size_t kNcReg = 0, kNsReg = 6;
bool matchesWrite(const Bytes& r) {
  return (r[kNsReg] & 0x20) && (r[kNcReg] & 0x40) && (r[kNcReg] & 0x01) && !(r[kNsReg] & 0x08);
}
bool matchesRead(const Bytes& r) {
  return (r[kNsReg] & 0x20) && (r[kNcReg] & 0x40) && !(r[kNcReg] & 0x01) && (r[kNsReg] & 0x08);
}
}  // namespace

// The two patterns need opposite values in bit 0 of byte 0, so at most one can match and the order
// of the tests does not matter. Fewer than 8 bytes match nothing.
std::optional<SRamIoStep> matchSessionRegisters(SRamIoStep step, const Bytes& registers) {
  if (registers.size() < 8) return std::nullopt;
  const bool write = step == SRamIoStep::write || step == SRamIoStep::retryWriteOrRead;
  const bool read = step == SRamIoStep::read || step == SRamIoStep::retryWriteOrRead;
  if (write && matchesWrite(registers)) return SRamIoStep::write;
  if (read && matchesRead(registers)) return SRamIoStep::read;
  return std::nullopt;
}

// Byte 0 is the length of the answer frame and the last two bytes are the CRC; what lies between
// is the extra data. With a frame of 10 bytes in a window of 64, that is bytes 10 to 61.
void NxpDatapoolCache::tryCaching(const Bytes& answer) {
  if (answer.empty()) return;
  const size_t frameLength = answer[0];
  const size_t windowLength = answer.size();
  if (windowLength < 2 || frameLength > windowLength - 2) return;
  const Bytes extra(answer.begin() + static_cast<std::ptrdiff_t>(frameLength), answer.end() - 2);
  const uint16_t stored = static_cast<uint16_t>((answer[windowLength - 2] << 8) | answer[windowLength - 1]);
  if (Checksum::crc16(extra) != stored) {
    logger()->debug("Invalid crc! Caching not possible!");
    return;
  }
  size_t position = 0;
  while (position < extra.size()) {
    const size_t n = extra[position];
    // An entry is its own length, a 2-byte pool id and at least one data byte. The lower limit
    // also keeps a 0 from looping forever; pools stored before a bad entry stay cached.
    if (n < 4 || position + n > extra.size()) {
      logger()->debug("Additional data length: {Length} is out of the range {Min} : {Max}",
                      {std::to_string(n), "3", std::to_string(windowLength - frameLength - 2)});
      return;
    }
    const int poolId = (extra[position + 1] << 8) | extra[position + 2];
    pools_[poolId] = Bytes(extra.begin() + static_cast<std::ptrdiff_t>(position + 3),
                           extra.begin() + static_cast<std::ptrdiff_t>(position + n));
    position += n;
  }
}

std::optional<Bytes> NxpDatapoolCache::getData(int poolId) {
  // Recorded even on a miss, so that getNextBlock does not go on with the pool of an earlier
  // request.
  lastPoolId_ = poolId;
  auto it = pools_.find(poolId);
  if (it == pools_.end()) return std::nullopt;
  const Bytes& entry = it->second;
  if (entry.size() < 5) return entry;
  Bytes first(entry.begin(), entry.begin() + 4);
  first.push_back(static_cast<uint8_t>(entry.size() - 4));
  return first;
}

Result<Bytes, NxpDatapoolCacheError> NxpDatapoolCache::getNextBlock(int blockNumber) const {
  auto it = pools_.find(lastPoolId_);
  if (it == pools_.end()) return Result<Bytes, NxpDatapoolCacheError>::error(NxpDatapoolCacheError::illegalPoolId);
  const Bytes& entry = it->second;
  // Block 1 starts at byte 4, right after the bytes getData returned, and block 2 at byte 11. For
  // a pool of 12 bytes they hold 7 bytes and 1 byte; block 0 gives -3 and is refused.
  const int start = 7 * blockNumber - 3;
  if (start >= 0 && static_cast<size_t>(start) < entry.size()) {
    const size_t end = std::min(entry.size(), static_cast<size_t>(start) + 7);
    return Result<Bytes, NxpDatapoolCacheError>::success(Bytes(entry.begin() + start, entry.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  logger()->error("Start position: {Start} of next block is out of range. Cached length: {Length}",
                  {std::to_string(start), std::to_string(entry.size())});
  return Result<Bytes, NxpDatapoolCacheError>::error(NxpDatapoolCacheError::illegalBlockNumber);
}

void NxpDatapoolCache::clear() {
  pools_.clear();
  lastPoolId_ = -1;
}

}  // namespace halvex::nfc
