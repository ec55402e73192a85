#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/results/result.h"

// The pure parts of the NXP driver: how transfers split into pages, what NAK codes mean, how the
// session registers show whose turn the SRAM is, and the cache of datapools sent along in it.
namespace halvex::nfc {

using Bytes = std::vector<uint8_t>;

// One contiguous run of a transfer inside one sector.
struct NxpBlock {
  int sector = 0;
  int numBytes = 0;
  int startPage = 0;
  int offsetInPage = 0;
  bool isPartialBlock = false;
  int endPage = 0;
  // From an offset inside the sector's user memory.
  static NxpBlock make(int sector, int offsetInSector, int count);
  std::string toString() const;
  bool operator==(const NxpBlock&) const = default;
};

// The blocks of a transfer of `count` bytes from a user memory offset: at most 200 bytes each,
// never across a sector end; GeneralNfcDeviceCommunicationException beyond sector 1.
std::vector<NxpBlock> splitBlocks(int offset, int count);

inline const NxpBlock kCapabilityContainerBlock = NxpBlock::make(0, -4, 4);
inline const NxpBlock kSessionRegistersBlock = NxpBlock::make(0, 928, 8);
inline const NxpBlock kSramBlock = NxpBlock::make(0, 944, 64);
inline constexpr int kSramSize = 64;

// The text of a NAK code.
std::string nxpErrorMessage(int code);

// The session register patterns of the SRAM hand-shake.
enum class SRamIoStep { write, read, retryWriteOrRead, unknown };
std::string descriptionOf(SRamIoStep step);
// The first of the step's patterns the 8 register bytes match (as the step it stands for), or none.
std::optional<SRamIoStep> matchSessionRegisters(SRamIoStep step, const Bytes& registers);

enum class NxpDatapoolCacheError { illegalPoolId, illegalBlockNumber };

// Datapools the device sends along in the spare SRAM bytes of an answer, served to the following
// QV_Get_Data and QV_Get_NextBlock requests without another exchange.
class NxpDatapoolCache {
public:
  // The SRAM window from the frame start; cached only when the extra data's CRC-16 is right.
  void tryCaching(const Bytes& answer);
  // The first 4 bytes and the count of the rest (an entry below 5 bytes as it is); none when not cached.
  std::optional<Bytes> getData(int poolId);
  Result<Bytes, NxpDatapoolCacheError> getNextBlock(int blockNumber) const;
  void clear();

private:
  std::map<int, Bytes> pools_;
  int lastPoolId_ = -1;
};

}  // namespace halvex::nfc
