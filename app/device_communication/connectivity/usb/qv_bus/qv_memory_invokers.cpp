/*
 * Splits memory and data pool transfers into pieces that each fit one bus command. The peek and
 * poke invokers send their pieces through the client themselves, one after the other, and the
 * first failure ends the transfer. The pool factories only build the request list and leave the
 * sending to the caller, who must keep its order: only the opening request names the pool, and the
 * later ones carry just a block number counted from 1.
 */
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"

#include <algorithm>

#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "shared/exceptions/state_error.h"

namespace halvex::usb {
namespace {
uint8_t high(int64_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }
uint8_t low(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }
constexpr int kPoolFirstBytes = 4;
constexpr int kPoolReadBlockBytes = 7;
constexpr int kPoolWriteBlockBytes = 5;
}  // namespace

QCoro::Task<std::vector<uint8_t>> QvPeekInvoker::invoke(int64_t memoryAddress, int byteCount, int numOfAttempts) {
  std::vector<uint8_t> result;
  // A 14-byte read becomes peeks of 6, 6 and 2 bytes at offsets 0, 6 and 12. A count of zero or
  // less sends nothing and returns an empty vector.
  for (int offset = 0; offset < byteCount; offset += kMaxBytesPerPeek) {
    const int count = std::min(kMaxBytesPerPeek, byteCount - offset);
    const int64_t address = memoryAddress + offset;
    auto request = QvRequestFactory::createRequest(
        addressMode_, {high(address), low(address), static_cast<uint8_t>(count)},
        PredefinedQvOperations::peek(address));
    // The mark belongs to the single request, so every piece needs it, and it must be set before
    // the request is moved into the client.
    request.confidential = confidential_;
    auto response = co_await client_->invoke(std::move(request), numOfAttempts);
    result.insert(result.end(), response.data.begin(), response.data.end());
  }
  co_return result;
}

QCoro::Task<void> QvPokeInvoker::invoke(int64_t memoryAddress, std::vector<uint8_t> data) {
  if (data.empty()) throw ArgumentError("Data must not be empty");
  // Ten bytes go out as 4, 4 and 2. Each poke is awaited before the next, so a failure leaves the
  // earlier pieces already sent.
  for (size_t offset = 0; offset < data.size(); offset += kMaxBytesPerPoke) {
    const auto end = std::min(data.size(), offset + kMaxBytesPerPoke);
    auto request = QvRequestFactory::createQvPokeRequest(addressMode_, memoryAddress + static_cast<int64_t>(offset),
                                                         {data.begin() + offset, data.begin() + end});
    co_await client_->invoke(std::move(request));
  }
}

std::vector<QvRequest> QvSlavePoolAccessReadRequestFactory::createRequests(AddressMode addressMode, int byteCount,
                                                                          int poolId) {
  std::vector<QvRequest> requests{
      QvRequestFactory::createRequest(addressMode, {high(poolId), low(poolId)}, PredefinedQvOperations::getData())};
  // Rounds up, so a partly used last block is still requested: 12 bytes leave 8 after the first
  // request, and (8 + 6) / 7 = 2 blocks.
  const int blocks = byteCount > kPoolFirstBytes
                         ? (byteCount - kPoolFirstBytes + kPoolReadBlockBytes - 1) / kPoolReadBlockBytes
                         : 0;
  for (int block = 1; block <= blocks; ++block)
    requests.push_back(QvRequestFactory::createRequest(addressMode, {static_cast<uint8_t>(block)},
                                                       PredefinedQvOperations::getNextBlock()));
  return requests;
}

std::vector<QvRequest> QvSlavePoolAccessWriteRequestFactory::createRequests(AddressMode addressMode,
                                                                           const std::vector<uint8_t>& data,
                                                                           int poolId) {
  std::vector<uint8_t> first{high(poolId), low(poolId)};
  // Data shorter than four bytes is sent as it is, without padding; the cap keeps the iterator
  // range inside the vector.
  const size_t firstCount = std::min<size_t>(data.size(), kPoolFirstBytes);
  first.insert(first.end(), data.begin(), data.begin() + firstCount);
  std::vector<QvRequest> requests{QvRequestFactory::createRequest(addressMode, first, PredefinedQvOperations::setData())};
  uint8_t block = 1;
  // Starts behind the bytes already placed in the first request, so up to four bytes need no
  // further block. Eleven bytes give 4 in the first request, 5 in block 1 and 2 in block 2.
  for (size_t offset = firstCount; offset < data.size(); offset += kPoolWriteBlockBytes, ++block) {
    std::vector<uint8_t> params{block};
    params.insert(params.end(), data.begin() + offset,
                  data.begin() + std::min(data.size(), offset + kPoolWriteBlockBytes));
    requests.push_back(QvRequestFactory::createRequest(addressMode, params, PredefinedQvOperations::setNextBlock()));
  }
  return requests;
}

}  // namespace halvex::usb
