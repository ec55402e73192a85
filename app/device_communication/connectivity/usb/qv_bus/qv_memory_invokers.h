#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"

namespace halvex::usb {

// Reads device memory with peeks of at most 6 bytes each.
class QvPeekInvoker {
public:
  static constexpr int kMaxBytesPerPeek = 6;
  // A confidential peek marks its requests so that the bus logs hide the bytes read.
  QvPeekInvoker(std::shared_ptr<QvBusClient> client, AddressMode addressMode, bool confidential = false)
      : client_(std::move(client)), addressMode_(addressMode), confidential_(confidential) {}
  QCoro::Task<std::vector<uint8_t>> invoke(int64_t memoryAddress, int byteCount,
                                           int numOfAttempts = QvBusClient::kDefaultAttempts);

private:
  std::shared_ptr<QvBusClient> client_;
  AddressMode addressMode_;
  bool confidential_;
};

// Writes device memory with pokes of at most 4 bytes each.
class QvPokeInvoker {
public:
  static constexpr int kMaxBytesPerPoke = 4;
  QvPokeInvoker(std::shared_ptr<QvBusClient> client, AddressMode addressMode)
      : client_(std::move(client)), addressMode_(addressMode) {}
  QCoro::Task<void> invoke(int64_t memoryAddress, std::vector<uint8_t> data);

private:
  std::shared_ptr<QvBusClient> client_;
  AddressMode addressMode_;
};

// The requests that read n bytes of a device's data pool: one get-data (4 bytes), then
// next-blocks of 7 bytes.
namespace QvSlavePoolAccessReadRequestFactory {
std::vector<QvRequest> createRequests(AddressMode addressMode, int byteCount, int poolId);
}
// The requests that write a pool: one set-data with 4 bytes, then next-blocks of 5 bytes.
namespace QvSlavePoolAccessWriteRequestFactory {
std::vector<QvRequest> createRequests(AddressMode addressMode, const std::vector<uint8_t>& data, int poolId);
}

}  // namespace halvex::usb
